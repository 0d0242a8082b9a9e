// Files the library and the window replace (favourites and recents, the index, presets): a reader
// finds the new file whole after a write, and the old file whole after a write that failed.
#include "LibraryTestKit.h"
#include "common/FileSizeLimit.h"

#include "library/FileReplace.h"
#include "library/LibraryUserData.h"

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
