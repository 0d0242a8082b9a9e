#pragma once

// One home for digital silence in the effects. A block is silent when every sample is an exact
// zero; a stage's tail has died away once its input stayed silent and its output under
// silenceFloor for a hold time longer than the longest path through the stage. A stage that has
// seen both may clear itself and stop: its output is exact zeros until its input sounds again.
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/SilenceFloor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Corvelle
{
// The largest magnitude among channels 0 .. numChannels - 1 (vectorised).
inline float peakOf (const float* const* channels, int numChannels, int n) noexcept
{
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch], n);
        peak = std::max ({ peak, -range.getStart(), range.getEnd() });
    }
    return peak;
}

// True when every sample is an exact zero (either sign). Whole runs of 32 are OR-ed together
// (vectorised), and the scan stops at the first run that holds sound, so sound costs next to nothing.
inline bool isAllZeros (const float* x, int n) noexcept
{
    constexpr int run = 32;
    int i = 0;
    for (; i + run <= n; i += run)
    {
        uint32_t bits = 0;
        for (int k = 0; k < run; ++k)
        {
            uint32_t b;
            std::memcpy (&b, x + i + k, sizeof b);
            bits |= b;
        }
        if ((bits & 0x7fffffffu) != 0)
            return false;
    }
    for (; i < n; ++i)
        if (x[i] != 0.0f)
            return false;
    return true;
}

inline bool isDigitalSilence (const float* const* channels, int numChannels, int n) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        if (! isAllZeros (channels[ch], n))
            return false;
    return true;
}

// Counts how long a stage's input has been silent and its output under the floor.
class SilenceWatch
{
public:
    void setHoldSamples (int64_t samples) noexcept { holdSamples = std::max<int64_t> (1, samples); }

    // After a processed block: true once input and output have been quiet for the hold time.
    bool quietLongEnough (bool inputSilent, float outputPeak, int n) noexcept
    {
        if (! inputSilent || ! (outputPeak < silenceFloor))
        {
            quietSamples = 0;
            return false;
        }
        quietSamples += n;
        return quietSamples >= holdSamples;
    }

    void restart() noexcept { quietSamples = 0; }

private:
    int64_t holdSamples = 1;
    int64_t quietSamples = 0;
};
} // namespace Corvelle
