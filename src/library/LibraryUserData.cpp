/*
 * Keeps the favourites and the recently loaded presets, in memory and in an XML file in the data
 * folder. A change is applied to memory at once, noted in a pending list and written later by a
 * timer. Before writing, under a lock on the folder, the file's state is compared with the
 * remembered one; if it differs, the file is read again and the pending changes are replayed on
 * it. The pending lists are cleared only after a successful write.
 */
#include "library/LibraryUserData.h"

#include "library/FileReplace.h"
#include "library/FileTimes.h"
#include "library/FolderTree.h"
#include "library/PresetLibrary.h"
#include "processor/UntrustedXml.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LibraryUserData
{
// Both outputs are cleared first, whatever follows. A missing file counts as success with empty
// lists; false is kept for an existing file that does not parse or has another root element.
bool readUserDataFile (const juce::File& file, std::unordered_map<std::string, bool>& favorites, juce::StringArray& recent)
{
    favorites.clear();
    recent.clear();
    if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
        return true;
    // One element per favourite: a large library's list outgrows the limits of a preset document,
    // and a list that is not read back would be replaced without its favourites.
    Corvelle::XmlBounds bounds;
    bounds.maxBytes = 64u << 20;
    bounds.maxElements = 1 << 20;
    const auto root = Corvelle::parseUntrustedXmlFile (file, bounds);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("PRESETLIBRARY"))
        return false;
    for (const auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("FAVORITE"))
            favorites[child->getStringAttribute ("id").toStdString()] = true;
    // Document order is kept, newest first. An id seen twice keeps its first place, and reading
    // stops adding at maxRecent.
    for (const auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("RECENT") && recent.size() < PresetLibrary::maxRecent)
            recent.addIfNotAlreadyThere (child->getStringAttribute ("id"));
    return true;
}

// A path that is empty or has no status gives the default state. The size -1 sets a folder apart
// from any file, and the inode reveals a file swapped in with equal size and time.
FileState fileStateOf (const juce::File& file)
{
    FileState state;
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return state;
    struct stat s {};
    if (stat (path.toRawUTF8(), &s) != 0)
        return state;
    state.mtimeMs = modificationTimeMsOf (s);
    state.size = S_ISDIR (s.st_mode) ? -1 : (int64_t) s.st_size;
    state.inode = (uint64_t) s.st_ino;
    return state;
}

juce::String documentText (const std::unordered_map<std::string, bool>& favorites, const juce::StringArray& recent)
{
    juce::StringArray ids;
    for (const auto& [id, on] : favorites)
        ids.add (juce::String::fromUTF8 (id.data(), (int) id.size()));
    // The map has no fixed order, so sorting gives the same text for the same favourites. The
    // recent list is not sorted, because its order is its meaning.
    std::sort (ids.begin(), ids.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });

    juce::XmlElement root ("PRESETLIBRARY");
    root.setAttribute ("version", "1");
    for (const auto& id : ids)
        root.createNewChildElement ("FAVORITE")->setAttribute ("id", id);
    for (const auto& id : recent)
        root.createNewChildElement ("RECENT")->setAttribute ("id", id);
    return root.toString();
}
} // namespace LibraryUserData

//==============================================================================
using namespace LibraryUserData;

namespace
{
// Serialises the read-merge-write of every process on this data folder, so that two writing at
// once both keep the other's changes.
class FolderLock
{
public:
    // Locks the folder and not the data file: the file is replaced on writing, and a lock on the
    // old one would not hold back a process that opens the new one. flock waits until the lock is
    // free.
    explicit FolderLock (const juce::File& folder)
        : fd (open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd >= 0)
            flock (fd, LOCK_EX);
    }
    ~FolderLock()
    {
        if (fd >= 0)
            close (fd);  // releases the lock
    }

private:
    int fd;
};

// Only the keys matter. With equal sizes, finding each key of a in b is enough to prove the sets
// equal.
bool sameFavorites (const std::unordered_map<std::string, bool>& a, const std::unordered_map<std::string, bool>& b)
{
    return a.size() == b.size() && std::all_of (a.begin(), a.end(), [&] (const auto& kv) { return b.count (kv.first) > 0; });
}
} // namespace

void PresetLibrary::readUserData()
{
    const auto file = dataFolder.getFullPathName().isEmpty() ? juce::File() : dataFolder.getChildFile (fileName);
    readUserDataFile (file, favorites, recent);
    // Remembered so that writeUserData can tell whether someone else has changed the file since.
    const auto state = fileStateOf (file);
    userDataMtimeMs = state.mtimeMs;
    userDataSize = state.size;
    userDataInode = state.inode;
}

// A call that changes nothing returns early, without a notification or a write. The pending list
// keeps the order of the changes, so switching an id on and then off ends as off when replayed.
void PresetLibrary::setFavorite (const juce::String& id, bool favourite)
{
    const auto key = id.toStdString();
    if (key.empty() || (favorites.count (key) > 0) == favourite)
        return;
    if (favourite)
        favorites[key] = true;
    else
        favorites.erase (key);
    pendingFavorites.push_back ({ key, favourite });
    userDataChanged (true);
}

bool PresetLibrary::isFavorite (const juce::String& id) const
{
    return favorites.count (id.toStdString()) > 0;
}

// recent has the newest id first, pendingRecent has it last: loading A and then B gives B, A in
// the one and A, B in the other.
void PresetLibrary::noteLoaded (const juce::String& id)
{
    if (id.isEmpty() || (! recent.isEmpty() && recent[0] == id))
        return;
    recent.removeString (id);
    recent.insert (0, id);
    while (recent.size() > maxRecent)
        recent.remove (recent.size() - 1);
    pendingRecent.removeString (id);
    pendingRecent.add (id);
    userDataChanged (false);
}

void PresetLibrary::userDataChanged (bool favoritesChanged)
{
    userDataDirty = true;
    startTimer (writeDelayMs);  // a burst of changes is written once, after its last change
    notify (favoritesChanged ? &Listener::libraryFavoritesChanged : &Listener::libraryRecentChanged);
}

void PresetLibrary::timerCallback()
{
    // A juce::Timer repeats until it is stopped, and a single write is wanted.
    stopTimer();
    if (userDataDirty)
        writeUserData();
}

// Takes the disk's lists as the base and replays only our own pending changes. With X and Y on
// disk, X removed here and Z added, the result is Y and Z. An id known only to memory and not
// pending disappears, as it is no longer in the file.
bool PresetLibrary::mergeUserDataFromDisk (const juce::File& file)
{
    std::unordered_map<std::string, bool> diskFavorites;
    juce::StringArray diskRecent;
    if (! readUserDataFile (file, diskFavorites, diskRecent))
        return false;  // not a library document: ours replaces it
    for (const auto& [id, on] : pendingFavorites)
    {
        if (on)
            diskFavorites[id] = true;
        else
            diskFavorites.erase (id);
    }
    // Replayed oldest first, each to the front: pending A, B on a disk list of C gives B, A, C.
    for (const auto& id : pendingRecent)
    {
        diskRecent.removeString (id);
        diskRecent.insert (0, id);
    }
    while (diskRecent.size() > maxRecent)
        diskRecent.remove (diskRecent.size() - 1);

    // Has to be worked out before memory is overwritten by the merged lists.
    const bool changed = ! sameFavorites (diskFavorites, favorites) || diskRecent != recent;
    favorites = std::move (diskFavorites);
    recent = diskRecent;
    return changed;
}

bool PresetLibrary::writeUserData (bool notifyListeners)
{
    if (dataFolder.getFullPathName().isEmpty() || ! makeFolderTree (dataFolder))
        return false;  // the changes stay pending for the next try
    const auto file = dataFolder.getChildFile (fileName);

    bool memoryChanged = false;
    bool written = false;
    {
        const FolderLock lock (dataFolder);
        const FileState remembered { userDataMtimeMs, userDataSize, userDataInode };
        // If the state is the same, memory already equals the file plus our pending changes and no
        // merge is needed.
        if (fileStateOf (file) != remembered)
            memoryChanged = mergeUserDataFromDisk (file);

        const auto text = documentText (favorites, recent);
        written = replaceFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
        // After a failed write the pending lists and the dirty mark stay, so a later call can try
        // again.
        if (written)
        {
            // Taken while the lock is still held, so that our own write does not look like a
            // foreign change next time.
            const auto state = fileStateOf (file);
            userDataMtimeMs = state.mtimeMs;
            userDataSize = state.size;
            userDataInode = state.inode;
            pendingFavorites.clear();
            pendingRecent.clear();
            userDataDirty = false;
        }
    }
    // Runs after the lock is released, so other processes do not wait for the listeners.
    if (memoryChanged && notifyListeners)
    {
        notify (&Listener::libraryFavoritesChanged);
        notify (&Listener::libraryRecentChanged);
    }
    return written;
}
