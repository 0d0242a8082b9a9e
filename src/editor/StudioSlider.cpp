#include "editor/StudioSlider.h"

void StudioSlider::mouseDown (const juce::MouseEvent& e)
{
    menuPress = isPopupClick (e.mods);
    if (! menuPress)
        juce::Slider::mouseDown (e);
}

void StudioSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::Slider::mouseDrag (e);
}

void StudioSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::Slider::mouseUp (e);
}

// The framework delivers a double click after the second press's release, so the flag of that
// press still holds here.
void StudioSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! menuPress && ! isPopupClick (e.mods))
        juce::Slider::mouseDoubleClick (e);
}
