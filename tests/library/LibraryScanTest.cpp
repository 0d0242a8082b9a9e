// The walk of the presets folder: depth, file kinds, links and special files.
#include "LibraryTestKit.h"
#include "common/FileAge.h"

#include "library/FileReplace.h"
#include "library/StagedFile.h"

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using tw::test::LibraryFolders;

std::vector<std::string> foundIds (const juce::File& root)
{
    std::atomic<bool> cancelled { false };
    std::vector<std::string> ids;
    for (const auto& f : LibraryScan::listPresetFiles (root, cancelled))
        ids.push_back (f.id);
    std::sort (ids.begin(), ids.end());
    return ids;
}

bool has (const std::vector<std::string>& ids, const std::string& id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

TEST (LibraryScanWalk, DepthLimitAndFileKinds)
{
    LibraryFolders folders;
    juce::String deep;
    for (int level = 1; level <= 17; ++level)
    {
        deep << "d" << level << "/";
        folders.write (deep + "p" + juce::String (level) + ".preset", "x");
    }
    folders.write ("Imported/Serum 2/Bank/a.xml", "x");
    folders.write ("Imported/b.xml", "x");
    folders.write ("Imported/Serum 2/Bank/c.preset", "x");
    folders.write ("imported/d.xml", "x");
    folders.write ("e.XML", "x");
    folders.write ("f.PreSet", "x");
    folders.write (".hidden.preset", "x");
    folders.write (".hiddenfolder/g.preset", "x");
    folders.write ("notes.txt", "x");
    folders.write (".preset", "x");
    folders.write ("x.xml.bak", "x");

    const auto ids = foundIds (folders.presets);
    EXPECT_TRUE (has (ids, "d1/p1.preset"));
    EXPECT_TRUE (has (ids, std::string ("d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/d12/d13/d14/d15/d16/p16.preset")));
    EXPECT_FALSE (has (ids, std::string ("d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/d12/d13/d14/d15/d16/d17/p17.preset")));
    EXPECT_FALSE (has (ids, "Imported/Serum 2/Bank/a.xml"));
    EXPECT_FALSE (has (ids, "Imported/b.xml"));
    EXPECT_TRUE (has (ids, "Imported/Serum 2/Bank/c.preset"));
    EXPECT_TRUE (has (ids, "imported/d.xml"));
    EXPECT_TRUE (has (ids, "e.XML"));
    EXPECT_TRUE (has (ids, "f.PreSet"));
    EXPECT_EQ (ids.size(), 16u + 4u);
}

TEST (LibraryScanWalk, LinksLoopsAndSpecialFiles)
{
    LibraryFolders folders;
    folders.write ("Real/a.preset", "x");
    const auto real = folders.presets.getChildFile ("Real");
    ASSERT_EQ (symlink (real.getFullPathName().toRawUTF8(), folders.presets.getChildFile ("Linked").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (folders.presets.getFullPathName().toRawUTF8(), real.getChildFile ("Loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (mkfifo (folders.presets.getChildFile ("pipe.preset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (symlink ("/dev/zero", folders.presets.getChildFile ("zero.preset").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink (real.getChildFile ("a.preset").getFullPathName().toRawUTF8(),
                        folders.presets.getChildFile ("alias.preset").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("/nonexistent/x", folders.presets.getChildFile ("dangling.preset").getFullPathName().toRawUTF8()), 0);

    const auto ids = foundIds (folders.presets);
    // The real folder is read once, under one of its two names; the loop back to the root ends.
    EXPECT_EQ (has (ids, "Real/a.preset") + has (ids, "Linked/a.preset"), 1);
    EXPECT_TRUE (has (ids, "alias.preset"));
    EXPECT_FALSE (has (ids, "pipe.preset"));
    EXPECT_FALSE (has (ids, "zero.preset"));
    EXPECT_FALSE (has (ids, "dangling.preset"));
    EXPECT_EQ (ids.size(), 2u);

    // The whole scan over the same tree finishes and reads neither the pipe nor the device.
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library, 10000));
    EXPECT_EQ (library.entries.size(), 74u);
}

TEST (LibraryScanWalk, OversizedFilesAreNotReadIntoMemory)
{
    LibraryFolders folders;
    const auto big = folders.presets.getChildFile ("Huge.preset");
    {
        juce::FileOutputStream out (big);
        out.writeText (tw::test::presetText ("Inside", {}), false, false, nullptr);
    }
    ASSERT_EQ (truncate (big.getFullPathName().toRawUTF8(), LibraryScan::maxPresetFileBytes + 1), 0);
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));
    const int i = library.indexOfId ("Huge.preset");
    ASSERT_GE (i, 0);
    EXPECT_EQ (library.entries[(size_t) i].name, "Huge");  // named after the file, not read
}
} // namespace

namespace
{
using testkit::ageBy;

juce::StringArray writerTemporariesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*", juce::File::FollowSymlinks::no))
        if (StagedFile::isTemporaryName (f.getFileName().toStdString()))
            names.add (f.getFileName());
    return names;
}

// Stands for a writer killed mid-write: the flush of its temporary file never returns.
int killedWhileFlushing (int)
{
    std::raise (SIGKILL);
    return -1;
}

void writeUntilKilled (const juce::File& target)
{
    StagedFile::exchangeSyncCall (&killedWhileFlushing);
    const juce::String text = tw::test::presetText ("Bass 00064", { { "osc1_level", "0.5" } });
    replaceFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
    std::_Exit (3); // not reached
}
} // namespace

// A writer that is stopped mid-write leaves its hidden temporary file: the scan removes the
// writer's own temporaries once they are stale, and nothing else. Every other hidden file is the
// user's, whatever its shape: a backup, or another program's temporary (rsync's in-flight files are
// ".<name>.XXXXXX").
TEST (LibraryScanWalk, StaleWriterTemporariesAreRemovedAndNothingElse)
{
    LibraryFolders folders;
    constexpr int stale = StagedFile::staleAfterSeconds + 60, fresh = 60;
    const struct
    {
        const char* path;
        int age;
        bool removed;
    } files[] = {
        { "Imported/Spire/X/.tw-Ab12Cd.tmp", stale, true },
        { ".tw-0aZ9xY.tmp", 86400, true },
        { "User/.tw-abc123.tmp", 86400, true },
        { "Imported/Spire/X/.tw-Ab12Ce.tmp", fresh, false },           // a writer may be at it
        { "User/.tw-abc124.tmp", fresh, false },
        { "Imported/Spire/X/.Bass 00064.preset.2nvJBY", stale, false }, // the user's own files
        { "User/.My Pad.preset.backup", 86400, false },
        { "User/.Lead.preset.old123", 86400, false },
        { "Imported/Diva/Bank/.My Pad.preset.backup", 86400, false },
        { "Imported/Diva/Bank/.Lead.preset.old123", 86400, false },
        { ".My Pad.preset.backup", 86400, false },
        { ".Lead.preset.old123", 86400, false },
        { ".x.preset.AbC123", 86400, false },
        { ".tw-notes.tmp", 86400, false },
        { ".tw-Ab_2Cd.tmp", 86400, false },
        { ".tw-Ab12Cd.tmp.bak", 86400, false },
        { "tw-Ab12Cd.tmp", 86400, false },
        { ".Bass.preset.2nvJB", 86400, false },
        { ".Bass.preset", 86400, false },
        { ".cache/.tw-Ab12Cd.tmp", 86400, false },                     // hidden folders are not read
        { "Imported/Spire/X/Pad.preset", 86400, false },
    };
    for (const auto& f : files)
        ASSERT_TRUE (ageBy (folders.write (f.path, "x"), f.age)) << f.path;
    // A link of the temporaries' name is neither followed nor removed; nor is a folder of that name.
    const auto outside = folders.base.getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("keep"));
    ASSERT_TRUE (ageBy (outside, 86400));
    const auto link = folders.presets.getChildFile ("Imported/.tw-Lk12Cd.tmp");
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (ageBy (link, 86400));
    const auto folder = folders.presets.getChildFile ("Imported/.tw-Dr12Cd.tmp");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (ageBy (folder, 86400));

    const auto ids = foundIds (folders.presets);
    EXPECT_EQ (ids, std::vector<std::string> ({ "Imported/Spire/X/Pad.preset" }));
    for (const auto& f : files)
        EXPECT_NE (folders.presets.getChildFile (f.path).existsAsFile(), f.removed) << f.path;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    EXPECT_TRUE (folder.isDirectory());
}

// A real writer process, killed while it flushes its temporary file: the file stays until it is
// stale, and the library's next scan after that removes it.
TEST (LibraryScanWalk, AKilledWritersTemporaryIsRemovedByTheNextScanOnceStale)
{
    LibraryFolders folders;
    const auto bank = folders.presets.getChildFile ("Imported/Spire/X");
    ASSERT_TRUE (bank.createDirectory());
    // The child (this test started afresh) inherits the parent's folder and keeps it.
    setenv ("TW_KILLED_WRITER_FOLDER", bank.getFullPathName().toRawUTF8(), 0);
    const juce::File folder (juce::String (std::getenv ("TW_KILLED_WRITER_FOLDER")));
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (writeUntilKilled (folder.getChildFile ("Bass 00064.preset")), ::testing::KilledBySignal (SIGKILL), "");
    unsetenv ("TW_KILLED_WRITER_FOLDER");

    const auto left = writerTemporariesIn (bank);
    ASSERT_EQ (left.size(), 1) << left.joinIntoString (", ");
    EXPECT_FALSE (bank.getChildFile ("Bass 00064.preset").exists());
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));
    EXPECT_EQ (writerTemporariesIn (bank), left); // fresh: it could be a writer at work

    ASSERT_TRUE (ageBy (bank.getChildFile (left[0]), StagedFile::staleAfterSeconds + 1));
    ASSERT_TRUE (tw::test::scanAndWait (library));
    EXPECT_EQ (writerTemporariesIn (bank), juce::StringArray());
}

// The index and the favourites file are written in the data folder, which the walk does not read:
// the scan clears the stale temporaries there too.
TEST (LibraryScanWalk, StaleTemporariesBesideTheIndexAreRemoved)
{
    LibraryFolders folders;
    ASSERT_TRUE (folders.data.createDirectory());
    const struct
    {
        const char* name;
        int age;
        bool removed;
    } files[] = {
        { ".tw-Ab12Cd.tmp", StagedFile::staleAfterSeconds + 60, true },
        { ".tw-Ab12Ce.tmp", 60, false },
        { ".PresetLibrary.xml.a1B2c3", 86400, false }, // only presets' names are known from earlier versions
        { "PresetLibrary.xml", 86400, false },
    };
    for (const auto& f : files)
    {
        const auto file = folders.data.getChildFile (f.name);
        ASSERT_TRUE (file.replaceWithText ("x"));
        ASSERT_TRUE (ageBy (file, f.age)) << f.name;
    }
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));
    for (const auto& f : files)
        EXPECT_NE (folders.data.getChildFile (f.name).existsAsFile(), f.removed) << f.name;
}
