// The window as a host opens it: size and limits from the saved state, the processor's flags, the
// library's first scan, every binding, and a clean teardown (also in the middle of a drag).
#include "EditorProbe.h"
#include "common/MessagePump.h"
#include "editor/SyncKnobAttachment.h"
#include "engine/NoteValues.h"
#include "editor/UiTheme.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
// One row of the size table. The name becomes the test's suffix, the two state values go in before
// the window opens, and the rest is what the window must then report.
struct SizeCase
{
    const char* name;
    // A void value means the property is never written, so the row tests what the window does when
    // the state lacks it.
    juce::var uiKeyboard, uiScale;
    int width, height, minHeight, maxHeight;
    double aspect;
};

class SizeRules : public ::testing::TestWithParam<SizeCase>
{
};

// A left-button event at position of a press that began at downAt.
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt)
{
    // The slider takes its drag distance from where the pointer is, so position changes from event
    // to event while downAt stays at the press.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(), 1, false);
}
} // namespace

TEST_P (SizeRules, OpensAtItsSizeWithinItsLimits)
{
    const auto& c = GetParam();
    auto p = makeProcessor();
    // The properties must be in the state before openEditor, because the size is read back
    // straight after opening with nothing else to trigger a resize.
    if (! c.uiKeyboard.isVoid())
        p->apvts.state.setProperty ("uiKeyboard", c.uiKeyboard, nullptr);
    if (! c.uiScale.isVoid())
        p->apvts.state.setProperty ("uiScale", c.uiScale, nullptr);

    auto editor = openEditor (*p);
    EXPECT_EQ (editor->getWidth(), c.width);
    EXPECT_EQ (editor->getHeight(), c.height);
    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The width limits are the same in every row, 0.7 and 2.0 times a width of 1400. Only the
    // height limits change with the keyboard.
    EXPECT_EQ (constrainer->getMinimumWidth(), 980);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2800);
    EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
    EXPECT_EQ (constrainer->getMaximumHeight(), c.maxHeight);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), c.aspect, 1e-9);
}

// Heights follow from the width and the aspect: 1190 * 928 / 1400 = 788.8, so 789, and without the
// keyboard 1190 * 766 / 1400 = 651.1, so 651. A scale of 0.5 would give a width of 700 and is held
// at 980; 3.0 would give 4200 and is held at 2800.
INSTANTIATE_TEST_SUITE_P (
    Editor, SizeRules,
    ::testing::Values (SizeCase { "defaults", {}, {}, 1190, 789, 650, 1856, 1400.0 / 928.0 },
                       SizeCase { "noKeyboard", false, {}, 1190, 651, 536, 1532, 1400.0 / 766.0 },
                       SizeCase { "tooSmall", {}, 0.5, 980, 650, 650, 1856, 1400.0 / 928.0 },
                       SizeCase { "tooLarge", {}, 3.0, 2800, 1856, 650, 1856, 1400.0 / 928.0 },
                       SizeCase { "double", true, 2.0, 2800, 1856, 650, 1856, 1400.0 / 928.0 }),
    [] (const ::testing::TestParamInfo<SizeCase>& c) { return std::string (c.param.name); });

TEST (Editor, OpeningSetsEditorOpenAndStartsOneLibraryScan)
{
    auto p = makeProcessor();
    auto& library = p->presetLibrary->library;
    // The starting state is asserted first, otherwise the checks after opening could pass on
    // values that were already set.
    ASSERT_FALSE (p->editorOpen.load());
    ASSERT_FALSE (library.firstScanStarted);
    ASSERT_EQ (library.scanShared, nullptr);
    // Held outside the block on purpose: the shared pointer keeps the first control block alive,
    // so a later scan could not get the same address and pass the comparison below by chance.
    std::shared_ptr<PresetLibrary::ScanShared> firstScan;
    {
        auto first = openEditor (*p);
        EXPECT_TRUE (p->editorOpen.load());
        EXPECT_TRUE (library.firstScanStarted);
        firstScan = library.scanShared;  // each scan gets its own control block
        EXPECT_NE (firstScan, nullptr);
        EXPECT_EQ (library.listeners.size(), 2);  // the window and its preset browser
    }
    // Leaving the block destroyed the window, which has to clear the flag and take both of its
    // listeners off the library.
    EXPECT_FALSE (p->editorOpen.load());
    EXPECT_EQ (library.listeners.size(), 0);

    // Reopening, or a second window beside the first, starts no further scan.
    auto second = openEditor (*p);
    // Both windows are open at once here, so two listeners each make four.
    auto third = openEditor (*p);
    EXPECT_EQ (library.scanShared, firstScan);
    EXPECT_EQ (library.listeners.size(), 4);
}

TEST (Editor, OpeningResetsTheWheelsAndShowsTheSlot)
{
    auto p = makeProcessor();
    // Both wheels start away from rest so that the reset shows. 8192 is the centre of the 14-bit
    // pitch wheel range, and the mod wheel rests at 0.
    p->uiPitchWheel = 100;
    p->uiModWheel = 90;
    p->switchToSlot (1);
    auto editor = openEditor (*p);
    EXPECT_EQ (p->uiPitchWheel.load(), 8192);
    EXPECT_EQ (p->uiModWheel.load(), 0);
    // Slot 1 was made active before opening, so the button must already offer the copy from B to
    // A.
    EXPECT_EQ (EditorProbe::copyButton (*editor).getButtonText(), "B>A");

    // A synchronous notification runs the slider's callbacks before setValue returns, so the value
    // can be read without pumping messages.
    EditorProbe::modWheel (*editor).setValue (64.0, juce::sendNotificationSync);
    EXPECT_EQ (p->uiModWheel.load(), 64);
}

TEST (Editor, EveryParameterButTheLegacyEnvelopeIsBound)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    // Exact counts, so a control that loses its binding, or a new one that gains it, fails here
    // until the number is changed deliberately.
    EXPECT_EQ (EditorProbe::sliderAttachments (*editor), 87u);
    EXPECT_EQ (EditorProbe::comboAttachments (*editor), 24u);
    EXPECT_EQ (EditorProbe::buttonAttachments (*editor), 14u);
    EXPECT_EQ (EditorProbe::holders (*editor), 5u);
    EXPECT_EQ (EditorProbe::labelledSliders (*editor).size(), 66u);
    EXPECT_FALSE (EditorProbe::legacyBadge (*editor).isVisible());

    // These four sliders exist and are bound, but have no parent, so they are neither laid out nor
    // painted with the window.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (EditorProbe::delayHidden (*editor, i).getParentComponent(), nullptr);

    auto& right = EditorProbe::delayRight (*editor);
    // One automatic entry plus 18 note values; item 18 is the last of them.
    ASSERT_EQ (right.getNumItems(), 19);
    EXPECT_EQ (right.getItemText (0), "R AUTO");
    EXPECT_EQ (right.getItemText (18), "R 1/16 T");
    EXPECT_GT (EditorProbe::reverbType (*editor).getNumItems(), 1);
}

TEST (Editor, KnobAndParameterFollowEachOther)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& knob = EditorProbe::cutoff (*editor);
    auto* cutoff = p->apvts.getParameter ("filter_cutoff");

    knob.setValue (1234.0, juce::sendNotificationSync);
    EXPECT_NEAR (p->apvts.getRawParameterValue ("filter_cutoff")->load(), 1234.0f, 1.0f);

    // Host automation arrives on another thread and reaches the knob through the message loop.
    std::thread host ([cutoff] { cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (5000.0f)); });
    // Joining first makes sure the change has been made before the message loop runs; the 50 ms
    // then only have to deliver it.
    host.join();
    testkit::pumpMessages (50);
    EXPECT_NEAR (knob.getValue(), 5000.0, 1.0);

    // The hidden delay sliders follow their parameters too.
    auto* fine = p->apvts.getParameter ("fx_delay_fine_l");
    // This change comes from the message thread, where the attachment updates its slider at once,
    // so no pumping is needed before the check.
    fine->setValueNotifyingHost (0.9f);
    EXPECT_NEAR (EditorProbe::delayHidden (*editor, 0).getValue(), fine->convertFrom0to1 (0.9f), 1e-3);

    // Double-click returns to the parameter's default.
    EXPECT_NEAR (knob.getDoubleClickReturnValue(), cutoff->convertFrom0to1 (cutoff->getDefaultValue()), 1e-3);
}

TEST (Editor, VoiceModeButtonsShowTheTruncatedValue)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    EditorProbe::voiceMode (*editor, 1).triggerClick();
    // triggerClick only posts the click, so the parameter changes once the message loop has run.
    testkit::pumpMessages (20);
    EXPECT_EQ (p->apvts.getRawParameterValue ("voice_mode")->load(), 1.0f);
    // The three buttons act as one choice: with the value at 1 only the middle one may be lit.
    EXPECT_FALSE (EditorProbe::voiceMode (*editor, 0).getToggleState());
    EXPECT_TRUE (EditorProbe::voiceMode (*editor, 1).getToggleState());
    EXPECT_FALSE (EditorProbe::voiceMode (*editor, 2).getToggleState());
}

TEST (NoteValueKnob, TurningRightShortensTheNoteValue)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& knob = EditorProbe::lfoSyncKnob (*editor, 0);
    auto* sync = p->apvts.getRawParameterValue ("lfo_sync");
    // Positions 0 to 17 cover the 18 note values. Choice 0, "Free", has no position on the knob.
    ASSERT_EQ (knob.getMaximum(), 17.0);

    // A slider sends nothing when its value does not change. Had the knob started at 0, the first
    // step of the loop would leave the parameter untouched, so it is moved to the far end first.
    knob.setValue (17.0, juce::sendNotificationSync);  // from wherever the default put it
    // Choices ordered from the longest note to the shortest, with dotted and triplet values in
    // between. Position 7 is choice 4 (1/4), position 9 is choice 16 (1/4 T) and position 10 is
    // choice 5 (1/8).
    const int expected[] = { 1, 2, 9, 14, 3, 10, 15, 4, 11, 16, 5, 12, 17, 6, 13, 18, 7, 8 };
    double previousBeats = 1e9;
    for (int position = 0; position <= 17; ++position)
    {
        knob.setValue (position, juce::sendNotificationSync);
        const int choice = (int) sync->load();
        EXPECT_EQ (choice, expected[position]) << "position " << position;
        // Strictly less, so two positions with the same length would fail as well as a wrong
        // order.
        EXPECT_LT (noteValueBeats (choice), previousBeats) << "position " << position;
        previousBeats = noteValueBeats (choice);
    }
}

TEST (NoteValueKnob, ParameterMovesTheKnobAndFreeKeepsIt)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& knob = EditorProbe::delaySyncKnob (*editor);
    auto* param = p->apvts.getParameter ("fx_delay_sync");
    // Kept in an optional so that the view of the parameter can be dropped at a chosen point,
    // before the test ends.
    std::optional<HostView> host (std::in_place, param);

    for (int choice = 1; choice <= 18; ++choice)
    {
        param->setValueNotifyingHost (param->convertTo0to1 ((float) choice));
        // The knob holds whole positions, so the value serves directly as the index into the table
        // that leads back to the choice.
        const auto position = (size_t) knob.getValue();
        EXPECT_EQ (NoteValueKnob::syncByLength[position], choice);
    }
    // A known note value comes first, so that the position kept under "Free" is not simply where
    // the loop ended.
    param->setValueNotifyingHost (param->convertTo0to1 (5.0f));
    const double position = knob.getValue();
    param->setValueNotifyingHost (0.0f);  // "Free"
    EXPECT_EQ (knob.getValue(), position);

    // A knob value outside the range is clamped before the lookup.
    knob.setValue (40.0, juce::sendNotificationSync);
    // 40 is held at position 17, the last entry of the table, which is choice 8.
    EXPECT_EQ ((int) p->apvts.getRawParameterValue ("fx_delay_sync")->load(), 8);
    // All these changes came from code, not from a mouse press, so the host must have seen no
    // gesture begin.
    EXPECT_EQ (host->begun, 0);
    host.reset();

    // The defaults are positions, not choices: 7 is 1/4, 10 is 1/8 and 13 is 1/16.
    EXPECT_EQ (EditorProbe::lfoSyncKnob (*editor, 0).getDoubleClickReturnValue(), 7.0);
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 10.0);
    EXPECT_EQ (EditorProbe::seqSyncKnob (*editor).getDoubleClickReturnValue(), 13.0);
    EXPECT_EQ (NoteValueKnob::syncDisplayName (16), "1/4 T");
    // 19 lies one past the last choice and gets a placeholder instead of a lookup.
    EXPECT_EQ (NoteValueKnob::syncDisplayName (19), "?");
}

TEST (Editor, ClosingDuringADragEndsTheHostGestureAndRecordsTheStep)
{
    auto p = makeProcessor();
    HostView host (p->apvts.getParameter ("filter_cutoff"));
    const auto stepsBefore = p->history.currentStack().undo.size();
    {
        auto editor = openEditor (*p);
        auto& knob = EditorProbe::cutoff (*editor);
        // A fixed size keeps the press at the centre and the drag distance the same whatever the
        // layout does.
        knob.setBounds (0, 0, 40, 40);
        const auto value = knob.getValue();
        knob.mouseDown (mouseEventOn (knob, { 20.0f, 20.0f }, { 20.0f, 20.0f }));
        // Forty pixels downwards lowers the value. No mouseUp follows, so the gesture and the undo
        // group are still open when the block ends.
        knob.mouseDrag (mouseEventOn (knob, { 20.0f, 60.0f }, { 20.0f, 20.0f }));
        EXPECT_LT (knob.getValue(), value);
        EXPECT_EQ (host.begun, 1);
        EXPECT_EQ (host.ended, 0);
        EXPECT_TRUE (p->history.groupOpen);
    }
    // Closing the window has to end the gesture exactly once. A host that never gets the end would
    // go on treating the parameter as held.
    EXPECT_EQ (host.ended, 1);
    EXPECT_FALSE (p->history.groupOpen);
    // The unfinished drag still becomes one undo step; it is neither lost nor split.
    EXPECT_EQ (p->history.currentStack().undo.size(), stepsBefore + 1);
    EXPECT_FALSE (p->editorOpen.load());
}

TEST (Editor, FiftyOpenAndCloseCyclesLeaveNothingRunning)
{
    auto p = makeProcessor();
    for (int i = 0; i < 50; ++i)
    {
        auto editor = openEditor (*p);
        ASSERT_TRUE (p->editorOpen.load());
        // Cycles 0, 10, 20, 30 and 40 run the loop for 40 ms, the others for 0, so windows close
        // both before and after their timers have had time to fire.
        testkit::pumpMessages (i % 10 == 0 ? 40 : 0);  // let the window's timers fire now and then
    }
    EXPECT_FALSE (p->editorOpen.load());
    EXPECT_EQ (p->presetLibrary->library.listeners.size(), 0);
    // A timer left behind by a closed window would fire into freed memory here (AddressSanitizer).
    testkit::pumpMessages (120);
}

TEST (Editor, PaintsTheBackgroundAndCaptionsInTheTheme)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    // At scale 1.0 one image pixel is one window unit, so component bounds can be used as pixel
    // coordinates below.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (1, 0).getARGB(), UiTheme::bgTop.getARGB());
    const auto bottom = image.getPixelAt (1, image.getHeight() - 1);
    // The bottom row may differ by two levels of red, since a gradient need not land exactly on
    // its end colour there.
    EXPECT_LE (std::abs (bottom.getRed() - UiTheme::bgBottom.getRed()), 2);

    // Each panel's accent bar, read back from its middle: the palette as painted.
    const std::pair<size_t, juce::uint32> accents[] = { { 0, 0xff3fd2ff }, { 1, 0xffff58be }, { 2, 0xffffb347 },
                                                        { 4, 0xff4fe3a8 }, { 9, 0xffa08fff } };
    for (const auto& [index, argb] : accents)
    {
        const auto panel = EditorProbe::section (*editor, index);
        // The window opens at 0.85 of its design size, so the design offset (14.5, 16) becomes
        // (12, 14) from the panel's corner.
        const int x = panel.getX() + juce::roundToInt (14.5f * 0.85f), y = panel.getY() + juce::roundToInt (16.0f * 0.85f);
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), argb) << "panel " << index;
    }

    // Text pixels under the CUTOFF knob, drawn in the theme's caption colour.
    const auto knob = EditorProbe::cutoff (*editor).getBounds();
    // Counts pixels instead of comparing glyphs, so the check does not hang on one font's exact
    // shapes. The strip is 14 pixels high and 6 wider than the knob on each side.
    int bright = 0;
    for (int y = knob.getBottom(); y < knob.getBottom() + 14; ++y)
        for (int x = knob.getX() - 6; x < knob.getRight() + 6; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
                ++bright;
    EXPECT_GT (bright, 12);
}
