// The live update: every 33 ms the window drains the scope, moves the meter, and refreshes what
// the processor may have changed behind its back. Each refresh compares a cache first, and the
// live layer repaints only the elements whose content changed, so a tick on which nothing shown
// changed repaints nothing.
#include "editor/PluginEditor.h"

#include "editor/Expiry.h"
#include "editor/StatusTexts.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// The parameters the modulation rings show (each live graph and caption keeps its own values).
const char* const ringParamIds[] = { "mod1_src", "mod1_dst", "mod1_amt", "mod2_src", "mod2_dst", "mod2_amt",
                                     "mod3_src", "mod3_dst", "mod3_amt", "mod4_src", "mod4_dst", "mod4_amt" };
constexpr size_t numRingParams = std::size (ringParamIds);

// Fills a new ringCache, so that the first comparison finds the parameters changed and the rings
// get drawn.
constexpr float unseen = -12345.0f;
} // namespace

void CorvelleAudioProcessorEditor::libraryChanged()
{
    updatePresetBar();
}

void CorvelleAudioProcessorEditor::libraryFavoritesChanged()
{
    updatePresetBar();
}

// The pointer is tested first because the browser may not exist yet.
bool CorvelleAudioProcessorEditor::isBrowserShowing() const
{
    return browser != nullptr && browser->isVisible();
}

void CorvelleAudioProcessorEditor::repaintClipped (juce::Rectangle<int> area)
{
    const auto clipped = area.getIntersection (getLocalBounds());
    if (! clipped.isEmpty())
        repaint (clipped);
}

void CorvelleAudioProcessorEditor::timerCallback()
{
    drainScope();
    keySteps.endWhenReleased();

    updateQualityUi();
    updateReverbTypeUi();
    updateMeterAndCaption();
    updateUndoButtons();

    // A filter_env_amount above zero means that the project still uses the old linear filter
    // envelope; the badge offers the conversion for as long as that holds.
    const bool linear = plain ("filter_env_amount") > 0.0f;
    if (legacyBadge.isVisible() != linear)
        legacyBadge.setVisible (linear);

    // This call also covers the sequencer and the delay: updateLfoSyncUi ends in
    // updateTempoSyncUi, which ends in updateDelaySyncUi.
    updateLfoSyncUi();
    updateVoiceModeButtons();

    // While a control is hovered its value may be moving, so the bar follows on every tick;
    // otherwise every third tick, about 100 ms, is enough. It comes after updateMeterAndCaption
    // and so sees the new loudness caption.
    if (statusCounter % 3 == 0 || hoveredControl != nullptr)
        updateStatusContext();

    // The id and the name are both compared, since either may change alone. An expired notice also
    // forces an update, because nothing else would take it off the bar.
    const auto id = currentPresetId();
    if (id != lastShownPresetId || processor.getCurrentPresetName() != lastShownPresetName
        || (presetBarNotice.isNotEmpty() && Expiry::reached (juce::Time::getMillisecondCounter(), presetBarNoticeExpiry)))
        updatePresetBar();

    // The tempo readout always; the scope and the graphs while no browser covers them.
    const bool browserShowing = isBrowserShowing();
    // The order of the two tests matters: ringParametersChanged overwrites its cache, so calling
    // it behind the browser would use up a change without drawing it. Skipped, the change is still
    // found on the first tick after the browser closes.
    if (! browserShowing && ringParametersChanged())
        updateModulationRings();
    repaintLiveChanges (! browserShowing);

    // Runs on every sixth tick, about five times a second, at counts 5, 11, 17 and so on. These
    // never fall on the multiples of three used for the status bar above.
    if (statusCounter++ % 6 == 5)
        runEditedCheck();

    if (! browserShowing)
        updateSequencerStep();
}

void CorvelleAudioProcessorEditor::updateMeterAndCaption()
{
    // Passes on counts 2, 5, 8 and so on, so the caption and the marks change about ten times a
    // second and stay readable.
    if (captionCounter++ % 3 != 2)
        return;
    using R = Corvelle::LoudnessMeter;
    loudnessCaption = StatusTexts::loudnessCaption (processor.meterValues.get (R::shortTerm),
                                                    processor.meterValues.get (R::truePeak));
    refreshMeterMarks();
    if (masterPanel != nullptr && masterPanel->isVisible())
        masterPanel->refresh();
}

bool CorvelleAudioProcessorEditor::ringParametersChanged()
{
    if (ringCache.size() != numRingParams)
        ringCache.assign (numRingParams, unseen);

    // The loop does not stop at the first difference: the whole cache is brought up to date, so
    // several changes in one tick cause one redraw rather than one per tick.
    bool changed = false;
    for (size_t i = 0; i < numRingParams; ++i)
    {
        const float v = plain (ringParamIds[i]);
        if (! (v == ringCache[i]))  // a NaN never equals
        {
            ringCache[i] = v;
            changed = true;
        }
    }
    return changed;
}

void CorvelleAudioProcessorEditor::updateModulationRings()
{
    // Destination number -> the knob that shows its range; Pitch (3) has none.
    juce::Slider* const knobs[16] = { nullptr,          &filterKnobs[0],  &filterKnobs[1],  nullptr,
                                      &unisonDetune,    &masterGain,      &oscShape[0],     &oscShape[1],
                                      &mixerFaders[0],  &mixerFaders[1],  &fxKnobs[12],     &fxKnobs[11],
                                      &oscShape[2],     &oscShape[3],     &mixerFaders[2],  &mixerFaders[3] };

    std::vector<std::pair<juce::Slider*, float>> rings;
    for (int slot = 1; slot <= 4; ++slot)
    {
        const auto prefix = "mod" + juce::String (slot);
        const int source = (int) plain ((prefix + "_src").toRawUTF8());
        const int destination = (int) plain ((prefix + "_dst").toRawUTF8());
        const float amount = plain ((prefix + "_amt").toRawUTF8());
        // Skips slots that have nothing to show. The negated comparison also rejects a NaN amount,
        // and the range tests must stand before knobs[destination], which has only 16 places; a
        // larger last destination needs a longer table.
        if (source == Corvelle::toInt (Corvelle::ModSource::none) || ! (std::abs (amount) >= 0.005f) || destination < 1
            || destination > Corvelle::toInt (Corvelle::ModDestination::last) || knobs[destination] == nullptr)
            continue;
        auto* knob = knobs[destination];
        // Slots that share a destination are added up on one knob: 0.5 and 0.3 give 0.8, while 0.7
        // and 0.6 give 1.3, which is limited to 1 below.
        auto it = std::find_if (rings.begin(), rings.end(), [knob] (const auto& r) { return r.first == knob; });
        if (it == rings.end())
            rings.emplace_back (knob, amount);
        else
            it->second += amount;
    }

    // ringedKnobs still holds the previous pass here. Knobs that no slot reaches any more lose
    // their ring, so this must run before the list is cleared.
    for (auto* knob : ringedKnobs)
        if (std::none_of (rings.begin(), rings.end(), [knob] (const auto& r) { return r.first == knob; }))
        {
            knob->getProperties().remove ("mod");
            knob->repaint();
        }
    ringedKnobs.clear();

    for (const auto& [knob, sum] : rings)
    {
        // A ring that keeps its value is left as drawn.
        const juce::var ring ((double) juce::jlimit (-1.0f, 1.0f, sum));
        if (knob->getProperties()["mod"] != ring)
        {
            knob->getProperties().set ("mod", ring);
            knob->repaint();
        }
        // Knobs with an unchanged ring are recorded too; otherwise the next pass could not remove
        // their ring.
        ringedKnobs.push_back (knob);
    }
}

void CorvelleAudioProcessorEditor::runEditedCheck()
{
    const bool edited = processor.isSoundEdited();
    // editedFlag holds the state last shown, so the button is repainted only when it flips.
    if (edited == editedFlag)
        return;
    editedFlag = edited;
    presetButton.getProperties().set ("edited", edited);
    presetButton.repaint();
}

void CorvelleAudioProcessorEditor::updateSequencerStep()
{
    // A sequencer that is off counts as step -1, which matches no bar, so the loop below puts out
    // the one still lit.
    const int step = plain ("seq_on") > 0.5f ? processor.modSequencer.currentStep.load (std::memory_order_relaxed) : -1;
    if (step == lastSequencerStep)
        return;
    for (int k = 0; k < (int) seqSteps.size(); ++k)
    {
        auto& bar = seqSteps[(size_t) k];
        const bool lit = k == step;
        // Going from step 3 to step 4 repaints just those two bars.
        if ((bool) bar.getProperties().getWithDefault ("active", false) != lit)
        {
            bar.getProperties().set ("active", lit);
            bar.repaint();
        }
    }
    lastSequencerStep = step;
}
