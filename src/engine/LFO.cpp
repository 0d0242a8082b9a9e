#include "engine/LFO.h"

#include "engine/DspConstants.h"

#include <algorithm>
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
    if (shape == chaos)
    {
        for (int i = 0; i < n; ++i)
        {
            smooth += (held - smooth) * chaosCoef;
            out[i] = depth == 0.0f ? 0.0f : smooth * depth;
            advancePhase (inc);
        }
        return;
    }

    if (depth == 0.0f)
    {
        std::fill_n (out, n, 0.0f);
        skipSteps (inc, n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        out[i] = waveAt (phase) * depth;
        advancePhase (inc);
    }
}

void LFO::skipSteps (float inc, int n) noexcept
{
    while (n > 0)
    {
        double step = 0.0;
        const int run = plainSteps (inc, n, step);
        if (run > 0)
        {
            phase = (float) ((double) phase + (double) run * step);
            n -= run;
        }
        else
        {
            advancePhase (inc);
            --n;
        }
    }
}

int LFO::plainSteps (float inc, int n, double& step) const noexcept
{
    // While phase + inc stays below the top of the phase's binade, it rounds to the phase plus inc
    // rounded to that binade's spacing: the same exact step each time, unless inc lies halfway
    // between two spacings. The margin of one spacing keeps the test clear of the double sums'
    // own rounding; what is left (wraps, crossings, ties) goes one step at a time.
    if (! (phase > 1.0e-30f && phase < 1.0f && inc > 0.0f && inc < 0.25f))
        return 0;

    int e = 0;
    std::frexp (phase, &e);
    const double spacing = std::ldexp (1.0, e - 24);
    const double units = (double) inc / spacing;
    if (units - std::floor (units) == 0.5 || units < 1.0e-9)
        return 0;

    step = std::nearbyint (units) * spacing;
    const double top = std::ldexp (1.0, e) - spacing - (double) inc;
    const double p = (double) phase;
    if (p > top)
        return 0;
    if (step == 0.0)
        return n;

    int k = (int) std::min ((double) n, std::floor ((top - p) / step) + 1.0);
    while (k > 0 && p + (double) (k - 1) * step > top)
        --k;
    return k;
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
