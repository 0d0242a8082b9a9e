// Files the library and the window replace (favourites and recents, the index, presets): a reader
// finds the new file whole after a write, and the old file whole after a write that failed.
#include "LibraryTestKit.h"
#include "common/FileSizeLimit.h"
#include "common/RefusedFlushes.h"

#include "library/FileReplace.h"
#include "library/LibraryUserData.h"
#include "library/StagedFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace
{
using tw::test::LibraryFolders;

juce::MemoryBlock patternBytes (size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random random (int64_t (size) * 7919);
    for (size_t i = 0; i < size; ++i)
        static_cast<char*> (block.getData())[i] = (char) random.nextInt (256);
    return block;
}

// Same size and the same bytes. The framework's operator== hands an empty block's null data to
// memcmp, which the undefined-behaviour sanitizer rejects.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

// Everything in the folder except the target: a failed or finished write leaves no temporary.
juce::StringArray othersIn (const juce::File& folder, const juce::File& target)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        if (f != target)
            names.add (f.getFileName());
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.add (f.getFileName());
    return names;
}

juce::StringArray favouritesIn (const juce::File& file)
{
    std::unordered_map<std::string, bool> favs;
    juce::StringArray recent, ids;
    EXPECT_TRUE (LibraryUserData::readUserDataFile (file, favs, recent)) << file.loadFileAsString().substring (0, 200);
    for (const auto& [id, on] : favs)
        ids.add (id);
    ids.sort (false);
    return ids;
}

juce::String repeated (juce::juce_wchar c, int times)
{
    juce::String s;
    for (int i = 0; i < times; ++i)
        s += juce::String::charToString (c + (juce::juce_wchar) i);
    return s;
}
} // namespace

TEST (FileReplace, AWrittenFileHoldsEveryByteAndNoTemporaryStays)
{
    LibraryFolders folders;
    const auto target = folders.base.getChildFile ("index.bin");
    target.replaceWithText ("an older, shorter file");
    for (const size_t size : { (size_t) 0, (size_t) 1, (size_t) 65543, (size_t) 3 << 20 })
    {
        const auto bytes = patternBytes (size);
        ASSERT_TRUE (replaceFileAtomically (target, bytes.getData(), bytes.getSize())) << size;
        juce::MemoryBlock read;
        ASSERT_TRUE (target.loadFileAsData (read));
        EXPECT_TRUE (sameBytes (read, bytes)) << size;
        EXPECT_EQ (othersIn (folders.base, target), juce::StringArray ({ "presets" })) << size;
    }
}

TEST (FileReplace, AWriteThatFailsHalfwayLeavesTheOldFileWhole)
{
    LibraryFolders folders;
    const auto target = folders.base.getChildFile ("PresetIndex.bin");
    const juce::String old ("the old file, whole");
    target.replaceWithText (old);
    const auto bytes = patternBytes (64 * 1024);
    bool written = true;
    {
        const testkit::ScopedFileSizeLimit limit (4096);
        ASSERT_TRUE (limit.isActive());
        written = replaceFileAtomically (target, bytes.getData(), bytes.getSize());
    }
    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), old);
    EXPECT_EQ (othersIn (folders.base, target), juce::StringArray ({ "presets" }));

    // A target the rename cannot replace (a folder) fails the same way.
    const auto folder = folders.base.getChildFile ("taken");
    ASSERT_TRUE (folder.getChildFile ("inside").create());
    EXPECT_FALSE (replaceFileAtomically (folder, bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (folder.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (othersIn (folders.base, target), juce::StringArray ({ "presets", "taken" }));
}

// The favourites file is the user's own data: a write that fails (a full disk) must keep the
// favourites already on disk readable, or the next write would start from an empty list.
TEST (FileReplace, TheFavouritesFileSurvivesAFailedWriteAndTakesTheNextOne)
{
    LibraryFolders folders;
    const auto file = folders.data.getChildFile ("PresetLibrary.xml");
    PresetLibrary library;
    library.setFavorite ("Pads/Warm.preset", true);
    library.setFavorite ("factory:Glass Bell", true);
    ASSERT_TRUE (library.writeUserData());
    const auto before = file.loadFileAsString();

    juce::StringArray all { "Pads/Warm.preset", "factory:Glass Bell" };
    for (int i = 0; i < 400; ++i)
    {
        const auto id = "Imported/Serum 2/Bank/Preset number " + juce::String (i) + ".preset";
        library.setFavorite (id, true);
        all.add (id);
    }
    bool written = true;
    {
        const testkit::ScopedFileSizeLimit limit ((rlim_t) before.getNumBytesAsUTF8() + 512);
        ASSERT_TRUE (limit.isActive());
        written = library.writeUserData();
    }
    EXPECT_FALSE (written);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (favouritesIn (file), juce::StringArray ({ "Pads/Warm.preset", "factory:Glass Bell" }));

    library.setFavorite ("one more.preset", true);
    all.add ("one more.preset");
    ASSERT_TRUE (library.writeUserData());
    all.sort (false);
    EXPECT_EQ (favouritesIn (file), all);
    EXPECT_EQ (othersIn (folders.data, file), juce::StringArray());
}

// Names as long as the file system allows (255 bytes): the temporary beside them has a short name
// of its own, so it never makes a legal target fail.
TEST (FileReplace, NamesAtTheByteLimitAreWrittenAndReplaced)
{
    LibraryFolders folders;
    const auto folder = folders.base.getChildFile ("long");
    ASSERT_TRUE (folder.createDirectory());
    const juce::String names[] = {
        juce::String::repeatedString ("n", 248) + ".preset", // ASCII
        repeated (0x6F22, 85),                             // 85 CJK characters of 3 bytes
        repeated (0x1F300, 63) + "abc",                    // emoji of 4 bytes
    };
    for (const auto& name : names)
    {
        ASSERT_EQ (name.getNumBytesAsUTF8(), (size_t) 255) << name;
        const auto target = folder.getChildFile (name);
        for (const size_t size : { (size_t) 100, (size_t) 70000 })
        {
            const auto bytes = patternBytes (size);
            ASSERT_TRUE (replaceFileAtomically (target, bytes.getData(), bytes.getSize())) << name << " " << size;
            juce::MemoryBlock read;
            ASSERT_TRUE (target.loadFileAsData (read));
            EXPECT_TRUE (read == bytes) << name;
        }
        EXPECT_EQ (othersIn (folder, target), juce::StringArray()) << name;
        target.deleteFile();
    }
}

// A new file takes only a free name: a file (or folder, or link) that holds the name is left as it
// is, and the staged bytes wait for the next name.
TEST (FileReplace, PlacingANewFileNeverReplacesWhatHoldsTheName)
{
    LibraryFolders folders;
    const auto folder = folders.base.getChildFile ("bank");
    ASSERT_TRUE (folder.getChildFile ("Folder.preset/inside").create());
    const auto theirs = folder.getChildFile ("Pad.preset");
    ASSERT_TRUE (theirs.replaceWithText ("theirs"));
    ASSERT_EQ (symlink ("nowhere", folder.getChildFile ("Link.preset").getFullPathName().toRawUTF8()), 0);
    const juce::String mine ("mine");
    {
        StagedFile staged (folder, mine.toRawUTF8(), mine.getNumBytesAsUTF8());
        ASSERT_EQ (staged.status(), StagedFile::Outcome::placed);
        for (const char* taken : { "Pad.preset", "Folder.preset", "Link.preset" })
            EXPECT_EQ (staged.placeNew (folder.getChildFile (taken)), StagedFile::Outcome::taken) << taken;
        EXPECT_EQ (theirs.loadFileAsString(), "theirs");
        EXPECT_TRUE (folder.getChildFile ("Folder.preset/inside").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("Link.preset").isSymbolicLink());
        EXPECT_EQ (staged.placeNew (folder.getChildFile ("Pad 2.preset")), StagedFile::Outcome::placed);
    }
    EXPECT_EQ (folder.getChildFile ("Pad 2.preset").loadFileAsString(), mine);
    {
        StagedFile unused (folder, mine.toRawUTF8(), mine.getNumBytesAsUTF8()); // never takes a name
    }
    juce::StringArray hidden;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        hidden.add (f.getFileName());
    EXPECT_EQ (hidden, juce::StringArray());
}

// Network and FUSE mounts answer a folder flush with EINVAL, ENOTSUP or EOPNOTSUPP: they cannot
// flush a folder, and the file is in place whole as any file there. EIO is a failed flush: the move
// may not survive a crash, so the write fails (the new file holds the name all the same). A file
// whose own flush fails may not be on the disk: that write fails, and the old file stays.
TEST (FileReplace, AFolderFlushTheMountCannotDoIsDoneAFailedFlushFails)
{
    LibraryFolders folders;
    const auto folder = folders.base.getChildFile ("mount");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("PresetLibrary.xml");
    const auto bytes = patternBytes (5000);
    const struct
    {
        int onFolder, onFile;
        bool written, replaced;
    } cases[] = {
        { EINVAL, 0, true, true }, { ENOTSUP, 0, true, true }, { EOPNOTSUPP, 0, true, true }, { EIO, 0, false, true },
        { 0, EIO, false, false },  { 0, EINVAL, false, false }, { 0, ENOSPC, false, false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (target.replaceWithText ("the old file"));
        bool written = false;
        int folderFlushes = 0;
        {
            const testkit::ScopedRefusedFlushes refused (c.onFolder, c.onFile);
            written = replaceFileAtomically (target, bytes.getData(), bytes.getSize());
            folderFlushes = testkit::ScopedRefusedFlushes::foldersFlushed();
        }
        EXPECT_EQ (written, c.written) << c.onFolder << " " << c.onFile;
        EXPECT_EQ (folderFlushes, c.replaced ? 1 : 0) << c.onFolder << " " << c.onFile;
        juce::MemoryBlock read;
        ASSERT_TRUE (target.loadFileAsData (read));
        EXPECT_EQ (read == bytes, c.replaced) << c.onFolder << " " << c.onFile;
        EXPECT_EQ (othersIn (folder, target), juce::StringArray());
    }

    // A new file that takes a free name: the same answers, the same outcomes.
    for (const auto& c : cases)
    {
        const auto fresh = folder.getChildFile ("New.preset");
        fresh.deleteFile();
        StagedFile::Outcome outcome;
        {
            const testkit::ScopedRefusedFlushes refused (c.onFolder, c.onFile);
            StagedFile staged (folder, bytes.getData(), bytes.getSize());
            outcome = staged.placeNew (fresh);
        }
        const auto expected = c.written ? StagedFile::Outcome::placed
                                        : c.replaced ? StagedFile::Outcome::notFlushed : StagedFile::Outcome::notWritten;
        EXPECT_EQ (outcome, expected) << c.onFolder << " " << c.onFile;
        EXPECT_EQ (fresh.existsAsFile(), c.replaced) << c.onFolder << " " << c.onFile;
    }
}

namespace
{
// Plays a mount that has neither the exclusive rename nor hard links, each refused with errno.
struct NoExclusiveMoves
{
    static inline std::atomic<int> renameError { 0 }, linkError { 0 };
    static int refuseRename (const char*, const char*) { errno = renameError.load(); return -1; }
    static int refuseLink (const char*, const char*) { errno = linkError.load(); return -1; }

    NoExclusiveMoves (int onRename, int onLink) : previous (StagedFile::exchangeMoveCalls ({ &refuseRename, &refuseLink }))
    {
        renameError = onRename;
        linkError = onLink;
    }
    ~NoExclusiveMoves() { StagedFile::exchangeMoveCalls (previous); }

    StagedFile::MoveCalls previous;
};
} // namespace

// A mount that can neither rename without replacing nor link (older kernels, FAT, SMB, FUSE mounts
// that answer ENOSYS): a new file still takes a free name, and never one that is taken. An answer
// that is no such refusal (EACCES) fails the move and leaves nothing behind.
TEST (FileReplace, PlacingANewFileWorksOnMountsWithoutExclusiveMovesOrLinks)
{
    LibraryFolders folders;
    const auto folder = folders.base.getChildFile ("fuse");
    ASSERT_TRUE (folder.createDirectory());
    const auto theirs = folder.getChildFile ("Pad.preset");
    ASSERT_TRUE (theirs.replaceWithText ("theirs"));
    const juce::String mine ("mine");
    const struct
    {
        int onRename, onLink;
        bool fallsBack;  // to looking before a plain rename
    } cases[] = {
        { EINVAL, ENOSYS, true },  { ENOSYS, EPERM, true }, { EOPNOTSUPP, ENOTSUP, true }, { ENOTSUP, EMLINK, true },
        { EINVAL, EACCES, false }, { EACCES, 0, false },
    };
    for (const auto& c : cases)
    {
        const auto free = folder.getChildFile ("Pad 2.preset");
        free.deleteFile();
        StagedFile::Outcome onTaken, onFree;
        {
            const NoExclusiveMoves mount (c.onRename, c.onLink);
            StagedFile staged (folder, mine.toRawUTF8(), mine.getNumBytesAsUTF8());
            onTaken = staged.placeNew (theirs);
            onFree = staged.placeNew (free);
        }
        const bool refusals = c.fallsBack;
        EXPECT_EQ (onTaken, refusals ? StagedFile::Outcome::taken : StagedFile::Outcome::notMoved) << c.onRename << " " << c.onLink;
        EXPECT_EQ (onFree, refusals ? StagedFile::Outcome::placed : StagedFile::Outcome::notMoved) << c.onRename << " " << c.onLink;
        EXPECT_EQ (theirs.loadFileAsString(), "theirs");
        EXPECT_EQ (free.existsAsFile() ? free.loadFileAsString() : juce::String(), refusals ? mine : juce::String());
        EXPECT_EQ (othersIn (folder, theirs), refusals ? juce::StringArray ({ "Pad 2.preset" }) : juce::StringArray());
    }
}
