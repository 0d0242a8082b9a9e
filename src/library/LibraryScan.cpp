/*
 * Walks the presets folder, turns its files into catalogue entries and posts them to the library.
 * ScanJob::run can first post the entries of the index file, then lists the folder, reuses each
 * cached entry whose file kept its size and time, and parses the others. The walk keeps a stack of
 * folders instead of recursing, and file contents are read through bounded loads. The shared block
 * links the job to the library: it carries the cancel flag, the progress counters and the owner
 * pointer, and nothing is posted once that pointer is null.
 */
#include "library/LibraryScan.h"

#include "library/FileReplace.h"
#include "library/FileTimes.h"
#include "library/FolderTree.h"
#include "library/PresetIndexFile.h"
#include "library/StagedFile.h"
#include "library/Utf8Text.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace LibraryScan
{
namespace
{
struct Pending
{
    std::string path;     // UTF-8 full path
    std::string relPath;  // below the presets root, empty for the root itself
    int depth = 0;
};

// Lets a unique_ptr close the folder stream on every way out, along with the descriptor that
// dirfd() lends.
struct DirCloser
{
    void operator() (DIR* d) const { closedir (d); }
};

// Folds only ASCII capitals of the name, so ending must be given in lower case. A minLength one
// above the ending's length demands a character before it: ".preset" has 7 characters and is
// called with 8.
bool endsWithIgnoringCase (const std::string& name, const char* ending, size_t minLength)
{
    const size_t n = std::strlen (ending);
    if (name.size() < minLength || name.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = name[name.size() - n + i];
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}

// The slash keeps a folder such as "Imported2" from counting as "Imported"; rfind at position 0
// tests only the start of the path.
bool xmlAllowedIn (const std::string& relPath)
{
    return ! (relPath == "Imported" || relPath.rfind ("Imported/", 0) == 0);
}


// Reads one open folder: matching files go to visit at once, subfolders go on the stack for the
// caller's loop. An entry whose status cannot be read is skipped and the rest of the folder still
// counts.
void readFolder (DIR* dir, const Pending& folder, std::vector<Pending>& stack, const FileVisit& visit,
                 int64_t nowSeconds, const StopCheck& stop)
{
    // Borrowed from dir, so it must not be closed here. Status calls through it resolve names in
    // the folder that is actually open.
    const int fd = dirfd (dir);
    const bool xmlAllowed = xmlAllowedIn (folder.relPath);
    while (! stop())
    {
        const dirent* d = readdir (dir);
        if (d == nullptr)
            return;
        const std::string name (d->d_name);
        // This also drops "." and "..", which would lead the walk back to this folder or its
        // parent.
        if (name.empty() || name[0] == '.')
        {
            // A writer stopped mid-write (a crash, a kill) leaves its hidden temporary for good.
            StagedFile::removeIfStale (fd, name, nowSeconds);
            continue;
        }

        struct stat s {};
        bool haveStatus = false;
        bool isFolder = false, isFile = false;
        // The type from readdir saves a status call. Some file systems do not report it, and for a
        // link the target's type is needed, so those two cases ask fstatat, which follows links; a
        // broken link fails there.
        if (d->d_type != DT_UNKNOWN && d->d_type != DT_LNK)
        {
            isFolder = d->d_type == DT_DIR;
            isFile = d->d_type == DT_REG;
        }
        else
        {
            if (fstatat (fd, d->d_name, &s, 0) != 0)
                continue;
            haveStatus = true;
            isFolder = S_ISDIR (s.st_mode);
            isFile = S_ISREG (s.st_mode);
        }

        const std::string rel = folder.relPath.empty() ? name : folder.relPath + "/" + name;
        if (isFolder)
        {
            // The root has depth 0, so a folder at depth 16 is still read but its subfolders are
            // not.
            if (folder.depth < maxFolderDepth)
                stack.push_back ({ folder.path + "/" + name, rel, folder.depth + 1 });
            continue;
        }
        if (! isFile)
            continue;
        const bool counts = endsWithIgnoringCase (name, ".preset", 8) || (xmlAllowed && endsWithIgnoringCase (name, ".xml", 5));
        if (! counts)
            continue;
        // Files typed by readdir get their status only now, after the name test, because size and
        // time are needed just for presets.
        if (! haveStatus && fstatat (fd, d->d_name, &s, 0) != 0)
            continue;
        if (! S_ISREG (s.st_mode))  // replaced meanwhile by something that is not a plain file
            continue;
        visit ({ rel, (int64_t) s.st_size, modificationTimeMsOf (s) });
    }
}
} // namespace

// A missing root, or one that is no folder, simply yields no files. Folders are taken from the end
// of the stack, so the one pushed last is read first.
void visitPresetFiles (const juce::File& root, const StopCheck& stop, const FileVisit& visit)
{
    const std::string rootPath = root.getFullPathName().toStdString();
    struct stat rootStatus {};
    if (rootPath.empty() || stat (rootPath.c_str(), &rootStatus) != 0 || ! S_ISDIR (rootStatus.st_mode))
        return;

    std::vector<Pending> stack { { rootPath, {}, 0 } };
    // Device and inode identify a folder whatever path led to it. A link back to a parent is thus
    // not read again and cannot loop, and a folder reachable by two paths is listed under the
    // first one taken.
    std::set<std::pair<dev_t, ino_t>> visited;
    const int64_t nowSeconds = (int64_t) time (nullptr);
    while (! stack.empty() && ! stop())
    {
        // Moved out before the pop, as readFolder pushes onto the same vector and would invalidate
        // a reference into it.
        const Pending folder = std::move (stack.back());
        stack.pop_back();
        struct stat s {};
        if (stat (folder.path.c_str(), &s) != 0 || ! S_ISDIR (s.st_mode))
            continue;
        if (! visited.insert ({ s.st_dev, s.st_ino }).second)
            continue;
        std::unique_ptr<DIR, DirCloser> dir (opendir (folder.path.c_str()));
        if (dir != nullptr)
            readFolder (dir.get(), folder, stack, visit, nowSeconds, stop);
    }
}

// A cancelled walk returns what it had found so far, so the caller has to check the flag before
// treating the list as complete.
std::vector<FoundFile> listPresetFiles (const juce::File& root, const std::atomic<bool>& cancelled)
{
    std::vector<FoundFile> found;
    visitPresetFiles (root, [&cancelled] { return cancelled.load(); }, [&found] (FoundFile&& f) { found.push_back (std::move (f)); });
    return found;
}

namespace
{
// Reads a regular file whole (wholeOnly: refused when longer than maxBytes) or its first maxBytes.
bool readRegularFile (const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes, bool wholeOnly)
{
    // O_NONBLOCK: a file swapped for a pipe since the walk must not stall the scan.
    const int fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat s {};
    // Checks the open descriptor, so the answer concerns the very file that is read. With a limit
    // of 16 MB, a file of 20 MB is refused when wholeOnly is set and otherwise gives its first 16
    // MB.
    bool ok = fstat (fd, &s) == 0 && S_ISREG (s.st_mode) && (! wholeOnly || s.st_size <= maxBytes);
    if (ok)
    {
        out.setSize ((size_t) std::min ((int64_t) s.st_size, maxBytes));
        size_t got = 0;
        while (got < out.getSize())
        {
            const auto n = read (fd, static_cast<char*> (out.getData()) + got, out.getSize() - got);
            if (n <= 0)
                break;
            got += (size_t) n;
        }
        out.setSize (got);  // a file that shrank meanwhile gives what it still holds
    }
    close (fd);
    return ok;
}
} // namespace

bool loadBounded (const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes)
{
    return readRegularFile (file, out, maxBytes, true);
}

bool loadPrefix (const juce::File& file, juce::MemoryBlock& out, int64_t maxBytes)
{
    return readRegularFile (file, out, maxBytes, false);
}
} // namespace LibraryScan

//==============================================================================
using LibraryScan::FoundFile;

// Copies instead of moving, because run() still needs the cache after posting it.
std::vector<PresetLibrary::Entry> PresetLibrary::ScanJob::combine (const std::vector<Entry>& found) const
{
    std::vector<Entry> list;
    list.reserve (factory.size() + found.size());
    list.insert (list.end(), factory.begin(), factory.end());
    list.insert (list.end(), found.begin(), found.end());
    return list;
}

// The id is the path below the root. False means that the file could not be loaded within the
// limit or that its text was not accepted.
bool PresetLibrary::ScanJob::parseFile (Entry& e) const
{
    juce::MemoryBlock bytes;
    const auto file = root.getChildFile (e.id);
    if (! LibraryScan::loadBounded (file, bytes, LibraryScan::maxPresetFileBytes))
        return false;
    return parsePresetText (static_cast<const char*> (bytes.getData()), bytes.getSize(), e.name, e.fingerprint, e.flags);
}

bool PresetLibrary::ScanJob::loadIndex (const juce::File& indexFile, bool& invalid)
{
    std::vector<Entry> loaded;
    // A missing index is no error: invalid stays false and the cache merely ends up empty. An
    // index that fails to load or decode sets invalid, which makes run() write a new one.
    if (indexFile.getFullPathName().isNotEmpty() && indexFile.exists() && ! indexFile.isDirectory())
    {
        juce::MemoryBlock bytes;
        if (! LibraryScan::loadBounded (indexFile, bytes, PresetIndexFile::maxFileBytes)
            || ! PresetIndexFile::decode (bytes.getData(), bytes.getSize(), root.getFullPathName(), loaded))
            invalid = true;
        for (auto& e : loaded)
            finaliseEntry (e);
    }
    cache = std::move (loaded);
    return ! cache.empty();
}

void PresetLibrary::ScanJob::run()
{
    const auto indexFile = dataFolder.getFullPathName().isEmpty() ? juce::File() : dataFolder.getChildFile (PresetIndexFile::fileName);
    bool indexInvalid = false;
    // Without readIndex the cache handed over with the job is used as it stands, and nothing is
    // posted early.
    if (readIndex && loadIndex (indexFile, indexInvalid))
        post (combine (cache), false, true);  // the last known catalogue at once
    if (cancelled())
        return;

    // The map points into cache, which must not be altered while these pointers are in use.
    std::unordered_map<std::string, const Entry*> cached;
    for (const auto& e : cache)
        cached[e.id.toStdString()] = &e;

    auto found = LibraryScan::listPresetFiles (root, shared->cancelled);
    if (cancelled())
        return;
    // readdir gives no fixed order; sorting makes the order of parsing repeatable.
    std::sort (found.begin(), found.end(), [] (const FoundFile& a, const FoundFile& b) { return a.id < b.id; });

    std::vector<Entry> list;
    std::vector<const FoundFile*> toParse;
    list.reserve (found.size());
    size_t reused = 0, storableAdded = 0;
    for (const auto& f : found)
    {
        const auto it = cached.find (f.id);
        // Both values must match: an entry of 1,200 bytes with time 5000 is reused for the same
        // pair, but parsed again at time 5001.
        if (it != cached.end() && it->second->size == f.size && it->second->mtimeMs == f.mtimeMs)
        {
            list.push_back (*it->second);
            ++reused;
        }
        else
            toParse.push_back (&f);
    }

    shared->toParse.store ((int) toParse.size());
    shared->parsed.store (0);
    for (size_t j = 0; j < toParse.size(); ++j)
    {
        if (cancelled())
            return;
        const auto& f = *toParse[j];
        Entry e;
        e.id = Utf8Text::toString (f.id.data(), f.id.size());
        e.kind = userKind;
        e.size = f.size;
        e.mtimeMs = f.mtimeMs;
        const bool isXml = e.id.endsWithIgnoreCase (".xml");
        const bool parsedOk = parseFile (e);
        // Counted before the failure test, so the progress reaches its total even when some files
        // are no presets.
        shared->parsed.store ((int) j + 1);
        if (! parsedOk && isXml)
            continue;  // not a preset: tried again by the next scan
        // A ".preset" file stays in the list even if parsing failed, named after its file:
        // "Bass/Deep.preset" passes "Deep" on.
        if (e.name.isEmpty())
            e.name = CorvelleAudioProcessor::prettyPresetName (e.id.fromLastOccurrenceOf ("/", false, false)
                                                                     .upToLastOccurrenceOf (".", false, false));
        finaliseEntry (e);
        storableAdded += PresetIndexFile::isStorable (e) ? 1 : 0;
        list.push_back (std::move (e));
    }
    // Reused entries were added before the parsed ones, so the two groups have to be merged into
    // id order.
    std::sort (list.begin(), list.end(), [] (const Entry& a, const Entry& b) { return a.id.compare (b.id) < 0; });

    // Files the index cannot hold (and ".xml" files that are no presets) are read on every scan;
    // they change neither the index nor, when none was added, the catalogue shown from it.
    const bool allCachedKept = reused == cache.size();
    const bool unchanged = allCachedKept && list.size() == reused;
    const bool indexCurrent = allCachedKept && storableAdded == 0 && indexFile.getFullPathName().isNotEmpty()
                              && indexFile.existsAsFile() && ! indexInvalid;
    // The index and favourites are written beside each other: a writer killed there left its temporary too.
    StagedFile::removeStaleIn (dataFolder);
    if (! indexCurrent && ! cancelled() && makeFolderTree (dataFolder))
    {
        const auto bytes = PresetIndexFile::encode (root.getFullPathName(), list);
        replaceFileAtomically (indexFile, bytes.getData(), bytes.getSize());
    }
    if (cancelled())
        return;
    // The result may count as unchanged only if this job already posted the same entries from the
    // index; otherwise the library has not received them from it.
    post (combine (list), true, ! (unchanged && readIndex && ! cache.empty()));
}

// Builds the result and its sort ranks before taking any lock, so the library does not wait for
// the sorting.
void PresetLibrary::ScanJob::post (std::vector<Entry>&& list, bool final, bool changed)
{
    auto result = std::make_unique<ScanResult>();
    result->entries = std::move (list);
    result->final = final;
    result->changed = changed;
    if (changed || ! final)
        computeSortRanks (result->entries, result->ranks);

    // Held to the end of the method, so that triggerAsyncUpdate runs under the same lock as the
    // owner check. The order is this mutex first, then resultLock.
    const std::lock_guard<std::mutex> lock (shared->mutex);
    auto* owner = shared->owner;
    if (owner == nullptr)
        return;
    {
        const juce::ScopedLock resultLock (owner->resultLock);
        // An earlier result has not been collected yet. A list from the index gives way to it. A
        // final one replaces it, and must then count as changed and carry ranks, since the library
        // never installed the entries it was compared with.
        if (owner->pendingResult != nullptr)
        {
            if (! final)
                return;
            result->changed = true;
            if (result->ranks.empty())
                computeSortRanks (result->entries, result->ranks);
        }
        // Only the news that the scan has ended is needed, so the entries are dropped.
        if (final && ! result->changed)
        {
            result->entries.clear();
            result->ranks.clear();
        }
        owner->pendingResult = std::move (result);
    }
    owner->triggerAsyncUpdate();
}
