#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider of the plug-in window. A popup-menu click (the right button, or a click with Ctrl held)
// belongs to the window, which opens its slider menu on a knob or fader and ignores it on a step bar
// or wheel: the slider itself neither snaps to the pointer, drags, nor resets on that press, so the
// value, the host's change gesture and the undo history stay as they were.
class StudioSlider : public juce::Slider
{
public:
    using juce::Slider::Slider;

    static bool isPopupClick (const juce::ModifierKeys& mods) noexcept
    {
        return mods.isPopupMenu() || mods.isCtrlDown();
    }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    bool menuPress = false;  // the press now held (or just released) was a popup-menu click
};
