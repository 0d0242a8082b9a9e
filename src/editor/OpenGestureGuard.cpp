/*
 * Pairs each watched slider with its parameter and follows drags through the listener callbacks,
 * so that endOpenGestures knows which gestures to close.
 */
#include "editor/OpenGestureGuard.h"

OpenGestureGuard::~OpenGestureGuard()
{
    jassert (watched.empty());  // endOpenGestures must run while the sliders still exist
}

void OpenGestureGuard::watch (juce::Slider& slider, juce::RangedAudioParameter& parameter)
{
    watched[&slider] = &parameter;
    slider.addListener (this);
}

void OpenGestureGuard::endOpenGestures()
{
    for (auto& [slider, parameter] : watched)
    {
        slider->removeListener (this);
        // Only a slider still in a drag gets an end call, which keeps gesture begins and ends
        // paired.
        if (open.count (slider) != 0)
            parameter->endChangeGesture();
    }
    watched.clear();
    open.clear();
}

void OpenGestureGuard::sliderDragStarted (juce::Slider* slider)
{
    if (watched.count (slider) != 0)
        open.insert (slider);
}

void OpenGestureGuard::sliderDragEnded (juce::Slider* slider)
{
    open.erase (slider);
}
