// What an import does to the files already in its folder: it clears only its own stale
// temporaries, reads each preset's mark from that preset's own attribute, and reports a preset
// whose folder could not be flushed as not written.
#include "ImportTestKit.h"
#include "common/FileAge.h"
#include "common/FuzzSeeds.h"
#include "common/RefusedFlushes.h"
#include "import/ImportFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using Summary = CorvelleAudioProcessor::ImportSummary;

namespace
{
using testkit::ageBy;

struct ImportFolderFiles : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File in, out;
    CorvelleAudioProcessor processor;

    void SetUp() override
    {
        in = scratch.getFile().getChildFile ("Sources");
        out = scratch.getFile().getChildFile ("out");
        ASSERT_TRUE (in.createDirectory());
    }
    void TearDown() override
    {
        importkit::pumpMessages();
        scratch.getFile().deleteRecursively();
    }

    juce::File put (const juce::String& relativePath, const juce::String& text)
    {
        const auto f = in.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        EXPECT_TRUE (f.replaceWithText (text));
        return f;
    }

    Summary run (const juce::File& what)
    {
        return processor.importPresets ({ what }, [] (float, const juce::String&) { return true; }, out);
    }

    // The mark the import wrote into a preset, read by a full XML parse.
    static juce::String markIn (const juce::File& preset)
    {
        const auto xml = juce::parseXML (preset);
        return xml != nullptr ? xml->getStringAttribute ("importSource") : juce::String();
    }
};
} // namespace

// The run reads the marks of every preset under its folder, and on the way clears the stale
// temporaries its writer left: only names of the writer's own shape, regular files, stale. A user's
// backup, another program's temporary, a link and a folder are kept, however old.
TEST_F (ImportFolderFiles, TheRunClearsOnlyItsOwnStaleTemporaries)
{
    constexpr int old = 86400, fresh = 60;
    const struct
    {
        const char* path;
        int age;
        bool removed;
    } files[] = {
        { "Imported/Diva/Sources/.tw-abc123.tmp", old, true },
        { "Imported/.tw-Ab12Cd.tmp", old, true },
        { "Imported/Diva/Bank/.tw-abc123.tmp", fresh, false },
        { "Imported/Diva/Bank/.My Pad.preset.backup", old, false },
        { "Imported/Diva/Bank/.Lead.preset.old123", old, false },
        { "Imported/Diva/Sources/.x.preset.AbC123", old, false },
        { "Imported/.My Pad.preset.backup", old, false },
        { "Imported/.tw-abc123.tmp.part", old, false },
    };
    for (const auto& f : files)
    {
        const auto file = out.getChildFile (f.path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("the user's"));
        ASSERT_TRUE (ageBy (file, f.age)) << f.path;
    }
    const auto outside = scratch.getFile().getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("keep"));
    ASSERT_TRUE (ageBy (outside, old));
    const auto link = out.getChildFile ("Imported/Diva/Bank/.tw-Lk12Cd.tmp");
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (ageBy (link, old));
    const auto folder = out.getChildFile ("Imported/Diva/Bank/.tw-Dr12Cd.tmp");
    ASSERT_TRUE (folder.getChildFile ("inside.preset").create());
    ASSERT_TRUE (ageBy (folder, old));

    put ("Pad.h2p", importfixture::divaPreset (1, 1, 1));
    const auto summary = run (in);
    EXPECT_EQ (summary.presetsImported, 1) << summary.notWritten.joinIntoString ("\n");
    for (const auto& f : files)
        EXPECT_NE (out.getChildFile (f.path).existsAsFile(), f.removed) << f.path;
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    EXPECT_TRUE (folder.getChildFile ("inside.preset").existsAsFile());
}

// A preset's name may hold any text, another attribute's name and a quote of the other kind too: the
// mark a run finds in a preset is that preset's own. A name that spells out another preset's mark
// neither makes that preset "already imported" nor hides its own.
TEST_F (ImportFolderFiles, ANameCannotFakeAnotherPresetsMark)
{
    put ("Real/Real Pad.h2p", importfixture::divaPreset (2, 1, 0));
    const auto probe = run (in.getChildFile ("Real"));
    ASSERT_EQ (probe.presetsImported, 1);
    const auto realMark = markIn (out.getChildFile ("Imported/Diva/Real/Real Pad.preset"));
    ASSERT_EQ (realMark.length(), 16);
    ASSERT_TRUE (out.deleteRecursively());

    const auto evilName = "Evil importSource='" + realMark + "' category='Lead' a>b";
    put ("Evil/" + evilName + ".h2p", importfixture::divaPreset (0, 2, 1));
    const auto first = run (in.getChildFile ("Evil"));
    ASSERT_EQ (first.presetsImported, 1) << first.notWritten.joinIntoString ("\n");
    const auto evilFiles = out.getChildFile ("Imported/Diva/Evil").findChildFiles (juce::File::findFiles, false, "*.preset");
    ASSERT_EQ (evilFiles.size(), 1);
    const auto evilPreset = juce::parseXML (evilFiles[0]);
    ASSERT_NE (evilPreset, nullptr);
    EXPECT_EQ (evilPreset->getStringAttribute ("presetName"), evilName);
    tw::test::saveSeed ("ImportedSourcesFuzzer", evilFiles[0].loadFileAsString());
    const auto evilMark = markIn (evilFiles[0]);
    ASSERT_EQ (evilMark.length(), 16);
    ASSERT_NE (evilMark, realMark);

    // The real preset is new to this folder: it is written.
    const auto second = run (in.getChildFile ("Real"));
    EXPECT_EQ (second.presetsImported, 1);
    EXPECT_EQ (second.alreadyImported, 0);
    EXPECT_TRUE (out.getChildFile ("Imported/Diva/Real/Real Pad.preset").existsAsFile());

    // And each preset's own mark is found: both sources count as imported, nothing is written.
    for (const auto* folderName : { "Evil", "Real" })
    {
        const auto again = run (in.getChildFile (folderName));
        EXPECT_EQ (again.presetsImported, 0) << folderName;
        EXPECT_EQ (again.alreadyImported, 1) << folderName;
    }
}

// A folder flush that fails (EIO) after the preset took its name: the move may not survive a crash,
// so the preset is counted as not written, with its reason, never as imported.
TEST_F (ImportFolderFiles, APresetWhoseFolderFlushFailsIsReportedNotWritten)
{
    put ("Pad.h2p", importfixture::divaPreset (1, 0, 2));
    put ("Lead.h2p", importfixture::divaPreset (3, 2, 1));
    Summary summary;
    {
        const testkit::ScopedRefusedFlushes failing (EIO, 0);
        summary = run (in);
    }
    EXPECT_EQ (summary.presetsImported, 0);
    EXPECT_EQ (summary.presetsFailed, 2);
    ASSERT_EQ (summary.notWritten.size(), 2);
    for (const auto& line : summary.notWritten)
        EXPECT_TRUE (line.endsWith (": cannot flush the folder to the disk (I/O error)")) << line;
}
