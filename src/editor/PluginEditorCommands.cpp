// The window's own buttons: top bar, sound slots, undo, voice mode, the SYNC toggles and the
// keyboard strip's octave buttons.
#include "editor/PluginEditor.h"

#include "editor/UiTheme.h"
#include "editor/WindowMenus.h"
#include "processor/PluginProcessor.h"

#include <cmath>


// The drawing hints travel as component properties, which ties the names set here to the code that
// reads them.
void CorvelleAudioProcessorEditor::setupTopBar()
{
    prevButton.getProperties().set ("chevron", -1);
    nextButton.getProperties().set ("chevron", 1);
    // The name is read once, at setup; a later change of preset has to set the button's text
    // again.
    presetButton.setButtonText (processor.getCurrentPresetName());
    presetButton.setTitle ("Preset");
    presetButton.getProperties().set ("lcd", true);
    presetButton.getProperties().set ("sub", "");
    presetButton.setColour (juce::TextButton::buttonOnColourId, UiTheme::cyan);
    favouriteButton.getProperties().set ("star", true);

    for (auto* button : { &menuButton, &prevButton, &nextButton, &presetButton })
        addAndMakeVisible (*button);
    // A child of the preset button, not of the window: its bounds are relative to that button, and
    // it moves and hides with it.
    presetButton.addAndMakeVisible (favouriteButton);
}

void CorvelleAudioProcessorEditor::setupSlotAndUndoButtons()
{
    for (auto* button : { &slotAButton, &slotBButton })
    {
        button->setColour (juce::TextButton::buttonOnColourId, UiTheme::cyan);
        button->getProperties().set ("segment", true);
        addAndMakeVisible (*button);
    }
    // The caption names the direction of the copy, away from the current slot, so it has to be
    // turned round when the slot changes.
    copyButton.setButtonText (processor.getCurrentSlot() == 0 ? "A>B" : "B>A");
    slotAButton.onClick = [this] { selectSlot (0); };
    slotBButton.onClick = [this] { selectSlot (1); };
    copyButton.onClick = [this] {
        processor.copySoundToOtherSlot();
        updateSlotButtons();
        updateUndoButtons();
    };
    addAndMakeVisible (copyButton);
    updateSlotButtons();

    undoButton.getProperties().set ("icon", "undo");
    redoButton.getProperties().set ("icon", "redo");
    undoButton.onClick = [this] { performUndo(); };
    redoButton.onClick = [this] { performRedo(); };
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
}

// The outer tests are open-ended, so exactly one button is lit for any mode: -1 lights the first,
// 5 the third. Sending no notification keeps this display update from acting like a click.
void CorvelleAudioProcessorEditor::updateVoiceModeButtons()
{
    const int mode = choiceOf ("voice_mode");
    voiceModeButtons[0].setToggleState (mode <= 0, juce::dontSendNotification);
    voiceModeButtons[1].setToggleState (mode == 1, juce::dontSendNotification);
    voiceModeButtons[2].setToggleState (mode >= 2, juce::dontSendNotification);
}

// The buttons are refreshed from the parameter even when there is no attachment, so a click that
// changed nothing doesn't leave the wrong button lit.
void CorvelleAudioProcessorEditor::setVoiceMode (int mode)
{
    if (voiceModeAttachment != nullptr)
        voiceModeAttachment->setValueAsCompleteGesture ((float) mode);
    updateVoiceModeButtons();
}

// Takes the value in the parameter's own unit, such as semitones, and normalises it for the host.
// The begin and end calls let the host record one complete edit; an unknown id returns before the
// gesture is opened, so none stays open.
void CorvelleAudioProcessorEditor::setParameterAsGesture (const char* parameterId, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

void CorvelleAudioProcessorEditor::setOctave (int octave)
{
    // Held to 0 to 5, so stepping up from 5 stays at 5.
    keyboardOctave = juce::jlimit (0, 5, octave);
    // Only the keys and the octave label move: no new layout, and the chrome stays as it is.
    placeKeyboardRange();
    repaintLiveChanges (! isBrowserShowing());
}

void CorvelleAudioProcessorEditor::showLegacyEnvelopeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Linear filter envelope (older project)");
    menu.addItem (1, "Convert to semitones");
    menu.addItem (2, "Keep the linear envelope");
    // The answer arrives through a callback, by which time the window may have been closed; the
    // pointer is then null and the choice is dropped.
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    WindowMenus::show (menu, *this, juce::PopupMenu::Options().withTargetComponent (&legacyBadge), [safe] (int result) {
        // Keeping the envelope (2) and dismissing the menu (0) both change nothing.
        if (safe != nullptr && result == 1)
            safe->convertLegacyEnvelopeAsUndoStep();
    });
}

void CorvelleAudioProcessorEditor::convertLegacyEnvelopeAsUndoStep()
{
    bool converted = false;
    // The flag is a local captured by reference, so the action has to run before runUndoable
    // returns.
    runUndoable ("Convert filter envelope", {}, false, [this, &converted] { return converted = convertLegacyEnvelope(); }, false);
    if (converted)
    {
        setStatusMessage ("Filter envelope converted to semitones");
        updateStatusContext();
    }
    // Asks the parameter instead of the flag, so the badge is right whether or not anything was
    // converted.
    legacyBadge.setVisible (plain ("filter_env_amount") > 0.0f);
}

bool CorvelleAudioProcessorEditor::convertLegacyEnvelope()
{
    // The older linear envelope added up to 8 kHz at full level; the same reach in semitones
    // from the cutoff (a cutoff below 20 Hz counts as 20 Hz in the divisor only).
    const float amount = plain ("filter_env_amount");
    if (amount <= 0.0f)
        return false;
    const float cutoff = plain ("filter_cutoff"), semis = plain ("filter_env_semis");
    // The highest frequency that both envelopes reach together. With a cutoff of 1000 Hz, 0
    // semitones and an amount of 0.5, that is 1000 + 4000 = 5000 Hz, which the next line turns
    // into about 27.9 semitones.
    const float peak = std::exp2 (semis / 12.0f) * cutoff + juce::jmin (amount, 1.0f) * 8000.0f;
    // The limit is eight octaves either way. A cutoff of 20 Hz with the full amount peaks at 8020
    // Hz, about 103.8 semitones up, and is cut to 96.
    const float converted = juce::jlimit (-96.0f, 96.0f, 12.0f * std::log2 (peak / juce::jmax (cutoff, 20.0f)));
    setParameterAsGesture ("filter_env_semis", converted);
    // Zero marks the conversion as done: a second call returns false at the top and leaves the new
    // depth alone.
    setParameterAsGesture ("filter_env_amount", 0.0f);
    return true;
}
