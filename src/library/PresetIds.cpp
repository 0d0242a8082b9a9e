/*
 * Turns preset files into ids and finds ids in the loaded list. An id is the file's path below the
 * presets root, written with "/". idForFile first tries the plain path and, for an existing file
 * that the list does not know by that spelling, compares device and inode numbers instead, so that
 * different paths to one file lead to the same id.
 */
#include "library/PresetLibrary.h"

#include "library/Utf8Text.h"
#include "processor/UserFolders.h"

#include <dirent.h>
#include <sys/stat.h>

namespace
{
struct DirCloser
{
    void operator() (DIR* d) const { closedir (d); }
};

// The name under which `folder` lists the object with this inode, empty when it has none.
juce::String listedNameOf (const std::string& folder, ino_t inode)
{
    std::unique_ptr<DIR, DirCloser> dir (opendir (folder.c_str()));
    if (dir == nullptr)
        return {};
    while (const dirent* d = readdir (dir.get()))
    {
        const std::string name (d->d_name);
        // "." and ".." are skipped because they carry the inodes of the folder itself and its
        // parent, not of a child.
        if (d->d_ino == inode && name != "." && name != "..")
            return Utf8Text::toString (name.data(), name.size());
    }
    return {};
}

// Parent path: the text up to the last "/" ("/" for a child of the file system's root).
std::string parentPath (const std::string& path)
{
    // "/a/b" gives "/a" and "/a" gives "/"; a path without a slash gives an empty string, which
    // ends the chain in idForFile.
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string ("/") : path.substr (0, slash);
}
} // namespace

int PresetLibrary::indexOfId (const juce::String& id) const
{
    if (id.isEmpty())
        return -1;
    // The value is a position in entries, valid until applyEntries installs another list.
    const auto it = indexById.find (id.toStdString());
    return it == indexById.end() ? -1 : it->second;
}

juce::String PresetLibrary::idForFile (const juce::File& file) const
{
    if (presetsRoot.getFullPathName().isEmpty())
        return {};

    if (file.isAChildOf (presetsRoot))
    {
        const auto rel = file.getRelativePathFrom (presetsRoot).replaceCharacter ('\\', '/');
        if (rel.isNotEmpty() && indexById.count (rel.toStdString()) > 0)
            return rel;
        // With no file on disk there is no inode to look up, so the plain relative path is the
        // answer.
        if (file.getFullPathName().isEmpty() || ! file.exists() || file.isDirectory())
            return rel;
    }

    // Find the ancestor that is the presets root by identity (a linked folder, another spelling),
    // then spell the way down as the folder listings on disk do.
    struct stat rootStatus {};
    if (stat (presetsRoot.getFullPathName().toRawUTF8(), &rootStatus) != 0)
        return {};

    std::vector<std::string> chain { file.getFullPathName().toStdString() };
    while (chain.size() < 65 && chain.back() != "/" && ! chain.back().empty())
        chain.push_back (parentPath (chain.back()));

    size_t ancestor = 0;
    // Starts at 1 because chain[0] is the file itself, which leaves 0 free to mean "not found".
    // The nearest matching ancestor wins.
    for (size_t i = 1; i < chain.size() && ancestor == 0; ++i)
    {
        struct stat s {};
        if (! chain[i].empty() && stat (chain[i].c_str(), &s) == 0 && s.st_dev == rootStatus.st_dev && s.st_ino == rootStatus.st_ino)
            ancestor = i;
    }
    if (ancestor == 0)
        return {};

    std::string folder = presetsRoot.getFullPathName().toStdString();
    juce::StringArray parts;
    for (size_t i = ancestor; i-- > 0;)
    {
        struct stat s {};
        // lstat does not follow a link, and the folder listing holds the link's own inode too.
        // Example: "/Link" points to the root and the file is "/Link/bass/A.preset", so ancestor
        // is 2; the steps for chain[1] and chain[0] look up "Bass" and "A.preset" as listed and
        // give "Bass/A.preset".
        if (lstat (chain[i].c_str(), &s) != 0)
            return {};
        const auto name = listedNameOf (folder, s.st_ino);
        if (name.isEmpty())
            return {};
        parts.add (name);
        folder += "/" + name.toStdString();
    }
    return parts.joinIntoString ("/");
}

juce::File PresetLibrary::getDefaultDataFolder()
{
    const auto fromEnvironment = UserFolders::folderFromEnvironment ("CW_DATA_DIR");
    if (fromEnvironment != juce::File())
        return fromEnvironment;
    return UserFolders::migrated (UserFolders::applicationSupport(), UserFolders::currentName, UserFolders::formerName);
}
