// The window's live state: the status line, the EDITED mark, the indicators, the preset bar, the
// modulation rings and the undo, redo and slot buttons, as the 33 ms timer keeps them.
#include "EditorProbe.h"
#include "common/MessagePump.h"
#include "editor/UiTheme.h"

#include <gtest/gtest.h>

namespace
{
// Checks that the open editor picks up changes made behind its back. A test changes the
// processor's parameters, state properties or atomics, or a status text with its expiry, then runs
// the timer callback or an update by hand, and finally reads texts, tooltips and component
// properties back through EditorProbe. That order matters: what a tick refreshes stays stale until
// the tick has run, and some expectations depend on how many ticks went before. Tests that need
// the preset list wait for the library's scan first.
const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");

// Takes the value in the parameter's own units and converts it to the 0..1 range the host call
// expects. Unlike turn, it sends no gesture, so the undo tests use turn instead. The id must name
// an existing parameter, since the pointer is used unchecked.
void setPlain (CorvelleAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A knob turned as a user turns it: one gesture.
void turn (CorvelleAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->beginChangeGesture();
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    param->endChangeGesture();
}

// Runs the callbacks back to back without waiting for the real timer, so tests can count on an
// exact tick number.
void ticks (CorvelleAudioProcessorEditor& e, int n)
{
    for (int i = 0; i < n; ++i)
        EditorProbe::tick (e);
}

bool libraryReady (CorvelleAudioProcessor& p)
{
    auto& library = p.presetLibrary->library;
    // Both flags are needed: resultApplied alone would also accept a library that is scanning
    // again.
    return testkit::pumpMessagesUntil ([&] { return library.resultApplied && ! library.scanning; }, 20000);
}

bool edited (CorvelleAudioProcessorEditor& e)
{
    // A display without the property counts as unedited, so this also works before the first check
    // has run.
    return (bool) EditorProbe::presetDisplay (e).getProperties().getWithDefault ("edited", false);
}
} // namespace

TEST (LiveUpdate, StatusLineNamesVoicesPresetsAndVersion)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    ASSERT_TRUE (libraryReady (*p));
    const auto& library = p->presetLibrary->library;
    // The status line leaves the init entries out of its count, so they are subtracted here too.
    const int presets = (int) library.entries.size() - library.initCount;
    // A lower bound rather than an exact count, so further presets do not break the test.
    EXPECT_GE (presets, 71);

    // Called directly rather than through a tick: the tick count stays at zero, and the loudness
    // caption does not yet stand in front.
    EditorProbe::updateStatus (*editor);
    auto& bar = EditorProbe::bar (*editor);
    const auto info = "0 voices" + dot + juce::String (presets) + " presets" + dot + "v0.7.0";
    EXPECT_EQ (bar.hint, info);  // nothing hovered: the facts stand in the hint's column
    EXPECT_TRUE (bar.title.isEmpty());
    // The description joins three parts with " | "; the first two are empty here, which leaves the
    // bare separators before the facts.
    EXPECT_EQ (bar.getDescription(), " |  | " + info);

    // From the third tick on the loudness caption stands in front when it fits.
    ticks (*editor, 3);
    EXPECT_TRUE (EditorProbe::caption (*editor).endsWith (juce::String::fromUTF8 ("TP \xe2\x80\x93")));
    EditorProbe::updateStatus (*editor);
    EXPECT_EQ (bar.hint, EditorProbe::caption (*editor) + dot + info);

    // Too narrow for both: the facts alone, never squeezed below 80 %.
    editor->setSize (980, 649);
    // The bar is narrowed after the editor is resized, because a layout run by the resize could
    // set its width again.
    bar.setSize (200, bar.getHeight());
    EditorProbe::updateStatus (*editor);
    EXPECT_EQ (bar.hint, info);
}

TEST (LiveUpdate, StatusMessageExpiresWrapSafely)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    const auto now = juce::Time::getMillisecondCounter();
    EditorProbe::statusMessage (*editor, "Saved", now + 4000u);
    EditorProbe::updateStatus (*editor);
    EXPECT_EQ (EditorProbe::bar (*editor).message, "Saved");

    // One millisecond in the past is enough: the text is still stored, but the bar must come out
    // empty.
    EditorProbe::statusMessage (*editor, "Old", now - 1u);
    EditorProbe::updateStatus (*editor);
    EXPECT_EQ (EditorProbe::bar (*editor).message, "");

    // An expiry that lies beyond the counter's wrap is still ahead.
    EditorProbe::statusMessage (*editor, "Across the wrap", now + 0x7fff0000u);
    // The offset is 65536 below half the counter's 32-bit range, so the signed difference between
    // expiry and now stays positive. With now at 0x90000000 the sum wraps to 0x0fff0000, which is
    // numerically smaller than now, yet the difference is still 0x7fff0000. A plain "expiry > now"
    // would drop the message there.
    EditorProbe::updateStatus (*editor);
    EXPECT_EQ (EditorProbe::bar (*editor).message, "Across the wrap");
}

TEST (LiveUpdate, EditedMarkFollowsAKnobTurnAndItsUndo)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    // Six ticks bring the first check round, so the next one is due on tick 12 and the five ticks
    // after the turn (7 to 11) must not show the edit.
    ticks (*editor, 6);
    EXPECT_FALSE (edited (*editor));

    turn (*p, "filter_cutoff", 2500.0f);
    ticks (*editor, 5);
    EXPECT_FALSE (edited (*editor));  // the check runs every sixth tick
    EditorProbe::tick (*editor);
    EXPECT_TRUE (edited (*editor));

    ASSERT_TRUE (EditorProbe::performUndo (*editor));
    EXPECT_FALSE (edited (*editor));  // brought in line at once, not on the next check
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Undone: Filter Cutoff");
    // The text has reached the bar without a tick, so the undo refreshes the status line itself.
    EXPECT_EQ (EditorProbe::bar (*editor).message, "Undone: Filter Cutoff");
    ASSERT_TRUE (EditorProbe::performRedo (*editor));
    EXPECT_TRUE (edited (*editor));
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Redone: Filter Cutoff");
}

TEST (LiveUpdate, UndoButtonsNameTheirSteps)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& undo = EditorProbe::undo (*editor);
    auto& redo = EditorProbe::redo (*editor);
    // The buttons get their state and tooltips from the tick, so one has to run before the first
    // look at them.
    EditorProbe::tick (*editor);
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_EQ (undo.getTooltip(), "Nothing to undo");
    EXPECT_EQ (redo.getTooltip(), "Nothing to redo");

    turn (*p, "filter_cutoff", 2500.0f);
    EditorProbe::tick (*editor);
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_EQ (undo.getTooltip(), "Undo: Filter Cutoff (Ctrl+Z)");
    EXPECT_EQ (undo.getDescription(), undo.getTooltip());

    // Calls the click handler directly, which runs it at once; the buttons are read after the next
    // tick.
    undo.onClick();
    EditorProbe::tick (*editor);
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_EQ (undo.getTooltip(), "Nothing to undo");
    EXPECT_EQ (redo.getTooltip(), "Redo: Filter Cutoff (Shift+Ctrl+Z)");

    // Nothing left: no message, nothing refreshed.
    EditorProbe::statusMessage (*editor, {}, 0);
    // The status text was cleared just before, so an empty text afterwards proves that the failed
    // undo wrote nothing.
    EXPECT_FALSE (EditorProbe::performUndo (*editor));
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "");
}

TEST (LiveUpdate, SlotsKeepTheirOwnHistories)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    turn (*p, "filter_cutoff", 2500.0f);

    // Slots count from 0, so index 1 is B. The copy button then points from the current slot to
    // the other one.
    EditorProbe::slot (*editor, 1).onClick();
    EXPECT_EQ (p->getCurrentSlot(), 1);
    EXPECT_EQ (EditorProbe::copyButton (*editor).getButtonText(), "B>A");
    EXPECT_EQ (EditorProbe::copyButton (*editor).getTooltip(), "Copy sound B to slot A");
    EXPECT_TRUE (EditorProbe::slot (*editor, 1).getToggleState());
    EXPECT_FALSE (EditorProbe::slot (*editor, 0).getToggleState());
    EditorProbe::tick (*editor);
    EXPECT_FALSE (EditorProbe::undo (*editor).isEnabled());  // B's history is empty

    turn (*p, "filter_res", 0.7f);
    EditorProbe::tick (*editor);
    EXPECT_EQ (EditorProbe::undo (*editor).getTooltip(), "Undo: Filter Resonance (Ctrl+Z)");
    // Takes back B's resonance step. The cutoff turned while A was current must survive it, with a
    // tolerance of 1 for the trip through the 0..1 range.
    ASSERT_TRUE (EditorProbe::performUndo (*editor));
    EXPECT_NEAR (p->apvts.getRawParameterValue ("filter_cutoff")->load(), 2500.0f, 1.0f);  // A's edit stays

    EditorProbe::slot (*editor, 0).onClick();
    EXPECT_EQ (EditorProbe::copyButton (*editor).getButtonText(), "A>B");
    // Back in A, its cutoff step is on offer again although B has since recorded and undone a step
    // of its own.
    EditorProbe::tick (*editor);
    EXPECT_EQ (EditorProbe::undo (*editor).getTooltip(), "Undo: Filter Cutoff (Ctrl+Z)");
    ASSERT_TRUE (EditorProbe::performUndo (*editor));
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Undone: Filter Cutoff");
}

TEST (LiveUpdate, QualityAndReverbIndicators)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    // The chosen and the effective level are stored straight into the atomics and made to differ,
    // because the title names both and the tooltip explains the difference.
    p->qualityLevel.store (Corvelle::Quality::STANDARD);
    p->qualityInEffect.store (Corvelle::Quality::STUDIO);
    EditorProbe::tick (*editor);
    auto& quality = EditorProbe::quality (*editor);
    EXPECT_EQ (quality.getTitle(), "Quality STANDARD, in effect STUDIO");
    EXPECT_TRUE (quality.getTooltip().contains (" (renders in STUDIO now: offline render)"));

    auto& mod = EditorProbe::reverbMod (*editor);
    auto& box = EditorProbe::reverbType (*editor);
    struct Case
    {
        // The raw parameter value, paired with the box item whose text the tooltip must carry.
        float type;
        int index;
    };
    // The first case takes whichever item is last in the box. Type 3 has to stay the final case,
    // because the check after the loop reads the MOD tooltip that its tick left behind.
    for (const auto c : { Case { 7.0f, box.getNumItems() - 1 }, Case { 0.0f, 0 }, Case { 3.0f, 3 } })
    {
        setPlain (*p, "fx_reverb_type", c.type);
        EditorProbe::tick (*editor);
        EXPECT_TRUE (box.getTooltip().startsWith ("Reverb type " + box.getItemText (c.index) + ": ")) << c.type;
        // Item 0 is the one case here in which MOD is greyed out.
        EXPECT_EQ (mod.isEnabled(), c.index != 0);
    }
    EXPECT_TRUE (mod.getTooltip().startsWith ("MOD: the room's lines turn slowly"));
}

TEST (LiveUpdate, PresetBarNamesTheLoadedSound)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    ASSERT_TRUE (libraryReady (*p));
    auto& display = EditorProbe::presetDisplay (*editor);

    // "Init" without an id resolves to the factory entry.
    EXPECT_EQ (EditorProbe::currentPresetId (*editor), "factory:Init");
    EditorProbe::tick (*editor);
    EXPECT_EQ (display.getButtonText(), "Init");
    EXPECT_EQ (display.getProperties()["sub"].toString(), "Factory");
    EXPECT_TRUE (EditorProbe::favourite (*editor).isEnabled());

    // A sound the library does not know.
    p->apvts.state.setProperty ("presetName", "Elsewhere", nullptr);
    EditorProbe::tick (*editor);
    EXPECT_EQ (EditorProbe::currentPresetId (*editor), "");
    EXPECT_EQ (display.getButtonText(), "Elsewhere");
    EXPECT_EQ (display.getProperties()["sub"].toString(), "Not in the library");
    // An opaque ARGB value does not fit a signed 32-bit integer, so both sides are compared as
    // 64-bit numbers.
    EXPECT_EQ ((juce::int64) display.getProperties()["dot"], (juce::int64) UiTheme::textLo.getARGB());
    EXPECT_FALSE (EditorProbe::favourite (*editor).isEnabled());

    // An id the library does not know (yet): no subtitle.
    p->apvts.state.setProperty ("presetId", "User/Not Yet.preset", nullptr);
    EditorProbe::tick (*editor);
    // The name is still "Elsewhere"; the id alone turns "Not in the library" into an empty
    // subtitle.
    EXPECT_EQ (display.getProperties()["sub"].toString(), "");

    // A notice stands until it expires, then the subtitle falls back.
    // (A factory preset loaded without an id: its name and its sound name the entry.)
    ASSERT_TRUE (p->loadFactoryPreset (CorvelleAudioProcessor::getFactoryPresetNames().indexOf ("Glass Bell")));
    // The load must have removed the unknown id set above, or the entry would not be found by name
    // and sound.
    ASSERT_FALSE (p->apvts.state.hasProperty ("presetId"));
    const auto now = juce::Time::getMillisecondCounter();
    EditorProbe::notice (*editor, "Could not load", now + 4000u);
    EditorProbe::tick (*editor);
    EXPECT_EQ (display.getProperties()["sub"].toString(), "Could not load");
    // Same text, past expiry: the deadline alone decides whether the notice or the subtitle shows.
    EditorProbe::notice (*editor, "Could not load", now - 1u);
    EditorProbe::tick (*editor);
    EXPECT_EQ (display.getProperties()["sub"].toString(), "Factory");
}

TEST (LiveUpdate, ModulationRingsSumPerKnob)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    // Slots 1 and 2 on the cutoff (0.8 + 0.7), slot 3 too small to count, slot 4 on the pitch.
    const float sources[] = { 1, 2, 3, 7 }, destinations[] = { 1, 1, 2, 3 }, amounts[] = { 0.8f, 0.7f, 0.004f, 1.0f };
    for (int i = 0; i < 4; ++i)
    {
        const auto n = juce::String (i + 1);
        // The temporary string lives until the end of the full expression, so the raw pointer
        // stays valid for the whole call.
        setPlain (*p, ("mod" + n + "_src").toRawUTF8(), sources[i]);
        setPlain (*p, ("mod" + n + "_dst").toRawUTF8(), destinations[i]);
        setPlain (*p, ("mod" + n + "_amt").toRawUTF8(), amounts[i]);
    }
    EditorProbe::tick (*editor);
    auto& cutoff = EditorProbe::knob (*editor, "filter_cutoff");
    auto& res = EditorProbe::knob (*editor, "filter_res");
    // 0.8 + 0.7 makes 1.5, which is limited to 1.0.
    EXPECT_DOUBLE_EQ ((double) cutoff.getProperties()["mod"], 1.0);
    // An amount of 0.004 leaves the property out altogether instead of storing a tiny value.
    EXPECT_FALSE (res.getProperties().contains ("mod"));

    // Amounts add up with their signs: -0.5 + 0.7 leaves 0.2 on the cutoff.
    setPlain (*p, "mod1_amt", -0.5f);
    // A negative amount counts by its size, so -0.25 gets a ring where 0.004 did not.
    setPlain (*p, "mod3_amt", -0.25f);
    EditorProbe::tick (*editor);
    EXPECT_NEAR ((double) cutoff.getProperties()["mod"], 0.2, 1e-6);
    EXPECT_NEAR ((double) res.getProperties()["mod"], -0.25, 1e-6);

    // Routing away clears the ring on the next change.
    setPlain (*p, "mod3_src", 0.0f);
    // Slot 3 still holds its amount of -0.25 and its destination; losing the source is enough to
    // remove the property.
    EditorProbe::tick (*editor);
    EXPECT_FALSE (res.getProperties().contains ("mod"));
}

TEST (LiveUpdate, SequencerLightsThePlayingStepOnly)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    setPlain (*p, "seq_on", 1.0f);
    // Stored by hand, as no audio runs here to advance the sequencer. Steps count from 0, so this
    // is the sixth cell.
    p->modSequencer.currentStep.store (5);
    EditorProbe::tick (*editor);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_EQ ((bool) EditorProbe::seqStep (*editor, k).getProperties().getWithDefault ("active", false), k == 5) << k;

    // currentStep still holds 5, so the cells must go dark because of the switch and not because
    // of the position.
    setPlain (*p, "seq_on", 0.0f);
    EditorProbe::tick (*editor);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_FALSE ((bool) EditorProbe::seqStep (*editor, k).getProperties().getWithDefault ("active", false)) << k;
}
