// Undo, redo and the sound slots: the window's side of the processor's edit history. Every
// command that replaces the sound brings the whole window in line afterwards.
#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

// Passes undo, redo, labelled edits and slot changes to the processor and then re-reads its state
// for display. An undo or redo that the processor refuses returns false before anything on screen
// changes. afterSoundRestored must follow the processor's call, since it takes what it shows from
// the processor's new state.
bool CorvelleAudioProcessorEditor::performUndo()
{
    // The processor announces "Undone: …" through onHistoryStatus when a named step was undone.
    if (! processor.performUndo())
        return false;
    afterSoundRestored();
    return true;
}

bool CorvelleAudioProcessorEditor::performRedo()
{
    if (! processor.performRedo())
        return false;
    afterSoundRestored();
    return true;
}

// appendPresetName comes last here but before the action in the processor's call, so the arguments
// cannot simply be passed on in order.
void CorvelleAudioProcessorEditor::runUndoable (const juce::String& label, const juce::String& key, bool crossFade,
                                                const std::function<bool()>& action, bool appendPresetName)
{
    processor.runUndoable (label, key, crossFade, appendPresetName, action);
}

void CorvelleAudioProcessorEditor::afterSoundRestored()
{
    positionLabel.clear();
    inListMark = false;

    // Asked of the processor rather than assumed false, so a restored sound that still counts as
    // edited keeps its mark.
    editedFlag = processor.isSoundEdited();
    presetButton.getProperties().set ("edited", editedFlag);

    updatePresetBar();
    updateSlotButtons();
    updateLfoSyncUi();
    updateVoiceModeButtons();
    updateUndoButtons();
    if (isBrowserShowing())
        showCurrentPresetInBrowser();
    repaint();
}

void CorvelleAudioProcessorEditor::showCurrentPresetInBrowser()
{
    // A stale list is rebuilt first, because the row looked up below has to belong to the list as
    // it is now.
    if (browser->dirty)
        browser->refresh (true);
    const int index = library.indexOfId (currentPresetId());
    // A preset the library does not know has a negative index and gives row -1.
    browser->selectRowSilently (index >= 0 ? browser->rowOfEntry (index) : -1, true);
    browser->updateDetails (false);
    browser->list.repaint();
}

void CorvelleAudioProcessorEditor::updateSlotButtons()
{
    const bool slotA = processor.getCurrentSlot() == 0;
    slotAButton.setToggleState (slotA, juce::dontSendNotification);
    slotBButton.setToggleState (! slotA, juce::dontSendNotification);
    const juce::String copyText (slotA ? "A>B" : "B>A");
    // Comparing first spares the button a new text and a repaint when the direction is unchanged.
    if (copyButton.getButtonText() != copyText)
    {
        copyButton.setButtonText (copyText);
        copyButton.repaint();
    }
    copyButton.setTooltip (slotA ? "Copy sound A to slot B" : "Copy sound B to slot A");
}

void CorvelleAudioProcessorEditor::selectSlot (int slot)
{
    // The switch comes first because both calls below depend on the processor's current slot.
    processor.switchToSlot (slot);
    updateSlotButtons();
    afterSoundRestored();
}
