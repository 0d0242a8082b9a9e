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

    // Shift-drag on a fader as the fine adjustment its help names: while Shift is held the fader
    // follows a quarter of the pointer's travel, and a Shift press does not jump to the pointer.
    // (The knobs' fine mode, the framework's velocity mode, is no use on a fader: the framework
    // drags by position whenever one pixel of the track is less than one step of the value, as on
    // a level fader of 100 steps taller than 100 pixels.)
    void enableFineFaderDrag() noexcept { fineFader = true; }
    static constexpr float fineFaderShare = 0.25f;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    // The event with the pointer a fine fader drag has reached in place of the real one.
    juce::MouseEvent faderEvent (const juce::MouseEvent&);

    bool menuPress = false;  // the press now held (or just released) was a popup-menu click
    bool fineFader = false;
    juce::Point<float> lastPointer, faderPointer;  // the real pointer's last place, and where the fader follows
};
