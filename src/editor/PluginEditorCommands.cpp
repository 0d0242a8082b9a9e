// The window's own buttons: top bar, sound slots, undo, voice mode, the SYNC toggles and the
// keyboard strip's octave buttons.
#include "editor/PluginEditor.h"

#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
int rawChoice (const juce::AudioProcessorValueTreeState& apvts, const char* parameterId)
{
    const auto* raw = apvts.getRawParameterValue (parameterId);
    return raw != nullptr ? (int) raw->load() : 0;
}
} // namespace

void CorvelleAudioProcessorEditor::setupTopBar()
{
    prevButton.getProperties().set ("chevron", -1);
    nextButton.getProperties().set ("chevron", 1);
    presetButton.setButtonText (processor.getCurrentPresetName());
    presetButton.setTitle ("Preset");
    presetButton.getProperties().set ("lcd", true);
    presetButton.getProperties().set ("sub", "");
    presetButton.setColour (juce::TextButton::buttonOnColourId, UiTheme::cyan);
    favouriteButton.getProperties().set ("star", true);

    for (auto* button : { &menuButton, &prevButton, &nextButton, &presetButton })
        addAndMakeVisible (*button);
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
    copyButton.setButtonText (processor.getCurrentSlot() == 0 ? "A>B" : "B>A");
    slotAButton.onClick = [this] { selectSlot (0); };
    slotBButton.onClick = [this] { selectSlot (1); };
    copyButton.onClick = [this] {
        processor.copySoundToOtherSlot();
        updateSlotButtons();
    };
    addAndMakeVisible (copyButton);
    updateSlotButtons();

    undoButton.getProperties().set ("icon", "undo");
    redoButton.getProperties().set ("icon", "redo");
    undoButton.onClick = [this] { processor.performUndo(); };
    redoButton.onClick = [this] { processor.performRedo(); };
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);
}

void CorvelleAudioProcessorEditor::updateSlotButtons()
{
    const bool slotA = processor.getCurrentSlot() == 0;
    slotAButton.setToggleState (slotA, juce::dontSendNotification);
    slotBButton.setToggleState (! slotA, juce::dontSendNotification);
    copyButton.setButtonText (slotA ? "A>B" : "B>A");
    copyButton.setTooltip (slotA ? "Copy sound A to slot B" : "Copy sound B to slot A");
}

void CorvelleAudioProcessorEditor::selectSlot (int slot)
{
    processor.switchToSlot (slot);
    updateSlotButtons();
    updateLfoSyncUi();
    updateVoiceModeButtons();
}

void CorvelleAudioProcessorEditor::updateVoiceModeButtons()
{
    const int mode = rawChoice (processor.apvts, "voice_mode");
    voiceModeButtons[0].setToggleState (mode <= 0, juce::dontSendNotification);
    voiceModeButtons[1].setToggleState (mode == 1, juce::dontSendNotification);
    voiceModeButtons[2].setToggleState (mode >= 2, juce::dontSendNotification);
}

void CorvelleAudioProcessorEditor::setVoiceMode (int mode)
{
    if (voiceModeAttachment != nullptr)
        voiceModeAttachment->setValueAsCompleteGesture ((float) mode);
    updateVoiceModeButtons();
}

void CorvelleAudioProcessorEditor::setParameterAsGesture (const char* parameterId, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

void CorvelleAudioProcessorEditor::toggleNoteSync (const char* parameterId, int& memory)
{
    const int choice = rawChoice (processor.apvts, parameterId);
    if (choice > 0)
    {
        memory = choice;
        setParameterAsGesture (parameterId, 0.0f);
    }
    else
    {
        setParameterAsGesture (parameterId, (float) memory);
    }
    updateLfoSyncUi();
}

namespace
{
// Shows the note-value knob or the free knob of a section; a new note value is remembered for
// the SYNC toggle. Returns whether the shown value changed.
bool showSyncState (int choice, int& shown, int& memory, juce::Slider& noteKnob, juce::Slider& freeKnob,
                    juce::Button& toggle)
{
    if (choice == shown)
        return false;
    shown = choice;
    if (choice > 0)
        memory = choice;
    noteKnob.setVisible (choice > 0);
    freeKnob.setVisible (choice <= 0);
    toggle.setToggleState (choice > 0, juce::dontSendNotification);
    return true;
}
} // namespace

void CorvelleAudioProcessorEditor::updateLfoSyncUi()
{
    const char* ids[] = { "lfo_sync", "lfo2_sync" };
    for (size_t i = 0; i < 2; ++i)
        showSyncState (rawChoice (processor.apvts, ids[i]), lfoSyncShown[i], lfoSyncMemory[i], lfoSyncKnobs[i], lfoRate[i],
                       lfoSyncButtons[i]);
    updateTempoSyncUi();
}

void CorvelleAudioProcessorEditor::updateTempoSyncUi()
{
    const int delayChoice = rawChoice (processor.apvts, "fx_delay_sync");
    if (showSyncState (delayChoice, tempoSyncShown[0], tempoSyncMemory[0], delaySyncKnob, fxKnobs[4], delaySyncButton))
    {
        // The right-channel and repeat choices follow the synced time only.
        delaySyncRight.setEnabled (delayChoice > 0);
        delayRepeat.setEnabled (delayChoice > 0);
    }
    showSyncState (rawChoice (processor.apvts, "seq_sync"), tempoSyncShown[1], tempoSyncMemory[1], seqSyncKnob, seqRate,
                   seqSyncButton);
}

void CorvelleAudioProcessorEditor::setOctave (int octave)
{
    keyboardOctave = juce::jlimit (0, 5, octave);
    resized();
}

void CorvelleAudioProcessorEditor::showLegacyEnvelopeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Linear filter envelope (older project)");
    menu.addItem (1, "Convert to semitones");
    menu.addItem (2, "Keep the linear envelope");
    juce::Component::SafePointer<CorvelleAudioProcessorEditor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&legacyBadge), [safe] (int result) {
        if (safe != nullptr && result == 1)
            safe->convertLegacyEnvelopeAsUndoStep();
    });
}

void CorvelleAudioProcessorEditor::convertLegacyEnvelopeAsUndoStep()
{
    processor.runUndoable ("Convert filter envelope", {}, false, false, [this] { return convertLegacyEnvelope(); });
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
    const float peak = std::exp2 (semis / 12.0f) * cutoff + juce::jmin (amount, 1.0f) * 8000.0f;
    const float converted = juce::jlimit (-96.0f, 96.0f, 12.0f * std::log2 (peak / juce::jmax (cutoff, 20.0f)));
    setParameterAsGesture ("filter_env_semis", converted);
    setParameterAsGesture ("filter_env_amount", 0.0f);
    return true;
}
