#include "editor/StudioSlider.h"

juce::MouseEvent StudioSlider::faderEvent (const juce::MouseEvent& e)
{
    if (! fineFader)
        return e;
    const auto travel = e.position - lastPointer;
    lastPointer = e.position;
    if (e.mods.isShiftDown())
    {
        // Kept on the track, so turning back moves the fader at once.
        const auto top = (float) getPositionOfValue (getMaximum()), bottom = (float) getPositionOfValue (getMinimum());
        faderPointer = { e.position.x, juce::jlimit (juce::jmin (top, bottom), juce::jmax (top, bottom),
                                                     faderPointer.y + travel.y * fineFaderShare) };
    }
    else
    {
        faderPointer += travel;
    }
    return e.withNewPosition (faderPointer);
}

void StudioSlider::mouseDown (const juce::MouseEvent& e)
{
    menuPress = isPopupClick (e.mods);
    if (menuPress)
        return;
    // A fine fader's Shift press starts from the thumb instead of jumping to the pointer.
    lastPointer = e.position;
    faderPointer = fineFader && e.mods.isShiftDown() ? juce::Point<float> (e.position.x, (float) getPositionOfValue (getValue()))
                                                     : e.position;
    juce::Slider::mouseDown (faderEvent (e));
}

void StudioSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::Slider::mouseDrag (faderEvent (e));
}

void StudioSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! menuPress)
        juce::Slider::mouseUp (faderEvent (e));
}

// The framework delivers a double click after the second press's release, so the flag of that
// press still holds here.
void StudioSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! menuPress && ! isPopupClick (e.mods))
        juce::Slider::mouseDoubleClick (e);
}
