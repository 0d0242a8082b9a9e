/*
 * Renders one audio block: processBlock applies a pending quality change, reads the transport,
 * gathers host, on-screen and generated notes in synthMidi, then runs voices, high-pass and
 * effects rack in that order. The first block after a state load goes through renderHandOver,
 * which fades the old sound out before the new parameters apply, unless the plug-in has long been
 * silent; other blocks go through renderNormal, which applies them first. The result is checked
 * for non-finite samples before its loudness is measured and the output side runs.
 */
#include "processor/PluginProcessor.h"

#include "processor/MidiAppender.h"

namespace
{
bool isOversampled (int quality) noexcept
{
    return quality == (int) Corvelle::Quality::STANDARD || quality == (int) Corvelle::Quality::STUDIO;
}

// A linear ramp from full level at the first sample to exact silence at the last.
void fadeOutLinearly (juce::AudioBuffer<float>& buffer, int n)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        // With n = 5 the gains are 1, 0.75, 0.5, 0.25 and 0. With n = 1 this loop does not run, so
        // nothing is divided by n - 1 = 0, and the single sample is silenced below.
        for (int i = 0; i < n - 1; ++i)
            d[i] *= juce::jmax (0.0f, 1.0f - (float) i / (float) (n - 1));
        if (n > 0)
            d[n - 1] = 0.0f;
    }
}
} // namespace

// A quality that came with a loaded state switches each voice's path at once; any other change
// goes through the voice's own setQuality. The settings after the loop follow in both cases, so
// the synth, high-pass, sequencer and rack agree with the voices before the block renders.
void CorvelleAudioProcessor::applyQualityChange (Corvelle::Quality q, bool fromState)
{
    for (auto* v : voiceList)
    {
        if (v == nullptr)
            continue;
        if (fromState)
        {
            v->quality = q;
            const auto path = SynthVoice::pathOf (q);
            if (v->fading || v->currentPath != path)
            {
                const bool wasActive = v->isVoiceActive();
                v->switchPathNow (path);
                if (wasActive && q == Corvelle::Quality::ECO)
                    v->resetEcoFilters();
            }
        }
        else
        {
            v->setQuality (q);
        }
    }
    engineQuality = (int) q;
    qualityInEffect.store (q);
    noteGenerators.resetTimingRemainder();

    const bool oversampled = isOversampled ((int) q);
    synth.setOversampledTiming (oversampled);
    highPass.rateMatched = oversampled;
    modSequencer.setRateMatched (oversampled && std::abs (modSequencer.sampleRate - 48000.0) > 0.5);
    fxRack.setQuality ((int) q, fromState);
}

void CorvelleAudioProcessor::readTransport()
{
    auto* head = getPlayHead();
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    if (! position.hasValue())
    {
        hostPlaying = false;
        return;
    }
    // A missing, non-finite or non-positive tempo leaves the last good one in hostBpm; others are
    // held to 5..999, so 2 becomes 5.
    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
        hostBpm.store (juce::jlimit (5.0, 999.0, *bpm), std::memory_order_relaxed);

    const auto ppq = position->getPpqPosition();
    // A host that plays without giving a finite position counts as stopped, so hostPpq is usable
    // whenever hostPlaying is true.
    hostPlaying = position->getIsPlaying() && ppq.hasValue() && std::isfinite (*ppq);
    hostPpq = hostPlaying ? *ppq : 0.0;
}

void CorvelleAudioProcessor::mergeMidi (const juce::MidiBuffer& hostMidi, int n)
{
    // The on-screen keyboard's queued events spread over the block, then the host's at their
    // positions; both are ordered, so one pass merges them (a controller flood stays linear).
    keyboardMidi.clear();
    keyboardState.processNextMidiBuffer (keyboardMidi, 0, n, true);
    mergeOrderedMidi (keyboardMidi, hostMidi, mergedMidi);

    synthMidi.clear();
    MidiAppender wheels (synthMidi);
    const int p = uiPitchWheel.load (std::memory_order_relaxed);
    if (p != lastSentPitchWheel)
    {
        wheels.add (juce::MidiMessage::pitchWheel (1, p), 0);
        lastSentPitchWheel = p;
    }
    const int w = uiModWheel.load (std::memory_order_relaxed);
    if (w != lastSentModWheel)
    {
        wheels.add (juce::MidiMessage::controllerEvent (1, 1, w & 0x7f), 0);
        lastSentModWheel = w;
    }
}

void CorvelleAudioProcessor::stopAllVoicesNow()
{
    // The synthesiser's all-notes-off empties the held-note stack under its own lock.
    synth.allNotesOff (0, false);
}

void CorvelleAudioProcessor::resetHighPass (GlobalHighPass& hp) const
{
    hp.sampleRate = juce::jmax (sampleRate.load (std::memory_order_relaxed), 1.0);
    hp.active = false;
    hp.clearState();
}

void CorvelleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    const int c = buffer.getNumChannels();
    buffer.clear();

    // Quality.
    const bool fromState = qualityFromState.exchange (false);
    switchedByState = fromState;
    const auto q = qualityForThisBlock();
    if ((int) q != engineQuality)
        applyQualityChange (q, fromState);

    // Counted before this block's notes start, so it tells whether older sound may still be
    // ringing.
    int activeAtStart = 0;
    for (auto* v : voiceList)
        if (v != nullptr && v->isVoiceActive())
            ++activeAtStart;

    // Reading clears the flag, so one load causes at most one hand-over.
    const bool loaded = stateLoaded.exchange (false);
    readTransport();
    mergeMidi (midi, n);

    // Note-generator settings and the voice mode.
    const int mode = juce::jlimit (0, 2, (int) paramValue (AP::voice_mode));
    if (mode != synth.voiceMode)
    {
        synth.allNotesOff (0, true);  // also empties the held-note stack
        synth.voiceMode = mode;
    }
    noteGenerators.process (mergedMidi, synthMidi, n,
                            NoteGenerators::Settings::read ([this] (AP id) { return paramValue (id); },
                                                            hostBpm.load (std::memory_order_relaxed),
                                                            (Corvelle::Quality) juce::jmax (0, engineQuality)));

    // Counted after the generators ran, so the notes they add are included. A note-on with
    // velocity 0 is a note-off in MIDI and is left out; 0x93 masks to 0x90, so the channel does
    // not matter.
    int noteOnCount = 0;
    for (const auto meta : synthMidi)
    {
        const auto* data = meta.data;
        if (meta.numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0)
            ++noteOnCount;
    }

    // silentSamples covers earlier blocks only. At 48000 Hz it must reach 240000; by then there is
    // no old sound to fade, and a loaded state takes the normal path.
    const bool longSilent = activeAtStart == 0 && silentSamples >= (juce::int64) (5.0 * sampleRate.load());

    const double bpm = hostBpm.load (std::memory_order_relaxed);
    modSequencer.bpm = std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
    modSequencer.playing = hostPlaying;
    modSequencer.ppqPosition = hostPlaying ? hostPpq : 0.0;

    if (loaded && ! longSilent)
        renderHandOver (buffer, n, c);
    else
        renderNormal (buffer, n, c, noteOnCount);

    // Nothing that is not finite may leave the plug-in: silence the block and start clean. A block
    // nothing has written to since it was cleared (no voice, an idle rack) needs no look.
    float s = 0.0f;
    for (int ch = 0; ch < c && ! buffer.hasBeenCleared(); ++ch)
    {
        const float* d = buffer.getReadPointer (ch);
        // d - d is 0 for a finite sample and NaN for an infinity or a NaN, and a NaN stays in the
        // sum, so one test after the loops covers the whole block.
        for (int i = 0; i < n; ++i)
            s += d[i] - d[i];
    }
    if (! std::isfinite (s))
    {
        buffer.clear();
        for (auto* v : voiceList)
            if (v != nullptr)
                v->startMode = SynthVoice::StartMode::full;
        stopAllVoicesNow();
        resetHighPass (highPass);
        fadeHighPass = highPass;
        fxRack.reset();
        outputChain.reset();
    }

    float loudest = 0.0f;
    if (n > 0 && c > 0 && ! buffer.hasBeenCleared())
        for (int ch = 0; ch < c; ++ch)
            loudest = juce::jmax (loudest, buffer.getMagnitude (ch, 0, n));
    // Measured after the finite check, so a block silenced there counts as silent.
    silentSamples = loudest > 0.0f ? 0 : silentSamples + n;

    modSequencer.advanceBlock (n);
    runOutputSide (buffer, activeAtStart, noteOnCount);
}

void CorvelleAudioProcessor::renderHandOver (juce::AudioBuffer<float>& buffer, int n, int c)
{
    // The old sound plays this block once more with its own values and fades to silence.
    juce::MidiBuffer none;
    synth.renderNextBlock (buffer, none, 0, n);
    highPass.process (buffer);
    fxRack.process (buffer, nullptr);
    fadeOutLinearly (buffer, n);

    stopAllVoicesNow();
    resetHighPass (highPass);
    // The new values come in only here: any earlier and the fade-out above would play with them.
    updateVoicesFromParameters (-1);
    fxRack.reset();

    // Notes of this block start with the new sound, through freshly reset effects.
    if (synthMidi.isEmpty())
        return;
    // A separate buffer keeps the old sound, already processed, from passing the high-pass and
    // rack again. It borrows handOverBuffer's memory, so no samples are allocated here; a block
    // that does not fit is rendered straight into the output buffer.
    if (n <= handOverBuffer.getNumSamples() && c <= handOverBuffer.getNumChannels())
    {
        juce::AudioBuffer<float> fresh (handOverBuffer.getArrayOfWritePointers(), c, n);
        fresh.clear();
        synth.renderNextBlock (fresh, synthMidi, 0, n);
        highPass.process (fresh);
        fxRack.process (fresh, nullptr);
        for (int ch = 0; ch < c; ++ch)
            buffer.addFrom (ch, 0, fresh, ch, 0, n);
    }
    else
    {
        synth.renderNextBlock (buffer, synthMidi, 0, n);
        highPass.process (buffer);
        fxRack.process (buffer, nullptr);
    }
}

void CorvelleAudioProcessor::renderNormal (juce::AudioBuffer<float>& buffer, int n, int c, int noteOnCount)
{
    updateVoicesFromParameters (noteOnCount);

    if (fxRack.qualityFadeRunning() && n <= sideBuffer.getNumSamples() && c > 0 && c <= sideBuffer.getNumChannels())
    {
        // Voices and rack fade together: the voices' new path reaches the rack separately.
        if (fxRack.colour.qualityFadeCount != sideFadeId)
        {
            // On the first block of a fade the second filter takes over the main one's state, so
            // both signals go on from the same point.
            fadeHighPass = highPass;
            sideFadeId = fxRack.colour.qualityFadeCount;
        }
        juce::AudioBuffer<float> second (sideBuffer.getArrayOfWritePointers(), c, n);
        second.clear();
        for (auto* v : voiceList)
            if (v != nullptr)
                v->sideBuffer = &second;
        synth.renderNextBlock (buffer, synthMidi, 0, n);
        // second lives only in this call, so the voices must let go of its address before it
        // returns.
        for (auto* v : voiceList)
            if (v != nullptr)
                v->sideBuffer = nullptr;
        // second now holds what the voices wrote to it plus all of buffer. The sum must be made
        // before the high-pass calls, because each filter then runs on its own complete,
        // unfiltered signal.
        for (int ch = 0; ch < c; ++ch)
            second.addFrom (ch, 0, buffer, ch, 0, n);

        fadeHighPass.targetHz = juce::jlimit (20.0f, 5000.0f, highPass.targetHz);
        const int countBefore = fxRack.colour.qualityFadeCount;
        highPass.process (buffer);
        fadeHighPass.process (second);
        fxRack.process (buffer, &second);
        // When the fade has ended, or another began inside process, the second signal's filter
        // carries on as the main one. The id is set one below the current count so that it cannot
        // match: with the count at 7 it becomes 6, and if fade 7 is running in the next block,
        // highPass is copied anew.
        if (! fxRack.qualityFadeRunning() || fxRack.colour.qualityFadeCount != countBefore)
        {
            highPass = fadeHighPass;
            sideFadeId = fxRack.colour.qualityFadeCount - 1;
        }
        return;
    }

    synth.renderNextBlock (buffer, synthMidi, 0, n);
    highPass.process (buffer);
    fxRack.process (buffer, nullptr);
}
