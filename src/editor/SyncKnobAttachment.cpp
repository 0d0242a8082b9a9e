/*
 * Keeps a slider and a choice parameter in step although they order the note values differently. A
 * parameter change arrives in parameterChanged, which looks up the knob position and moves the
 * knob without notifying; a knob move arrives in sliderValueChanged, which looks up the choice and
 * writes it to the parameter inside the gesture that the drag callbacks open and close.
 */
#include "editor/SyncKnobAttachment.h"

#include <cmath>

juce::String NoteValueKnob::syncDisplayName (int choice)
{
    static const char* const names[] = { "Free", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/2.",
                                         "1/4.", "1/8.", "1/16.", "1/32.", "1/1 T", "1/2 T", "1/4 T", "1/8 T", "1/16 T" };
    return choice >= 0 && choice < 19 ? juce::String (names[choice]) : juce::String ("?");
}

SyncKnobAttachment::SyncKnobAttachment (juce::RangedAudioParameter& parameter, juce::Slider& k)
    : knob (k), attachment (parameter, [this] (float v) { parameterChanged (v); }, nullptr)
{
    // The range must be in place before sendInitialUpdate, whose value would otherwise be limited
    // to the slider's earlier range.
    knob.setRange (0.0, NoteValueKnob::numPositions - 1, 1.0);
    knob.addListener (this);
    attachment.sendInitialUpdate();
}

SyncKnobAttachment::~SyncKnobAttachment()
{
    knob.removeListener (this);
}

void SyncKnobAttachment::parameterChanged (float plainValue)
{
    const int choice = (int) std::lround (plainValue);
    if (choice <= 0)
        return;  // "Free": the knob keeps the last note value

    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    // Choice 9 ("1/2.") reads index 8 and lands on position 2. A choice above 18 falls back to
    // position 7, "1/4".
    knob.setValue (choice > NoteValueKnob::numPositions ? 7.0 : NoteValueKnob::knobPositionForChoice[(size_t) choice - 1],
                   juce::dontSendNotification);
    knob.repaint();
}

void SyncKnobAttachment::sliderValueChanged (juce::Slider*)
{
    if (ignoreCallbacks)
        return;
    const auto position = juce::jlimit (0, NoteValueKnob::numPositions - 1, (int) std::lround (knob.getValue()));
    attachment.setValueAsPartOfGesture ((float) NoteValueKnob::syncByLength[(size_t) position]);
}

void SyncKnobAttachment::sliderDragStarted (juce::Slider*)
{
    attachment.beginGesture();
}

void SyncKnobAttachment::sliderDragEnded (juce::Slider*)
{
    attachment.endGesture();
}
