/*
 * Sets the engine up for a sample rate and block size and tells the host the resulting delay.
 * prepareToPlay prepares the voices, effects rack and output chain, then stores their latencies
 * under latencyMutex for updateLatency to add up. Switching the limiter repeats only that sum,
 * without preparing anything again.
 */
#include "processor/PluginProcessor.h"

Corvelle::Quality CorvelleAudioProcessor::qualityForThisBlock() const noexcept
{
    const auto level = qualityLevel.load (std::memory_order_relaxed);
    if (level == Corvelle::Quality::STUDIO)
        return Corvelle::Quality::STUDIO;
    // STANDARD rises to STUDIO only for an offline render with renderStudioOffline set; ECO stays
    // ECO even then.
    if (level == Corvelle::Quality::STANDARD)
        return isNonRealtime() && renderStudioOffline.load (std::memory_order_relaxed) ? Corvelle::Quality::STUDIO
                                                                                       : Corvelle::Quality::STANDARD;
    return Corvelle::Quality::ECO;
}

void CorvelleAudioProcessor::refreshVoiceList()
{
    voiceList.clear();
    // A voice of another type is stored as null, which keeps list positions equal to voice
    // indices; users of the list must check for it.
    for (int i = 0; i < synth.getNumVoices(); ++i)
        voiceList.push_back (dynamic_cast<SynthVoice*> (synth.getVoice (i)));
}

void CorvelleAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    // A rate of 0 becomes 1.0 for the high-pass, rack and sequencer; the other parts get the
    // host's value unchanged.
    const double floorRate = juce::jmax (newSampleRate, 1.0);
    const bool oversampledSetting = qualityLevel.load() != Corvelle::Quality::ECO;

    keyboardState.reset();
    scopeFifo.reset();
    scopeBuffer.fill (0.0f);
    noteGenerators.setDeterministic (deterministic);
    noteGenerators.prepare (newSampleRate);

    synth.setCurrentPlaybackSampleRate (newSampleRate);
    refreshVoiceList();

    const auto q = qualityForThisBlock();
    for (auto* v : voiceList)
    {
        if (v == nullptr)
            continue;
        v->setQuality (q);
        v->prepare (newSampleRate);
        v->modSequencer = &modSequencer;
    }
    engineQuality = (int) q;
    qualityInEffect.store (q);
    synth.setOversampledTiming (oversampledSetting);

    highPass.sampleRate = floorRate;
    highPass.active = false;
    highPass.clearState();
    highPass.rateMatched = oversampledSetting;

    fxRack.prepare (floorRate, maximumBlockSize, (int) q);

    outputChain.prepare (newSampleRate);
    loudnessMeter.prepare (newSampleRate);
    firstBlockAfterPrepare = true;
    cachedCeiling = 1.0e9f;
    meterRunning = false;
    limiterReductionDb.store (0.0f);

    uiSampleRate.store (newSampleRate);
    uiLookahead.store (outputChain.getLatencySamples());

    {
        // The lock must end with this block, because updateLatency takes the same non-recursive
        // mutex.
        const std::lock_guard<std::mutex> lock (latencyMutex);
        if (! voiceList.empty() && voiceList.front() != nullptr)
            voiceLatency = voiceList.front()->commonLatency();
        rackLatency = fxRack.latencySamples();
        limiterLookahead = outputChain.getLatencySamples();
    }
    // Has to precede updateLatency, which returns early until this is set.
    prepared.store (true, std::memory_order_relaxed);
    updateLatency();

    // The flag is true at 44100 Hz and false at 48000 Hz or with ECO.
    modSequencer.prepare (floorRate, oversampledSetting && std::abs (floorRate - 48000.0) > 0.5);

    // Work buffers keep their contents when the size is already right.
    const int n = juce::jmax (maximumBlockSize, 8192);
    for (auto* b : { &handOverBuffer, &sideBuffer })
        if (b->getNumChannels() != 2 || b->getNumSamples() != n)
            b->setSize (2, n);

    fadeHighPass = highPass;
    // Drops a hand-over requested before this preparation.
    stateLoaded.exchange (false);
    silentSamples = longSilence;

    keyboardMidi.ensureSize (4096);
    mergedMidi.ensureSize (65536);
    synthMidi.ensureSize (65536);

    updateVoicesFromParameters (-1);
}

void CorvelleAudioProcessor::updateLatency()
{
    const std::lock_guard<std::mutex> lock (latencyMutex);
    if (! prepared.load (std::memory_order_relaxed))
        return;

    int latency = 0;
    if (qualityLevel.load() != Corvelle::Quality::ECO)
    {
        // Rounded once, after adding: 10.4 and 20.3 give 31, not 30.
        latency = (int) std::lround ((double) voiceLatency + (double) rackLatency);
        if (limiterOn.load())
            latency += limiterLookahead;
    }
    setLatencySamples (latency);
    reportedLatency.store (latency);
}

void CorvelleAudioProcessor::setLimiterEnabled (bool enabled)
{
    // Stored first, since updateLatency reads it.
    limiterOn.store (enabled);
    updateLatency();
}
