#pragma once

// The window's on-screen keyboard: the framework's keyboard playing into the processor's keyboard
// state (so mouse and computer-key notes sound like host notes), with the product's own keys:
// soft grey white keys with "C" octave labels (note 60 is C4), dark rounded black keys, and held
// keys lit in cyan.
#include <juce_audio_utils/juce_audio_utils.h>

class ProKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit ProKeyboard (juce::MidiKeyboardState& state);

    // "C4" for note 60; empty for keys other than C.
    static juce::String labelFor (int midiNote);

protected:
    void drawWhiteNote (int midiNote, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNote, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProKeyboard)
};
