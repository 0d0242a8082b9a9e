// The true-peak limiter measured from outside: true peak of its output against an independent
// meter, its latency by cross-correlation, the gain's fall, hold and release, and its behaviour
// on silence and on non-finite or huge input.
#include "common/AudioMeasure.h"
#include "EffectsTestSignals.h"
#include "common/ReferenceLoudness.h"
#include "effects/TruePeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace fxtest;

namespace
{
// Runs a whole signal through the limiter in chunks of 256, as the output chain does.
Stereo limit (Corvelle::TruePeakLimiter& lim, Stereo s, float* maxReduction = nullptr)
{
    // The signal is taken by value and processed in place, so the caller's input survives for
    // comparison with the result. The limiter is neither prepared nor reset here: gain and delay
    // state carry over between chunks and between calls on the same object.
    float red = 0.0f;
    for (int k = 0; k < s.size(); k += 256)
    {
        // The last chunk may be short: 9600 samples make 37 chunks of 256 and one of 128.
        const int n = std::min (256, s.size() - k);
        lim.process (s.l.data() + k, s.r.data() + k, n);
        // reductionDb is read after every chunk because a later chunk can replace it; the largest
        // value is what the caller gets.
        red = std::max (red, lim.reductionDb);
    }
    if (maxReduction != nullptr)
        *maxReduction = red;
    return s;
}

// A fixed seed gives the same samples on each run. Callers pass different seeds for left and
// right, so a channel mix-up would show.
std::vector<float> noise (int n, float amplitude, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = d (gen);
    return x;
}
} // namespace

namespace
{
struct HotCase
{
    double rate;
    float ceilingDb;
    double expectedCeiling; // after clamping to -6..0
};
} // namespace

class LimiterOnHotSignal : public ::testing::TestWithParam<HotCase> {};

TEST_P (LimiterOnHotSignal, TruePeakStaysUnderCeilingWithoutSquashing)
{
    const auto c = GetParam();
    Corvelle::TruePeakLimiter lim;
    lim.setCeiling (c.ceilingDb);
    lim.prepare (c.rate);

    // Peaks of +12 dBFS: the limiter works hard all the time.
    const Stereo out = limit (lim, sawChord (c.rate, 2.0, 4.0));
    // Stops the test before any measuring: a NaN can vanish in std::max and leave a peak that
    // looks valid.
    ASSERT_TRUE (std::all_of (out.l.begin(), out.l.end(), [] (float v) { return std::isfinite (v); }));

    measure::ReferenceLoudness ref (2, c.rate);
    ref.add (out.l.data(), out.r.data(), out.size());
    EXPECT_LE (ref.truePeakDb(), c.expectedCeiling) << "independent meter";

    // Measuring starts after the latency, since the output before that holds only the delay line's
    // initial content.
    const int from = lim.getLatencySamples();
    const double fine = toDb (std::max (fineTruePeak (out.l, from, out.size()), fineTruePeak (out.r, from, out.size())));
    EXPECT_LE (fine, c.expectedCeiling) << "16x band-limited reconstruction";

    // Limiting, not muting: the loudest samples come within 2.5 dB of the ceiling.
    const double samplePeak = toDb (std::max (measure::peak (out.l.data(), out.size()), measure::peak (out.r.data(), out.size())));
    // With a ceiling of -1 dB the loudest sample must therefore lie above -3.5 dB.
    EXPECT_GT (samplePeak, c.expectedCeiling - 2.5);
}

INSTANTIATE_TEST_SUITE_P (RatesAndCeilings, LimiterOnHotSignal,
                          ::testing::Values (HotCase { 48000.0, -1.0f, -1.0 }, HotCase { 44100.0, -1.0f, -1.0 },
                                             HotCase { 96000.0, -1.0f, -1.0 }, HotCase { 48000.0, -6.0f, -6.0 },
                                             HotCase { 48000.0, 0.0f, 0.0 },
                                             // outside -6..0: clamped
                                             HotCase { 48000.0, 4.0f, 0.0 }, HotCase { 48000.0, -20.0f, -6.0 }));

TEST (TruePeakLimiter, FullScaleSineNearNyquistStaysUnderCeiling)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double fraction : { 0.45, 0.49 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, f = " << fraction << " fs");
            Corvelle::TruePeakLimiter lim;
            lim.setCeiling (-1.0f);
            lim.prepare (rate);
            const int n = (int) rate;
            Stereo in (n);
            in.l = sine (rate, n, fraction * rate, 1.0, 0.3, 5.0);
            in.r = sine (rate, n, fraction * rate, 1.0, 1.1, 5.0);
            const Stereo out = limit (lim, in);
            // n is one second of samples, so the first 100 ms are left out and only the settled
            // part is judged.
            const int from = n / 10;
            const double tp = toDb (std::max (fineTruePeak (out.l, from, n), fineTruePeak (out.r, from, n)));
            // Tighter than the ceiling itself: the limit is 0.05 dB below -1 dB, plus 0.01 dB of
            // measuring tolerance, so -1.04 dB.
            EXPECT_LE (tp, -1.05 + 0.01);
            EXPECT_GT (tp, -4.5) << "the sine should be limited, not silenced";
        }
}

namespace
{
struct LatencyCase
{
    double rate;
    // Latency in samples, about 1.5 ms at the usual rates: 0.0015 * 44100 = 66.15 gives 66, and
    // 0.0015 * 48000 gives 72. At 1000 Hz that would be under 2 samples, yet 3 are expected.
    int expected;
};
} // namespace

class LimiterLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (LimiterLatency, EqualsLookAheadByCrossCorrelation)
{
    const auto c = GetParam();
    Corvelle::TruePeakLimiter lim;
    lim.prepare (c.rate);
    EXPECT_EQ (lim.getLatencySamples(), c.expected);

    // Noise well under the ceiling: the gain stays at unity and the output is the input, delayed.
    const int n = 8192;
    Stereo in (n);
    in.l = noise (n, 0.05f, 1);
    in.r = noise (n, 0.05f, 2);
    const Stereo out = limit (lim, in);
    EXPECT_EQ (measure::bestLag (in.l.data(), out.l.data(), n, 400), c.expected);
    EXPECT_EQ (measure::bestLag (in.r.data(), out.r.data(), n, 400), c.expected);
    // Exact equality, not a tolerance: at unity gain the samples must pass unaltered. At 48 kHz,
    // input sample 1000 is output sample 1072.
    EXPECT_EQ (out.l[(size_t) (1000 + c.expected)], in.l[1000]);
}

INSTANTIATE_TEST_SUITE_P (Rates, LimiterLatency,
                          ::testing::Values (LatencyCase { 44100.0, 66 }, LatencyCase { 48000.0, 72 },
                                             LatencyCase { 96000.0, 144 }, LatencyCase { 192000.0, 288 },
                                             LatencyCase { 1000.0, 3 } /* tiny rate: shortest interpolator */));

TEST (TruePeakLimiter, SinglePeakFallsInTimeHoldsThenReleasesAt15DbPerSecond)
{
    const double rate = 48000.0;
    Corvelle::TruePeakLimiter lim;
    lim.setCeiling (-1.0f);
    lim.prepare (rate);
    const int d = lim.getLatencySamples();
    // H, the hold time of 10 ms: 480 samples at 48 kHz.
    const int hold = (int) std::lround (0.01 * rate);

    // A small DC pilot shows the gain at every sample; one full-scale sample is the peak.
    const float pilot = 0.001f;
    const int n = 24000, at = 2000;
    Stereo in (n);
    std::fill (in.l.begin(), in.l.end(), pilot);
    std::fill (in.r.begin(), in.r.end(), pilot);
    in.l[at] = 1.0f;
    const Stereo out = limit (lim, in);

    // The gain is read from the right channel, which carries the pilot alone, while the peak is on
    // the left. This works only because both channels share one gain.
    auto gainAt = [&] (int i) { return (double) out.r[(size_t) i] / pilot; };
    // The level expected at the peak's exit is 0.05 dB under the ceiling: -1.05 dB, or about
    // 0.886.
    const double ceiling = std::pow (10.0, (-1.0 - 0.05) / 20.0);
    const int exit = at + d;

    EXPECT_NEAR (gainAt (exit - 200), 1.0, 1e-6) << "no reduction long before the peak";
    EXPECT_LE (std::abs (out.l[(size_t) exit]), ceiling) << "the peak leaves at or under the ceiling";
    EXPECT_GT (gainAt (exit), 0.8 * ceiling) << "and is not over-limited";

    // The fall is a ramp that ends exactly as the peak leaves: never a step.
    for (int i = exit - 200; i < exit; ++i)
        EXPECT_LE (std::abs (gainAt (i + 1) - gainAt (i)), 0.02) << "at " << i;

    // Held for H samples (give or take the interpolator's reach), then a rise of at most 15 dB/s.
    const double held = gainAt (exit);
    // The check ends 10 samples before the nominal hold does, which leaves room for the
    // interpolator's reach.
    for (int i = exit; i < exit + hold - 10; ++i)
        ASSERT_NEAR (gainAt (i), held, 1e-5) << "at " << i;
    // Largest rise per sample as a factor: 15 dB / 48000 is about 0.0003 dB, or 1.000036. The loop
    // below also covers the hold, where a constant gain meets the bound.
    const double step = std::pow (10.0, 15.0 / (20.0 * rate));
    for (int i = exit; i + 1 < n; ++i)
        ASSERT_LE (gainAt (i + 1), gainAt (i) * step * (1.0 + 1e-5)) << "at " << i;
    // 480 samples at 15 dB/s could give 0.15 dB, a factor of about 1.017; the check asks for far
    // less and only proves that the rise has begun.
    EXPECT_GT (gainAt (exit + hold + 480), held * 1.0005) << "the gain recovers after the hold";
    EXPECT_NEAR (gainAt (n - 1), 1.0, 1e-5) << "and returns to unity";
}

TEST (TruePeakLimiter, SilenceGivesDelayedSilenceAndNoReduction)
{
    Corvelle::TruePeakLimiter lim;
    lim.prepare (48000.0);
    // Starts at a value limit() cannot return, so the final 0 shows that it was written.
    float red = -1.0f;
    const Stereo out = limit (lim, Stereo (4096), &red);
    EXPECT_EQ (measure::peak (out.l.data(), out.size()), 0.0);
    EXPECT_EQ (measure::peak (out.r.data(), out.size()), 0.0);
    EXPECT_EQ (red, 0.0f);
}

TEST (TruePeakLimiter, NonFiniteInputComesOutAsSilenceWithoutDisturbingTheGain)
{
    Corvelle::TruePeakLimiter lim;
    lim.prepare (48000.0);
    const int d = lim.getLatencySamples();
    const int n = 4096;
    Stereo in (n);
    // An amplitude of 0.2 is about -14 dB, far below the ceiling, so any reduction could come only
    // from the non-finite samples.
    in.l = noise (n, 0.2f, 3);
    in.r = noise (n, 0.2f, 4);
    const float inf = std::numeric_limits<float>::infinity();
    in.l[1000] = std::numeric_limits<float>::quiet_NaN();
    in.r[1000] = inf;
    in.l[1500] = -inf;
    const Stereo out = limit (lim, in);

    for (int i = 0; i < n; ++i)
        ASSERT_TRUE (std::isfinite (out.l[(size_t) i]) && std::isfinite (out.r[(size_t) i])) << i;
    EXPECT_EQ (out.l[(size_t) (1000 + d)], 0.0f);
    EXPECT_EQ (out.r[(size_t) (1000 + d)], 0.0f);
    EXPECT_EQ (out.l[(size_t) (1500 + d)], 0.0f);
    // Everything else passes at unity gain.
    EXPECT_EQ (out.l[(size_t) (1200 + d)], in.l[1200]);
    EXPECT_EQ (out.r[(size_t) (3000 + d)], in.r[3000]);
    EXPECT_EQ (lim.reductionDb, 0.0f);
}

TEST (TruePeakLimiter, StaysFiniteAndBoundedOnExtremeInput)
{
    struct Case
    {
        const char* name;
        float value;
        // Flips the sign of every odd sample, which puts the signal at half the sample rate.
        bool alternate;
    };
    for (const Case c : { Case { "huge", 1.0e30f, false }, Case { "largest float", std::numeric_limits<float>::max(), false },
                          Case { "DC at full scale", 1.0f, false }, Case { "full-scale Nyquist", 1.0f, true } })
    {
        SCOPED_TRACE (c.name);
        Corvelle::TruePeakLimiter lim;
        lim.setCeiling (-1.0f);
        lim.prepare (48000.0);
        Stereo in (9600);
        for (int i = 0; i < in.size(); ++i)
            in.l[(size_t) i] = in.r[(size_t) i] = (c.alternate && (i & 1)) ? -c.value : c.value;
        const Stereo out = limit (lim, in);
        for (int i = 0; i < out.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.l[(size_t) i])) << i;
            // The -1 dB ceiling is 0.891 as a sample value; 0.9 sits just above it.
            ASSERT_LE (std::abs (out.l[(size_t) i]), 0.9f) << i;
        }
        EXPECT_TRUE (std::isfinite (lim.reductionDb));

        // However deep the reduction, the gain recovers afterwards (at 15 dB per second).
        const double before = lim.gain;
        // One second of silence through the same limiter; the output is dropped because only the
        // gain left behind matters.
        limit (lim, Stereo (48000));
        // Needed beside the next check, which a gain stuck at zero would also pass, as 0 times any
        // factor is 0.
        EXPECT_GT (lim.gain, 0.0);
        // One second allows 15 dB; asking for 13 dB, a factor of about 4.47, leaves room for the
        // hold. The minimum caps the demand at unity, where shallow reductions end up.
        EXPECT_GE (lim.gain, std::min (1.0, before * std::pow (10.0, 13.0 / 20.0)));
    }

    // Full-scale noise: bounded by the ceiling at the samples too.
    Corvelle::TruePeakLimiter lim;
    // No ceiling is set here, so the limiter's default has to keep the samples at or below -1 dB.
    lim.prepare (48000.0);
    Stereo in (48000);
    in.l = noise (in.size(), 1.0f, 5);
    in.r = noise (in.size(), 1.0f, 6);
    const Stereo out = limit (lim, in);
    EXPECT_LE (measure::peak (out.l.data(), out.size()), std::pow (10.0, -1.0 / 20.0));
    EXPECT_LE (measure::peak (out.r.data(), out.size()), std::pow (10.0, -1.0 / 20.0));
}
