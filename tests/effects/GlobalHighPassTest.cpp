// The global high-pass: bypass at 20 Hz, switching in and out, measured cutoff of the plain and
// the 48 kHz-matched designs, channel handling and copy semantics.
#include "common/AudioMeasure.h"
#include "effects/GlobalHighPass.h"

#include "common/TestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
using testbuffers::bitIdentical;
using testbuffers::noise;

GlobalHighPass prepared (double rate, bool matched, float cutoff)
{
    GlobalHighPass hp;
    hp.sampleRate = std::max (rate, 1.0);
    hp.active = false;
    hp.clearState();
    hp.rateMatched = matched;
    hp.targetHz = cutoff;
    return hp;
}

// Impulse response of a freshly switched-in filter (it enters at its target, so the whole
// response is at that cutoff).
std::vector<float> impulseResponse (GlobalHighPass hp, int n)
{
    juce::AudioBuffer<float> b (1, n);
    b.clear();
    b.setSample (0, 0, 1.0f);
    hp.process (b);
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + n);
}

// Magnitude of the measured response at frequency f (discrete-time Fourier transform of h).
double magnitudeAt (const std::vector<float>& h, double f, double rate)
{
    std::complex<double> sum = 0.0;
    const double w = 2.0 * juce::MathConstants<double>::pi * f / rate;
    const std::complex<double> step = std::polar (1.0, -w);
    std::complex<double> phasor = 1.0;
    for (size_t i = 0; i < h.size(); ++i)
    {
        sum += (double) h[i] * phasor;
        phasor *= step;
        if ((i & 1023) == 0)
            phasor /= std::abs (phasor);
    }
    return std::abs (sum);
}

// Frequency where the measured high-pass response crosses -3.01 dB.
double minus3dBPoint (const std::vector<float>& h, double cutoff, double rate)
{
    double lo = cutoff / 4.0, hi = std::min (cutoff * 4.0, 0.49 * rate);
    const double halfPower = std::sqrt (0.5);
    for (int i = 0; i < 50; ++i)
    {
        const double mid = std::sqrt (lo * hi);
        (magnitudeAt (h, mid, rate) < halfPower ? lo : hi) = mid;
    }
    return std::sqrt (lo * hi);
}
} // namespace

TEST (GlobalHighPass, At20HzTheSignalPassesBitForBit)
{
    for (bool matched : { false, true })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            auto hp = prepared (rate, matched, 20.0f);
            auto in = noise (2, 4096, 1.0f);
            auto out = in;
            hp.process (out);
            EXPECT_TRUE (bitIdentical (in, out));
            EXPECT_FALSE (hp.active);
        }
}

TEST (GlobalHighPass, EntersAtOnceAndLeavesAfterGlidingDown)
{
    auto hp = prepared (48000.0, true, 200.0f);
    auto first = noise (2, 512, 0.5f);
    hp.process (first);
    EXPECT_TRUE (hp.active);
    EXPECT_EQ (hp.smoothedHz, 200.0f);  // no sweep up from 20 Hz

    // Back to 20 Hz: the cutoff glides down with a 20 ms time constant; a short while it still
    // filters, after a few hundred ms the filter has left and the signal passes untouched.
    hp.targetHz = 20.0f;
    auto block = noise (2, 512, 0.5f, 2);
    hp.process (block);
    EXPECT_TRUE (hp.active);
    EXPECT_LT (hp.smoothedHz, 200.0f);
    EXPECT_GT (hp.smoothedHz, 100.0f);

    int blocks = 1;
    while (hp.active && blocks < 100)
    {
        auto b = noise (2, 512, 0.5f, (unsigned) blocks + 10);
        hp.process (b);
        ++blocks;
    }
    EXPECT_FALSE (hp.active);
    // 20 ms time constant from 200 to 20.05 Hz: about 8 time constants, 170 ms.
    EXPECT_GT (blocks * 512, (int) (0.14 * 48000));
    EXPECT_LT (blocks * 512, (int) (0.22 * 48000));

    auto in = noise (2, 2048, 0.5f, 99);
    auto out = in;
    hp.process (out);
    EXPECT_TRUE (bitIdentical (in, out));
}

TEST (GlobalHighPass, CutoffIsTheMinus3dBPoint)
{
    // The plain design everywhere in ECO and at 48 kHz; the matched design sounds as at 48 kHz,
    // where the -3 dB point is the cutoff.
    for (bool matched : { false, true })
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (float cutoff : { 25.0f, 100.0f, 1000.0f, 5000.0f })
            {
                auto h = impulseResponse (prepared (rate, matched, cutoff), (int) rate);
                const double f3 = minus3dBPoint (h, cutoff, rate);
                EXPECT_NEAR (f3 / cutoff, 1.0, 0.02)
                    << (matched ? "matched" : "plain") << " at " << rate << " Hz, cutoff " << cutoff << ": " << f3;
            }
}

TEST (GlobalHighPass, MatchedDesignFollowsThe48kResponse)
{
    for (double rate : { 44100.0, 88200.0, 96000.0 })
        for (float cutoff : { 50.0f, 400.0f, 3000.0f })
        {
            const auto reference = impulseResponse (prepared (48000.0, true, cutoff), 48000);
            const auto matched = impulseResponse (prepared (rate, true, cutoff), (int) rate);
            const auto plain = impulseResponse (prepared (rate, false, cutoff), (int) rate);
            for (double f : { cutoff * 0.25, cutoff * 0.5, (double) cutoff, cutoff * 2.0 })
            {
                const double ref = measure::toDb (magnitudeAt (reference, f, 48000.0));
                EXPECT_NEAR (measure::toDb (magnitudeAt (matched, f, rate)), ref, 0.1)
                    << rate << " Hz, cutoff " << cutoff << ", at " << f;
                // The plain design at a high cutoff differs from 48 kHz, which is why the
                // matched one exists; at low cutoffs both agree.
                if (cutoff <= 50.0f)
                {
                    EXPECT_NEAR (measure::toDb (magnitudeAt (plain, f, rate)), ref, 0.1);
                }
            }
        }
}

TEST (GlobalHighPass, MonoFiltersChannelZeroAndExtraChannelsStayUntouched)
{
    auto mono = prepared (48000.0, false, 500.0f);
    auto monoBuf = noise (1, 1024, 0.5f);
    auto monoIn = monoBuf;
    mono.process (monoBuf);
    EXPECT_FALSE (bitIdentical (monoIn, monoBuf));
    EXPECT_EQ (mono.s1[1], 0.0f);
    EXPECT_EQ (mono.s2[1], 0.0f);

    auto multi = prepared (48000.0, false, 500.0f);
    auto buf = noise (3, 1024, 0.5f);
    auto in = buf;
    multi.process (buf);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (buf.getSample (2, i), in.getSample (2, i));
    // Channel 0 filters exactly as the mono buffer did.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (buf.getSample (0, i), monoBuf.getSample (0, i));
}

TEST (GlobalHighPass, ACopyCarriesOnExactlyWhereTheOriginalStands)
{
    auto a = prepared (44100.0, true, 300.0f);
    auto warm = noise (2, 3000, 0.5f);
    a.process (warm);
    a.targetHz = 1200.0f;  // mid-glide when copied
    auto more = noise (2, 100, 0.5f, 5);
    a.process (more);

    GlobalHighPass b;
    b = a;
    auto x = noise (2, 4000, 0.5f, 6);
    auto y = x;
    a.process (x);
    b.process (y);
    EXPECT_TRUE (bitIdentical (x, y));
}

TEST (GlobalHighPass, StaysFiniteUnderExtremes)
{
    for (double rate : { 1.0, 8000.0, 44100.0, 192000.0 })
        for (bool matched : { false, true })
            for (float cutoff : { 20.6f, 5000.0f })
            {
                auto hp = prepared (rate, matched, cutoff);
                for (float value : { 1.0f, -1.0e6f, 3.0e30f })
                {
                    juce::AudioBuffer<float> dc (2, 2000);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 2000; ++i)
                            dc.setSample (c, i, (i % 500 == 0 || value == 1.0f) ? value : 0.0f);
                    hp.process (dc);
                    ASSERT_TRUE (measure::allFinite (dc)) << rate << " " << matched << " " << cutoff << " " << value;
                    EXPECT_LE (measure::peak (dc.getReadPointer (0), 2000), 4.0 * std::abs (value));
                }
                auto n = noise (2, 4000, 1.0f);
                hp.process (n);
                EXPECT_TRUE (measure::allFinite (n));
            }
}
