// Saving and loading ".preset" files from the window: the file's form, its name and place in the
// presets folder, the question before replacing a file, and the library listing the new preset.
#include "EditorProbe.h"
#include "common/FileSizeLimit.h"
#include "common/MessagePump.h"
#include "editor/PresetFiles.h"
#include "editor/WindowDialogs.h"

#include <gtest/gtest.h>

namespace
{
struct PresetFileCommands : ::testing::Test
{
    std::unique_ptr<CorvelleAudioProcessor> p = makeProcessor();
    std::unique_ptr<CorvelleAudioProcessorEditor> editor = openEditor (*p);
    PresetLibrary& library = p->presetLibrary->library;
    juce::File root = library.getPresetsRoot();
    std::vector<WindowDialogs::FileRequest> requests;
    juce::StringArray questions;
    bool replace = false;

    // The dialog answers with chose(request), as a person picking that file would.
    void answerWith (std::function<juce::File (const WindowDialogs::FileRequest&)> chose)
    {
        WindowDialogs::seams().files = [this, chose] (const WindowDialogs::FileRequest& r) {
            requests.push_back (r);
            return juce::Array<juce::File> { chose (r) };
        };
        WindowDialogs::seams().confirm = [this] (const juce::String& q) {
            questions.add (q);
            return replace;
        };
    }

    void save()
    {
        EditorProbe::savePresetDialog (*editor);
        testkit::pumpMessages (50);
    }

    void TearDown() override
    {
        WindowDialogs::seams() = {};
        editor.reset();
        root.deleteRecursively();
        root.createDirectory();
    }
};
} // namespace

TEST_F (PresetFileCommands, ASavedPresetIsCrLfXmlWithOneParamPerParameterAndNoSessionProperties)
{
    p->apvts.state.setProperty ("presetId", "factory:Init", nullptr);
    p->apvts.state.setProperty ("importNote", "filter approximated", nullptr);
    answerWith ([this] (const auto&) { return root.getChildFile ("Bass v1.2"); });
    save();

    const auto file = root.getChildFile ("Bass v1.2.preset");
    ASSERT_TRUE (file.existsAsFile()) << root.findChildFiles (juce::File::findFiles, true).size();
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Bass v1.2");
    EXPECT_EQ (xml->getStringAttribute ("importNote"), "filter approximated");
    for (const auto& name : CorvelleAudioProcessor::getSessionPropertyNames())
        EXPECT_FALSE (xml->hasAttribute (name)) << name;
    int params = 0;
    for (auto* child : xml->getChildIterator())
        params += child->hasTagName ("PARAM") ? 1 : 0;
    EXPECT_EQ (params, CorvelleAudioProcessor::numParams);

    EXPECT_EQ (p->apvts.state.getProperty ("presetId").toString(), "Bass v1.2.preset");
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Saved Bass v1.2");
    EXPECT_FALSE (p->isSoundEdited());
    EXPECT_TRUE (testkit::pumpMessagesUntil ([this] { return library.indexOfId ("Bass v1.2.preset") >= 0; }, 10000));
}

TEST_F (PresetFileCommands, ANameFromAFileStaysInsideThePresetsFolder)
{
    p->apvts.state.setProperty ("presetName", "../../Escape/..", nullptr);
    answerWith ([] (const WindowDialogs::FileRequest& r) { return r.initial; });
    save();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].initial.getParentDirectory(), root);
    const auto files = root.findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getParentDirectory(), root);
    EXPECT_FALSE (files[0].getFileName().startsWithChar ('.'));
    EXPECT_TRUE (files[0].getFileName().endsWith (".preset"));
    EXPECT_FALSE (root.getParentDirectory().getChildFile ("Escape").exists());
}

TEST (PresetFileNames, LegalNamesInTheRootAndAnAppendedExtension)
{
    const juce::File root ("/tmp/presets-root");
    const std::pair<const char*, const char*> names[] = {
        { "My Bass", "My Bass.preset" }, { "../../etc/passwd", "etcpasswd.preset" }, { "..", "Preset.preset" },
        { "", "Preset.preset" }, { "a/b\\c:d", "abcd.preset" }, { ".hidden", "hidden.preset" },
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ (PresetFiles::fileInRoot (root, name), root.getChildFile (expected)) << name;

    const std::pair<const char*, const char*> chosen[] = {
        { "Bass v1.2", "Bass v1.2.preset" }, { "Pad.preset", "Pad.preset" }, { "Pad.PRESET", "Pad.PRESET" },
        { "03_My_Bass.txt", "03_My_Bass.txt.preset" }, { "Lead", "Lead.preset" },
    };
    for (const auto& [name, expected] : chosen)
        EXPECT_EQ (PresetFiles::withPresetExtension (root.getChildFile (name)), root.getChildFile (expected)) << name;
}

TEST_F (PresetFileCommands, AnExistingTargetIsReplacedOnlyAfterAskingAboutTheRealFile)
{
    const auto target = root.getChildFile ("Bass v1.2.preset");
    const auto other = root.getChildFile ("Bass v1.preset");
    target.replaceWithText ("mine");
    other.replaceWithText ("other");
    answerWith ([this] (const auto&) { return root.getChildFile ("Bass v1.2"); });

    replace = false;
    save();
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("Bass v1.2.preset")) << questions[0];
    EXPECT_EQ (target.loadFileAsString(), "mine");
    EXPECT_EQ (other.loadFileAsString(), "other");

    replace = true;
    save();
    EXPECT_EQ (questions.size(), 2);
    EXPECT_TRUE (target.loadFileAsString().contains ("<PARAMETERS"));
    EXPECT_EQ (other.loadFileAsString(), "other");
}

TEST_F (PresetFileCommands, AFailedSaveSaysSoAndAPresetLoadsBackAsOneUndoStep)
{
    const auto blocked = root.getChildFile ("blocked");
    blocked.replaceWithText ("a file where a folder would be");
    answerWith ([&] (const auto&) { return blocked.getChildFile ("Lead.preset"); });
    save();
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Could not save Lead.preset");

    // Saved from one sound, loaded into another.
    p->loadFactoryPreset (CorvelleAudioProcessor::getFactoryPresetNames().indexOf ("Glass Bell"));
    answerWith ([this] (const auto&) { return root.getChildFile ("Bell Copy"); });
    save();
    p->loadFactoryPreset (CorvelleAudioProcessor::getFactoryPresetNames().indexOf ("Init"));
    const auto undoBefore = p->history.stacks[(size_t) p->getCurrentSlot()].undo.size();

    answerWith ([this] (const auto&) { return root.getChildFile ("Bell Copy.preset"); });
    EditorProbe::loadPresetFileDialog (*editor);
    testkit::pumpMessages (50);
    EXPECT_EQ (p->getCurrentPresetName(), "Bell Copy");
    EXPECT_EQ (p->apvts.state.getProperty ("presetId").toString(), "Bell Copy.preset");
    const auto& undo = p->history.stacks[(size_t) p->getCurrentSlot()].undo;
    ASSERT_EQ (undo.size(), undoBefore + 1);
    EXPECT_EQ (undo.back().label, "Load Bell Copy");
}

// A save that fails halfway (a full disk) keeps the preset already there whole, and says so; the
// next save writes the new sound complete.
TEST_F (PresetFileCommands, ASaveThatFailsHalfwayKeepsTheOldPresetWhole)
{
    const auto file = root.getChildFile ("Keep.preset");
    answerWith ([&] (const auto&) { return file; });
    replace = true;
    save();
    const auto old = file.loadFileAsString();
    ASSERT_GT (old.getNumBytesAsUTF8(), (size_t) 4096);
    auto* cutoff = p->apvts.getParameter ("filter_cutoff");
    cutoff->setValueNotifyingHost (0.25f);

    {
        const testkit::ScopedFileSizeLimit limit (4096);
        ASSERT_TRUE (limit.isActive());
        EditorProbe::savePresetFile (*editor, file);
    }
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Could not save Keep.preset");
    EXPECT_EQ (file.loadFileAsString(), old);
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    EditorProbe::savePresetFile (*editor, file);
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Saved Keep");
    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), p->getParameters().size());
    const auto* stored = xml->getChildByAttribute ("id", "filter_cutoff");
    ASSERT_NE (stored, nullptr);
    EXPECT_NEAR (stored->getDoubleAttribute ("value"), cutoff->convertFrom0to1 (0.25f), 0.01);
}
