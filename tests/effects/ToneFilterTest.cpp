#include "RackRig.h"

#include <gtest/gtest.h>

#include <complex>

using rackrig::Rig;

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

double magnitude (const std::vector<double>& h, double f, double rate)
{
    std::complex<double> sum = 0.0, phasor = 1.0;
    const std::complex<double> step = std::polar (1.0, -2.0 * pi * f / rate);
    for (double v : h)
    {
        sum += v * phasor;
        phasor *= step;
    }
    return std::abs (sum);
}

// The frequency where a monotonic low- or high-pass response crosses -3 dB (bisection in log f).
double corner (const std::vector<double>& h, double rate, bool highPass)
{
    double lo = 5.0, hi = 0.499 * rate;
    const double target = 1.0 / std::sqrt (2.0);
    for (int i = 0; i < 40; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        const bool above = magnitude (h, mid, rate) > target;
        if (above == highPass)
            hi = mid;
        else
            lo = mid;
    }
    return std::sqrt (lo * hi);
}

template <typename Step>
std::vector<double> impulseResponse (int length, Step&& step)
{
    std::vector<double> h ((size_t) length);
    for (int n = 0; n < length; ++n)
        h[(size_t) n] = step (n == 0 ? 1.0f : 0.0f);
    return h;
}

FxRack::Snapshot withTone (float tone)
{
    auto s = rackrig::transparent();
    s.tone = tone;
    return s;
}
} // namespace

// The tone control's corners: high-pass at 220 - 140 * tone Hz, low-pass at 4500 + 13500 * tone Hz,
// read as the -3 dB points of each filter's impulse response, in both filter sets.
TEST (ToneFilters, CornersFollowTheToneControl)
{
    for (double rate : { 48000.0, 44100.0, 96000.0 })
        for (float tone : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, tone " + std::to_string (tone));
            Rig rig (withTone (tone), rate);
            FxRack& rack = *rig.rack;
            ASSERT_FALSE (rack.colour.toneMatched);

            for (int set = 0; set < 2; ++set)
            {
                auto& roles = set == 0 ? rack.colour.mainTone : rack.colour.fadeTone;
                const int len = (int) (0.1 * rate); // long enough for the lowest high-pass to settle
                const auto hp = impulseResponse (len, [&] (float x) { return roles.highPass.process (0, x, false); });
                const auto lp = impulseResponse (2048, [&] (float x) { return roles.colourLowPass.process (1, x, false); });
                const auto clp = impulseResponse (2048, [&] (float x) { return roles.cleanLowPass.process (0, x, false); });

                EXPECT_NEAR (corner (hp, rate, true), 220.0 - 140.0 * tone, 0.003 * (220.0 - 140.0 * tone));
                EXPECT_NEAR (corner (lp, rate, false), 4500.0 + 13500.0 * tone, 0.003 * (4500.0 + 13500.0 * tone));
                EXPECT_NEAR (corner (clp, rate, false), 4500.0 + 13500.0 * tone, 0.003 * (4500.0 + 13500.0 * tone));
            }
        }
}

TEST (ToneFilters, PlainLowPassStaysBelowNyquist)
{
    Rig rig (withTone (1.0f), 32000.0);
    auto& roles = rig.rack->colour.mainTone;
    const auto lp = impulseResponse (8000, [&] (float x) { return roles.colourLowPass.process (0, x, false); });
    EXPECT_NEAR (corner (lp, 32000.0, false), 15680.0, 30.0);
}

// Without a table the matched filter is the 48 kHz Butterworth design; at 48 kHz it sounds as the
// plain filter does.
TEST (ToneFilters, UnmatchedToneSvfIsThe48kDesign)
{
    for (bool highPass : { false, true })
    {
        Corvelle::ToneSvfT<double> f;
        f.set (highPass ? 150.0f : 9000.0f, highPass);
        const auto h = impulseResponse (8000, [&] (float x) { return (float) f.process (0, x); });
        EXPECT_NEAR (corner (h, 48000.0, highPass), highPass ? 150.0 : 9000.0, highPass ? 0.5 : 20.0);
    }
}

// The correction runs on the filter's own output: tap j weighs the output j samples ago, and the two
// side outputs add with their weights. A table whose only tap is tap 3 delays the filter by 3 samples.
TEST (ToneFilters, CorrectionTapsWeighPastOutputs)
{
    constexpr int nodes = Corvelle::ToneSvfT<double>::numNodes, size = Corvelle::ToneSvfT<double>::nodeSize;
    auto table = std::make_shared<std::vector<double>> ((size_t) nodes * size, 0.0);
    for (int i = 0; i < nodes; ++i)
    {
        const double fc = 20.0 * std::pow (1000.0, i / 240.0);
        double* node = table->data() + (size_t) i * size;
        node[0] = std::tan (pi * fc / 44100.0);
        node[1] = std::sqrt (2.0);
        node[2 + 3] = 1.0;  // low-pass: tap 3
        node[20 + 3] = 1.0; // high-pass: tap 3
    }

    for (bool highPass : { false, true })
    {
        Corvelle::ToneSvfT<double> plain, corrected;
        corrected.setTable (table, table->data(), 16);
        plain.set (1000.0f, highPass);
        corrected.set (1000.0f, highPass);
        // The plain one runs the 48 kHz design; give it the table's host-rate coefficients instead.
        plain.g = corrected.g;
        plain.k = corrected.k;
        plain.h = corrected.h;

        std::vector<double> a, b;
        for (int n = 0; n < 64; ++n)
        {
            const double x = n == 0 ? 1.0 : (n == 9 ? -0.5 : 0.0);
            a.push_back (plain.process (1, x));
            b.push_back (corrected.process (1, x));
        }
        for (int n = 0; n < 64; ++n)
            EXPECT_NEAR (b[(size_t) n], n >= 3 ? a[(size_t) n - 3] : 0.0, 1e-12) << n;

        EXPECT_NEAR (corrected.g, std::tan (pi * 1000.0 / 44100.0), 1e-4) << "interpolated between nodes";
    }

    // The side outputs: a low-pass whose only term is the band-pass weight gives the band-pass output.
    for (int i = 0; i < nodes; ++i)
    {
        double* node = table->data() + (size_t) i * size;
        node[2 + 3] = 0.0;
        node[18] = 1.0;
    }
    Corvelle::ToneSvfT<double> bp;
    bp.setTable (table, table->data(), 16);
    bp.set (2000.0f, false);
    const auto h = impulseResponse (20000, [&] (float x) { return (float) bp.process (0, x); });
    // The band-pass output peaks at the centre frequency with gain 1/k.
    const double centre = std::atan (bp.g) * 44100.0 / pi;
    EXPECT_NEAR (magnitude (h, centre, 44100.0), 1.0 / bp.k, 1e-3);
    EXPECT_LT (magnitude (h, centre / 8.0, 44100.0), 0.2);
    EXPECT_LT (magnitude (h, std::min (centre * 8.0, 21000.0), 44100.0), 0.2);
}

// Matching switches on in STANDARD and STUDIO away from 48 kHz only.
TEST (ToneFilters, MatchedFormOnlyAwayFrom48kInOversampledQualities)
{
    struct Case
    {
        double rate;
        int quality;
        bool matched;
    };
    for (const auto& c : { Case { 48000.0, 1, false }, Case { 44100.0, 0, false }, Case { 44100.0, 1, true },
                           Case { 96000.0, 2, true }, Case { 48000.4, 2, false } })
    {
        Rig rig (withTone (0.5f), c.rate, 512, c.quality);
        EXPECT_EQ (rig.rack->colour.toneMatched, c.matched) << c.rate << " quality " << c.quality;
    }
}

// In STANDARD and STUDIO away from 48 kHz the tone filters sound as at 48 kHz: the matched filters'
// measured magnitude follows the 48 kHz Butterworth design across the audio band, and the corners stay
// on the tone control's values.
TEST (ToneFilters, MatchedFiltersFollowThe48kResponse)
{
    auto design48 = [] (double f, double fc, bool highPass) {
        // Bilinear Butterworth at 48 kHz, as the reference filter responds.
        const double g = (double) (float) std::tan (pi * fc / 48000.0);
        const double w = std::tan (pi * f / 48000.0) / g;
        const std::complex<double> d (1.0 - w * w, std::sqrt (2.0) * w);
        return std::abs ((highPass ? -w * w : 1.0) / d);
    };

    for (double rate : { 44100.0, 96000.0 })
        for (float tone : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, tone " + std::to_string (tone));
            Rig rig (withTone (tone), rate, 512, 1);
            FxRack& rack = *rig.rack;
            ASSERT_TRUE (rack.colour.toneMatched);
            ASSERT_TRUE (rack.colour.mainTone.highPass.matched.hasTable());

            const double hpHz = 220.0 - 140.0 * tone, lpHz = 4500.0 + 13500.0 * tone;
            auto& roles = rack.colour.mainTone;
            const auto hp = impulseResponse ((int) (0.1 * rate), [&] (float x) { return roles.highPass.process (0, x, true); });
            const auto lp = impulseResponse (4096, [&] (float x) { return roles.colourLowPass.process (0, x, true); });

            EXPECT_NEAR (corner (hp, rate, true), hpHz, 0.01 * hpHz);
            EXPECT_NEAR (corner (lp, rate, false), lpHz, 0.01 * lpHz);

            // The fit holds the response closely up to 8 kHz and within a few tenths of a dB up to
            // 16 kHz (the plain filters at these rates miss by up to several dB up there).
            double worstLow = 0.0, worstAll = 0.0;
            for (double f = 30.0; f <= 16000.0; f *= 1.1)
            {
                const double ref[2] = { design48 (f, hpHz, true), design48 (f, lpHz, false) };
                const double got[2] = { magnitude (hp, f, rate), magnitude (lp, f, rate) };
                for (int i = 0; i < 2; ++i)
                {
                    const double db = std::abs (20.0 * std::log10 (got[i] / ref[i]));
                    worstAll = std::max (worstAll, db);
                    if (f <= 8000.0)
                        worstLow = std::max (worstLow, db);
                }
            }
            EXPECT_LT (worstLow, 0.1) << "dB from the 48 kHz response up to 8 kHz";
            EXPECT_LT (worstAll, 0.4) << "dB from the 48 kHz response up to 16 kHz";
        }
}
