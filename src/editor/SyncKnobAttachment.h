#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Note-value knobs: the tempo-sync choices are stored plain, dotted and triplet in groups, but the
// knob runs through the 18 note values by length, longest at position 0, so turning right always
// shortens the value. "Free" is never a knob position: the section's SYNC toggle chooses it.
namespace NoteValueKnob
{
inline constexpr int numPositions = 18;

// Knob position -> choice index.
inline constexpr std::array<int, numPositions> syncByLength { 1, 2, 9, 14, 3, 10, 15, 4, 11, 16, 5, 12, 17, 6, 13, 18, 7, 8 };

// Choice index - 1 -> knob position (the inverse of syncByLength).
inline constexpr std::array<double, numPositions> knobPositionForChoice { 0, 1, 4, 7, 10, 13, 16, 17, 2, 5, 8, 11, 14, 3, 6, 9, 12, 15 };

// The window's name of a choice: triplets are written "1/8 T"; "?" outside 0..18.
juce::String syncDisplayName (int choice);
} // namespace NoteValueKnob

// Binds a note-value knob to its tempo-sync choice parameter in both directions, with the
// parameter's change gestures around a drag.
class SyncKnobAttachment : private juce::Slider::Listener
{
public:
    SyncKnobAttachment (juce::RangedAudioParameter& parameter, juce::Slider& knob);
    ~SyncKnobAttachment() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void parameterChanged (float plainValue);

    juce::Slider& knob;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncKnobAttachment)
};
