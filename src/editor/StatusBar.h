#pragma once

// The one-line bar at the bottom of the window: the control under the mouse with its value, a
// transient command message, and a usage hint. Clicks pass through it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class StatusBar : public juce::Component
{
public:
    StatusBar();

    void paint (juce::Graphics&) override;

    float scale = 0.85f;  // window width / 1400, set by the layout
    juce::String title, value, message, hint;

    // Shows these texts, repainting only the columns whose text changed: the facts on the right
    // change several times a second while notes play, the rest seldom.
    void show (const juce::String& newTitle, const juce::String& newValue, const juce::String& newMessage, const juce::String& newHint);

    // The three columns' boxes: the title with its value, the message, the hint.
    std::array<juce::Rectangle<float>, 3> columns() const;

private:
    void paintFrame (juce::Graphics& g) const;
    void drawFrame (juce::Graphics& g);
    void paintTitle (juce::Graphics& g, juce::Rectangle<float> box) const;

    // The frame made once per size and pixel scale and copied pixel for pixel: drawn afresh, the
    // shapes' edges would round differently where a repaint of one column cuts them.
    juce::Image frame;
    float frameScale = 0.0f, frameMadeAt = 0.0f;  // the pixel scale and the window scale it was made at

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
