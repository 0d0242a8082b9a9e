#pragma once

// Plain buffers that effect tests feed in and compare.
#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace testbuffers
{
// Uniform noise in [-amp, amp], repeatable for a seed.
inline juce::AudioBuffer<float> noise (int channels, int n, float amp, unsigned seed = 1)
{
    juce::AudioBuffer<float> b (channels, n);
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amp, amp);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, dist (gen));
    return b;
}

// Every channel equal to the last bit over [start, start + n) (n < 0: to the end of a).
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0, int n = -1)
{
    const int end = n < 0 ? a.getNumSamples() : start + n;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            if (a.getSample (c, i) != b.getSample (c, i))
                return false;
    return true;
}
} // namespace testbuffers
