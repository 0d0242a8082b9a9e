#include "processor/PluginProcessor.h"

void CorvelleAudioProcessor::runOutputSide (juce::AudioBuffer<float>& buffer, int activeAtStart, int noteOnCount)
{
    const int n = buffer.getNumSamples();
    const int c = buffer.getNumChannels();
    const double rate = sampleRate.load (std::memory_order_relaxed);

    int sounding = 0;
    bool noneAtEnd = true;
    for (auto* v : voiceList)
    {
        if (v == nullptr || ! v->isVoiceActive())
            continue;
        noneAtEnd = false;
        if (! v->stealFading)
            ++sounding;
    }
    uiVoiceCount.store (sounding, std::memory_order_relaxed);
    const bool muteAllowed = activeAtStart == 0 && noneAtEnd && noteOnCount == 0;

    // DC blocker, gate and limiter run only in STANDARD and STUDIO; switches fade unless the
    // block follows a preparation or a quality taken from a loaded state.
    const bool noFade = firstBlockAfterPrepare || switchedByState;
    const bool oversampled = engineQuality == (int) Corvelle::Quality::STANDARD
                             || engineQuality == (int) Corvelle::Quality::STUDIO;
    outputChain.setDcBlocker (oversampled, noFade ? 0 : Corvelle::OutputChain::fadeSamples (rate, 0.03));

    outputChain.setHoldSeconds (0.1 + fxRack.longestDelaySeconds());

    const float ceiling = limiterCeiling.load (std::memory_order_relaxed);
    if (ceiling != cachedCeiling || std::isnan (ceiling) || std::isnan (cachedCeiling))
    {
        outputChain.setCeiling (ceiling);
        cachedCeiling = ceiling;
    }

    const bool limiterWanted = limiterOn.load (std::memory_order_relaxed) && oversampled;
    outputChain.setLimiter (limiterWanted, noFade ? 0 : Corvelle::OutputChain::fadeSamples (rate, 0.01));
    firstBlockAfterPrepare = false;

    if (n > 0 && c > 0)
        limiterReductionDb.store (outputChain.processBlock (buffer.getArrayOfWritePointers(), c, n, muteAllowed),
                                  std::memory_order_relaxed);

    // Loudness and peaks only while a window shows them.
    if (c > 0 && n > 0 && editorOpen.load (std::memory_order_relaxed))
    {
        if (! meterRunning || meterResetRequest.exchange (false))
            loudnessMeter.restart();
        meterRunning = true;
        loudnessMeter.process (buffer.getReadPointer (0), buffer.getReadPointer (c > 1 ? 1 : 0), n);
        loudnessMeter.publish (meterValues);
    }
    else
    {
        meterRunning = false;
    }

    feedScope (buffer);
}

void CorvelleAudioProcessor::feedScope (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() <= 0 || n <= 0)
        return;

    // The window's level meter sees both channels, not only the one the scope draws.
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, n));
    if (peak > outputPeak.load (std::memory_order_relaxed))
        outputPeak.store (peak, std::memory_order_relaxed);

    const float* left = buffer.getReadPointer (0);
    // Newest samples are dropped while the window is not draining the FIFO.
    // The FIFO itself keeps one place free, so it holds at most 2047 samples waiting.
    const int room = scopeFifo.getFreeSpace();
    const int count = juce::jmin (room, n);
    if (count <= 0)
        return;
    const auto scope = scopeFifo.write (count);
    std::copy (left, left + scope.blockSize1, scopeBuffer.begin() + scope.startIndex1);
    std::copy (left + scope.blockSize1, left + scope.blockSize1 + scope.blockSize2, scopeBuffer.begin() + scope.startIndex2);
}

int CorvelleAudioProcessor::drainScope (float* ring, int ringSize, int& writePos)
{
    if (ring == nullptr || ringSize <= 0)
        return 0;
    // Everything waiting is taken, so the FIFO never fills while the window is open; only the
    // newest ringSize samples can show.
    const int ready = scopeFifo.getNumReady();
    const auto scope = scopeFifo.read (ready);
    auto copy = [&] (int start, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ring[writePos] = scopeBuffer[(size_t) (start + i)];
            writePos = (writePos + 1) % ringSize;
        }
    };
    copy (scope.startIndex1, scope.blockSize1);
    copy (scope.startIndex2, scope.blockSize2);
    return ready;
}

float CorvelleAudioProcessor::takeOutputPeak() noexcept
{
    return outputPeak.exchange (0.0f, std::memory_order_relaxed);
}
