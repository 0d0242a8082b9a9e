/*
 * Turns sound parameters and scope samples into curve values and graph positions, with no state
 * kept between calls. The scope works in two steps: the window finds trigger and gain, then the
 * trace applies both to the ring. Filter magnitudes are linear, which is what levelPosition()
 * expects.
 */
#include "editor/LiveGraphMath.h"

#include <cmath>

namespace LiveGraphMath
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float sample (const float* ring, int writePos, int k)
{
    // The sample at writePos is the oldest, so k counts forward in time and wraps: writePos 1000
    // and k 30 read index 6.
    return ring[(writePos + k) % scopeRingSize];
}

float phaseOf (float t)
{
    // Floor keeps negative times in 0..1 too: -0.25 gives 0.75.
    return t - std::floor (t);
}
} // namespace

ScopeWindow scopeWindow (const float* ring, int writePos)
{
    ScopeWindow w;
    // The trigger is at most 511, so the last point read is 511 + 511 = 1022 and never wraps past
    // the newest sample.
    for (int i = 1; i < scopePoints; ++i)
        if (sample (ring, writePos, i - 1) < 0.0f && sample (ring, writePos, i) >= 0.0f)
        {
            w.trigger = i;
            break;
        }
    float peak = 0.0f;
    for (int k = 0; k < scopePoints; ++k)
        peak = juce::jmax (peak, std::abs (sample (ring, writePos, w.trigger + k)));
    // A nearly silent window keeps gain 1. A peak of 0.45 gives 2; a peak of 0.1 asks for 9 and
    // gets 6.
    if (peak > 0.0001f)
        w.gain = juce::jmin (0.9f / peak, 6.0f);
    return w;
}

std::array<float, scopePoints> scopeTrace (const float* ring, int writePos)
{
    const auto w = scopeWindow (ring, writePos);
    std::array<float, scopePoints> trace {};
    for (int k = 0; k < scopePoints; ++k)
    {
        const float v = w.gain * sample (ring, writePos, w.trigger + k);
        trace[(size_t) k] = std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f;
    }
    return trace;
}

float FilterView::magnitude (float f, float c) const
{
    const float r = f / juce::jmax (c, 1.0f);
    // Squaring puts most of the rise at high resonance: q is 0.55 at 0, 2.675 at 0.5 and 9.05 at
    // 1.
    const float q = 0.55f + 8.5f * resonance * resonance;
    const float oneMinus = 1.0f - r * r;
    const float d = std::sqrt ((r / q) * (r / q) + oneMinus * oneMinus);
    float m;
    if (mode == 0)
    {
        m = 1.0f / d;
        // A second two-pole section, so the ladder falls with the fourth power of r far above the
        // cutoff; only the low-pass mode has it.
        if (ladder)
            m /= std::sqrt (oneMinus * oneMinus + (r / 0.707f) * (r / 0.707f));
    }
    else if (mode == 1)
        m = (r / q) / d;
    else
        m = r * r / d;
    if (highPass > 20.5f)
    {
        const float r2 = f / highPass, a = 1.0f - r2 * r2;
        m *= r2 * r2 / std::sqrt (a * a + 2.0f * r2 * r2);
    }
    return m;
}

float frequencyPosition (float f)
{
    const float q = f < 20.0f ? 1.0f : juce::jmin (f, 20000.0f) / 20.0f;
    // Each decade takes a third of the width: 200 Hz lies at 1/3, 2 kHz at 2/3.
    return std::log (q) / std::log (1000.0f);
}

float levelPosition (float m)
{
    const float db = m > 0.0f && std::isfinite (m) ? juce::jmax (20.0f * std::log10 (m), -100.0f) : -100.0f;
    if (db < -42.0f)
        return 1.0f;
    // Magnitude 1 is 0 dB and lands at 18 / 60 = 0.3.
    return (18.0f - juce::jmin (db, 24.0f)) / 60.0f;
}

EnvelopeShape envelopeShape (float attack, float decay, float sustain, float release, juce::Rectangle<float> area)
{
    // The exponent widens short times: a hundredth of the range takes about 17 % of the full
    // width. The floor keeps a zero time visible.
    const auto width = [] (float t) {
        const float f = std::pow (juce::jlimit (0.0f, 1.0f, t), 0.38f);
        return f > 0.02f ? f : 0.02f;
    };
    const float w = area.getWidth(), h = area.getHeight();
    EnvelopeShape e {};
    e.x0 = area.getX();
    e.yTop = area.getY();
    e.yBot = e.yTop + h;
    // The four shares add up to 0.99, so the curve stays within the area's width.
    e.attackWidth = 0.27f * w * width (attack / 5.0f);
    e.decayWidth = 0.27f * w * width (decay / 5.0f);
    e.sustainWidth = 0.18f * w;
    e.releaseWidth = 0.27f * w * width (release / 8.0f);
    e.xA = e.x0 + e.attackWidth;
    e.xD = e.xA + e.decayWidth;
    e.xS = e.xD + e.sustainWidth;
    e.xR = e.xS + e.releaseWidth;
    e.ySus = e.yTop + (1.0f - sustain) * h;
    return e;
}

float lfoValue (int shape, float t)
{
    static constexpr float steps[] = { 0.6f, -0.3f, 0.9f, -0.8f, 0.1f, -0.5f, 0.75f, -0.1f };
    const float ph = phaseOf (t);
    switch (shape)
    {
        case 0: return std::sin (twoPi * ph);
        case 1: return 1.0f - 4.0f * std::abs (ph - 0.5f);
        case 2: return 2.0f * ph - 1.0f;
        case 3: return ph < 0.5f ? 1.0f : -1.0f;
        // Reads t and not the phase, so eight steps span two cycles: t = 1.3 gives step 5. t must
        // not be negative.
        case 4: return steps[(int) std::floor (4.0f * t) % 8];
        default:
        {
            // The weights add up to 1, which bounds the sum to -1..1.
            const float a = twoPi * t;
            return 0.55f * std::sin (1.3f * a) + 0.3f * std::sin (3.7f * a + 1.1f) + 0.15f * std::sin (7.9f * a + 2.3f);
        }
    }
}

float waveValue (int wave, float t, float m)
{
    const float ph = phaseOf (t);
    switch (wave)
    {
        case 0: return 1.0f - 2.0f * ph;
        case 1: return ph < 0.35f ? 1.0f : -1.0f;
        case 2: return 1.0f - 4.0f * std::abs (ph - 0.5f);
        case 3: return std::sin (twoPi * ph);
        // The falling sawtooth of case 0, run m times as fast; the other shapes ignore m.
        case 4: return 1.0f - 2.0f * phaseOf (m * t);
        case 5: return std::sin (twoPi * ph + 2.2f * std::sin (twoPi * ph));
        case 6: return 0.6f * std::sin (twoPi * ph) + 0.3f * std::sin (3.0f * twoPi * ph) + 0.2f * std::sin (7.0f * twoPi * ph);
        default: return (ph < 0.5f ? 0.56f : -0.56f) + 0.3f * std::sin (5.0f * twoPi * ph);
    }
}
} // namespace LiveGraphMath
