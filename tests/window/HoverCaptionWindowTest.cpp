// The caption under a knob shows the knob's value while the X pointer rests on it and its name
// again once the pointer has left.
#include "editor/WidgetImages.h"
#include "window/EditorOnScreen.h"

namespace
{
class HoverCaption : public EditorOnScreen
{
};
} // namespace

TEST_F (HoverCaption, ShowsTheValueUnderThePointerAndTheNameAfterIt)
{
    auto& knob = EditorProbe::knob (*editor, "filter_cutoff");
    juce::Rectangle<int> box;
    for (const auto& [slider, area] : EditorProbe::labelBoxes (*editor))
        if (slider == &knob)
            box = area;
    ASSERT_FALSE (box.isEmpty());
    // What a whole paint of the caption's box shows now.
    const auto caption = [&] { return editor->createComponentSnapshot (box, false, 1.0f); };

    input.moveTo (onScreen (*editor, 0.15f, 0.03f));  // on the logo
    testkit::pumpPostedMessages (testkit::windowDeadlineMs);
    const auto named = caption();

    EXPECT_TRUE (input.moveUntil (onScreen (knob, 0.5f, 0.5f), [&] { return ! widgets::samePicture (caption(), named); }))
        << "the caption never showed the value";

    EXPECT_TRUE (input.moveUntil (onScreen (*editor, 0.15f, 0.03f), [&] { return widgets::samePicture (caption(), named); }))
        << "the caption kept the value after the pointer left";
}
