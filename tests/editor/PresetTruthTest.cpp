// What the preset bar says about the sound is true: the EDITED mark after the slot buttons, Next,
// the copy button and undo; a chosen preset file that cannot be loaded is named in the status line;
// the origin names a library entry only when the sound came from it.
#include "EditorProbe.h"
#include "common/MessagePump.h"
#include "editor/UiTheme.h"
#include "editor/WindowDialogs.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Loads presets through a real editor and compares what the preset bar shows with the state of the
// processor. Preset files are built as XML, written inside or beside the library's folder and,
// where the library has to list them, picked up by a rescan. The edited mark is refreshed by the
// editor's ticks, so checks of it come after six of them. File dialogs are answered through the
// shared WindowDialogs seams, which the fixture clears again after each test.
const juce::String mork = juce::String::fromUTF8 ("M\xc3\xb6rk Bass #2 (Wide) 50%");
const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");

// Builds a preset document holding just the parameters given. An empty name leaves the presetName
// attribute out altogether, instead of writing an empty one.
std::unique_ptr<juce::XmlElement> presetText (const juce::String& name, std::initializer_list<std::pair<const char*, double>> values)
{
    auto doc = std::make_unique<juce::XmlElement> ("PARAMETERS");
    if (name.isNotEmpty())
        doc->setAttribute ("presetName", name);
    for (const auto& [id, value] : values)
    {
        // The document owns the child; the pointer is only for filling it in.
        auto* e = doc->createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", value);
    }
    return doc;
}

// Creates the parent folder first, so a path such as Drones/MyDrone.preset can be written at once.
// The assertion returns from this helper only; the caller goes on with the failure recorded.
void write (const juce::File& file, const juce::XmlElement& doc)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (doc.toString()));
}

struct PresetTruth : ::testing::Test
{
    std::unique_ptr<CorvelleAudioProcessor> p = makeProcessor();
    std::unique_ptr<CorvelleAudioProcessorEditor> editor = openEditor (*p);
    PresetLibrary& library = p->presetLibrary->library;
    juce::File root = library.getPresetsRoot();
    // Beside the presets folder, not below it, so a rescan of the library does not list what is
    // put here.
    juce::File outside = root.getSiblingFile ("elsewhere");
    // Refers to a button inside the editor, so it must not be used once TearDown has reset the
    // editor.
    juce::Button& display = EditorProbe::presetDisplay (*editor);

    void SetUp() override
    {
        // Both files are on disk before the rescan, so each test begins with them listed. Their
        // sounds differ, which lets a switch between them be noticed.
        write (root.getChildFile (mork + ".preset"), *presetText (mork, { { "filter_cutoff", 900 }, { "osc1_wave", 4 } }));
        write (root.getChildFile ("Night 00.preset"), *presetText ("Night 00", { { "filter_cutoff", 15000 }, { "fx_reverb", 0.6 } }));
        rescan();
    }

    void TearDown() override
    {
        // The seams are shared by the whole program: a file answer left here would reply to the
        // next test's dialog. The editor then closes before the files go, and the presets folder
        // is made again, empty.
        WindowDialogs::seams() = {};
        editor.reset();
        root.deleteRecursively();
        root.createDirectory();
        outside.deleteRecursively();
    }

    void rescan()
    {
        // Waits out an earlier scan before starting its own, then waits until the result is
        // applied as well as the scan ended, because only then do the entries match the disk.
        testkit::pumpMessagesUntil ([this] { return ! library.scanning; }, 20000);
        library.rescan();
        ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return library.resultApplied && ! library.scanning; }, 20000));
    }

    // The window as the timer leaves it a few ticks later (the edited check runs every sixth).
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            EditorProbe::tick (*editor);
    }

    // The property may not have been set yet, which counts as no mark.
    bool markShown() const { return (bool) display.getProperties().getWithDefault ("edited", false); }
    juce::String subtitle() const { return display.getProperties()["sub"].toString(); }
    juce::String presetId() const { return p->getPresetId(); }
};

// Actions run in order on one window. A null nameAtEnd stands for whatever preset "next" reached,
// which the table cannot know beforehand.
struct WindowSlotCase
{
    const char* what;
    std::vector<std::string> actions;
    const char* nameAtEnd;
    bool markAtEnd;
};
} // namespace

TEST_F (PresetTruth, TheSlotButtonsNextCopyAndUndoShowTheMarkOfTheSlotsOwnPreset)
{
    // Take B, night, copy, A, undo: slot B loads Night 00, the copy puts that sound into A,
    // switching to A shows it, and the undo there brings back A's own preset without a mark.
    const WindowSlotCase cases[] = {
        { "A unedited; B, Next, A", { "B", "next", "A" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "A unedited; B, Next, A, B", { "B", "next", "A", "B" }, nullptr, false },
        { "A turned; B, Next, A", { "turn", "B", "next", "A" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", true },
        { "B loads a file and is turned; A", { "B", "night", "turn", "A" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "B loads a file and is turned; A, B", { "B", "night", "turn", "A", "B" }, "Night 00", true },
        { "B's sound copied to A", { "B", "night", "copy", "A" }, "Night 00", false },
        { "B's sound copied to A, undone there", { "B", "night", "copy", "A", "undo" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "a turn in B undone after a switch", { "B", "night", "turn", "A", "B", "undo" }, "Night 00", false },
        { "a load in A undone after a switch", { "B", "next", "A", "night", "B", "A", "undo" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "and redone", { "B", "next", "A", "night", "B", "A", "undo", "redo" }, "Night 00", false },
    };

    const auto morkFile = root.getChildFile (mork + ".preset"), nightFile = root.getChildFile ("Night 00.preset");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new instance whose slot A holds the user preset as loaded, slot B nothing yet.
        auto q = makeProcessor();
        // Declared after its processor, so at the end of each case the window is destroyed first.
        auto window = openEditor (*q);
        auto& shown = EditorProbe::presetDisplay (*window);
        // Runs the six ticks the edited check needs, then reads the mark off the button and not
        // from the processor, so the two can be compared.
        const auto settled = [&] {
            for (int i = 0; i < 6; ++i)
                EditorProbe::tick (*window);
            return (bool) shown.getProperties().getWithDefault ("edited", false);
        };
        ASSERT_TRUE (EditorProbe::loadPresetFile (*window, morkFile));
        ASSERT_FALSE (settled());
        juce::String nameAfterNext;

        for (const auto& action : c.actions)
        {
            // onClick is called directly and runs at once, so no messages need pumping between
            // actions.
            if (action == "A" || action == "B")
                EditorProbe::slot (*window, action == "A" ? 0 : 1).onClick();
            else if (action == "next")
            {
                EditorProbe::stepPreset (*window, 1);
                nameAfterNext = q->getCurrentPresetName();
                // If next had stayed on the same preset, coming back to slot A could not show
                // whether A kept its own name.
                ASSERT_NE (nameAfterNext, mork);
            }
            else if (action == "night")
            {
                ASSERT_TRUE (EditorProbe::loadPresetFile (*window, nightFile));
            }
            else if (action == "turn")
            {
                // As a drag of the knob: one gesture.
                auto* cutoff = q->apvts.getParameter ("filter_cutoff");
                cutoff->beginChangeGesture();
                cutoff->setValueNotifyingHost (0.0f);
                cutoff->endChangeGesture();
            }
            else if (action == "copy")
                EditorProbe::copyButton (*window).onClick();
            else if (action == "undo")
            {
                ASSERT_TRUE (EditorProbe::performUndo (*window));
            }
            else if (action == "redo")
            {
                ASSERT_TRUE (EditorProbe::performRedo (*window));
            }
            // Checked after each action, so a mark that is wrong only midway is caught and the
            // action that caused it is named.
            EXPECT_EQ (settled(), q->isSoundEdited()) << "after " << action;

        }
        EXPECT_EQ (shown.getButtonText(), c.nameAtEnd != nullptr ? juce::String::fromUTF8 (c.nameAtEnd) : nameAfterNext);
        EXPECT_EQ (settled(), c.markAtEnd);
    }
}

TEST_F (PresetTruth, AChosenFileThatCannotBeLoadedIsNamedInTheStatusLineAndChangesNothingElse)
{
    const auto whole = presetText ("Whole", { { "filter_cutoff", 700 }, { "fx_reverb", 0.4 }, { "osc1_wave", 2 } })->toString();
    // Points into the text of whole, which must therefore outlive the file makers below. The
    // length counts the UTF-8 bytes without the terminating zero.
    const auto bytes = whole.toRawUTF8();
    const auto length = (int) whole.getNumBytesAsUTF8();
    struct Unreadable
    {
        juce::String fileName;
        std::function<void (const juce::File&)> make;
    };
    // Captures the pointer and the count, and writes that many leading bytes when called: 0 gives
    // an empty file, and length - 4 ends inside the closing tag.
    const auto cut = [bytes] (int n) { return [bytes, n] (const juce::File& f) { f.replaceWithData (bytes, (size_t) n); }; };
    // Settings.xml is well-formed XML with another root element, so parsing alone is not enough to
    // accept a file. Folder.preset is a directory, and the maker for Gone.preset does nothing, so
    // the dialog returns a path that does not exist.
    const Unreadable files[] = {
        { "Cut early.preset", cut (length / 4) },
        { "Cut halfway.preset", cut (length / 2) },
        { "Cut in the last tag.preset", cut (length - 4) },
        { "Empty.preset", cut (0) },
        { "Notes.preset", [] (const juce::File& f) { f.replaceWithText ("my favourite bass, cutoff at 900"); } },
        { "Settings.xml", [] (const juce::File& f) { f.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>"); } },
        { "Noise.preset", [] (const juce::File& f) { const char b[] = { '\x00', '\xff', '\x7f', '<', '\x01' }; f.replaceWithData (b, sizeof (b)); } },
        { "Bad text.preset", [] (const juce::File& f) { const char b[] = "<PARAMETERS presetName=\"\xc3\x28\"/>"; f.replaceWithData (b, sizeof (b) - 1); } },
        { "Folder.preset", [] (const juce::File& f) { f.createDirectory(); } },
        { "Gone.preset", [] (const juce::File&) {} },
    };

    ASSERT_TRUE (EditorProbe::loadPresetFile (*editor, root.getChildFile (mork + ".preset")));
    // The edit is there to be lost: a failed load that reset the sound or cleared the mark would
    // show in the checks below. Synchronous notification applies it before the snapshot.
    EditorProbe::cutoff (*editor).setValue (2000.0, juce::sendNotificationSync);  // the user's edit
    settle();
    const auto soundBefore = p->captureSoundSnapshot().tree;
    const auto undoBefore = p->history.currentStack().undo.size();
    const auto idBefore = presetId();

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.fileName);
        const auto file = outside.getChildFile (f.fileName);
        outside.createDirectory();
        f.make (file);
        // Answers the file request with this file, so no dialog has to be used.
        WindowDialogs::seams().files = [file] (const WindowDialogs::FileRequest&) { return juce::Array<juce::File> { file }; };
        // Read before the load, so the expiry minus this is how long the message lasts: about 4000
        // ms, give or take 100. Pumping messages afterwards does not shorten it, as the expiry is
        // a point in time.
        const auto now = juce::Time::getMillisecondCounter();
        EditorProbe::loadPresetFileDialog (*editor);
        testkit::pumpMessages (20);

        EXPECT_EQ (EditorProbe::statusMessage (*editor), "Could not load " + f.fileName);
        const auto lasts = (int) (EditorProbe::statusMessageExpiry (*editor) - now);
        EXPECT_GE (lasts, 4000 - 100);
        EXPECT_LE (lasts, 4000 + 100);
        EXPECT_EQ (EditorProbe::bar (*editor).message, "Could not load " + f.fileName);
        // Nothing else: the sound with its edit, its name and id, the history, the mark.
        EXPECT_TRUE (p->captureSoundSnapshot().tree.isEquivalentTo (soundBefore));
        EXPECT_EQ (presetId(), idBefore);
        EXPECT_EQ (p->history.currentStack().undo.size(), undoBefore);
        settle();
        EXPECT_EQ (display.getButtonText(), mork);
        EXPECT_EQ (subtitle(), "User");
        EXPECT_TRUE (markShown());
    }

    // The whole file loads, and says nothing.
    const auto good = outside.getChildFile ("Whole.preset");
    // The same text the cut files were taken from, so their failures come from the cutting and not
    // from the content.
    good.replaceWithText (whole);
    // The last failure's message has not expired yet and would otherwise be mistaken for one from
    // this load.
    EditorProbe::statusMessage (*editor, {}, 0);
    WindowDialogs::seams().files = [good] (const WindowDialogs::FileRequest&) { return juce::Array<juce::File> { good }; };
    EditorProbe::loadPresetFileDialog (*editor);
    testkit::pumpMessages (20);
    EXPECT_EQ (p->getCurrentPresetName(), "Whole");
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "");
}

namespace
{
// An empty id means the sound belongs to no library entry. editAfterLoad both causes the edit and
// gives the expected mark.
struct OriginCase
{
    const char* what;
    juce::String place;  // "root/..." below the presets folder, "out/..." outside it
    std::function<std::unique_ptr<juce::XmlElement>()> content;
    juce::String id, sub;
    bool favouriteEnabled, editAfterLoad = false;
};

// Sets the name itself, so the document is a factory sound that carries its factory name.
std::unique_ptr<juce::XmlElement> factoryDrone()
{
    auto doc = CorvelleAudioProcessor::getFactoryPresetXml (CorvelleAudioProcessor::getFactoryPresetNames().indexOf ("Abyss Drone"));
    doc->setAttribute ("presetName", "Abyss Drone");
    return doc;
}

// Keeps the name Abyss Drone but changes the cutoff, so it is a different sound under a factory
// name and must not be taken for the factory preset.
std::unique_ptr<juce::XmlElement> myDrone()
{
    auto doc = factoryDrone();
    doc->getChildByAttribute ("id", "filter_cutoff")->setAttribute ("value", 5000.0);
    return doc;
}
} // namespace

TEST_F (PresetTruth, TheOriginNamesALibraryEntryOnlyWhenTheSoundCameFromIt)
{
    const auto withoutName = [] {
        auto doc = myDrone();
        doc->removeAttribute ("presetName");
        return doc;
    };
    const auto namedLikeAUserPreset = [] {
        auto doc = myDrone();
        doc->setAttribute ("presetName", "Night 00");
        return doc;
    };
    // Outside the folder the sound decides: the unchanged factory drone in Copy.preset gets the id
    // factory:Abyss Drone, while MyDrone.preset, different only in its cutoff, gets none. An edit
    // after loading sets the mark but leaves the origin as it was.
    const OriginCase cases[] = {
        { "the user's drone in the presets folder", "root/MyDrone.preset", myDrone, "MyDrone.preset", "User", true },
        { "the user's drone in a folder there", "root/Drones/MyDrone.preset", myDrone, "Drones/MyDrone.preset", "User" + dot + "Drones", true },
        { "the user's drone from outside", "out/MyDrone.preset", myDrone, "", "Not in the library", false },
        { "the user's drone from outside, edited", "out/MyDrone.preset", myDrone, "", "Not in the library", false, true },
        { "named by its file name from outside", "out/Abyss_Drone.preset", withoutName, "", "Not in the library", false },
        { "named like a user preset, from outside", "out/Night.preset", namedLikeAUserPreset, "", "Not in the library", false },
        { "the factory drone's own sound from outside", "out/Copy.preset", factoryDrone, "factory:Abyss Drone", "Factory", true },
        { "the factory drone's own sound from outside, edited", "out/Copy.preset", factoryDrone, "factory:Abyss Drone", "Factory", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Drops the part up to the first slash: root/Drones/MyDrone.preset becomes
        // Drones/MyDrone.preset below the presets folder, which is also the id expected for it.
        const auto file = (c.place.startsWith ("root/") ? root : outside).getChildFile (c.place.fromFirstOccurrenceOf ("/", false, false));
        write (file, *c.content());
        // The library has to list the file before it is loaded, or it would have no entry to name
        // as the origin.
        if (c.place.startsWith ("root/"))
            rescan();

        ASSERT_TRUE (EditorProbe::loadPresetFile (*editor, file));
        if (c.editAfterLoad)
            EditorProbe::cutoff (*editor).setValue (300.0, juce::sendNotificationSync);
        settle();
        EXPECT_EQ (EditorProbe::currentPresetId (*editor), c.id);
        EXPECT_EQ (subtitle(), c.sub);
        EXPECT_EQ (EditorProbe::favourite (*editor).isEnabled(), c.favouriteEnabled);
        EXPECT_EQ (markShown(), c.editAfterLoad);
        if (c.sub == "Not in the library")
        {
            EXPECT_EQ ((juce::int64) display.getProperties()["dot"], (juce::int64) UiTheme::textLo.getARGB());
        }

        // Removed from the disk and, by the rescan, from the library, so that a later case loading
        // a MyDrone.preset from outside does not find an entry of the same name still listed.
        file.deleteFile();
        if (c.place.startsWith ("root/"))
            rescan();
    }
}
