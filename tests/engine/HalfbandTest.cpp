// Halfband designs, stages and cascades measured against what they are designed for: coefficient counts, stopband
// depth from the FFT of the impulse response, group delay against the measured phase of a tone, and in-band tones
// through interpolator and decimator.
#include "FilterResponse.h"
#include "common/AudioMeasure.h"
#include "engine/HalfbandDecimator.h"
#include "engine/HalfbandDesign.h"
#include "engine/HalfbandInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Corvelle;

namespace
{
constexpr double pi = 3.141592653589793;

// Impulse response of a stage's low-pass at its higher rate: an impulse on the odd input sample gives the even
// taps at the output, one on the even sample the odd taps.
std::vector<double> stageImpulseResponse (const double* coefs, int n, int length)
{
    std::vector<double> h ((size_t) length);
    HalfbandStage stage;
    stage.setCoefficients (coefs, n);
    for (int phase = 0; phase < 2; ++phase)
    {
        stage.reset();
        for (int j = 0; j < length / 2; ++j)
        {
            const bool hit = j == 0;
            const float x0 = hit && phase == 1 ? 1.0f : 0.0f;
            const float x1 = hit && phase == 0 ? 1.0f : 0.0f;
            h[(size_t) (2 * j + phase)] = stage.decimate (0, x0, x1);
        }
    }
    return h;
}

std::vector<float> sine (double freq, double rate, int n, double amplitude = 1.0)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * freq * i / rate));
    return x;
}

// Runs host-rate input up through the interpolator (factor F) into `up`, then down through the decimator.
std::vector<float> roundTrip (const std::vector<float>& in, double hostRate, int factor, std::vector<float>& up)
{
    HalfbandInterpolator interpolator;
    interpolator.prepare (hostRate, factor);
    HalfbandDecimator decimator;
    decimator.prepare (hostRate, factor);
    up.assign (in.size() * (size_t) factor, 0.0f);
    std::vector<float> out (in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        const int produced = interpolator.process (in[i], up.data() + i * (size_t) factor);
        EXPECT_EQ (produced, factor);
        out[i] = decimator.process (0, up.data() + i * (size_t) factor);
    }
    return out;
}

// Least-squares fit of a sin (w t) + b cos (w t) over t = (offset + i * step) / rate, i >= skip: amplitude and phase.
struct Tone
{
    double amplitude, phase;
};
Tone fitTone (const std::vector<float>& x, size_t skip, double freq, double rate, double offset = 0, double step = 1)
{
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = skip; i < x.size(); ++i)
    {
        const double w = 2.0 * pi * freq * (offset + step * (double) i) / rate;
        const double sn = std::sin (w), cs = std::cos (w);
        ss += sn * sn;
        sc += sn * cs;
        cc += cs * cs;
        xs += x[i] * sn;
        xc += x[i] * cs;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return { std::sqrt (a * a + b * b), std::atan2 (b, a) };
}

double levelDb (const std::vector<float>& x, size_t skip, double freq, double rate)
{
    const int order = 14;
    const auto spectrum = measure::magnitudeSpectrum (x.data() + skip, (int) (x.size() - skip), order);
    return measure::levelAt (spectrum, freq, rate, order);
}
} // namespace

TEST (HalfbandDesign, StageRuleGivesTheSmallestCountReaching120dB)
{
    struct Case
    {
        double rate;
        int count;
        double transition;
    };
    const Case cases[] = { { 64000, 12, 0.02 },    { 88200, 10, 0.0465 },  { 96000, 8, 0.0833 },
                           { 176400, 4, 0.2732 },  { 192000, 4, 0.2917 },  { 352800, 3, 0.3866 },
                           { 384000, 3, 0.3958 },  { 705600, 2, 0.4433 },  { 768000, 2, 0.4479 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        double coefs[16] {};
        double transition = 0;
        const int n = HalfbandDesign::designForRate (c.rate, coefs, transition);
        EXPECT_EQ (n, c.count);
        EXPECT_NEAR (transition, c.transition, 1e-4);

        // The designed (double) response at the mirror of 20 kHz reaches the target; one coefficient fewer does not.
        const double b = std::min (20000.0 / c.rate, 0.24);
        EXPECT_LE (20.0 * std::log10 (std::abs (HalfbandDesign::response (coefs, n, 0.5 - b))), -120.0);
        double fewer[16] {};
        HalfbandDesign::design (fewer, n - 1, transition);
        EXPECT_GT (20.0 * std::log10 (std::abs (HalfbandDesign::response (fewer, n - 1, 0.5 - b))), -120.0);

        // Coefficients rise from near 0 towards 1.
        for (int i = 1; i < n; ++i)
            EXPECT_GT (coefs[i], coefs[i - 1]);
        EXPECT_GT (coefs[0], 0.0);
        EXPECT_LT (coefs[n - 1], 1.0);
    }
}

TEST (HalfbandStage, ImpulseResponseSpectrumReachesTheStopbandDepth)
{
    // Measured on the float stage as it runs. At a 64 kHz stage (the narrowest transition, only for host rates
    // below 41.7 kHz) rounding the 12 coefficients to float costs a few dB of the designed 123 dB.
    struct Case
    {
        double rate;
        double stopLimitDb;
    };
    const Case cases[] = { { 64000, -114.0 },  { 88200, -120.0 },  { 96000, -120.0 }, { 176400, -120.0 },
                           { 192000, -120.0 }, { 352800, -120.0 }, { 705600, -120.0 } };
    const int length = 8192;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        double coefs[16] {};
        double transition = 0;
        const int n = HalfbandDesign::designForRate (c.rate, coefs, transition);
        const auto mag = filterResponse::fftMagnitude (stageImpulseResponse (coefs, n, length));

        const double b = std::min (20000.0 / c.rate, 0.24);
        double worstStop = -400, worstPass = 0;
        for (size_t k = 0; k < mag.size(); ++k)
        {
            const double f = (double) k / length;
            const double db = 20.0 * std::log10 (mag[k] + 1e-300);
            if (f >= 0.5 - b)
                worstStop = std::max (worstStop, db);
            if (f <= b)
                worstPass = std::max (worstPass, std::abs (db));
        }
        EXPECT_LE (worstStop, c.stopLimitDb);
        EXPECT_LT (worstPass, 0.001);  // flat up to 20 kHz
        EXPECT_NEAR (20.0 * std::log10 (mag[length / 4]), -3.01, 0.01);  // half power at a quarter of the rate
    }
}

TEST (HalfbandDecimator, StagesAndDelayFollowTheFactor)
{
    HalfbandDecimator d;
    d.prepare (44100, 4);
    ASSERT_EQ (d.numStages, 2);
    EXPECT_EQ (d.stageDesign[0].numCoefs, 4);
    EXPECT_DOUBLE_EQ (d.stageDesign[0].inputRate, 176400);
    EXPECT_NEAR (d.stageDesign[0].transition, 0.2732, 1e-4);
    EXPECT_EQ (d.stageDesign[1].numCoefs, 10);
    EXPECT_DOUBLE_EQ (d.stageDesign[1].inputRate, 88200);
    EXPECT_NEAR (d.stageDesign[1].transition, 0.0465, 1e-4);
    EXPECT_NEAR (d.decimatorDelay, 2.97, 0.01);

    // The reported delay is the one tones around 1 kHz actually see: the slope of their measured phase.
    // Output i belongs to input sample 4i + 3, the last of its frame.
    const double rate = 44100.0 * 4;
    const int n = 8192;
    double phase[2];
    const double freqs[2] = { 950.0, 1050.0 };
    for (int t = 0; t < 2; ++t)
    {
        d.reset();
        const auto in = sine (freqs[t], rate, n * 4);
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = d.process (0, in.data() + 4 * i);
        const Tone tone = fitTone (out, 1000, freqs[t], rate, 3.0, 4.0);
        EXPECT_NEAR (tone.amplitude, 1.0, 1e-5);
        phase[t] = tone.phase;
    }
    const double measuredDelay = -(phase[1] - phase[0]) / (2.0 * pi * (freqs[1] - freqs[0])) * 44100.0;
    EXPECT_NEAR (measuredDelay, d.decimatorDelay, 0.01);

    const struct
    {
        int factor, stages;
    } factors[] = { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 8, 3 }, { 16, 3 } };
    for (const auto& f : factors)
    {
        d.prepare (48000, f.factor);
        EXPECT_EQ (d.numStages, f.stages) << f.factor;
        HalfbandInterpolator up;
        up.prepare (48000, f.factor);
        EXPECT_EQ (up.numStages, f.stages) << f.factor;
    }
    d.prepare (48000, 1);
    EXPECT_EQ (d.decimatorDelay, 0.0);
    const float single = 0.25f;
    EXPECT_EQ (d.process (1, &single), 0.25f);

    // A run of stages reports the share of the delay behind it.
    d.prepare (44100, 8);
    EXPECT_NEAR (d.delayOfStages (0, 1) + d.delayOfStages (1, 3), d.decimatorDelay, 1e-12);
}

TEST (HalfbandCascade, PassesInBandTonesAndRejectsImages)
{
    struct Case
    {
        double host;
        int factor;
        double freq;
    };
    const Case cases[] = { { 44100, 2, 1000 },  { 44100, 4, 1000 },  { 44100, 4, 19000 }, { 44100, 8, 10000 },
                           { 48000, 4, 19500 }, { 96000, 2, 5000 },  { 96000, 2, 20000 }, { 22050, 8, 8000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.host << " x" << c.factor << " " << c.freq << " Hz");
        const int n = 24576;
        std::vector<float> up;
        const auto out = roundTrip (sine (c.freq, c.host, n, 0.5), c.host, c.factor, up);
        const double osRate = c.host * c.factor;

        EXPECT_NEAR (fitTone (out, 4096, c.freq, c.host).amplitude, 0.5, 0.5e-4);
        EXPECT_NEAR (fitTone (up, 4096 * (size_t) c.factor, c.freq, osRate).amplitude, 0.5, 0.5e-4);
        // The first image of the interpolated tone sits at host - freq; every halving removes it.
        EXPECT_LT (levelDb (up, 4096 * (size_t) c.factor, c.host - c.freq, osRate), -110.0);
    }
}

TEST (HalfbandDecimator, RejectsTonesThatWouldAlias)
{
    // At 44.1 kHz x4: tones above the host band at the oversampled rate must not fold into the audible band.
    HalfbandDecimator d;
    d.prepare (44100, 4);
    const double rate = 176400;
    for (double freq : { 26000.0, 30000.0, 50000.0, 80000.0 })
    {
        SCOPED_TRACE (freq);
        d.reset();
        const int n = 16384;
        const auto in = sine (freq, rate, n * 4, 0.5);
        std::vector<float> out ((size_t) n);
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = d.process (0, in.data() + 4 * i);
        double folded = std::fmod (freq, 44100.0);
        if (folded > 22050.0)
            folded = 44100.0 - folded;
        const auto spectrum = measure::magnitudeSpectrum (out.data() + 2048, n - 2048, 13);
        EXPECT_LT (measure::levelAt (spectrum, folded, 44100, 13), -110.0);
    }
}

TEST (HalfbandDecimator, ProcessRangeHalvesPerStageAndStopsAtTheStageCount)
{
    HalfbandDecimator reference, d;
    reference.prepare (48000, 2);
    d.prepare (48000, 2);

    float a[5] = { 0.1f, -0.4f, 0.7f, 0.2f, 0.9f };
    float b[4] = { 0.1f, -0.4f, 0.7f, 0.2f };
    EXPECT_EQ (d.processRange (0, a, 5, 0, 3), 2);  // the odd fifth sample is ignored
    EXPECT_EQ (reference.processRange (0, b, 4, 0, 1), 2);
    EXPECT_EQ (a[0], b[0]);
    EXPECT_EQ (a[1], b[1]);

    float c[4] = { 1, 2, 3, 4 };
    EXPECT_EQ (d.processRange (0, c, 4, 1, 3), 4);  // firstStage >= numStages: untouched
    EXPECT_EQ (d.processRange (0, c, 4, 0, 0), 4);
    EXPECT_EQ (c[3], 4.0f);
    EXPECT_EQ (d.processRange (1, c, 1, 0, 1), 0);  // fewer than two samples: nothing to decimate

    // Channels keep separate states.
    HalfbandDecimator two;
    two.prepare (48000, 4);
    float left[4] = { 1, 0, 0, 0 }, right[4] = { 0, 0, 0, 0 };
    two.process (0, left);
    EXPECT_EQ (two.process (1, right), 0.0f);
}

TEST (HalfbandStage, SmallCountsPassThroughOrAverage)
{
    const double one[1] = { 0.5 };
    HalfbandStage s;
    s.setCoefficients (one, 1);
    EXPECT_EQ (s.numCoefs, 1);
    // Path A: y = 0.5 (x - y') + x' on the odd sample; path B passes the even sample.
    EXPECT_FLOAT_EQ (s.decimate (0, 0.3f, 1.0f), 0.5f * (0.5f * 1.0f + 0.3f));
    float a = 0, b = 0;
    s.reset();
    s.interpolate (0, 1.0f, a, b);
    EXPECT_FLOAT_EQ (a, 0.5f);
    EXPECT_FLOAT_EQ (b, 1.0f);

    s.setCoefficients (one, 0);
    EXPECT_FLOAT_EQ (s.decimate (1, 0.3f, 1.0f), 0.65f);
    s.interpolate (1, 0.7f, a, b);
    EXPECT_EQ (a, 0.7f);
    EXPECT_EQ (b, 0.7f);
    s.setCoefficients (one, -3);
    EXPECT_FLOAT_EQ (s.decimate (0, 0.2f, 0.4f), 0.3f);

    // More than 16 coefficients are cut to 16; unused slots stay 0.
    double many[20];
    for (int i = 0; i < 20; ++i)
        many[i] = 0.01 * (i + 1);
    s.setCoefficients (many, 20);
    EXPECT_EQ (s.numCoefs, 16);
    EXPECT_FLOAT_EQ (s.coefs[15], 0.16f);
    s.setCoefficients (many, 3);
    EXPECT_EQ (s.coefs[3], 0.0f);

    // design writes nothing for a count of 0 or less.
    double untouched[2] = { 7, 7 };
    HalfbandDesign::design (untouched, 0, 0.1);
    HalfbandDesign::design (untouched, -2, 0.1);
    EXPECT_EQ (untouched[0], 7.0);
}

TEST (HalfbandDesign, GroupDelayStaysContinuousAcrossPhaseWraps)
{
    // The phase of the low-pass wraps from -pi to +pi many times across the band. Right at a wrap the two phases
    // that the delay is measured from lie on either side of it; the delay there must equal its neighbours'.
    double coefs[16] {};
    double transition = 0;
    const int n = HalfbandDesign::designForRate (64000, coefs, transition);
    auto phase = [&] (double f) { return std::arg (HalfbandDesign::response (coefs, n, f)); };

    int wraps = 0;
    const int steps = 4000;
    for (int i = 0; i < steps; ++i)
    {
        double lo = 0.24 * i / steps, hi = 0.24 * (i + 1) / steps;
        if (! (phase (lo) < -2.0 && phase (hi) > 2.0))
            continue;
        for (int b = 0; b < 60; ++b)
        {
            const double mid = 0.5 * (lo + hi);
            (phase (mid) < 0.0 ? lo : hi) = mid;
        }
        const double f = 0.5 * (lo + hi);
        const double atWrap = HalfbandDesign::groupDelay (coefs, n, f);
        const double beside = HalfbandDesign::groupDelay (coefs, n, f + 1e-4);
        EXPECT_NEAR (atWrap, beside, 0.05 * beside) << "wrap at " << f;
        ++wraps;
    }
    EXPECT_GE (wraps, 2);

    // Across the band the delay is positive and smooth, and agrees with a wider phase slope.
    double previous = HalfbandDesign::groupDelay (coefs, n, 0.001);
    for (int i = 1; i <= 2000; ++i)
    {
        const double f = 0.24 * i / 2000.0;
        const double d = HalfbandDesign::groupDelay (coefs, n, f);
        ASSERT_TRUE (d > 0.0 && d < 200.0) << f << ": " << d;
        ASSERT_LT (std::abs (d - previous), 5.0) << f;
        previous = d;
    }
    const double f = 0.2;
    const double slope = -std::arg (HalfbandDesign::response (coefs, n, f + 1e-4) / HalfbandDesign::response (coefs, n, f - 1e-4))
                         / (2.0 * pi * 2e-4);
    EXPECT_NEAR (HalfbandDesign::groupDelay (coefs, n, f), slope, 1e-3 * slope);
}

TEST (HalfbandCascade, StaysFiniteAndBoundedUnderExtremeInput)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int n = 4096;
    struct Signal
    {
        const char* name;
        float amplitude;
        int kind;  // 0 noise, 1 DC, 2 impulses, 3 silence
    };
    const Signal signals[] = { { "noise", 1.0f, 0 }, { "dc", 1.0f, 1 }, { "huge dc", 1e30f, 1 }, { "impulses", 1.0f, 2 }, { "silence", 0.0f, 3 } };
    for (int factor : { 2, 4, 8 })
        for (const auto& sig : signals)
        {
            SCOPED_TRACE (testing::Message() << sig.name << " x" << factor);
            std::vector<float> in ((size_t) n);
            for (int i = 0; i < n; ++i)
                in[(size_t) i] = sig.kind == 0 ? noise (rng) * sig.amplitude
                               : sig.kind == 1 ? sig.amplitude
                               : sig.kind == 2 ? (i % 97 == 0 ? sig.amplitude : 0.0f)
                                               : 0.0f;
            std::vector<float> up;
            const auto out = roundTrip (in, 44100, factor, up);
            double peakOut = 0, peakUp = 0;
            for (float v : out)
            {
                ASSERT_TRUE (std::isfinite (v));
                peakOut = std::max (peakOut, (double) std::abs (v));
            }
            for (float v : up)
            {
                ASSERT_TRUE (std::isfinite (v));
                peakUp = std::max (peakUp, (double) std::abs (v));
            }
            EXPECT_LE (peakOut, 2.5 * sig.amplitude);
            EXPECT_LE (peakUp, 2.5 * sig.amplitude);
            if (sig.kind == 1)
            {
                EXPECT_NEAR (out.back(), sig.amplitude, 1e-5 * sig.amplitude);  // DC passes at unity gain
            }
            if (sig.kind == 3)
            {
                EXPECT_EQ (peakOut, 0.0);
            }
        }
}
