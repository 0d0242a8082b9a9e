#pragma once

// The one-line bar at the bottom of the window: the control under the mouse with its value, a
// transient command message, and a usage hint. Clicks pass through it.
#include <juce_gui_basics/juce_gui_basics.h>

class StatusBar : public juce::Component
{
public:
    StatusBar();

    void paint (juce::Graphics&) override;

    float scale = 0.85f;  // window width / 1400, set by the layout
    juce::String title, value, message, hint;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
