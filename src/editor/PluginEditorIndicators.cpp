// Indicators that follow state the window does not own: the quality in effect (offline renders),
// the reverb type's help, the meter marks and the undo and redo buttons. Each compares a small
// cache first, so the timer may call them on every tick.
#include "editor/PluginEditor.h"

#include "editor/KeyWords.h"
#include "editor/StatusTexts.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// Carries processor state into the quality button, meter marks, reverb controls and undo buttons.
// Each method reads the current values, returns if they match the shown-state members, and
// otherwise stores them before touching the widgets, so a later call with the same state does no
// work. updateQualityUi() ends by calling refreshMeterMarks(), because the quality in effect also
// decides whether limiter reduction counts.
void CorvelleAudioProcessorEditor::updateQualityUi()
{
    const int requested = StatusTexts::normalisedQuality ((int) processor.qualityLevel.load());
    const int effective = StatusTexts::normalisedQuality ((int) processor.qualityInEffect.load());
    // Both values are compared, because the quality in effect can change while the requested one
    // stays the same.
    if (requested == shownQuality && effective == shownActiveQuality)
        return;
    shownQuality = requested;
    shownActiveQuality = effective;
    qualityButton->shownQuality = requested;
    qualityButton->activeQuality = effective;

    qualityButton->setTooltip (StatusTexts::qualityTooltip (requested, effective, processor.uiSampleRate.load(),
                                                            processor.reportedLatency.load()));
    auto title = "Quality " + StatusTexts::qualityName (requested);
    if (effective != requested)
        title += ", in effect " + StatusTexts::qualityName (effective);
    qualityButton->setTitle (title);
    qualityButton->repaint();

    // The limiter exists only in STANDARD and STUDIO.
    if (masterPanel != nullptr)
        masterPanel->refresh();
    refreshMeterMarks();
}

void CorvelleAudioProcessorEditor::refreshMeterMarks()
{
    const auto quality = processor.qualityInEffect.load();
    const bool over = processor.meterValues.get (Corvelle::LoudnessMeter::truePeak) > 0.0f;
    // With the limiter off or ECO in effect the reduction counts as zero, so a value left in
    // limiterReductionDb cannot keep the mark lit.
    const float reduction = processor.limiterOn.load() && quality != Corvelle::Quality::ECO ? processor.limiterReductionDb.load() : 0.0f;
    const bool limiting = reduction >= 0.05f;
    // The 0.2 dB tolerance is measured from the last drawn value, not the last reading, so slow
    // drift still adds up to a repaint: with 1.0 shown, 1.1 is skipped and 1.25 redraws. Crossing
    // 0.05 dB redraws regardless.
    if (over == overMark && limiting == limiterMark && std::abs (reduction - shownReductionDb) <= 0.2f)
        return;
    overMark = over;
    limiterMark = limiting;
    shownReductionDb = reduction;
    repaintClipped (meterButton.getBounds().expanded (juce::roundToInt (4.0f * scaleFactor)));
}

void CorvelleAudioProcessorEditor::updateReverbTypeUi()
{
    const int items = reverbType.getNumItems();
    const int t = (int) plain ("fx_reverb_type");
    // Clamps to the list but allows at least indices 0 and 1, even when the box holds fewer items.
    // With three items, a value of 5 becomes 2; a negative value becomes 0.
    const int index = t < 0 ? 0 : juce::jmin (t, juce::jmax (items, 2) - 1);
    if (index == shownReverbType)
        return;
    shownReverbType = index;

    reverbType.setTooltip ("Reverb type " + reverbType.getItemText (index) + ": " + StatusTexts::reverbTypeDescription (index));
    reverbMod.setEnabled (index != 0);
    reverbMod.setTooltip (index != 0 ? "MOD: the room's lines turn slowly - a smoother tail that evens out notes; the reverb "
                                       "level of held tones moves a little. Off: the room stands still."
                                     : "MOD: no effect with CLASSIC (only the rooms move).");
}

void CorvelleAudioProcessorEditor::updateUndoButtons()
{
    auto& history = processor.history;
    if (history.changeCount == shownHistoryRevision)
        return;
    shownHistoryRevision = history.changeCount;

    const auto& stack = history.currentStack();
    undoButton.setEnabled (! stack.undo.empty());
    redoButton.setEnabled (! stack.redo.empty());
    // back() is reached only on a stack that is not empty; the same test guards the redo text
    // below.
    undoButton.setTooltip (stack.undo.empty() ? juce::String ("Nothing to undo") : "Undo: " + stack.undo.back().label + " (" + KeyWords::command ('Z', false) + ")");
    redoButton.setTooltip (stack.redo.empty() ? juce::String ("Nothing to redo")
                                              : "Redo: " + stack.redo.back().label + " (" + KeyWords::command ('Z', true) + ")");
    // The accessibility description repeats the tooltip, so it must be set after it.
    undoButton.setDescription (undoButton.getTooltip());
    redoButton.setDescription (redoButton.getTooltip());
    undoButton.repaint();
    redoButton.repaint();
}
