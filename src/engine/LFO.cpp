#include "engine/LFO.h"

#include "engine/DspConstants.h"

#include <atomic>
#include <cmath>

namespace
{
using Corvelle::twoPiF;
constexpr float chaosCoef = 0.0009f;
constexpr double wholeStep = 0.999999999999;
} // namespace

float LFO::waveAt (float p) const noexcept
{
    switch (shape)
    {
        case sine:          return std::sin (twoPiF * p);
        case triangle:      return 1.0f - 4.0f * std::abs (p - 0.5f);
        case saw:           return 1.0f - 2.0f * p;
        case square:        return p < 0.5f ? 1.0f : -1.0f;
        case sampleAndHold: return held;
        case chaos:         return smooth;
        default:            return 0.0f;
    }
}

float LFO::process() noexcept
{
    if (gridRatio <= 0.0)
    {
        if (shape == chaos)
            smooth += (held - smooth) * chaosCoef;

        const float v = waveAt (phase);

        phase += (float) ((double) rateHz / sampleRate);
        if (phase >= 1.0f)
        {
            while (phase >= 1.0f)
                phase -= 1.0f;
            drawRandom();
        }
        return v * depth;
    }

    // On the grid: evaluate the wave at the exact fractional grid time, step the state per tick.
    const double inc = (double) rateHz / 48000.0;
    float p = (float) ((double) phase + inc * gridAcc);
    if (p >= 1.0f)
        p -= 1.0f;
    const float v = waveAt (p);

    gridAcc += gridRatio;
    while (gridAcc >= wholeStep)
    {
        if (shape == chaos)
            smooth += (held - smooth) * chaosCoef;

        phase = (float) ((double) phase + inc);
        if (phase >= 1.0f)
        {
            while (phase >= 1.0f)
                phase -= 1.0f;
            drawRandom();
        }
        gridAcc -= 1.0;
    }
    if (gridAcc < 0.0)
        gridAcc = 0.0;

    return v * depth;
}

void LFO::processBlock (float* out, int n) noexcept
{
    if (gridRatio > 0.0)
    {
        for (int i = 0; i < n; ++i)
            out[i] = process();
        return;
    }

    // Per host sample: the step is the same for the whole block, and at depth 0 every output is a
    // zero that only its sign could tell apart, which nothing downstream can hear.
    const auto inc = (float) ((double) rateHz / sampleRate);
    const bool silent = depth == 0.0f;
    for (int i = 0; i < n; ++i)
    {
        if (shape == chaos)
            smooth += (held - smooth) * chaosCoef;

        out[i] = silent ? 0.0f : waveAt (phase) * depth;

        phase += inc;
        if (phase >= 1.0f)
        {
            while (phase >= 1.0f)
                phase -= 1.0f;
            drawRandom();
        }
    }
}

void LFO::seed() noexcept
{
    if (deterministic)
    {
        random.setSeed (0x5eed);
        return;
    }

    // Distinct for every LFO and every note without touching anything but an atomic counter.
    static std::atomic<juce::uint64> counter { 0 };
    const auto n = counter.fetch_add (1, std::memory_order_relaxed);
    const auto mixed = (juce::uint64) juce::Time::getHighResolutionTicks() * 6364136223846793005ULL
                       + n * 0x9E3779B97F4A7C15ULL
                       + (juce::uint64) (juce::pointer_sized_uint) this;
    random.setSeed ((juce::int64) mixed);
}

void LFO::restart() noexcept
{
    phase = 0.0f;
    held = 0.0f;
    smooth = 0.0f;
    gridAcc = 0.0;
    seed();
}

void LFO::prepare (double hostRate) noexcept
{
    sampleRate = std::max (hostRate, 1.0);
    phase = 0.0f;
    held = 0.0f;
    smooth = 0.0f;
    gridAcc = 0.0;
    seed();
}
