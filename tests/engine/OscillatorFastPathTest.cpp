// The oscillator's quick routes (a whole host sample of sub-samples with the waveform chosen once,
// the reduced triangle gain, the cached Hollow corners) against the straightforward computations
// they replace.
#include "engine/WavetableOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Osc = WavetableOscillator;

struct Stepping
{
    double rate;
    int factor;
};

Osc makeOversampled (Osc::Waveform w, const Stepping& s)
{
    Osc o;
    o.waveform = w;
    o.prepare (s.rate);
    o.configureForPath (true, s.rate * s.factor, s.rate);
    return o;
}

// The triangle gain exactly as first written: the full closed form with the peak scale K, the
// symmetric triangle's start and peak values and the logarithm of the leak.
double referenceTriangleGain (double w, double dt, double leak)
{
    const double D = std::max (dt, 1.0e-7);
    const double lambda = -std::log (leak) / D;
    const double K = 2.0 * leak / lambda;
    const double E1 = std::exp (-lambda * w);
    const double E2 = std::exp (-lambda * (1.0 - w));
    const double A = K * 0.5 / w;
    const double B = K * 0.5 / (1.0 - w);
    const double P = (B * E2 + (1.0 - E1) * A * E2 - B) / (1.0 - E1 * E2);
    const double Q = (P - A) * E1 + A;
    const double m = std::max (std::abs (P), std::abs (Q));
    if (! (m > 1.0e-12))
        return 1.0;
    const double e = std::exp (-lambda * 0.5);
    const double Ps = (K * e + (1.0 - e) * K * e - K) / (1.0 - e * e);
    const double Qs = (Ps - K) * e + K;
    const double g = std::max (std::abs (Ps), std::abs (Qs)) / m;
    return std::isfinite (g) ? g : 1.0;
}
} // namespace

TEST (OscillatorFastPath, SubSampleRunMatchesSubSampleBySubSample)
{
    // Every waveform, at the reference rate and on the 48 kHz grid, with the pitch moving every host
    // sample, the shape held and ramped, and copies started at random phases (the Triangle seeds).
    const Stepping setups[] = { { 48000.0, 4 }, { 44100.0, 8 }, { 96000.0, 2 } };
    for (const auto& s : setups)
        for (int w = 0; w < 8; ++w)
            for (bool freshStart : { false, true })
            {
                SCOPED_TRACE (testing::Message() << "wave " << w << " rate " << s.rate << " fresh " << freshStart);
                auto a = makeOversampled ((Osc::Waveform) w, s);
                a.startNote (freshStart ? 0.37f : 0.0f, freshStart ? 0.81f : 0.0f, freshStart);
                auto b = a;

                const int F = s.factor;
                float shapes[16], ya[16], yb[16];
                float shape = 0.3f;
                double worst = 0.0;
                for (int i = 0; i < 2000; ++i)
                {
                    const float hz = 220.0f * std::exp2 (0.3f * std::sin (0.01f * (float) i)) + (i % 97 == 0 ? 3000.0f : 0.0f);
                    const bool ramp = (i / 50) % 2 == 1;
                    const float from = shape;
                    if (ramp)
                        shape = 0.5f + 0.49f * std::sin (0.003f * (float) i);
                    for (int u = 0; u < F; ++u)
                        shapes[u] = std::clamp (from + (float) (u + 1) * (shape - from) / (float) F, 0.0f, 1.0f);

                    a.setFrequency (hz);
                    a.beginOversampledSample (F);
                    if (! ramp)
                        a.shape = shape;
                    for (int u = 0; u < F; ++u)
                    {
                        if (ramp)
                            a.shape = shapes[u];
                        ya[u] = a.renderSubSample (u);
                    }
                    a.endOversampledSample();

                    b.setFrequency (hz);
                    b.beginOversampledSample (F);
                    if (! ramp)
                        b.shape = shape;
                    b.renderSubSamples (yb, F, ramp ? shapes : nullptr);
                    b.endOversampledSample();

                    for (int u = 0; u < F; ++u)
                        worst = std::max (worst, (double) std::abs (ya[u] - yb[u]));
                }
                EXPECT_LE (worst, 1.0e-6);
                EXPECT_NEAR (a.phase, b.phase, 1.0e-6);
                EXPECT_NEAR (a.integrator, b.integrator, 1.0e-6);
            }
}

TEST (OscillatorFastPath, TriangleGainMatchesTheFullClosedForm)
{
    // Leaks of ECO and of the oversampled rates in use, increments from the clamp floor to the top.
    const double leaks[] = { 0.995, std::pow (0.995, 48000.0 / 176400.0), std::pow (0.995, 48000.0 / 384000.0) };
    const float increments[] = { 1.0e-9f, 1.0e-7f, 2.0e-5f, 1.0e-3f, 0.0123f, 0.1f, 0.3f, 0.49f };
    for (double leak : leaks)
        for (float dt : increments)
            for (float shape : { 0.0f, 0.1f, 0.33f, 0.49f, 0.51f, 0.8f, 1.0f })
            {
                Osc o;
                o.waveform = Osc::Triangle;
                o.balancedTriangle = true;
                o.leakDouble = leak;
                o.leak = (float) leak;
                o.shape = shape;
                o.increment = dt;
                o.phase = 0.25f;
                o.renderSample();

                const float width = 0.6f * shape + 0.2f;
                const double expected = referenceTriangleGain (width, dt, leak);
                SCOPED_TRACE (testing::Message() << "leak " << leak << " dt " << dt << " shape " << shape);
                EXPECT_NEAR (o.triangleGain, expected, 1.0e-5 * expected);
            }
}

TEST (OscillatorFastPath, HollowCornersMatchTheUncachedSum)
{
    // The Hollow wave with its clip-corner residuals, amounts changing between samples so the cache
    // is refilled, against the wave built from the uncached corner sum.
    Osc o = makeOversampled (Osc::Hollow, { 48000.0, 4 });
    o.increment = 0.004f;
    double worst = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        o.shape = 0.45f + 0.55f * (float) ((i / 37) % 10) / 9.0f;
        o.phase = std::fmod (0.00137f * (float) i, 1.0f);

        const float t = o.phase, dt = o.increment;
        auto blep = [dt] (float x)
        {
            if (x < dt)
                return 2.0f * (x / dt) - (x / dt) * (x / dt) - 1.0f;
            if (x > 1.0f - dt)
                return ((x - 1.0f) / dt) * ((x - 1.0f) / dt) + 2.0f * ((x - 1.0f) / dt) + 1.0f;
            return 0.0f;
        };
        float q = (t < 0.5f ? 1.0f : -1.0f) + blep (t) - blep (t < 0.5f ? t + 0.5f : t - 0.5f);
        const float m = 0.45f * o.shape + 0.1f;
        float expected = std::clamp (0.7f * q + m * std::sin (31.4159265f * t), -1.0f, 1.0f);
        if (m > 0.3f)
        {
            float scale = 0.0f;
            const float sum = o.hollowKinkSum (m, scale);
            expected += sum * scale;
        }
        worst = std::max (worst, (double) std::abs (o.renderSample() - expected));
    }
    EXPECT_LE (worst, 1.0e-5);
}
