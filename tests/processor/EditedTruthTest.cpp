// The EDITED mark tells the truth: a sound counts as edited exactly when it differs from the preset
// it names, whatever brought it back (a slot switch, a copy between the slots, undo and redo across
// switches, a project reopened by the host), and the preset baseline worked out without loading a
// preset is the one its load gives.
#include "HistoryTestKit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <thread>

using namespace historykit;

namespace
{
const juce::String mork = juce::String::fromUTF8 ("M\xc3\xb6rk Bass #2 (Wide) 50%");

// Three presets of the user, each with its own name, as the slots below load them.
struct Presets
{
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> docs;
    std::map<juce::String, std::vector<float>> sounds;  // each as a fresh processor plays it when loaded

    Presets()
    {
        docs[mork] = presetDoc ({ { "filter_cutoff", "900" }, { "osc1_wave", "4" }, { "unison_voices", "3" } });
        docs["Night 00"] = presetDoc ({ { "filter_cutoff", "15000" }, { "fx_reverb", "0.6" }, { "osc2_level", "0.5" } });
        docs["Glass"] = presetDoc ({ { "filter_res", "0.7" }, { "amp_attack", "0.3" } });
        for (const auto& [name, doc] : docs)
        {
            CorvelleAudioProcessor fresh;
            fresh.loadPresetXml (*doc, name);
            sounds[name] = sound (fresh);
        }
    }

    // The truth the mark must tell: the live sound differs from the sound of the preset it names.
    bool differsFromNamedPreset (CorvelleAudioProcessor& p) const
    {
        const auto it = sounds.find (p.getCurrentPresetName());
        if (it == sounds.end())
            return false;
        // A switch is on or off, whatever value in between a host left it at.
        const auto now = sound (p);
        for (size_t i = 0; i < now.size(); ++i)
        {
            const bool toggle = dynamic_cast<juce::AudioParameterBool*> (p.getParameters()[(int) i]) != nullptr;
            if (toggle ? (now[i] >= 0.5f) != (it->second[i] >= 0.5f) : std::abs (now[i] - it->second[i]) > 0.0001f)
                return true;
        }
        return false;
    }
};

const Presets& presets()
{
    static const Presets p;
    return p;
}

// The window's commands on the sound, by name: "load <preset>", "edit", "host" (automation without a
// gesture), "switch" (a host leaves a switch between off and on), "back" (the edited control dragged back to the preset's value), "A", "B", "copy",
// "undo", "redo".
void perform (CorvelleAudioProcessor& p, const std::string& action)
{
    if (action.rfind ("load ", 0) == 0)
    {
        const juce::String name = juce::String::fromUTF8 (action.substr (5).c_str());
        ASSERT_TRUE (loadAsUser (p, *presets().docs.at (name), name));
    }
    else if (action == "edit")
        drag (p, "filter_res", 0.93f);
    else if (action == "host")
        param (p, "fx_chorus").setValueNotifyingHost (0.55f);
    else if (action == "switch")
        param (p, "fx_clean").setValueNotifyingHost (0.3f);  // still off
    else if (action == "back")
    {
        CorvelleAudioProcessor fresh;
        fresh.loadPresetXml (*presets().docs.at (p.getCurrentPresetName()), p.getCurrentPresetName());
        drag (p, "filter_res", param (fresh, "filter_res").getValue());
    }
    else if (action == "A" || action == "B")
        p.switchToSlot (action == "B" ? 1 : 0);
    else if (action == "copy")
        p.copySoundToOtherSlot();
    else if (action == "undo")
        p.performUndo();
    else if (action == "redo")
        p.performRedo();
    else
        FAIL() << "no action " << action;
}

struct SlotCase
{
    const char* what;
    std::vector<std::string> actions;
    const char* nameAtEnd;
    bool editedAtEnd;
};
} // namespace

TEST (EditedTruth, SlotSwitchesCopiesAndUndoShowEditedExactlyWhenTheSlotsSoundDiffersFromItsPreset)
{
    const std::string night = "load Night 00", glass = "load Glass";
    const SlotCase cases[] = {
        { "A unedited; B plays the next preset; back to A", { "B", night, "A" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "the same, then B again", { "B", night, "A", "B" }, "Night 00", false },
        { "A edited; B plays the next preset; back to A", { "edit", "B", night, "A" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", true },
        { "B edited after its load; A stays unedited", { "B", night, "edit", "A" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "B edited after its load, seen again", { "B", night, "edit", "A", "B" }, "Night 00", true },
        { "A edited then put back, across a switch", { "edit", "B", night, "A", "back" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "host automation in B stays B's", { "B", night, "host", "A", "B" }, "Night 00", true },
        { "a switch a host left short of on is still off", { "switch", "B", night, "A" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "and stays so through a load", { "B", "switch", night, "A", "B" }, "Night 00", false },
        { "A's edited sound copied over B's preset", { "B", night, "A", "edit", "copy", "B" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", true },
        { "B's preset copied to A", { "B", night, "copy", "A" }, "Night 00", false },
        { "B's preset copied to A, the copy undone in A", { "B", night, "copy", "A", "undo" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "an edited A overwritten by B's copy, undone", { "edit", "B", night, "copy", "A", "undo" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", true },
        { "the copy undone and redone", { "B", night, "copy", "A", "undo", "redo" }, "Night 00", false },
        { "a load in A undone after a switch", { "B", night, "A", glass, "B", "A", "undo" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
        { "a load in A undone and redone across switches", { "B", night, "A", glass, "B", "A", "undo", "B", "A", "redo" }, "Glass", false },
        { "an edit in B undone after a switch", { "B", night, "edit", "A", "B", "undo" }, "Night 00", false },
        { "B's load undone: B is A's first sound again", { "B", night, "edit", "A", "B", "undo", "undo" }, "M\xc3\xb6rk Bass #2 (Wide) 50%", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CorvelleAudioProcessor p;
        ASSERT_TRUE (p.loadPresetXml (*presets().docs.at (mork), mork));
        for (const auto& action : c.actions)
        {
            perform (p, action);
            ASSERT_EQ (p.isSoundEdited(), presets().differsFromNamedPreset (p)) << "after " << action;
        }
        EXPECT_EQ (p.getCurrentPresetName(), juce::String::fromUTF8 (c.nameAtEnd));
        EXPECT_EQ (p.isSoundEdited(), c.editedAtEnd);
    }
}

// Random sequences of the same commands: after every one the mark says what the sound is.
TEST (EditedTruth, RandomSequencesNeverShowAMarkTheSoundDoesNotHave)
{
    const std::vector<std::string> actions { "load M\xc3\xb6rk Bass #2 (Wide) 50%", "load Night 00", "load Glass", "edit", "host",
                                             "back", "A", "B", "copy", "undo", "redo" };
    int editedSeen = 0, uneditedSeen = 0;
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        std::mt19937 random (seed);
        CorvelleAudioProcessor p;
        ASSERT_TRUE (p.loadPresetXml (*presets().docs.at (mork), mork));
        for (int step = 0; step < 70; ++step)
        {
            const auto& action = actions[random() % actions.size()];
            if (action == "edit")
            {
                // Any control, to any value.
                auto* q = p.getParameters()[(int) (random() % (unsigned) p.getParameters().size())];
                const float v = (float) (random() % 1001) / 1000.0f;
                q->beginChangeGesture();
                q->setValueNotifyingHost (v);
                q->endChangeGesture();
            }
            else
                perform (p, action);
            const bool truth = presets().differsFromNamedPreset (p);
            ASSERT_EQ (p.isSoundEdited(), truth) << "seed " << seed << ", step " << step << ": " << action;
            ++(truth ? editedSeen : uneditedSeen);
        }
    }
    // Both answers were asked for often.
    EXPECT_GT (editedSeen, 40);
    EXPECT_GT (uneditedSeen, 40);
}

namespace
{
juce::File presetsRoot (CorvelleAudioProcessor& p)
{
    return p.presetLibrary->library.getPresetsRoot();
}

int factoryIndex (const char* name)
{
    return CorvelleAudioProcessor::getFactoryPresetNames().indexOf (name);
}

void writePreset (const juce::File& file, const juce::XmlElement& doc, const juce::String& name)
{
    auto copy = doc;
    copy.setAttribute ("presetName", name);
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (copy.toString()));
}

// A state blob as an earlier build wrote it, through the framework's binary XML framing.
juce::MemoryBlock handWrittenState (const juce::XmlElement& root)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

// A project as an earlier build saved it with the factory preset "Init" loaded from the menu, the
// cutoff at cutoffHz.
juce::MemoryBlock earlierInitProject (const char* cutoffHz)
{
    auto root = CorvelleAudioProcessor::getFactoryPresetXml (factoryIndex ("Init"));
    root->getChildByAttribute ("id", "filter_cutoff")->setAttribute ("value", cutoffHz);
    root->setAttribute ("presetName", "Init");
    root->setAttribute ("presetId", "factory:Init");
    root->setAttribute ("uiScale", 0.85);
    root->setAttribute ("qualityLevel", "standard");
    return handWrittenState (*root);
}

struct StateCase
{
    const char* what;
    // Makes the sound to save in a, or returns a blob of its own.
    std::function<void (CorvelleAudioProcessor& a, const juce::File& root)> make;
    // What happens to the library between the save and the reopening.
    std::function<void (const juce::File& root)> meanwhile;
    bool edited;
    bool restoredOnAHostThread = false;
    juce::MemoryBlock earlierBuild {};
};

void loadFactory (CorvelleAudioProcessor& a, const char* name, bool withId)
{
    ASSERT_TRUE (a.loadFactoryPreset (factoryIndex (name)));
    if (withId)
        a.setPresetId ("factory:" + juce::String (name));
}

void loadUserFile (CorvelleAudioProcessor& a, const juce::File& root, const juce::String& id)
{
    writePreset (root.getChildFile (id), *presets().docs.at ("Night 00"), "Night 00");
    ASSERT_TRUE (a.loadPresetFromFile (root.getChildFile (id)));
    a.setPresetId (id);
}

void turnCutoff (CorvelleAudioProcessor& a)
{
    drag (a, "filter_cutoff", 0.0f);  // 20 kHz down to 20 Hz, or wherever it was
}
} // namespace

TEST (EditedTruth, AReopenedProjectIsEditedExactlyWhenItDiffersFromThePresetItNames)
{
    const auto nothing = [] (const juce::File&) {};
    const auto fileGone = [] (const juce::File& root) { root.getChildFile ("Bass.preset").deleteFile(); };
    const StateCase cases[] = {
        { "a factory preset as loaded", [] (auto& a, auto&) { loadFactory (a, "Glass Bell", true); }, nothing, false },
        { "a factory preset edited", [] (auto& a, auto&) { loadFactory (a, "Glass Bell", true); turnCutoff (a); }, nothing, true },
        { "Init with the cutoff at 20 Hz", [] (auto& a, auto&) { loadFactory (a, "Init", true); turnCutoff (a); }, nothing, true },
        { "a new instance's Init (no id) edited", [] (auto& a, auto&) { loadFactory (a, "Init", false); turnCutoff (a); }, nothing, true },
        { "a new instance's Init (no id) as it is", [] (auto& a, auto&) { loadFactory (a, "Init", false); }, nothing, false },
        { "a user file as loaded", [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); }, nothing, false },
        { "a user file edited", [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); turnCutoff (a); }, nothing, true },
        { "a user file edited, reopened on a host thread",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); turnCutoff (a); }, nothing, true, true },
        { "a user file in a folder, edited",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Deep/Low/Bass.preset"); turnCutoff (a); }, nothing, true },
        { "a user file since deleted, edited",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); turnCutoff (a); }, fileGone, false },
        { "a user file since saved with another sound, as loaded",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); },
          [] (const juce::File& root) { writePreset (root.getChildFile ("Bass.preset"), *presets().docs.at ("Glass"), "Night 00"); },
          true },
        { "a user file since replaced by a text that is no preset, edited",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); turnCutoff (a); },
          [] (const juce::File& root) { root.getChildFile ("Bass.preset").replaceWithText ("<PARAMETERS><PARAM"); }, false },
        { "a user file since replaced by a pipe, edited",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); turnCutoff (a); },
          [] (const juce::File& root) {
              const auto file = root.getChildFile ("Bass.preset");
              file.deleteFile();
              ASSERT_EQ (mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
          },
          false },
        { "a user file since grown past the size a preset can have, edited",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); turnCutoff (a); },
          [] (const juce::File& root) {
              // The preset as it was, followed by two megabytes of blanks.
              auto text = root.getChildFile ("Bass.preset").loadFileAsString();
              text << juce::String::repeatedString (" ", 2 << 20);
              root.getChildFile ("Bass.preset").replaceWithText (text);
          },
          false },
        { "a user file since replaced by a link to itself, edited",
          [] (auto& a, auto& root) { loadUserFile (a, root, "Bass.preset"); turnCutoff (a); },
          [] (const juce::File& root) {
              const auto file = root.getChildFile ("Bass.preset");
              file.deleteFile();
              ASSERT_EQ (symlink (file.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
          },
          false },
        { "an id leading out of the presets folder",
          [] (auto& a, auto& root) {
              loadUserFile (a, root, "Bass.preset");
              a.setPresetId ("../Outside.preset");
              writePreset (root.getSiblingFile ("Outside.preset"), *presets().docs.at ("Glass"), "Night 00");
          },
          nothing, false },
        { "a name of no preset, without an id, edited",
          [] (auto& a, auto&) { loadFactory (a, "Init", false); a.setPresetName ("Mine"); turnCutoff (a); }, nothing, false },
        { "a factory id the list does not hold",
          [] (auto& a, auto&) { loadFactory (a, "Init", false); a.setPresetId ("factory:Gone"); turnCutoff (a); }, nothing, false },
        { "an earlier build's project of Init at 20 Hz", {}, nothing, true, false, earlierInitProject ("20") },
        { "an earlier build's project of Init as it is", {}, nothing, false, false, earlierInitProject ("20000") },
    };

    CorvelleAudioProcessor library;  // holds the shared library, and so the presets folder, for the whole test
    const auto root = presetsRoot (library);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock blob = c.earlierBuild;
        std::vector<float> saved;
        if (c.make)
        {
            CorvelleAudioProcessor a;
            c.make (a, root);
            saved = sound (a);
            blob = stateOf (a);
        }
        c.meanwhile (root);

        CorvelleAudioProcessor b;
        if (c.restoredOnAHostThread)
            std::thread ([&] { b.setStateInformation (blob.getData(), (int) blob.getSize()); }).join();
        else
            b.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (b.isSoundEdited(), c.edited);
        if (! saved.empty())
        {
            EXPECT_EQ (sound (b), saved);  // the project's sound itself loads as it was saved
        }
        else
        {
            auto& cutoff = param (b, "filter_cutoff");
            EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), c.edited ? 20.0f : 20000.0f, 0.01f);
        }

        root.deleteRecursively();
        root.createDirectory();
        root.getSiblingFile ("Outside.preset").deleteFile();
    }
}

namespace
{
// A preset document of random content: any parameters in any order, values in and out of range,
// texts that are no numbers, values left out, the same id twice.
std::unique_ptr<juce::XmlElement> randomDocument (CorvelleAudioProcessor& p, std::mt19937& random)
{
    auto doc = std::make_unique<juce::XmlElement> ("PARAMETERS");
    const auto& params = p.getParameters();
    const int count = (int) (random() % 160);
    for (int k = 0; k < count; ++k)
    {
        auto* q = dynamic_cast<juce::RangedAudioParameter*> (params[(int) (random() % (unsigned) params.size())]);
        auto* e = doc->createNewChildElement ("PARAM");
        e->setAttribute ("id", q->getParameterID());
        const auto& range = q->getNormalisableRange();
        switch (random() % 8)
        {
            case 0: e->setAttribute ("value", "loud"); break;
            case 1: break;  // no value
            case 2: e->setAttribute ("value", range.end + 1000.0f); break;
            case 3: e->setAttribute ("value", range.start - 1000.0f); break;
            case 4: e->setAttribute ("value", "nan"); break;
            default:
                e->setAttribute ("value", range.start + (range.end - range.start) * (float) (random() % 100001) / 100000.0f);
        }
    }
    return doc;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 1.0f;
    float most = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max (most, std::abs (a[i] - b[i]));
    return most;
}
} // namespace

// The baseline worked out from a document without loading it is the one a load of it leaves: every
// factory preset, and seeded random documents.
TEST (PresetBaseline, WorkedOutWithoutLoadingIsWhatALoadGives)
{
    CorvelleAudioProcessor worked, loaded;
    const int factoryCount = CorvelleAudioProcessor::getFactoryPresetNames().size();
    for (int i = 0; i < factoryCount; ++i)
    {
        SCOPED_TRACE (CorvelleAudioProcessor::getFactoryPresetNames()[i]);
        const auto doc = CorvelleAudioProcessor::getFactoryPresetXml (i);
        ASSERT_TRUE (loaded.loadFactoryPreset (i));
        const auto tree = worked.completeLoadedState (juce::ValueTree::fromXml (*doc), true);
        EXPECT_LE (largestDifference (worked.baselineOfTree (tree), loaded.getPresetBaseline()), 1.0e-6f);
        EXPECT_TRUE (loaded.baselineIsFactoryPreset (i));
        EXPECT_EQ (loaded.baselineIsFactoryPreset ((i + 1) % factoryCount), false);
    }

    std::mt19937 random (2024);
    for (int n = 0; n < 300; ++n)
    {
        SCOPED_TRACE (n);
        const auto doc = randomDocument (worked, random);
        ASSERT_TRUE (loaded.loadPresetXml (*doc, "Random"));
        const auto tree = worked.completeLoadedState (juce::ValueTree::fromXml (*doc), true);
        ASSERT_LE (largestDifference (worked.baselineOfTree (tree), loaded.getPresetBaseline()), 1.0e-6f);
    }
}
