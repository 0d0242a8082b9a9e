#pragma once

// A prepared effects rack driven the way the processor drives it: snapshot, parameter update, process.
#include "effects/FxRack.h"

#include <functional>
#include <memory>
#include <vector>

namespace rackrig
{
// Every effect off, clean law, full wet, neutral colour and width: the rack passes its input.
inline FxRack::Snapshot transparent()
{
    FxRack::Snapshot s;
    s.chorusMix = 0.0f;
    s.delayMix = 0.0f;
    s.reverbMix = 0.0f;
    s.drive = 0.0f;
    s.fold = 0.0f;
    s.tone = 1.0f;
    s.wet = 1.0f;
    s.width = 0.625f; // side gain 1.0
    s.clean = true;
    s.delayFeedback = 0.0f;
    s.bpm = 120.0;
    return s;
}

struct Rig
{
    std::unique_ptr<FxRack> rack = std::make_unique<FxRack>();

    explicit Rig (const FxRack::Snapshot& s, double rate = 48000.0, int maxBlock = 512, int quality = 0)
    {
        rack->snapshot = s;
        rack->prepare (rate, maxBlock, quality);
        rack->updateParameters();
    }

    // Processes the buffer in blocks, running the parameter update before each block as the processor does; `beforeBlock`
    // may change the snapshot first (given the block's start sample).
    void render (juce::AudioBuffer<float>& buffer, int blockSize,
                 const std::function<void (int)>& beforeBlock = {})
    {
        const int total = buffer.getNumSamples();
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            if (beforeBlock)
                beforeBlock (start);
            rack->updateParameters();
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            rack->process (view, nullptr);
        }
    }
};

inline juce::AudioBuffer<float> click (int channels, int length, float amplitude = 1.0f)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (int c = 0; c < channels; ++c)
        b.setSample (c, 0, amplitude);
    return b;
}

inline juce::AudioBuffer<float> sine (int channels, int length, double hz, double rate, float amplitude)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

inline juce::AudioBuffer<float> noise (int channels, int length, float amplitude, int seed = 1)
{
    juce::Random r (seed);
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, amplitude * (2.0f * r.nextFloat() - 1.0f));
    return b;
}

// Positions of the samples whose magnitude exceeds `threshold` and is the largest within +-gap.
inline std::vector<int> peaksAbove (const float* x, int n, float threshold, int gap = 64)
{
    std::vector<int> result;
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (x[i]);
        if (a <= threshold)
            continue;
        bool largest = true;
        for (int j = std::max (0, i - gap); j < std::min (n, i + gap + 1) && largest; ++j)
            if (std::abs (x[j]) > a || (std::abs (x[j]) == a && j < i))
                largest = false;
        if (largest)
            result.push_back (i);
    }
    return result;
}
} // namespace rackrig
