// The walk of the presets folder: depth, file kinds, links and special files.
#include "LibraryTestKit.h"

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
