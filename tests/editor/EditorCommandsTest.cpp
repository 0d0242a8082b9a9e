// The window's own commands: copying a sound to the other slot, the older projects' linear
// filter envelope, and the window's size and keyboard choice carried through the state.
#include "EditorProbe.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Exercises the editor's commands through the processor's parameters, undo history and saved
// state. Tests set parameters in plain units with setPlain, run a command through EditorProbe,
// then read the result back with plainValue. The command calls are direct, so no message pumping
// is needed between a command and its checks. The ids passed in must name existing parameters, as
// the lookups are not checked for null.
void setPlain (CorvelleAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

float plainValue (CorvelleAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}
} // namespace

TEST (EditorCommands, CopyToTheOtherSlotIsOneUndoStepThere)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    p->switchToSlot (1);  // slot B holds a sound of its own
    // Back to slot A, so that the cutoff change lands there and the copy runs from A to B.
    p->switchToSlot (0);
    setPlain (*p, "filter_cutoff", 3000.0f);

    EditorProbe::copyButton (*editor).onClick();
    p->switchToSlot (1);
    // currentStack follows the active slot, so the step is looked for only after switching to B,
    // the slot the copy changed.
    const auto& undo = p->history.currentStack().undo;
    ASSERT_FALSE (undo.empty());
    EXPECT_EQ (undo.back().label, "Copy A>B");
    EXPECT_NEAR (plainValue (*p, "filter_cutoff"), 3000.0f, 1.0f);
}

TEST (EditorCommands, LegacyEnvelopeConvertsToSemitonesAsOneStep)
{
    struct Case
    {
        float amount, cutoff, semis, expected;
    };
    // The expected values fit 12 log2 ((cutoff * 2^(semis/12) + 8000 * amount) / cutoff). The
    // first case gives (1000 + 4000) / 1000 = 5; the second gives 8020 / 20 = 401, about 103.8
    // semitones, which is cut to 96. In the last, 12 semitones first double 2000 to 4000.
    const Case cases[] = { { 0.5f, 1000.0f, 0.0f, 27.863f },   // 12 log2 5
                           { 1.0f, 20.0f, 0.0f, 96.0f },       // beyond the range: clamped
                           { 3.0f, 20.0f, 0.0f, 96.0f },       // an amount above 1 counts as 1
                           { 0.25f, 2000.0f, 12.0f, 12.0f * std::log2 ((4000.0f + 2000.0f) / 2000.0f) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        auto p = makeProcessor();
        auto editor = openEditor (*p);
        setPlain (*p, "filter_env_amount", c.amount);
        setPlain (*p, "filter_cutoff", c.cutoff);
        setPlain (*p, "filter_env_semis", c.semis);
        EditorProbe::tick (*editor);
        EXPECT_TRUE (EditorProbe::legacyBadge (*editor).isVisible());
        // Counted after the set-up, so steps made by setPlain or the tick are not taken for the
        // conversion's own.
        const auto steps = p->history.currentStack().undo.size();

        EditorProbe::convertLegacyEnvelope (*editor);
        EXPECT_NEAR (plainValue (*p, "filter_env_semis"), c.expected, 0.002f);
        EXPECT_EQ (plainValue (*p, "filter_env_amount"), 0.0f);
        EXPECT_FALSE (EditorProbe::legacyBadge (*editor).isVisible());
        // Two parameters change, the semitones and the linear amount, yet undo must gain exactly
        // one step.
        ASSERT_EQ (p->history.currentStack().undo.size(), steps + 1);
        EXPECT_EQ (p->history.currentStack().undo.back().label, "Convert filter envelope");
        // The status bar says what happened at once, not at the timer's next tick.
        EXPECT_EQ (EditorProbe::statusMessage (*editor), "Filter envelope converted to semitones");
        EXPECT_EQ (EditorProbe::bar (*editor).message, "Filter envelope converted to semitones");
    }
}

TEST (EditorCommands, WithoutTheLinearEnvelopeConversionChangesNothing)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    setPlain (*p, "filter_env_amount", 0.0f);
    setPlain (*p, "filter_env_semis", 5.0f);
    const auto steps = p->history.currentStack().undo.size();
    EditorProbe::convertLegacyEnvelope (*editor);
    EXPECT_NEAR (plainValue (*p, "filter_env_semis"), 5.0f, 1e-4f);
    // A command with nothing to convert must not leave an empty step for the user to undo.
    EXPECT_EQ (p->history.currentStack().undo.size(), steps);
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "");
}

TEST (EditorWindowState, ScaleAndKeyboardSurviveASaveAndReload)
{
    juce::MemoryBlock saved;
    {
        auto p = makeProcessor();
        p->apvts.state.setProperty ("uiKeyboard", false, nullptr);
        p->apvts.state.setProperty ("uiScale", 1.2, nullptr);
        auto editor = openEditor (*p);
        EXPECT_EQ (editor->getWidth(), 1680);
        EXPECT_EQ (editor->getHeight(), 919);
        editor->setSize (1540, 842);  // the host drags the corner: 110 %
        // Saved while the editor is still open, so the resize itself must have stored the new
        // scale.
        p->getStateInformation (saved);
    }
    auto q = makeProcessor();
    q->setStateInformation (saved.getData(), (int) saved.getSize());
    // The scale follows the width: 1540 / 1400 is 1.1 exactly, while 842 / 766 would give about
    // 1.0992.
    EXPECT_NEAR ((double) q->apvts.state.getProperty ("uiScale"), 1.1, 1e-6);
    EXPECT_FALSE ((bool) q->apvts.state.getProperty ("uiKeyboard"));
    auto editor = openEditor (*q);
    EXPECT_EQ (editor->getWidth(), 1540);
    // The height is worked out again from the scale, 766 * 1.1 = 842.6, so it reopens one pixel
    // taller than the 842 set above.
    EXPECT_EQ (editor->getHeight(), 843);
}
