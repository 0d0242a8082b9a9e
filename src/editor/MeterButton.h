#pragma once

// An invisible button over the output meter that opens and closes the master panel; it shows
// only a thin outline while hovered or focused, so the meter beneath stays visible.
#include <juce_gui_basics/juce_gui_basics.h>

class MeterButton : public juce::Button
{
public:
    MeterButton() : juce::Button ("Output meter") {}

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterButton)
};
