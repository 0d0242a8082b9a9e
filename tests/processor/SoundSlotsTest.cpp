/*
 * Exercises the processor's two sound slots, A (0) and B (1). The fixture loads a preset named
 * "Alpha" into slot 0. The tests then edit parameters with drag, which leaves undo steps in the
 * current slot's stack, move with switchToSlot, and compare the resulting sound, stacks and status
 * messages. Sound, preset name, baseline and history belong to a slot, while the window properties
 * belong to the instance. Steps made in one slot have to be undone while that slot is current.
 */
#include "HistoryTestKit.h"

#include <gtest/gtest.h>

using namespace historykit;

namespace
{
class Slots : public HistoryFixture
{
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        auto doc = presetDoc ({ { "filter_cutoff", "900" }, { "osc1_wave", "4" } });
        ASSERT_TRUE (p.loadPresetXml (*doc, "Alpha"));
        p.apvts.state.setProperty ("uiScale", 1.5, nullptr);
        p.apvts.state.setProperty ("uiKeyboard", true, nullptr);
        // Cleared after the preset load, so a later true could only come from what the test itself
        // does.
        p.stateLoaded = false;
    }
};
} // namespace

TEST_F (Slots, EachSlotKeepsItsSoundAndItsOwnHistory)
{
    // Leaves one step in A's stack, which must still be there, alone, after the edits in B.
    drag (p, "osc2_level", 0.9f);
    const auto soundA = sound (p);

    // A fresh B starts as the sound that was current, name included.
    p.switchToSlot (5);
    // Index 5 ended up as 1: an index past the range is clamped to the last slot, just as -1 below
    // becomes 0.
    EXPECT_EQ (p.getCurrentSlot(), 1);
    EXPECT_EQ (h.slot, 1);
    EXPECT_EQ (sound (p), soundA);
    EXPECT_EQ (p.getCurrentPresetName(), "Alpha");
    EXPECT_FALSE (p.performUndo());  // A's step is not B's

    drag (p, "filter_res", 0.95f);
    drag (p, "fx_reverb", 0.8f);
    const auto soundB = sound (p);
    EXPECT_EQ (stackOf (p, 1).undo.size(), 2u);

    p.switchToSlot (-1);
    EXPECT_EQ (p.getCurrentSlot(), 0);
    EXPECT_EQ (sound (p), soundA);
    EXPECT_EQ (stackOf (p, 0).undo.size(), 1u);
    EXPECT_FALSE (p.stateLoaded.load());  // a switch is a plain parameter change, notes go on

    p.switchToSlot (1);
    EXPECT_EQ (sound (p), soundB);
    // The visit to A in between must not disturb B's order, so its latest edit, the reverb one, is
    // undone first.
    ASSERT_TRUE (p.performUndo());
    EXPECT_EQ (status.back(), "Undone: Reverb Mix");
    p.switchToSlot (0);
    ASSERT_TRUE (p.performUndo());
    EXPECT_EQ (status.back(), "Undone: Osc2 Level");
    // A's undo leaves B as its own undo left it: one step done, one waiting for redo.
    EXPECT_EQ (stackOf (p, 1).undo.size(), 1u);
    EXPECT_EQ (stackOf (p, 1).redo.size(), 1u);
}

TEST_F (Slots, ASwitchToTheCurrentSlotChangesNothing)
{
    // Out-of-range indices are clamped before the comparison with the current slot, so -3 means 0
    // here and 2 means 1 further down. Neither may count as a change.
    const int count = h.changeCount;
    p.switchToSlot (0);
    p.switchToSlot (-3);
    EXPECT_EQ (h.changeCount, count);
    // Still invalid because slot 0 was never left, so no copy of its sound was stored.
    EXPECT_FALSE (p.slotStates[0].isValid());
    p.switchToSlot (1);
    EXPECT_EQ (h.changeCount, count + 1);
    p.switchToSlot (2);
    EXPECT_EQ (h.changeCount, count + 1);
}

TEST_F (Slots, TheWindowSettingsStayWithTheInstanceAndTheBaselineWithTheSlot)
{
    // Kept so the cutoff can be dragged back to exactly the value Alpha loaded.
    const float alphaCutoff = param (p, "filter_cutoff").getValue();
    drag (p, "filter_cutoff", 0.1f);
    p.switchToSlot (1);
    auto beta = presetDoc ({ { "filter_cutoff", "15000" } });
    ASSERT_TRUE (p.loadPresetXml (*beta, "Beta"));
    const auto betaBaseline = p.getPresetBaseline();
    // Changed while B is current. A was left with 1.5 and true, so bringing back A's properties
    // along with its sound would fail the checks below.
    p.apvts.state.setProperty ("uiScale", 0.75, nullptr);
    p.apvts.state.setProperty ("uiKeyboard", false, nullptr);

    p.switchToSlot (0);
    EXPECT_EQ (p.getCurrentPresetName(), "Alpha");
    EXPECT_EQ ((double) p.apvts.state["uiScale"], 0.75);
    EXPECT_FALSE ((bool) p.apvts.state["uiKeyboard"]);
    // The edited mark compares A's sound with A's own preset, not with the load made in B.
    EXPECT_NE (p.getPresetBaseline(), betaBaseline);
    EXPECT_TRUE (p.isSoundEdited());
    // Returning to the preset's value clears the mark, so it reflects a comparison of sounds and
    // not merely that something was touched.
    drag (p, "filter_cutoff", alphaCutoff);
    EXPECT_FALSE (p.isSoundEdited());
    p.switchToSlot (1);
    EXPECT_EQ (p.getPresetBaseline(), betaBaseline);
    EXPECT_FALSE (p.isSoundEdited());
}

TEST_F (Slots, ADragInProgressIsRecordedWhereItBegan)
{
    auto& q = param (p, "filter_cutoff");
    const float start = q.getValue();
    q.beginChangeGesture();
    q.setValueNotifyingHost (0.2f);
    // The switch falls between the start and end of the gesture. The step has to be closed for
    // slot 0 here, and the late end must add nothing to slot 1.
    p.switchToSlot (1);
    q.endChangeGesture();
    EXPECT_TRUE (stackOf (p, 1).undo.empty());
    ASSERT_EQ (stackOf (p, 0).undo.size(), 1u);
    EXPECT_EQ (stackOf (p, 0).undo[0].label, "Filter Cutoff");

    p.switchToSlot (0);
    ASSERT_TRUE (p.performUndo());
    EXPECT_NEAR (q.getValue(), start, 1e-6f);
}

TEST_F (Slots, TheFirstEditAfterASwitchNeverMerges)
{
    drag (p, "filter_cutoff", 0.1f);
    p.switchToSlot (1);
    p.switchToSlot (0);
    // Moves the step's time to now, so the gap to the next drag of the same parameter is close to
    // zero and only the switch can keep the two apart.
    h.stacks[0].undo.back().timeMs = juce::Time::getMillisecondCounter();
    drag (p, "filter_cutoff", 0.2f);
    EXPECT_EQ (stackOf (p, 0).undo.size(), 2u);
}

TEST_F (Slots, ACopyOverAnotherSoundIsUndoableInThatSlot)
{
    // Copying into a slot that never held a sound only fills it.
    p.copySoundToOtherSlot();
    EXPECT_EQ (status.back(), "Sound A copied to slot B");
    EXPECT_TRUE (p.slotStates[1].isValid());
    EXPECT_TRUE (stackOf (p, 1).undo.empty());
    EXPECT_TRUE (stackOf (p, 0).undo.empty());

    p.switchToSlot (1);
    // Gives B one step and a sound of its own, so the next copy overwrites something and adds a
    // second step.
    drag (p, "filter_res", 0.9f);
    const auto soundB = sound (p);
    p.switchToSlot (0);
    drag (p, "osc1_level", 0.2f);
    const auto soundA = sound (p);
    const int count = h.changeCount;

    p.copySoundToOtherSlot();
    EXPECT_EQ (status.back(), "Sound A copied to slot B");
    EXPECT_EQ (h.changeCount, count + 1);
    ASSERT_EQ (stackOf (p, 1).undo.size(), 2u);
    EXPECT_EQ (stackOf (p, 1).undo.back().label, "Copy A>B");
    EXPECT_FALSE (stackOf (p, 1).undo.back().crossfade);
    EXPECT_EQ (stackOf (p, 0).undo.size(), 1u);  // the current slot's sound did not change
    EXPECT_EQ (sound (p), soundA);

    p.switchToSlot (1);
    EXPECT_EQ (sound (p), soundA);
    // The copy was made from A, yet it is undone from B, the slot whose sound it replaced.
    ASSERT_TRUE (p.performUndo());
    EXPECT_EQ (status.back(), "Undone: Copy A>B");
    EXPECT_EQ (sound (p), soundB);
    ASSERT_TRUE (p.performRedo());
    EXPECT_EQ (sound (p), soundA);

    // The same sound copied again changes nothing there: no step.
    p.switchToSlot (0);
    p.copySoundToOtherSlot();
    EXPECT_EQ (stackOf (p, 1).undo.size(), 2u);

    // And back from B.
    p.switchToSlot (1);
    // Makes B differ from A again, since a copy of an equal sound would record no step to look at.
    drag (p, "fx_chorus", 0.9f);
    p.copySoundToOtherSlot();
    EXPECT_EQ (status.back(), "Sound B copied to slot A");
    EXPECT_EQ (stackOf (p, 0).undo.back().label, "Copy B>A");
}

TEST_F (Slots, AHostStateLoadReplacesOnlyTheCurrentSlot)
{
    p.switchToSlot (1);
    drag (p, "filter_cutoff", 0.05f);
    p.switchToSlot (0);
    // A ValueTree refers to shared data, so a plain assignment would follow later changes to the
    // slot and the comparison would prove nothing.
    const auto storedB = p.slotStates[1].createCopy();

    CorvelleAudioProcessor other;
    param (other, "filter_cutoff").setValueNotifyingHost (0.7f);
    auto blob = stateOf (other);
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (p.getCurrentSlot(), 0);
    EXPECT_NEAR (param (p, "filter_cutoff").getValue(), 0.7f, 1e-6f);
    EXPECT_TRUE (p.slotStates[1].isEquivalentTo (storedB));
    // The drag in B had left a step here. The load keeps B's sound but empties its history.
    EXPECT_TRUE (stackOf (p, 1).undo.empty());
}
