#include "engine/ModSequencer.h"

#include <cmath>

ModSequencer::ModSequencer()
{
    for (auto& s : steps)
        s.store (0.5f, std::memory_order_relaxed);
}

void ModSequencer::prepare (double hostRate, bool shouldRateMatch) noexcept
{
    sampleRate = std::max (hostRate, 1.0);
    setRateMatched (shouldRateMatch);
    stepPos = 0.0;
    stepIndex = 0;
    currentStep.store (0, std::memory_order_relaxed);
    value = 0.0f;
    target = 0.0f;
    lastPos = -1;
    blockStart = 0;
}

void ModSequencer::setRateMatched (bool shouldRateMatch) noexcept
{
    rateMatched = shouldRateMatch;
    glideCoef = rateMatched ? (float) (1.0 - std::pow (0.9965, 48000.0 / sampleRate)) : 0.0035f;
}

float ModSequencer::valueAt (int offset) noexcept
{
    if (! enabled)
        return 0.0f;

    const juce::int64 pos = blockStart + offset;
    if (pos <= lastPos)
        return lastPos - pos < cacheSize ? cache[(size_t) (pos % cacheSize)] : value;

    const bool contiguous = lastPos >= 0 && pos == lastPos + 1;
    lastPos = pos;

    if (syncBeats > 0.0 && playing)
    {
        // The step follows the host's song position.
        const double stepSamples = syncBeats * 60.0 / bpm * sampleRate;
        const double t = ((double) offset * bpm / (60.0 * sampleRate) + ppqPosition) / syncBeats;
        const double k = std::floor (t);
        int idx = (int) std::fmod (k, (double) numSteps);
        if (idx < 0)
            idx += numSteps;
        target = levelOf (idx);
        const double into = stepSamples * (t - k);

        if (mode == 1)
        {
            const float previous = levelOf ((idx + numSteps - 1) % numSteps);
            const double w = rateMatched ? 48000.0 / sampleRate : 1.0;
            value = (float) (target + (previous - target) * std::pow (0.9965, w * into));
        }
        else
        {
            value = target;
        }

        stepIndex = idx;
        currentStep.store (idx, std::memory_order_relaxed);
        stepPos = into;
    }
    else
    {
        if (syncBeats > 0.0 && ! contiguous)
        {
            // Synced with the transport standing: a jump in position restarts the sequence.
            stepIndex = 0;
            currentStep.store (0, std::memory_order_relaxed);
            stepPos = -1.0;
            target = value = levelOf (0);
        }

        const double stepLen = syncBeats > 0.0 ? syncBeats * 60.0 / bpm * sampleRate
                                               : sampleRate / (double) rateHz;
        stepPos += 1.0;
        if (stepPos >= stepLen)
        {
            stepPos -= stepLen;
            stepIndex = (stepIndex + 1) % numSteps;
            currentStep.store (stepIndex, std::memory_order_relaxed);
            target = levelOf (stepIndex);
        }

        if (mode == 1)
            value += (target - value) * (rateMatched ? glideCoef : 0.0035f);
        else
            value = target;
    }

    cache[(size_t) (pos % cacheSize)] = value;
    return value;
}
