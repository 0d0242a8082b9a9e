// The preset files an import writes: safe names inside the import folder, numbered names beside a
// different preset, nothing for an identical one, documents the plug-in loads, no partial files.
#include "common/FileSizeLimit.h"
#include "ImportTestKit.h"
#include "import/ImportPresetFile.h"
#include "library/PresetLibrary.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>


using namespace PresetImport;

namespace
{
struct PresetFiles : ::testing::Test
{
    juce::TemporaryFile folder;
    juce::File imported;
    CorvelleAudioProcessor processor;
    ImportRunContext context;

    void SetUp() override
    {
        folder.getFile().createDirectory();
        imported = folder.getFile().getChildFile ("Imported");
        context = ImportRunContext::from (processor, processor.apvts.state.getType().toString());
    }
    void TearDown() override { folder.getFile().deleteRecursively(); }

    Job job (const juce::String& name, float cutoff = 1000.0f, const juce::String& bank = "X")
    {
        Job j;
        j.patch.name = name;
        j.patch.source = "Spire";
        j.patch.bank = bank;
        for (const auto& p : context.params)
            j.values[p.id] = p.defaultValue;
        j.values["filter_cutoff"] = cutoff;
        return j;
    }

    PresetWrite write (const Job& j, juce::File& file)
    {
        juce::String reason;
        return writeImportedPreset (j, imported, context, file, reason);
    }

    juce::StringArray filesIn (const juce::String& bank = "X") const
    {
        juce::StringArray names;
        for (const auto& f : imported.getChildFile ("Spire").getChildFile (bank).findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
};
} // namespace

TEST (SafeFileName, NamesBecomeOneSafeFileName)
{
    const juce::String smiley = juce::String::charToString ((juce::juce_wchar) 0x1F600);
    juce::String eighty, hundred;
    for (int i = 0; i < 80; ++i)
        eighty += smiley;
    for (int i = 0; i < 100; ++i)
        hundred += juce::String (i % 10);

    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "a/b:c", "abc" },     { "", "Untitled" },        { "  ", "Untitled" },     { "/:\\*?", "Untitled" },
        { ".", "Untitled" },    { "..", "Untitled" },      { "...", "Untitled" },    { ".hidden", "hidden" },
        { "..x", "x" },         { " Pad ", "Pad" },        { "a.b", "a.b" },         { hundred, hundred.substring (0, 80) },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (safeFileName (name), expected) << name;

    const auto capped = safeFileName (eighty);
    EXPECT_LE (capped.getNumBytesAsUTF8(), 240u);
    EXPECT_EQ (capped.length(), 60);
    EXPECT_TRUE (eighty.startsWith (capped));
}

TEST_F (PresetFiles, NamesAreSafeAndStayInsideTheImportFolder)
{
    juce::File file;
    ASSERT_EQ (write (job ("a/b:c"), file), PresetWrite::written);
    EXPECT_EQ (file, imported.getChildFile ("Spire/X/abc.preset"));
    ASSERT_EQ (write (job (""), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Untitled.preset");
    ASSERT_EQ (write (job (juce::String::repeatedString ("n", 100)), file), PresetWrite::written);
    EXPECT_EQ (file.getFileNameWithoutExtension().length(), 80);

    // A bank named ".." cannot climb out of the source folder.
    ASSERT_EQ (write (job ("Pad", 1000.0f, ".."), file), PresetWrite::written);
    EXPECT_TRUE (file.isAChildOf (imported.getChildFile ("Spire"))) << file.getFullPathName();
    EXPECT_FALSE (folder.getFile().getChildFile ("Imported/Pad.preset").exists());
}

TEST_F (PresetFiles, RepeatsAreRecognisedAndDifferentSoundsNumbered)
{
    juce::File file;
    EXPECT_EQ (write (job ("Pad", 1000.0f), file), PresetWrite::written);
    EXPECT_EQ (write (job ("Pad", 1000.0f), file), PresetWrite::identical);
    EXPECT_EQ (write (job ("Pad", 2000.0f), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Pad 2.preset");
    EXPECT_EQ (write (job ("Pad", 3000.0f), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Pad 3.preset");
    EXPECT_EQ (write (job ("Pad", 2000.0f), file), PresetWrite::identical);

    // A file that is no XML only occupies its name.
    imported.getChildFile ("Spire/X/Lead.preset").replaceWithText ("not a preset");
    EXPECT_EQ (write (job ("Lead"), file), PresetWrite::written);
    EXPECT_EQ (file.getFileName(), "Lead 2.preset");

    EXPECT_EQ (filesIn(), juce::StringArray ({ "Lead 2.preset", "Lead.preset", "Pad 2.preset", "Pad 3.preset", "Pad.preset" }));
}

TEST_F (PresetFiles, AHostileFileUnderTheNameOnlyOccupiesIt)
{
    // What the plug-in would refuse to load is never compared: it stays as it is and the sound goes
    // beside it. The first would exhaust the stack of a parser that recurses per level; the second
    // would match through its entity.
    juce::File reference;
    ASSERT_EQ (write (job ("Pad", 1000.0f, "Reference"), reference), PresetWrite::written);
    const auto text = reference.loadFileAsString();
    const auto rootEnd = text.indexOf ("?>") + 2;
    struct Case
    {
        const char* bank;
        juce::String hostile;
    } cases[] = {
        { "Deep", "<PARAMETERS presetName=\"Pad\">" + juce::String::repeatedString ("<a>", 250000) },
        { "Entity", text.substring (0, rootEnd) + "<!DOCTYPE p [<!ENTITY n \"Pad\">]>"
                        + text.substring (rootEnd).replace ("presetName=\"Pad\"", "presetName=\"&n;\"") },
    };
    for (const auto& c : cases)
    {
        const auto hostile = imported.getChildFile ("Spire").getChildFile (c.bank).getChildFile ("Pad.preset");
        ASSERT_TRUE (hostile.getParentDirectory().createDirectory());
        ASSERT_TRUE (hostile.replaceWithText (c.hostile));
        juce::File file;
        EXPECT_EQ (write (job ("Pad", 1000.0f, c.bank), file), PresetWrite::written) << c.bank;
        EXPECT_EQ (file.getFileName(), "Pad 2.preset") << c.bank;
        EXPECT_EQ (hostile.loadFileAsString(), c.hostile) << c.bank;
        EXPECT_EQ (file.loadFileAsString(), text) << c.bank;
    }
}

TEST_F (PresetFiles, AnOlderFileWithoutDefaultsStillMatches)
{
    juce::File file;
    ASSERT_EQ (write (job ("Keys"), file), PresetWrite::written);
    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    for (const char* id : { "fx_reverb_mod", "seq_step_16" })
        xml->removeChildElement (xml->getChildByAttribute ("id", id), true);
    ASSERT_TRUE (xml->writeTo (file));
    EXPECT_EQ (write (job ("Keys"), file), PresetWrite::identical);

    // A changed note makes it another preset.
    auto noted = job ("Keys");
    noted.patch.note = "filter approximated";
    EXPECT_EQ (write (noted, file), PresetWrite::written);
}

TEST_F (PresetFiles, TheDocumentLoadsInThePlugIn)
{
    auto j = job ("Warm Pad", 1234.5f);
    j.patch.note = "pitch beyond +-24 folded; filter approximated";
    j.values["master_gain"] = 0.4321f;
    j.sourceMark = "0123456789abcdef";
    juce::File file;
    ASSERT_EQ (write (j, file), PresetWrite::written);

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Warm Pad");
    EXPECT_EQ (xml->getStringAttribute ("importNote"), j.patch.note);
    EXPECT_EQ (xml->getStringAttribute ("importSource"), j.sourceMark);
    EXPECT_EQ (xml->getNumChildElements(), (int) context.params.size());
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), context.params.front().id);

    CorvelleAudioProcessor player;
    ASSERT_TRUE (player.loadPresetFromFile (file));
    EXPECT_EQ (player.getCurrentPresetName(), "Warm Pad");
    EXPECT_NEAR (player.paramValue (CorvelleAudioProcessor::AP::master_gain), 0.4321f, 1e-6f);
    EXPECT_NEAR (player.paramValue (CorvelleAudioProcessor::AP::filter_cutoff), 1234.5f, 0.01f);
    EXPECT_FALSE (player.apvts.state.hasProperty ("importSource")) << "the mark stays with the file";

    // The library's scan reads the name beside the mark.
    juce::String scannedName;
    std::array<uint8_t, 12> fingerprint {};
    uint8_t flags = 0;
    const auto raw = file.loadFileAsString();
    ASSERT_TRUE (PresetLibrary::parsePresetText (raw.toRawUTF8(), raw.getNumBytesAsUTF8(), scannedName, fingerprint, flags));
    EXPECT_EQ (scannedName, "Warm Pad");

    // Without notes there is no note attribute.
    juce::File plain;
    ASSERT_EQ (write (job ("Plain"), plain), PresetWrite::written);
    EXPECT_FALSE (juce::XmlDocument::parse (plain)->hasAttribute ("importNote"));
    EXPECT_FALSE (juce::XmlDocument::parse (plain)->hasAttribute ("importSource"));
}

TEST_F (PresetFiles, AFullDiskLeavesNoPartialFile)
{
    // Files of this process may grow to 4 KiB only: a preset (about 9 KiB) cannot be written whole.
    juce::File file;
    ASSERT_EQ (write (job ("First"), file), PresetWrite::written); // the folders exist
    juce::String reason;
    juce::File written;
    PresetWrite result;
    {
        const testkit::ScopedFileSizeLimit full (4096);
        result = writeImportedPreset (job ("Second"), imported, context, written, reason);
    }

    EXPECT_EQ (result, PresetWrite::failed);
    EXPECT_TRUE (reason.contains ("cannot write")) << reason;
    EXPECT_EQ (filesIn(), juce::StringArray ({ "First.preset" })); // no truncated file, no temporary left
    auto hidden = imported.getChildFile ("Spire/X").findChildFiles (juce::File::findFiles, false, ".*");
    EXPECT_TRUE (hidden.isEmpty());
}
