// The loudness and peak meter against the BS.1770 reference readings of known signals and
// against an independent meter (libebur128).
#include "EffectsTestSignals.h"
#include "common/ReferenceLoudness.h"
#include "effects/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;
using Meter = Corvelle::LoudnessMeter;

namespace
{
void feed (Meter& m, const Stereo& s, int block = 512)
{
    for (int k = 0; k < s.size(); k += block)
        m.process (s.l.data() + k, s.r.data() + k, std::min (block, s.size() - k));
}

Stereo stereoSine (double rate, double seconds, double dbfs, double freq = 1000.0, double fadeMs = 0.0)
{
    const int n = (int) std::lround (rate * seconds);
    Stereo s (n);
    s.l = sine (rate, n, freq, std::pow (10.0, dbfs / 20.0), 0.0, fadeMs);
    s.r = s.l;
    return s;
}

Stereo concat (std::initializer_list<Stereo> parts)
{
    Stereo out;
    for (const auto& p : parts)
    {
        out.l.insert (out.l.end(), p.l.begin(), p.l.end());
        out.r.insert (out.r.end(), p.r.begin(), p.r.end());
    }
    return out;
}
} // namespace

class MeterRates : public ::testing::TestWithParam<double> {};

TEST_P (MeterRates, SineAtMinus20DbfsReadsMinus20Lufs)
{
    const double rate = GetParam();
    Meter m;
    m.prepare (rate);
    feed (m, stereoSine (rate, 4.0, -20.0));
    Meter::Readings r;
    m.publish (r);
    EXPECT_NEAR (r.get (Meter::momentary), -20.0, 0.1);
    EXPECT_NEAR (r.get (Meter::shortTerm), -20.0, 0.1);
    EXPECT_NEAR (r.get (Meter::integrated), -20.0, 0.1);
    EXPECT_NEAR (r.get (Meter::samplePeak), -20.0, 0.01);
    EXPECT_GE (r.get (Meter::truePeak), r.get (Meter::samplePeak));
    EXPECT_LE (r.get (Meter::truePeak), -20.0 + 0.05);
}

TEST_P (MeterRates, AgreesWithIndependentMeterOnMusicLikeSignal)
{
    const double rate = GetParam();
    // A swelling chord, a pause 40 dB down and a louder return: moving loudness and gating. It is
    // band-limited (to a quarter of the rate) so that both meters' four-fold interpolators can be
    // exact enough for their true peaks to be compared.
    Stereo sig = concat ({ sawChord (rate, 4.0, 0.5, 10.0), sawChord (rate, 2.0, 0.005, 10.0),
                           sawChord (rate, 3.0, 0.9, 10.0) });
    lowPass (sig, rate, 0.25 * rate);

    Meter m;
    m.prepare (rate);
    measure::ReferenceLoudness ref (2, rate);
    const int step = (int) std::lround (rate * 0.5);
    for (int k = 0; k < sig.size(); k += step)
    {
        const int n = std::min (step, sig.size() - k);
        m.process (sig.l.data() + k, sig.r.data() + k, n);
        ref.add (sig.l.data() + k, sig.r.data() + k, n);
        if (k + n < (int) (3.0 * rate))
            continue; // both short-term windows filled from here on
        SCOPED_TRACE (testing::Message() << "at " << (k + n) / rate << " s");
        EXPECT_NEAR (m.momentaryLufs(), ref.momentary(), 0.1);
        EXPECT_NEAR (m.shortTermLufs(), ref.shortTerm(), 0.1);
    }
    EXPECT_NEAR (m.integratedLufs(), ref.integrated(), 0.1);
    EXPECT_NEAR (m.samplePeakDb(), ref.samplePeakDb(), 0.01);
    EXPECT_NEAR (m.truePeakDb(), ref.truePeakDb(), 0.1);
}

TEST_P (MeterRates, TruePeakFindsThePeaksBetweenHardEdges)
{
    // Naive sawtooths: the peaks between samples are large and close to half the rate, where
    // four-fold interpolation reads low. The reading lies between the sample peak and the
    // band-limited peak found by a fine reconstruction, and close to the latter.
    const double rate = GetParam();
    const Stereo s = sawChord (rate, 2.0, 0.9, 10.0);
    Meter m;
    m.prepare (rate);
    feed (m, s);
    const double fine = toDb (std::max (fineTruePeak (s.l, 0, s.size()), fineTruePeak (s.r, 0, s.size())));
    EXPECT_GT (m.truePeakDb(), m.samplePeakDb() + 0.3);
    EXPECT_LE (m.truePeakDb(), fine + 0.05);
    EXPECT_GE (m.truePeakDb(), fine - 0.3);
}

INSTANTIATE_TEST_SUITE_P (Rates, MeterRates, ::testing::Values (44100.0, 48000.0, 96000.0));

namespace
{
struct GateCase
{
    const char* name;
    std::vector<double> levelsDbfs; // 1 kHz sine sections of 4 s each; <= -150 means silence
    double expected;                // LUFS, or Meter::noValue
};
} // namespace

class MeterGates : public ::testing::TestWithParam<GateCase> {};

TEST_P (MeterGates, IntegratedLoudnessGatesLikeTheReference)
{
    const auto c = GetParam();
    const double rate = 48000.0;
    Stereo sig;
    for (double db : c.levelsDbfs)
        sig = concat ({ sig, db <= -150.0 ? Stereo ((int) (4.0 * rate)) : stereoSine (rate, 4.0, db) });

    Meter m;
    m.prepare (rate);
    feed (m, sig);
    measure::ReferenceLoudness ref (2, rate);
    ref.add (sig.l.data(), sig.r.data(), sig.size());

    const double integrated = m.integratedLufs();
    if (c.expected == Meter::noValue)
    {
        EXPECT_EQ (integrated, Meter::noValue);
        EXPECT_FALSE (std::isfinite (ref.integrated()));
    }
    else
    {
        // The 400 ms blocks that straddle a change of level count as well: within 0.35 LU.
        EXPECT_NEAR (integrated, c.expected, 0.35);
        EXPECT_NEAR (integrated, ref.integrated(), 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Sequences, MeterGates,
    ::testing::Values (
        // The quiet passages lie 20 LU under the loud one: the relative gate drops them.
        GateCase { "quiet_loud_quiet", { -40.0, -20.0, -40.0 }, -20.0 },
        // 5 LU under: inside the relative gate, so both count (energy mean of -20 and -25).
        GateCase { "loud_then_5LU_lower", { -20.0, -25.0 }, -22.13 },
        // Silence and a passage under -70 LUFS never count, whatever their length.
        GateCase { "silence_around_loud", { -150.0, -30.0, -150.0, -150.0 }, -30.0 },
        GateCase { "below_absolute_gate", { -75.0, -75.0 }, Meter::noValue }),
    [] (const testing::TestParamInfo<GateCase>& p) { return std::string (p.param.name); });

TEST (LoudnessMeter, MonoReadsThreeDbAboveOneChannelOfStereo)
{
    const double rate = 48000.0;
    const int n = (int) rate * 3;
    const auto x = sine (rate, n, 440.0, 0.25);
    const std::vector<float> zeros ((size_t) n, 0.0f);
    Meter mono, oneSided;
    mono.process (x.data(), x.data(), n);
    oneSided.process (x.data(), zeros.data(), n);
    EXPECT_NEAR (mono.momentaryLufs() - oneSided.momentaryLufs(), 10.0 * std::log10 (2.0), 0.01);
    EXPECT_NEAR (mono.shortTermLufs() - oneSided.shortTermLufs(), 10.0 * std::log10 (2.0), 0.01);
}

TEST (LoudnessMeter, EmptyAndShortMeasurementsHaveNoValueYet)
{
    const double rate = 48000.0;

    Meter silent;
    feed (silent, Stereo ((int) (2 * rate)));
    Meter::Readings r;
    silent.publish (r);
    for (int i = 0; i < Meter::numReadings; ++i)
        EXPECT_EQ (r.get ((Meter::Reading) i), Meter::noValue) << i;

    // 300 ms: no gating block yet, and the momentary window divides by its full 400 ms.
    Meter shortRun;
    feed (shortRun, stereoSine (rate, 0.3, -20.0));
    Meter::Readings s;
    shortRun.publish (s);
    EXPECT_EQ (s.get (Meter::integrated), Meter::noValue);
    EXPECT_NEAR (s.get (Meter::momentary), -20.0 + 10.0 * std::log10 (0.3 / 0.4), 0.1);
    EXPECT_NEAR (s.get (Meter::samplePeak), -20.0, 0.01);
}

TEST (LoudnessMeter, RestartForgetsEverything)
{
    const double rate = 48000.0;
    Meter m;
    feed (m, stereoSine (rate, 2.0, -10.0));
    Meter::Readings r;
    m.publish (r);
    EXPECT_NEAR (r.get (Meter::integrated), -10.0, 0.1);

    m.restart();
    feed (m, stereoSine (rate, 2.0, -30.0));
    m.publish (r);
    EXPECT_NEAR (r.get (Meter::integrated), -30.0, 0.1);
    EXPECT_NEAR (r.get (Meter::samplePeak), -30.0, 0.01) << "the earlier louder peak is forgotten";
    EXPECT_NEAR (r.get (Meter::truePeak), -30.0, 0.05);
}

TEST (LoudnessMeter, LongRunsStayExact)
{
    // Two minutes of a steady tone: the running sums do not drift, and the histogram does not
    // saturate or move.
    const double rate = 48000.0;
    Meter m;
    const auto tone = stereoSine (rate, 10.0, -23.0);
    for (int i = 0; i < 12; ++i)
        feed (m, tone, 4096);
    EXPECT_NEAR (m.momentaryLufs(), -23.0, 0.1);
    EXPECT_NEAR (m.shortTermLufs(), -23.0, 0.1);
    EXPECT_NEAR (m.integratedLufs(), -23.0, 0.1);
}
