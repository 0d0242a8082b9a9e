// The value texts of knobs and faders, chosen by their unit, and the suffixes that name the
// delay's hidden fine offsets and centre echo.
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// Turns slider values and delay settings into short display texts. The fine suffix formats its
// sliders through formatValue, so they follow the same unit rule as visible ones. Both suffixes
// start with this separator, ready to follow another text, and are empty when there is nothing to
// name.
const juce::String dotSeparator = juce::String::fromUTF8 (" \xc2\xb7 ");
} // namespace

juce::String CorvelleAudioProcessorEditor::formatValue (const juce::Slider& slider) const
{
    return ValueText::format (slider.getValue(), ValueText::unitFromProperty (slider.getProperties().getWithDefault ("unit", 0)));
}

bool CorvelleAudioProcessorEditor::delayRepeatActs() const
{
    return plain ("fx_delay_sync") > 0.5f && plain ("fx_delay_pingpong") < 0.5f && plain ("fx_delay_repeat") > 0.5f;
}

juce::String CorvelleAudioProcessorEditor::delayFineSuffix (bool left, bool right, bool repeat) const
{
    const bool wanted[] = { left, right, repeat };
    const char* const words[] = { "fine L ", "fine R ", "fine repeat " };
    juce::String text;
    // A slider within 0.0005 of 1 counts as neutral: 1.0004 adds nothing, 1.001 is named.
    for (size_t i = 0; i < 3; ++i)
        if (wanted[i] && std::abs (delayHiddenSliders[i].getValue() - 1.0) >= 0.0005)
            text += dotSeparator + words[i] + formatValue (delayHiddenSliders[i]);
    return text;
}

juce::String CorvelleAudioProcessorEditor::delayCentreSuffix() const
{
    const float centre = plain ("fx_delay_centre");
    // The negated comparison also catches NaN. A centre of 0.25 reads "centre 25.0 %".
    if (! delayRepeatActs() || ! (centre >= 0.0005f))
        return {};
    return dotSeparator + "centre " + juce::String (100.0 * centre, 1) + " %";
}
