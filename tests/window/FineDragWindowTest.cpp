// A Shift-drag with the X pointer, as the help of every knob and fader promises ("Shift: fine"):
// the fader and the knob move less than under a plain drag of the same distance, the fader at most
// half as far, and a Shift press on a fader does not jump to the pointer.
#include "window/EditorOnScreen.h"

namespace
{
class FineDrag : public EditorOnScreen
{
protected:
    // Share of its range that the slider, set to the middle, moves while the pointer is pressed on
    // it where a plain press does not move it (a fader's thumb, a knob's centre) and moved straight
    // up by `pixels`, one pixel per event, with Shift held or not.
    double dragShare (juce::Slider& slider, int pixels, bool shift)
    {
        slider.setValue (slider.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
        const double before = slider.valueToProportionOfLength (slider.getValue());
        const bool fader = slider.getSliderStyle() == juce::Slider::LinearVertical;
        const juce::Point<float> from ((float) slider.getWidth() / 2.0f,
                                       fader ? (float) slider.getPositionOfValue (slider.getValue()) : (float) slider.getHeight() / 2.0f);
        const auto start = slider.localPointToGlobal (from).roundToInt();
        // The X server keeps the order of the events and marks the press and the moves as made
        // with Shift held; the test waits until the window has taken the release.
        const int presses = FakeInput::pressesTaken();
        input.moveTo (start);
        if (shift)
            input.key (XK_Shift_L, true);
        input.button (true);
        for (int moved = 1; moved <= pixels; ++moved)
            input.moveTo (start.translated (0, -moved));
        input.button (false);
        input.waitForPresses (presses + 1);
        if (shift)
        {
            input.key (XK_Shift_L, false);
            XSync (input.display, False);
            testkit::pumpPostedMessages (testkit::windowDeadlineMs);
        }
        return std::abs (slider.valueToProportionOfLength (slider.getValue()) - before);
    }
};
} // namespace

TEST_F (FineDrag, AShiftDragMovesAFaderAndAKnobLessThanAPlainDrag)
{
    for (const float scale : { 1.0f, 0.7f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt (928.0f * scale));
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);

        auto& fader = EditorProbe::mixerFader (*editor, 0);
        const double plainFader = dragShare (fader, 30, false);
        const double fineFader = dragShare (fader, 30, true);
        EXPECT_GT (plainFader, 0.15);
        EXPECT_LT (plainFader, 0.45);
        EXPECT_GT (fineFader, 0.0);
        EXPECT_LT (fineFader, 0.51 * plainFader);

        auto& knob = EditorProbe::knob (*editor, "osc1_shape");
        const double plainKnob = dragShare (knob, 30, false);
        const double fineKnob = dragShare (knob, 30, true);
        EXPECT_GT (plainKnob, 0.1);
        EXPECT_GT (fineKnob, 0.0);
        EXPECT_LT (fineKnob, plainKnob);

        // A Shift press away from the thumb leaves the fader where it is.
        fader.setValue (0.5, juce::sendNotificationSync);
        const int presses = FakeInput::pressesTaken();
        input.moveTo (fader.localPointToGlobal (juce::Point<float> ((float) fader.getWidth() / 2.0f, 3.0f)).roundToInt());
        input.key (XK_Shift_L, true);
        input.button (true);
        XSync (input.display, False);
        EXPECT_TRUE (testkit::pumpMessagesUntil ([&] { return FakeInput::pressesTaken() > presses; }, testkit::windowDeadlineMs));
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
        EXPECT_NEAR (fader.getValue(), 0.5, 0.011);
        input.button (false);
        input.key (XK_Shift_L, false);
        input.waitForPresses (presses + 1);
        if (scale == 1.0f)
            screenshot ("fine-drag-window");
    }
}
