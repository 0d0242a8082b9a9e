#include "HistoryTestKit.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace historykit;

namespace
{
class History : public HistoryFixture
{
protected:
    const EditHistory::Stack& stackA() { return stackOf (p, 0); }

    // Ages the last step, as if its drag had ended this long ago.
    void ageLastStep (juce::uint32 ms) { h.stacks[0].undo.back().timeMs -= ms; }
};
} // namespace

//==============================================================================
TEST_F (History, OneDragIsOneStepNamedAfterTheControl)
{
    drag (p, "filter_cutoff", { 0.2f, 0.3f, 0.4f, 0.45f });
    ASSERT_EQ (stackA().undo.size(), 1u);
    const auto& step = stackA().undo.back();
    EXPECT_EQ (step.label, "Filter Cutoff");
    EXPECT_EQ (step.key, "param:filter_cutoff");
    EXPECT_FALSE (step.crossfade);
    EXPECT_EQ (h.changeCount, 1);
    EXPECT_FALSE (h.groupOpen);

    // A drag that ends where it began records nothing and changes nothing.
    const float now = param (p, "filter_res").getValue();
    drag (p, "filter_res", { 0.9f, now });
    EXPECT_EQ (stackA().undo.size(), 1u);
    EXPECT_EQ (h.changeCount, 1);
}

TEST_F (History, RepeatedMovesOfOneControlMergeOnlyInsideTheWindow)
{
    drag (p, "filter_cutoff", 0.2f);
    drag (p, "filter_cutoff", 0.3f);  // at once: merges
    ASSERT_EQ (stackA().undo.size(), 1u);
    EXPECT_EQ ((float) stackA().undo[0].after.tree.getChildWithProperty ("id", "filter_cutoff")["value"],
               p.apvts.getRawParameterValue ("filter_cutoff")->load());

    ageLastStep (500);
    drag (p, "filter_cutoff", 0.35f);  // still inside 700 ms
    EXPECT_EQ (stackA().undo.size(), 1u);

    ageLastStep (701);
    drag (p, "filter_cutoff", 0.4f);  // too late: a step of its own
    EXPECT_EQ (stackA().undo.size(), 2u);

    // Another control never merges into the cutoff's step.
    drag (p, "filter_res", 0.8f);
    EXPECT_EQ (stackA().undo.size(), 3u);
    EXPECT_EQ (stackA().undo.back().label, "Filter Resonance");
}

TEST_F (History, MovingAControlBackInsideTheWindowLeavesNoStep)
{
    const float start = param (p, "osc1_shape").getValue();
    drag (p, "osc1_shape", 0.9f);
    ASSERT_EQ (stackA().undo.size(), 1u);
    drag (p, "osc1_shape", start);
    EXPECT_TRUE (stackA().undo.empty());
    EXPECT_EQ (h.changeCount, 2);  // both closes changed the stacks
}

TEST_F (History, ADragBackToAPresetsOwnValueLeavesNoStep)
{
    // A preset keeps its values as the file's text ("0.50") until a control moves; a move away
    // and a second move back must still cancel out.
    auto doc = presetDoc ({ { "osc1_shape", "0.50" }, { "filter_cutoff", "900" }, { "osc1_wave", "0" },
                            { "amp_sustain", "0.850" } });
    ASSERT_TRUE (p.loadPresetXml (*doc, "Text"));
    for (const char* id : { "osc1_shape", "filter_cutoff", "osc1_wave", "amp_sustain" })
    {
        SCOPED_TRACE (id);
        const float start = param (p, id).getValue();
        drag (p, id, 0.77f);
        ASSERT_EQ (stackA().undo.size(), 1u);
        drag (p, id, start);
        EXPECT_TRUE (stackA().undo.empty());
    }
}

TEST_F (History, OverlappingDragsOfTwoControlsAreOneStep)
{
    auto& cutoff = param (p, "filter_cutoff");
    auto& res = param (p, "filter_res");
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.1f);
    res.beginChangeGesture();
    res.setValueNotifyingHost (0.9f);
    cutoff.endChangeGesture();
    EXPECT_TRUE (h.groupOpen);  // the resonance is still held
    res.setValueNotifyingHost (0.95f);
    res.endChangeGesture();

    ASSERT_EQ (stackA().undo.size(), 1u);
    EXPECT_EQ (stackA().undo[0].label, "2 parameters");
    EXPECT_TRUE (stackA().undo[0].key.isEmpty());

    // An unmatched gesture end changes nothing.
    h.gestureChanged (3, false);
    EXPECT_EQ (stackA().undo.size(), 1u);
    EXPECT_FALSE (h.groupOpen);
}

TEST_F (History, ScopedEditsNameMergeAndNest)
{
    auto setPlain = [this] (const char* id, float plain)
    { param (p, id).setValueNotifyingHost (param (p, id).convertTo0to1 (plain)); };

    // Same non-empty key: one step, however long between the commands.
    p.runUndoable ("Randomise", "random", false, false, [&] { setPlain ("filter_cutoff", 500.0f); setPlain ("filter_res", 0.5f); return true; });
    ageLastStep (100000);
    p.runUndoable ("Randomise", "random", false, false, [&] { setPlain ("filter_cutoff", 700.0f); return true; });
    ASSERT_EQ (stackA().undo.size(), 1u);
    EXPECT_EQ (stackA().undo[0].label, "Randomise");

    // Empty key with several parameters: each command its own step, named by its label.
    for (int i = 0; i < 2; ++i)
        p.runUndoable ("Init section", {}, false, false, [&] { setPlain ("osc1_level", 0.1f * (float) (i + 1)); setPlain ("osc2_level", 0.1f * (float) (i + 2)); return true; });
    EXPECT_EQ (stackA().undo.size(), 3u);

    // Nested edits: only the outermost names the group, one step when it ends.
    {
        const EditHistory::ScopedEdit outer (h, "Outer", {}, false);
        setPlain ("amp_attack", 1.0f);
        {
            const EditHistory::ScopedEdit inner (h, "Inner", "inner", true);
            setPlain ("amp_decay", 1.0f);
        }
        EXPECT_TRUE (h.groupOpen);
        EXPECT_EQ (stackA().undo.size(), 3u);
    }
    ASSERT_EQ (stackA().undo.size(), 4u);
    EXPECT_EQ (stackA().undo.back().label, "Outer");
    EXPECT_FALSE (stackA().undo.back().crossfade);

    // A gesture that starts inside a scoped edit and outlives it closes the group at its own end.
    auto& gain = param (p, "master_gain");
    {
        const EditHistory::ScopedEdit edit (h, "Command", {}, false);
        setPlain ("amp_sustain", 0.2f);
        gain.beginChangeGesture();
        gain.setValueNotifyingHost (0.9f);
    }
    EXPECT_TRUE (h.groupOpen);
    EXPECT_EQ (stackA().undo.size(), 4u);
    gain.endChangeGesture();
    EXPECT_EQ (stackA().undo.size(), 5u);
    EXPECT_EQ (stackA().undo.back().label, "Command");

    // An end without a begin is ignored.
    h.endEdit();
    EXPECT_EQ (h.scopeDepth, 0);
}

TEST_F (History, NothingIsRecordedWhileASnapshotIsRestored)
{
    h.restoring = true;
    drag (p, "filter_cutoff", 0.1f);
    p.runUndoable ("X", "x", false, false, [&] { param (p, "filter_res").setValueNotifyingHost (0.9f); return true; });
    h.restoring = false;
    EXPECT_TRUE (stackA().undo.empty());
    EXPECT_EQ (h.changeCount, 0);
    EXPECT_EQ (h.scopeDepth, 0);
    EXPECT_FALSE (h.groupOpen);
}

//==============================================================================
TEST_F (History, APresetLoadIsOneStepNamedLoadAndThePreset)
{
    auto bright = presetDoc ({ { "filter_cutoff", "12000" }, { "osc1_wave", "2" } });
    auto dark = presetDoc ({ { "filter_cutoff", "300" } });

    ASSERT_TRUE (loadAsUser (p, *bright, "Bright"));
    ASSERT_EQ (stackA().undo.size(), 1u);
    EXPECT_EQ (stackA().undo[0].label, "Load Bright");
    EXPECT_TRUE (stackA().undo[0].crossfade);
    EXPECT_TRUE (stackA().undo[0].key.isEmpty());

    // Another load right away is a step of its own (no key, many parameters).
    ASSERT_TRUE (loadAsUser (p, *dark, "Dark"));
    EXPECT_EQ (stackA().undo.size(), 2u);

    // Loads from one opening of the browser share a key and merge into one step.
    ASSERT_TRUE (loadAsUser (p, *bright, "Bright", "browse:1"));
    ASSERT_TRUE (loadAsUser (p, *dark, "Dark 2", "browse:1"));
    ASSERT_EQ (stackA().undo.size(), 3u);
    EXPECT_EQ (stackA().undo.back().label, "Load Dark 2");
    EXPECT_EQ (stackA().undo.back().before.tree["presetName"].toString(), "Dark");

    // A load that fails records nothing.
    EXPECT_FALSE (p.loadPresetUndoable ([&] { return p.loadFactoryPreset (-1); }));
    EXPECT_EQ (stackA().undo.size(), 3u);
}

TEST_F (History, UndoAndRedoRestoreTheWholeSoundNameAndBaseline)
{
    auto first = presetDoc ({ { "filter_cutoff", "900" }, { "osc1_wave", "3" }, { "amp_release", "2.5" } });
    auto second = presetDoc ({ { "filter_cutoff", "5000" }, { "master_gain", "0.6" }, { "seq_step_7", "0.1" } });
    ASSERT_TRUE (p.loadPresetXml (*first, "First"));
    p.apvts.state.setProperty ("uiScale", 1.25, nullptr);
    drag (p, "osc2_level", 0.9f);
    drag (p, "fx_delay", 0.7f);
    ASSERT_TRUE (p.isSoundEdited());

    const auto editedSound = sound (p);
    const auto editedBaseline = p.getPresetBaseline();
    ASSERT_TRUE (loadAsUser (p, *second, "Second"));
    const auto secondSound = sound (p);
    ASSERT_NE (secondSound, editedSound);
    ASSERT_EQ (stackA().undo.size(), 3u);

    // The window's size is the instance's, whatever the snapshots carry.
    p.apvts.state.setProperty ("uiScale", 2.0, nullptr);

    p.stateLoaded = false;
    ASSERT_TRUE (p.performUndo());
    EXPECT_EQ (status.back(), "Undone: Load Second");
    EXPECT_EQ (sound (p), editedSound);
    EXPECT_EQ ((int) editedSound.size(), CorvelleAudioProcessor::numParams);
    EXPECT_EQ (p.getCurrentPresetName(), "First");
    EXPECT_EQ (p.getPresetBaseline(), editedBaseline);
    EXPECT_TRUE (p.isSoundEdited());
    EXPECT_TRUE (p.stateLoaded.load());  // a load's step fades over
    EXPECT_EQ ((double) p.apvts.state["uiScale"], 2.0);

    // A control's step restores without the hand-over.
    p.stateLoaded = false;
    ASSERT_TRUE (p.performUndo());
    EXPECT_EQ (status.back(), "Undone: Delay Mix");
    EXPECT_FALSE (p.stateLoaded.load());
    EXPECT_EQ (stackA().redo.size(), 2u);

    ASSERT_TRUE (p.performRedo());
    ASSERT_TRUE (p.performRedo());
    EXPECT_EQ (status.back(), "Redone: Load Second");
    EXPECT_EQ (sound (p), secondSound);
    EXPECT_EQ (p.getCurrentPresetName(), "Second");
    EXPECT_FALSE (p.isSoundEdited());
    EXPECT_TRUE (p.stateLoaded.load());
    EXPECT_FALSE (p.performRedo());
    EXPECT_EQ (stackA().undo.size(), 3u);

    // After an undo, the same move again never merges into the step now last (even at once);
    // a new step empties the redo list and merging works again after it.
    ASSERT_TRUE (p.performUndo());
    ASSERT_TRUE (p.performUndo());
    ASSERT_EQ (stackA().undo.back().label, "Osc2 Level");
    h.stacks[0].undo.back().timeMs = juce::Time::getMillisecondCounter();
    drag (p, "osc2_level", 0.1f);
    EXPECT_EQ (stackA().undo.size(), 2u);
    EXPECT_TRUE (stackA().redo.empty());
    drag (p, "osc2_level", 0.2f);
    EXPECT_EQ (stackA().undo.size(), 2u);
}

TEST_F (History, UndoRecordsADragStillInProgressFirst)
{
    auto& q = param (p, "filter_cutoff");
    const float start = q.getValue();
    q.beginChangeGesture();
    q.setValueNotifyingHost (0.05f);
    ASSERT_TRUE (p.performUndo());
    EXPECT_FLOAT_EQ (q.getValue(), start);
    q.endChangeGesture();  // its gesture was closed: nothing more is recorded
    EXPECT_TRUE (stackA().undo.empty());
    EXPECT_EQ (stackA().redo.size(), 1u);
    EXPECT_FALSE (p.performUndo());
}

TEST_F (History, ASnapshotWithAForeignBaselineRestoresAsUnedited)
{
    drag (p, "filter_cutoff", 0.1f);
    const float stored = param (p, "filter_cutoff").getValue();
    auto snap = p.captureSoundSnapshot();
    snap.baseline = { 0.5f, 0.5f, 0.5f };
    drag (p, "filter_cutoff", 0.9f);
    p.restoreSoundSnapshot (snap, false);
    EXPECT_FLOAT_EQ (param (p, "filter_cutoff").getValue(), stored);
    EXPECT_EQ ((int) p.getPresetBaseline().size(), CorvelleAudioProcessor::numParams);
    EXPECT_FALSE (p.isSoundEdited());

    // An empty snapshot changes nothing.
    p.restoreSoundSnapshot ({}, true);
    EXPECT_FLOAT_EQ (param (p, "filter_cutoff").getValue(), stored);
    EXPECT_FALSE (p.stateLoaded.load());
}

//==============================================================================
TEST_F (History, AHostStateLoadClearsBothHistoriesAndIsNoStep)
{
    drag (p, "filter_cutoff", 0.1f);
    p.switchToSlot (1);
    drag (p, "filter_res", 0.9f);
    p.switchToSlot (0);
    auto blob = stateOf (p);
    ASSERT_EQ (stackA().undo.size(), 1u);

    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (stackOf (p, 0).undo.empty());
    EXPECT_TRUE (stackOf (p, 1).undo.empty());
    EXPECT_FALSE (h.mergeAllowed);
    EXPECT_EQ (p.getCurrentSlot(), 0);
    EXPECT_FALSE (p.performUndo());

    // A malformed blob is no load: the history stays.
    drag (p, "filter_cutoff", 0.3f);
    const char junk[] = "VC2!";
    p.setStateInformation (junk, 4);
    EXPECT_EQ (stackA().undo.size(), 1u);
}

TEST_F (History, AStateLoadOffTheMessageThreadClearsBeforeTheNextOperation)
{
    drag (p, "filter_cutoff", 0.1f);
    drag (p, "filter_res", 0.9f);
    auto blob = stateOf (p);

    std::thread host ([&] { p.setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();
    EXPECT_EQ (stackA().undo.size(), 2u);  // untouched from the host's thread
    EXPECT_TRUE (h.pendingClear.load());

    drag (p, "osc1_level", 0.3f);  // the history clears first, then records
    EXPECT_FALSE (h.pendingClear.load());
    ASSERT_EQ (stackA().undo.size(), 1u);
    EXPECT_EQ (stackA().undo[0].label, "Osc1 Level");
}

TEST_F (History, TrimmedToSixtyFourStepsOldestFirst)
{
    // Two controls per command, so that no step takes an automatic merge key.
    for (int i = 0; i < 70; ++i)
        p.runUndoable ("Step " + juce::String (i), {}, false, false, [&]
                       {
                           param (p, "filter_cutoff").setValueNotifyingHost (0.01f * (float) (i + 1));
                           param (p, "filter_res").setValueNotifyingHost (0.01f * (float) (i + 1));
                           return true;
                       });
    ASSERT_EQ (stackA().undo.size(), EditHistory::maxSteps);
    EXPECT_EQ (stackA().undo.front().label, "Step 6");
    EXPECT_EQ (stackA().undo.back().label, "Step 69");

    // Undo walks back exactly 64 steps.
    int undone = 0;
    while (p.performUndo())
        ++undone;
    EXPECT_EQ (undone, 64);
    EXPECT_EQ (stackA().redo.size(), EditHistory::maxSteps);
}

TEST_F (History, ChangedIdsListsParametersThenThePreset)
{
    auto state = [] (std::initializer_list<std::pair<const char*, juce::var>> params, const char* name = nullptr)
    {
        EditHistory::State s;
        s.tree = juce::ValueTree ("PARAMETERS");
        for (const auto& [id, value] : params)
        {
            juce::ValueTree c ("PARAM");
            c.setProperty ("id", id, nullptr);
            if (! value.isVoid())
                c.setProperty ("value", value, nullptr);
            s.tree.appendChild (c, nullptr);
        }
        if (name != nullptr)
            s.tree.setProperty ("presetName", name, nullptr);
        return s;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* what;
        EditHistory::State a, b;
        const char* expected;
    };
    const Case cases[] = {
        { "same", state ({ { "x", 1.0 }, { "y", 2 } }), state ({ { "x", 1.0 }, { "y", 2.0 } }), "" },
        { "value", state ({ { "x", 1.0 }, { "y", 2.0 } }), state ({ { "x", 1.5 }, { "y", 2.0 } }), "x" },
        { "text vs number", state ({ { "x", "0.50" } }), state ({ { "x", 0.5 } }), "" },
        { "number vs text", state ({ { "x", 900.0 } }), state ({ { "x", "900" } }), "" },
        { "other text", state ({ { "x", "abc" } }), state ({ { "x", "abd" } }), "x" },
        { "number vs word", state ({ { "x", 1.0 } }), state ({ { "x", "one" } }), "x" },
        { "nan", state ({ { "x", nan } }), state ({ { "x", nan } }), "x" },
        { "new id", state ({ { "x", 1.0 } }), state ({ { "x", 1.0 }, { "z", 1.0 } }), "z" },
        { "fewer", state ({ { "x", 1.0 }, { "y", 1.0 } }), state ({ { "x", 1.0 } }), "parameters" },
        { "missing value", state ({ { "x", juce::var() } }), state ({ { "x", juce::var() } }), "" },
        { "name only", state ({ { "x", 1.0 } }, "A"), state ({ { "x", 1.0 } }, "B"), "preset" },
        { "both", state ({ { "x", 1.0 } }, "A"), state ({ { "x", 2.0 } }, "B"), "x,preset" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (h.changedIds (c.a, c.b).joinIntoString (",").toStdString(), std::string (c.expected)) << c.what;
}
