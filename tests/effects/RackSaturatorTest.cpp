// The rack's oversampled saturator: plans per host rate, common latency, band limit,
// alias suppression and the idle/start behaviour of its curve outputs.
#include "common/AudioMeasure.h"
#include "effects/RackSaturator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using Corvelle::RackSaturator;

namespace
{
RackSaturator::Curve driveCurve (float drive, float fold = 0.0f)
{
    RackSaturator::Curve c;
    c.useDrive = drive > 0.0f;
    c.driveGain = 1.0f + 7.5f * drive;
    c.driveComp = 1.0f / std::sqrt (c.driveGain);
    c.useFold = fold > 0.0001f;
    c.foldGain = 1.0f + 4.0f * fold;
    c.foldComp = 1.0f / std::sqrt (c.foldGain);
    return c;
}

std::vector<float> sine (double freq, double rate, int n, float amp)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * i / rate);
    return x;
}

struct Outputs
{
    std::vector<float> out, dry;
};

Outputs runChannel (RackSaturator& s, const std::vector<float>& in, const RackSaturator::Curve& c, int index = 0,
                    int channel = 0)
{
    Outputs o { std::vector<float> (in.size()), std::vector<float> (in.size()) };
    // Odd block sizes: state must carry across calls.
    size_t pos = 0;
    int block = 37;
    while (pos < in.size())
    {
        const int n = (int) std::min<size_t> ((size_t) block, in.size() - pos);
        s.run (channel, in.data() + pos, o.out.data() + pos, o.dry.data() + pos, n, c, c, index);
        pos += (size_t) n;
        block = block == 37 ? 256 : 37;
    }
    return o;
}

int argMaxAbs (const std::vector<float>& x)
{
    int best = 0;
    for (int i = 1; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
            best = i;
    return best;
}

// Peak position refined by a parabola through the three samples around the maximum.
double peakPosition (const std::vector<float>& x)
{
    const int i = argMaxAbs (x);
    if (i <= 0 || i + 1 >= (int) x.size())
        return i;
    const double a = x[(size_t) i - 1], b = x[(size_t) i], c = x[(size_t) i + 1];
    const double d = a - 2.0 * b + c;
    return d != 0.0 ? i + 0.5 * (a - c) / d : i;
}
} // namespace

//==============================================================================
struct RatePlan
{
    double rate;
    int latency;
    int factorStd, factorStudio;
    int limitCount;
    std::vector<int> limitOrders;
    std::vector<int> upStd, downStd, upStudio, downStudio;
};

TEST (RackSaturatorPlan, UsualHostRatesGiveTheirFactorsStagesAndCommonLatency)
{
    const std::vector<RatePlan> table {
        { 44100.0, 7, 4, 8, 0, {}, { 11, 5 }, { 5, 10 }, { 11, 5, 3 }, { 3, 5, 10 } },
        { 48000.0, 6, 4, 8, 0, {}, { 9, 5 }, { 4, 9 }, { 9, 5, 3 }, { 3, 4, 9 } },
        { 88200.0, 9, 2, 4, 1, { 10 }, { 5 }, { 5 }, { 5, 3 }, { 3, 5 } },
        { 96000.0, 8, 2, 4, 1, { 8 }, { 5 }, { 4 }, { 5, 3 }, { 3, 4 } },
        { 176400.0, 14, 1, 2, 2, { 10, 5 }, {}, {}, { 3 }, { 3 } },
        { 192000.0, 14, 1, 2, 2, { 8, 5 }, {}, {}, { 3 }, { 3 } },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.rate);
        RackSaturator standard, studio;
        standard.prepare (row.rate, 1);
        studio.prepare (row.rate, 2);
        EXPECT_EQ (standard.getLatency(), row.latency);
        EXPECT_EQ (studio.getLatency(), row.latency);
        EXPECT_EQ (standard.factor, row.factorStd);
        EXPECT_EQ (studio.factor, row.factorStudio);
        EXPECT_LE (standard.pad, 64);
        EXPECT_LE (studio.pad, 64);

        const auto a = RackSaturator::planFor (row.rate, 1);
        const auto b = RackSaturator::planFor (row.rate, 2);
        ASSERT_EQ (a.limitCount, row.limitCount);
        for (int i = 0; i < a.limitCount; ++i)
        {
            EXPECT_EQ (a.limitOrder[i], row.limitOrders[(size_t) i]);
            EXPECT_EQ (a.limitStep[i], a.limitCount == 2 && i == 0 ? 2 : 1);
        }
        ASSERT_EQ (a.stages, (int) row.upStd.size());
        ASSERT_EQ (b.stages, (int) row.upStudio.size());
        for (int i = 0; i < a.stages; ++i)
        {
            EXPECT_EQ (a.upOrder[i], row.upStd[(size_t) i]);
            EXPECT_EQ (a.downOrder[i], row.downStd[(size_t) i]);
        }
        for (int i = 0; i < b.stages; ++i)
        {
            EXPECT_EQ (b.upOrder[i], row.upStudio[(size_t) i]);
            EXPECT_EQ (b.downOrder[i], row.downStudio[(size_t) i]);
        }
    }
}

TEST (RackSaturatorPlan, EveryHostRateGivesFiniteCoefficientsAndLatency)
{
    // 50–80 kHz and 100–160 kHz are the rates where a 20 kHz pass band does not fit the
    // band-limit stage; 64 and 128 kHz sit in the middle of them.
    std::vector<double> rates { 22050.0, 32000.0, 50000.0, 50001.0, 64000.0, 79999.0, 80000.0, 100000.0,
                                128000.0, 159999.0, 160000.0, 352800.0, 384000.0 };
    for (double r = 22050.0; r <= 384000.0; r += 2750.0)
        rates.push_back (r);

    for (double rate : rates)
    {
        SCOPED_TRACE (rate);
        for (int q : { 1, 2 })
        {
            const auto p = RackSaturator::planFor (rate, q);
            ASSERT_TRUE (std::isfinite (p.delay1k) && std::isfinite (p.delay200));
            EXPECT_GT (p.delay1k, 0.0);
            for (int i = 0; i < p.limitCount; ++i)
            {
                EXPECT_GE (p.limitOrder[i], 2);
                for (int k = 0; k < p.limitOrder[i]; ++k)
                    ASSERT_TRUE (std::isfinite (p.limitCoefs[i][k]) && std::abs (p.limitCoefs[i][k]) < 1.0);
            }
            for (int i = 0; i < p.stages; ++i)
                for (int k = 0; k < 16; ++k)
                    ASSERT_TRUE (std::isfinite (p.upCoefs[i][k]) && std::isfinite (p.downCoefs[i][k]));
        }
        RackSaturator standard, studio;
        standard.prepare (rate, 1);
        studio.prepare (rate, 2);
        EXPECT_EQ (standard.getLatency(), studio.getLatency());
        EXPECT_GT (standard.getLatency(), 0);
        EXPECT_LT (standard.getLatency(), 64);
        EXPECT_LE (standard.pad, 64);
        EXPECT_LE (studio.pad, 64);

        // And the signal comes through: finite, and a tone at full level once the chain settles.
        const auto in = sine (1000.0, rate, 1024, 0.5f);
        for (auto* s : { &standard, &studio })
        {
            const auto o = runChannel (*s, in, driveCurve (1.0f, 1.0f));
            ASSERT_TRUE (std::all_of (o.out.begin(), o.out.end(), [] (float v) { return std::isfinite (v); }));
            EXPECT_NEAR (measure::peak (o.dry.data() + 512, 512), 0.5, 0.01);
        }
    }
}

// A click through the saturator arrives where the reported latency says, on the dry and the
// coloured outputs, in both qualities and at rates with and without band limiting. The click is
// a 2 ms raised-cosine pulse: the half-band stages delay the top octave a little more than the
// body of the sound, and the latency the host compensates is that of the body. The pads are
// whole oversampled samples, so at factor 1 and 2 the alignment is good to about half a sample.
TEST (RackSaturatorLatency, ClickArrivesAtTheReportedLatency)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 64000.0, 88200.0, 96000.0, 128000.0, 176400.0, 192000.0,
                         384000.0 })
    {
        for (int q : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, quality " + juce::String (q));
            RackSaturator s;
            s.prepare (rate, q);
            const int width = (int) std::lround (0.002 * rate) | 1; // odd: one centre sample
            const int centre = 200 + width / 2;
            std::vector<float> in ((size_t) (400 + width), 0.0f);
            for (int i = 0; i < width; ++i)
                in[(size_t) (200 + i)] = 0.5f * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi
                                                                                 * (i + 1) / (width + 1)));
            const auto o = runChannel (s, in, driveCurve (0.12f));
            EXPECT_NEAR (peakPosition (o.dry) - centre, s.getLatency(), 0.65);
            EXPECT_NEAR (peakPosition (o.out) - centre, s.getLatency(), 0.65);
            if (s.factor >= 4)
            {
                EXPECT_EQ (argMaxAbs (o.dry) - centre, s.getLatency());
            }
            EXPECT_NEAR (o.dry[(size_t) (centre + s.getLatency())], 0.5f, 0.01f);
            EXPECT_TRUE (std::all_of (o.out.begin(), o.out.end(), [] (float v) { return std::isfinite (v); }));
        }
    }
}

//==============================================================================
namespace
{
// Steady-state gain in dB of the dry output for a sine at freq (projection on the input's phasor).
double dryGainDb (RackSaturator& s, double freq, double rate)
{
    s.reset();
    const int n = 1 << 14;
    const auto in = sine (freq, rate, n, 0.5f);
    const auto o = runChannel (s, in, RackSaturator::Curve {});
    std::complex<double> a, b;
    for (int i = n / 2; i < n; ++i)
    {
        const auto e = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * freq * i / rate);
        a += (double) in[(size_t) i] * e;
        b += (double) o.dry[(size_t) i] * e;
    }
    return 20.0 * std::log10 (std::abs (b) / std::abs (a) + 1e-30);
}
} // namespace

// The dry branch is the rack's dry signal in STANDARD and STUDIO: flat through the audio band,
// and above 50 kHz host rates band-limited so ultrasonic content never reaches the curves.
// At 64 and 128 kHz the band limit's design rate is too low for a 20 kHz pass band; it passes
// to 0.24 of that rate (15.4 kHz) instead.
TEST (RackSaturatorResponse, DryBranchIsFlatInBandAndStopsUltrasonics)
{
    struct Row
    {
        double rate, passTo;
        std::vector<double> stops;
    };
    const std::vector<Row> rows {
        { 44100.0, 18000.0, {} },
        { 48000.0, 19000.0, {} },
        { 64000.0, 15000.0, { 17500.0, 25000.0, 31000.0 } },
        { 88200.0, 19000.0, { 25000.0, 35000.0, 43000.0 } },
        { 96000.0, 19000.0, { 29000.0, 40000.0, 47000.0 } },
        { 128000.0, 15000.0, { 17500.0, 25000.0, 40000.0 } },
        { 192000.0, 19000.0, { 29000.0, 50000.0, 80000.0, 95000.0 } },
        { 384000.0, 19000.0, { 80000.0, 150000.0 } },
    };
    for (const auto& row : rows)
    {
        for (int q : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (row.rate) + " Hz, quality " + juce::String (q));
            RackSaturator s;
            s.prepare (row.rate, q);
            for (double f : { 100.0, 1000.0, 0.5 * row.passTo, row.passTo })
                EXPECT_NEAR (dryGainDb (s, f, row.rate), 0.0, 0.05) << f << " Hz";
            for (double f : row.stops)
                EXPECT_LT (dryGainDb (s, f, row.rate), -100.0) << f << " Hz";
        }
    }
}

// Drive makes harmonics far above the host band; run at the host rate they fold back as
// inharmonic tones. Oversampled they must stay well below that.
TEST (RackSaturatorResponse, DrivenHighToneAliasesFarLessThanAtTheHostRate)
{
    const double rate = 48000.0;
    const int order = 14, n = 1 << order;
    const double freq = 1707.0 * rate / n; // on a bin, about 5 kHz
    const auto in = sine (freq, rate, n + 4096, 0.8f);
    const auto curve = driveCurve (1.0f, 0.5f);

    // Energy outside the harmonic bins (and DC), below 20 kHz, relative to the fundamental.
    auto inharmonicDb = [&] (const float* x)
    {
        const auto spectrum = measure::magnitudeSpectrum (x, n, order);
        double fundamental = 0.0, alias = 0.0;
        for (size_t b = 3; b < spectrum.size(); ++b)
        {
            const double f = (double) b * rate / n;
            if (f > 20000.0)
                break;
            const double h = f / freq;
            const bool harmonic = std::abs (h - std::round (h)) * freq < 6.0 * rate / n;
            if (harmonic && std::round (h) == 1.0)
                fundamental = std::max (fundamental, spectrum[b]);
            if (! harmonic)
                alias += spectrum[b] * spectrum[b];
        }
        return 10.0 * std::log10 (alias + 1e-30) - 20.0 * std::log10 (fundamental);
    };

    std::vector<float> hostRate (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        hostRate[i] = curve.apply (in[i]);
    const double atHostRate = inharmonicDb (hostRate.data() + 4096);

    for (int q : { 1, 2 })
    {
        SCOPED_TRACE (q);
        RackSaturator s;
        s.prepare (rate, q);
        const auto o = runChannel (s, in, curve);
        const double oversampled = inharmonicDb (o.out.data() + 4096);
        EXPECT_GT (atHostRate, -40.0); // the test tone really does alias at the host rate
        EXPECT_LT (oversampled, atHostRate - (q == 1 ? 30.0 : 80.0)) << "host rate " << atHostRate;
    }
}

//==============================================================================
// With the clean curve at rest (no drive, no fold) the clean output is the dry output, sample for
// sample; when drive comes in, the clean decimators continue from the dry ones without a jump.
TEST (RackSaturatorOutputs, IdleCleanOutputFollowsDryAndStartsWithoutAJump)
{
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        RackSaturator s;
        s.prepare (rate, 2);
        const auto in = sine (220.0, rate, 4096, 0.3f);
        RackSaturator::Curve identity;
        const auto coloured = driveCurve (0.12f);
        std::vector<float> a (in.size()), b (in.size()), d (in.size());
        s.runBoth (0, in.data(), a.data(), b.data(), d.data(), 2048, coloured, identity);
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (b[(size_t) i], d[(size_t) i]) << i;
        EXPECT_TRUE (s.startFlag[0][1]);

        // Gentle drive on the clean curve from the next block on.
        const auto light = driveCurve (0.001f);
        s.runBoth (0, in.data() + 2048, a.data() + 2048, b.data() + 2048, d.data() + 2048, 2048, coloured, light);
        const double ownStep = measure::maxStep (d.data(), 4096);
        EXPECT_LT (measure::maxStep (b.data() + 2000, 100), 1.2 * ownStep);
        EXPECT_LT (std::abs (b[2048] - d[2048]), 0.01f);
        EXPECT_FALSE (s.startFlag[0][1]);
    }
}

// The single-output run and the both-outputs run compute the same signals.
TEST (RackSaturatorOutputs, SingleAndBothOutputRunsAgree)
{
    RackSaturator one, both;
    one.prepare (44100.0, 1);
    both.prepare (44100.0, 1);
    const auto in = sine (1234.0, 44100.0, 3000, 0.7f);
    const auto coloured = driveCurve (0.6f, 0.3f);
    std::vector<float> a (in.size()), b (in.size()), d (in.size()), a1 (in.size()), d1 (in.size());
    both.runBoth (1, in.data(), a.data(), b.data(), d.data(), (int) in.size(), coloured, coloured);
    one.run (1, in.data(), a1.data(), d1.data(), (int) in.size(), coloured, coloured, 0);
    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_EQ (a[i], a1[i]) << i;
        ASSERT_EQ (d[i], d1[i]) << i;
        ASSERT_EQ (b[i], a1[i]) << i;
    }
}

// The oversampled curve runs its drive in SIMD lanes: within float rounding of the scalar curve
// for every drive and fold, over the whole range the tanh sees, silence stays exact zeros, and a
// run whose length is no multiple of the lanes rounds its last samples alike.
TEST (RackSaturatorCurve, BlockCurveMatchesTheScalarCurveToFloatRounding)
{
    std::vector<float> in;
    for (int i = -4000; i <= 4000; ++i)
        in.push_back (0.0025f * (float) i);
    in.insert (in.end(), { 0.0f, -0.0f, 1e-30f, -1e-30f, 30.0f, -30.0f, 1e6f });
    for (const auto& curve : { driveCurve (0.0f), driveCurve (0.5f), driveCurve (1.0f), driveCurve (0.6f, 0.3f) })
    {
        std::vector<float> block ((size_t) in.size());
        // A signal's worth of samples at a time, through the same call the saturator makes.
        for (size_t start = 0; start < in.size(); start += 511)
        {
            const int n = (int) std::min<size_t> (511, in.size() - start);
            curve.applyBlock (in.data() + start, block.data() + start, n);
        }
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float expected = curve.apply (in[i]);
            ASSERT_NEAR (block[i], expected, 2.5e-7f * std::max (1.0f, std::abs (expected))) << "input " << in[i];
            if (in[i] == 0.0f)
            {
                ASSERT_EQ (block[i], 0.0f);
            }
        }
    }
}
