// Saving and loading ".preset" files from the window: the file's form, its name and place in the
// presets folder, the question before replacing a file, and the library listing the new preset.
#include "EditorProbe.h"
#include "common/FileSizeLimit.h"
#include "common/MessagePump.h"
#include "common/RefusedFlushes.h"
#include "editor/PresetFiles.h"
#include "editor/WindowDialogs.h"

#include <gtest/gtest.h>

namespace
{
// Drives saving and loading of presets through the window with the dialogs replaced. answerWith
// puts lambdas in the WindowDialogs seams that record what was asked and give the test's answer;
// save() opens the dialog and runs the message loop; the test then reads the file, the processor's
// state, the status message and the undo history. Some tests call EditorProbe::savePresetFile
// instead, which goes to a given file without the dialog. The seams are shared by the whole
// process and the lambdas hold the fixture, so TearDown must clear them.
struct PresetFileCommands : ::testing::Test
{
    std::unique_ptr<CorvelleAudioProcessor> p = makeProcessor();
    std::unique_ptr<CorvelleAudioProcessorEditor> editor = openEditor (*p);
    // Declaration order matters from p down to root: each of these members is initialised from one
    // above it.
    PresetLibrary& library = p->presetLibrary->library;
    juce::File root = library.getPresetsRoot();
    std::vector<WindowDialogs::FileRequest> requests;
    // Neither this list nor requests is emptied by answerWith or save(), so counts add up over a
    // test unless it clears them itself.
    juce::StringArray questions;
    // Read through this when the question comes, so a test can change the answer between two saves
    // without calling answerWith again.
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
        // Lets an answer that arrives through the message loop be handled before the test looks at
        // the result.
        testkit::pumpMessages (50);
    }

    void TearDown() override
    {
        // Cleared first, while the fixture that the lambdas point to still exists.
        WindowDialogs::seams() = {};
        editor.reset();
        // Tests count the files in the root, so each must start with an empty folder that exists.
        root.deleteRecursively();
        root.createDirectory();
    }
};
} // namespace

TEST_F (PresetFileCommands, ASavedPresetIsCrLfXmlWithOneParamPerParameterAndNoSessionProperties)
{
    // Puts values into the state that the file must treat differently: importNote belongs to the
    // sound and is written, while the names from getSessionPropertyNames must not appear as
    // attributes.
    p->apvts.state.setProperty ("presetId", "factory:Init", nullptr);
    p->apvts.state.setProperty ("importNote", "filter approximated", nullptr);
    answerWith ([this] (const auto&) { return root.getChildFile ("Bass v1.2"); });
    save();

    const auto file = root.getChildFile ("Bass v1.2.preset");
    ASSERT_TRUE (file.existsAsFile()) << root.findChildFiles (juce::File::findFiles, true).size();
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With every CR LF pair taken out, a newline still left would be a bare one.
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

    // After a save the sound counts as coming from the new file: presetId is its path relative to
    // the presets folder, and the edited mark is gone.
    EXPECT_EQ (p->apvts.state.getProperty ("presetId").toString(), "Bass v1.2.preset");
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Saved Bass v1.2");
    EXPECT_FALSE (p->isSoundEdited());
    // The library may list the file some time after the save, so this waits for the id instead of
    // checking once.
    EXPECT_TRUE (testkit::pumpMessagesUntil ([this] { return library.indexOfId ("Bass v1.2.preset") >= 0; }, 10000));
}

// The sound's name can come from a file or project and may hold path parts, so the name offered to
// the dialog has to be reduced to a plain file name.
TEST_F (PresetFileCommands, ANameFromAFileStaysInsideThePresetsFolder)
{
    p->apvts.state.setProperty ("presetName", "../../Escape/..", nullptr);
    // Accepts the offer unchanged, so where the file lands depends on the offered name alone.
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
    // Only a path to compare with; no file is read or written here, so the folder need not exist.
    const juce::File root ("/tmp/presets-root");
    // Separators and colons are dropped, then leading dots: "../../etc/passwd" becomes
    // "....etcpasswd" and then "etcpasswd". If nothing is left, as with "..", the name is
    // "Preset".
    const std::pair<const char*, const char*> names[] = {
        { "My Bass", "My Bass.preset" }, { "../../etc/passwd", "etcpasswd.preset" }, { "..", "Preset.preset" },
        { "", "Preset.preset" }, { "a/b\\c:d", "abcd.preset" }, { ".hidden", "hidden.preset" },
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ (PresetFiles::fileInRoot (root, name), root.getChildFile (expected)) << name;

    // A file type after the last dot is replaced; a dot that belongs to the name keeps the name whole.
    const std::pair<const char*, const char*> chosen[] = {
        { "Bass v1.2", "Bass v1.2.preset" }, { "Pad.preset", "Pad.preset" }, { "Pad.PRESET", "Pad.PRESET" },
        { "03_My_Bass.txt", "03_My_Bass.preset" }, { "Lead", "Lead.preset" }, { "Keys.xml", "Keys.preset" },
        { "Pluck.H2P", "Pluck.preset" }, { "Dr. Pad", "Dr. Pad.preset" }, { "Mr.Bass", "Mr.Bass.preset" },
        { "Vox 2.0", "Vox 2.0.preset" }, { "Take.final", "Take.final.preset" }, { "Wide.tXt", "Wide.tXt.preset" },
        { "Mörk Bass #2 (Wide) 50%", "Mörk Bass #2 (Wide) 50%.preset" }, { "Lead.", "Lead..preset" },
    };
    // In the table, txt, xml and H2P count as file types and are replaced. "2", "Bass", "final"
    // and the mixed-case "tXt" stay in the name, with the extension added after them. "Pad.PRESET"
    // already has the extension in another case and is left alone.
    for (const auto& [name, expected] : chosen)
        EXPECT_EQ (PresetFiles::withPresetExtension (root.getChildFile (juce::String::fromUTF8 (name))),
                   root.getChildFile (juce::String::fromUTF8 (expected)))
            << name;
}

// Choosing "03_My_Bass.txt" in the save dialog writes "03_My_Bass.preset", whose sound is named
// "My Bass", and nothing else.
TEST_F (PresetFileCommands, AChosenFileTypeBecomesPresetAndTheNameIsMadeReadable)
{
    answerWith ([this] (const auto&) { return root.getChildFile ("03_My_Bass.txt"); });
    save();
    const auto files = root.findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], root.getChildFile ("03_My_Bass.preset"));
    // The two names part here: the sound's name loses the leading number and has spaces for
    // underscores, while the file and the presetId keep "03_My_Bass".
    EXPECT_EQ (juce::parseXML (files[0])->getStringAttribute ("presetName"), "My Bass");
    EXPECT_EQ (p->getCurrentPresetName(), "My Bass");
    EXPECT_EQ (p->apvts.state.getProperty ("presetId").toString(), "03_My_Bass.preset");
}

// A sound saved under a name that is no legal file name as it stands, loaded again and saved again
// with the dialog's offer: the dialog offers the file it came from, asks before replacing it, and
// the folder keeps one file with the sound's name unchanged. Declined, nothing changes.
TEST_F (PresetFileCommands, SavingALoadedUserPresetAgainOffersItsOwnFileAndReplacesItAfterAsking)
{
    // The # tells the two sources of an offer apart: an offer made from the sound's name would
    // drop it, so only one taken from the loaded file's own path can match.
    const auto name = juce::String::fromUTF8 ("Mörk Bass #2 (Wide) 50%");
    const auto file = root.getChildFile (name + ".preset");
    answerWith ([&] (const auto&) { return root.getChildFile (name); });
    save();
    ASSERT_TRUE (file.existsAsFile());
    ASSERT_TRUE (EditorProbe::loadPresetFile (*editor, file));
    EXPECT_EQ (p->getCurrentPresetName(), name);
    // An edit after loading, so that the sound counts as edited and the file's old cutoff differs
    // from the one the second save must write.
    p->apvts.getParameter ("filter_cutoff")->setValueNotifyingHost (0.3f);

    requests.clear();
    answerWith ([] (const WindowDialogs::FileRequest& r) { return r.initial; });
    replace = false;
    save();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].initial, file);
    // The very first save found no file to replace and asked nothing, so this is the only question
    // so far.
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains (name + ".preset")) << questions[0];
    // Declining must not mark the sound as saved.
    EXPECT_TRUE (p->isSoundEdited());

    replace = true;
    save();
    EXPECT_EQ (questions.size(), 2);
    const auto files = root.findChildFiles (juce::File::findFiles, true);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0], file);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), name);
    // The file stores the value in the parameter's own units, so the normalised 0.3 is converted
    // before comparing, with a small margin for rounding.
    EXPECT_NEAR (xml->getChildByAttribute ("id", "filter_cutoff")->getDoubleAttribute ("value"),
                 p->apvts.getParameter ("filter_cutoff")->convertFrom0to1 (0.3f), 0.01);
    EXPECT_EQ (p->getCurrentPresetName(), name);
    EXPECT_EQ (p->apvts.state.getProperty ("presetId").toString(), name + ".preset");
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Saved " + name);
    EXPECT_FALSE (p->isSoundEdited());
}

// Sounds that came from no user preset file are offered under their name in the presets folder, as
// before: a factory preset, an imported preset (saving it makes a user preset of it, beside the
// import), an ".xml" preset, an id that names no file, and an id from a project that points outside.
TEST_F (PresetFileCommands, OtherSoundsAreOfferedUnderTheirNameInThePresetsFolder)
{
    const auto imported = root.getChildFile ("Imported/Serum 2/Bank/Pluck #1.preset");
    const auto xml = root.getChildFile ("Keys.xml");
    const auto outside = root.getParentDirectory().getChildFile ("Outside.preset");
    // These three files really exist, so their offers are decided by where they lie and what type
    // they have, not by being missing; "Gone.preset" is the case for that.
    for (const auto& f : { imported, xml, outside })
    {
        ASSERT_TRUE (f.getParentDirectory().createDirectory());
        ASSERT_TRUE (PresetFiles::write (*p, f));
    }
    struct Case
    {
        const char* what;
        juce::String presetId, presetName;
        juce::File offered;
    };
    // Each offer is the sound's name made legal and placed directly in the root: "Pluck #1" loses
    // its # and gives "Pluck 1.preset", not the file in the Imported folder it came from.
    const Case cases[] = {
        { "factory preset", "factory:Glass Bell", "Glass Bell", root.getChildFile ("Glass Bell.preset") },
        { "imported preset", "Imported/Serum 2/Bank/Pluck #1.preset", "Pluck #1", root.getChildFile ("Pluck 1.preset") },
        { "xml preset", "Keys.xml", "Keys", root.getChildFile ("Keys.preset") },
        { "missing file", "Gone.preset", "Gone #3", root.getChildFile ("Gone 3.preset") },
        { "outside the folder", "../Outside.preset", "Outside", root.getChildFile ("Outside.preset") },
        { "no id", "", "Fresh", root.getChildFile ("Fresh.preset") },
    };
    // An empty file names no target, so nothing is saved and each case looks only at what the
    // dialog offered.
    answerWith ([] (const auto&) { return juce::File(); });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p->apvts.state.setProperty ("presetId", c.presetId, nullptr);
        p->apvts.state.setProperty ("presetName", c.presetName, nullptr);
        requests.clear();
        save();
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].initial, c.offered);
    }
    // Lies beside the root, where TearDown's clearing does not reach.
    outside.deleteFile();
}

TEST_F (PresetFileCommands, AnExistingTargetIsReplacedOnlyAfterAskingAboutTheRealFile)
{
    const auto target = root.getChildFile ("Bass v1.2.preset");
    // The neighbour that would be hit if ".2" were taken for a file type: "Bass v1.2" would then
    // turn into "Bass v1.preset". Its text must stay "other" through both saves.
    const auto other = root.getChildFile ("Bass v1.preset");
    target.replaceWithText ("mine");
    other.replaceWithText ("other");
    answerWith ([this] (const auto&) { return root.getChildFile ("Bass v1.2"); });

    replace = false;
    save();
    ASSERT_EQ (questions.size(), 1);
    // The dialog returned "Bass v1.2", but the question has to name the file that will be
    // replaced, with its extension.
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
    // A regular file used as a parent folder, so "Lead.preset" cannot be created below it.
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
    // Counted after loading Init, so that a step added by that load is not taken for part of the
    // one under test.
    const auto undoBefore = p->history.stacks[(size_t) p->getCurrentSlot()].undo.size();

    answerWith ([this] (const auto&) { return root.getChildFile ("Bell Copy.preset"); });
    EditorProbe::loadPresetFileDialog (*editor);
    testkit::pumpMessages (50);
    EXPECT_EQ (p->getCurrentPresetName(), "Bell Copy");
    EXPECT_EQ (p->apvts.state.getProperty ("presetId").toString(), "Bell Copy.preset");
    const auto& undo = p->history.stacks[(size_t) p->getCurrentSlot()].undo;
    // Loading replaces the whole sound but adds a single step, so one undo brings back everything.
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
    // The old preset must be longer than the limit set below, so that a new one of about the same
    // size breaks off partway instead of fitting.
    ASSERT_GT (old.getNumBytesAsUTF8(), (size_t) 4096);
    auto* cutoff = p->apvts.getParameter ("filter_cutoff");
    cutoff->setValueNotifyingHost (0.25f);

    {
        // The limit ends with this block, so it covers the one save and not the reads and the
        // second save after it.
        const testkit::ScopedFileSizeLimit limit (4096);
        ASSERT_TRUE (limit.isActive());
        EditorProbe::savePresetFile (*editor, file);
    }
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Could not save Keep.preset");
    EXPECT_EQ (file.loadFileAsString(), old);
    // Only Keep.preset may remain; a partly written temporary file would make the count 2.
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1);

    EditorProbe::savePresetFile (*editor, file);
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Saved Keep");
    const auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    // One child for each parameter shows that the file was written to its end.
    EXPECT_EQ (xml->getNumChildElements(), p->getParameters().size());
    const auto* stored = xml->getChildByAttribute ("id", "filter_cutoff");
    ASSERT_NE (stored, nullptr);
    EXPECT_NEAR (stored->getDoubleAttribute ("value"), cutoff->convertFrom0to1 (0.25f), 0.01);
}

// The file is moved into place, but the folder's flush fails (EIO): the save may not survive a
// crash, and the window says it could not save. A mount that cannot flush folders (EINVAL) saves.
TEST_F (PresetFileCommands, ASaveWhoseFolderFlushFailsSaysItCouldNotSave)
{
    const auto file = root.getChildFile ("Flushed.preset");
    {
        // Only the message is checked here, not that the file is absent, since it has already been
        // moved into place when the flush fails.
        const testkit::ScopedRefusedFlushes disk (EIO, 0);
        EditorProbe::savePresetFile (*editor, file);
    }
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Could not save Flushed.preset");
    {
        // Saves over the same path without a question, because savePresetFile is called directly;
        // the refusal again lasts only for this block.
        const testkit::ScopedRefusedFlushes mount (EINVAL, 0);
        EditorProbe::savePresetFile (*editor, file);
    }
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Saved Flushed");
}
