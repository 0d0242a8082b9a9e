// The output chain: bypass in ECO, the silence gate, click-free switching of the DC blocker and
// the limiter, the limiter primed from the recent output, and finite output under extreme input.
#include "EffectsTestSignals.h"
#include "common/AudioMeasure.h"
#include "effects/OutputChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace fxtest;

namespace
{
constexpr double rate = 48000.0;

// Drives the chain as the audio callback does: blocks of `block` samples, chunks of 256 inside.
void run (Corvelle::OutputChain& chain, Stereo& s, int from, int to, bool muteAllowed, int block = 480)
{
    for (int k = from; k < to; k += block)
    {
        float* ch[2] = { s.l.data() + k, s.r.data() + k };
        chain.processBlock (ch, 2, std::min (block, to - k), muteAllowed);
    }
}

std::vector<float> noise (int n, float amplitude, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = d (gen);
    return x;
}

// Half a second of tone, then a long tail of noise under the gate's threshold of 1e-7.
Stereo toneThenQuiet (int n)
{
    Stereo s (n);
    const int toneEnd = (int) (0.5 * rate);
    const auto tone = sine (rate, toneEnd, 220.0, 0.5);
    const auto q1 = noise (n, 5e-8f, 11), q2 = noise (n, 5e-8f, 12);
    for (int i = 0; i < n; ++i)
    {
        s.l[(size_t) i] = i < toneEnd ? tone[(size_t) i] : q1[(size_t) i];
        s.r[(size_t) i] = i < toneEnd ? -tone[(size_t) i] : q2[(size_t) i];
    }
    return s;
}

int lastLoud (const Stereo& s)
{
    for (int i = s.size() - 1; i >= 0; --i)
        if (std::max (std::abs (s.l[(size_t) i]), std::abs (s.r[(size_t) i])) >= 1e-7f)
            return i;
    return -1;
}

double maxStepBoth (const Stereo& s, int from, int to)
{
    return std::max (measure::maxStep (s.l.data() + from, to - from), measure::maxStep (s.r.data() + from, to - from));
}
} // namespace

TEST (OutputChain, EcoPassesTheSignalThroughUntouched)
{
    Corvelle::OutputChain chain;
    chain.prepare (rate);
    const int n = 4800;
    Stereo in (n);
    in.l = noise (n, 3.0f, 1); // hot, with DC below
    in.r = noise (n, 0.001f, 2);
    for (auto& v : in.r)
        v += 0.25f;
    Stereo out = in;
    run (chain, out, 0, n, true);
    EXPECT_EQ (out.l, in.l);
    EXPECT_EQ (out.r, in.r);
    EXPECT_EQ (chain.lastReductionDb, 0.0f);
}

namespace
{
struct GateCase
{
    const char* name;
    double holdSeconds;
    bool limiterOn;
};
} // namespace

class SilenceGate : public ::testing::TestWithParam<GateCase> {};

TEST_P (SilenceGate, WritesExactZerosOnlyAfterTheHoldAndOnlyWhenAllowed)
{
    const auto c = GetParam();
    const int n = (int) (1.5 * rate);

    auto render = [&] (bool muteAllowed) {
        Corvelle::OutputChain chain;
        chain.prepare (rate);
        chain.setDcBlocker (true, 0);
        chain.setLimiter (c.limiterOn, 0);
        chain.setHoldSeconds (c.holdSeconds);
        Stereo s = toneThenQuiet (n);
        run (chain, s, 0, n, muteAllowed);
        return s;
    };

    const Stereo free = render (false);
    const Stereo gated = render (true);
    const int delay = c.limiterOn ? Corvelle::OutputChain().getLatencySamples() : 0;
    const int hold = (int) std::ceil (c.holdSeconds * rate - 1e-9);

    // Without permission nothing is zeroed: the quiet tail stays as it is.
    const int quietFrom = lastLoud (free) + 1;
    ASSERT_LT (quietFrom + hold + 100, n) << "the DC blocker's tail should have decayed by now";
    for (int i = quietFrom; i < n; ++i)
        ASSERT_NE (free.l[(size_t) i], 0.0f) << i;

    // With permission: untouched through the hold, exact zeros from its end on.
    const int muteAt = quietFrom - delay + hold - 1 + delay;
    for (int i = 0; i < muteAt; ++i)
    {
        ASSERT_EQ (gated.l[(size_t) i], free.l[(size_t) i]) << i;
        ASSERT_EQ (gated.r[(size_t) i], free.r[(size_t) i]) << i;
    }
    for (int i = muteAt + (c.limiterOn ? delay : 0); i < n; ++i)
    {
        ASSERT_EQ (gated.l[(size_t) i], 0.0f) << i;
        ASSERT_EQ (gated.r[(size_t) i], 0.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Holds, SilenceGate,
                          ::testing::Values (GateCase { "plain", 0.1, false }, GateCase { "with_delay_tail", 0.35, false },
                                             GateCase { "limiter_on", 0.1, true }),
                          [] (const testing::TestParamInfo<GateCase>& p) { return std::string (p.param.name); });

TEST (OutputChain, GateOpensAtOnceForTheFirstLoudSample)
{
    Corvelle::OutputChain chain;
    chain.prepare (rate);
    chain.setDcBlocker (true, 0);
    Stereo s (int (0.5 * rate));
    const int at = (int) (0.3 * rate);
    s.l[(size_t) at] = 0.5f;
    run (chain, s, 0, s.size(), true);
    EXPECT_GT (s.l[(size_t) at], 0.4f) << "a note after a muted stretch is not swallowed";
    EXPECT_EQ (s.l[(size_t) (at - 1)], 0.0f);
    EXPECT_NE (s.l[(size_t) (at + 1)], 0.0f) << "the DC blocker's tail passes again";
}

namespace
{
struct FadeCase
{
    const char* name;
    bool limiter;   // else the DC blocker
    bool on;        // switch on, else off
    bool fade;      // with its fade, else at once (shows the step the fade avoids)
};
} // namespace

class SwitchFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P (SwitchFade, SwitchingIsSmooth)
{
    const auto c = GetParam();
    const int n = (int) rate;
    const int switchAt = n / 2;

    // The DC blocker is switched on a tone riding on a large offset; the limiter on a hot tone.
    Stereo s (n);
    const double amp = c.limiter ? 2.0 : 0.3;
    s.l = sine (rate, n, 200.0, amp);
    s.r = sine (rate, n, 200.0, amp, 1.0);
    if (! c.limiter)
        for (int i = 0; i < n; ++i)
        {
            s.l[(size_t) i] += 0.4f;
            s.r[(size_t) i] -= 0.4f;
        }
    const double ownStep = amp * 2.0 * pi * 200.0 / rate;

    Corvelle::OutputChain chain;
    chain.prepare (rate);
    const bool startOn = ! c.on;
    if (c.limiter)
    {
        chain.setDcBlocker (true, 0);
        chain.setLimiter (startOn, 0);
    }
    else
    {
        chain.setDcBlocker (startOn, 0);
    }
    run (chain, s, 0, switchAt, false);
    const int length = c.fade ? Corvelle::OutputChain::fadeSamples (rate, c.limiter ? 0.01 : 0.03) : 0;
    if (c.limiter)
        chain.setLimiter (c.on, length);
    else
        chain.setDcBlocker (c.on, length);
    run (chain, s, switchAt, n, false);

    const double step = maxStepBoth (s, switchAt - 1000, switchAt + 4000);
    if (c.fade)
        EXPECT_LE (step, ownStep * 1.25) << "no click at the switch";
    else
        EXPECT_GT (step, ownStep * 3.0) << "switching at once does step (the measure sees clicks)";

    // Afterwards the chain is in its new state.
    const int tail = n - 4800;
    if (c.limiter && c.on)
    {
        EXPECT_LE (measure::peak (s.l.data() + tail, 4800), std::pow (10.0, -1.0 / 20.0));
    }
    if (c.limiter && ! c.on)
    {
        EXPECT_NEAR (measure::peak (s.l.data() + tail, 4800), amp, 0.01);
    }
    if (! c.limiter && c.on)
    {
        EXPECT_LT (std::abs (measure::rms (s.l.data() + tail, 4800) - amp / std::sqrt (2.0)), 0.01)
            << "offset removed";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Switches, SwitchFade,
    ::testing::Values (FadeCase { "dc_on", false, true, true }, FadeCase { "dc_off", false, false, true },
                       FadeCase { "limiter_on", true, true, true }, FadeCase { "limiter_off", true, false, true },
                       FadeCase { "dc_on_at_once", false, true, false }, FadeCase { "limiter_on_at_once", true, true, false }),
    [] (const testing::TestParamInfo<FadeCase>& p) { return std::string (p.param.name); });

TEST (OutputChain, LimiterSwitchedBackWithinItsFadeReversesSmoothly)
{
    const int n = (int) (0.5 * rate);
    const double amp = 2.0;
    Stereo s (n);
    s.l = sine (rate, n, 150.0, amp);
    s.r = sine (rate, n, 150.0, amp, 0.5);
    Stereo reference = s;

    Corvelle::OutputChain chain, neverLimited;
    for (auto* c : { &chain, &neverLimited })
    {
        c->prepare (rate);
        c->setDcBlocker (true, 0);
    }
    const int fade = Corvelle::OutputChain::fadeSamples (rate, 0.01);
    const int onAt = 9600, offAt = onAt + fade / 2;
    run (neverLimited, reference, 0, n, false, 240);
    run (chain, s, 0, onAt, false, 240);
    chain.setLimiter (true, fade);
    run (chain, s, onAt, offAt, false, 240);
    chain.setLimiter (false, fade);
    EXPECT_EQ (chain.limiterFadeLeft, fade - fade / 2) << "the fade back starts from the level reached";
    run (chain, s, offAt, offAt + 100, false, 100);
    EXPECT_TRUE (chain.limiterActive) << "still fading out";
    run (chain, s, offAt + 100, n, false, 240);
    EXPECT_FALSE (chain.limiterActive);

    EXPECT_LE (maxStepBoth (s, onAt - 500, offAt + fade), amp * 2.0 * pi * 150.0 / rate * 1.25);
    // Once the fade is over the unlimited, undelayed signal is back exactly.
    for (int i = offAt + fade; i < n; ++i)
        ASSERT_EQ (s.l[(size_t) i], reference.l[(size_t) i]) << i;
}

TEST (OutputChain, LimiterSwitchedOnIsPrimedFromTheRecentOutput)
{
    // Switched on at once in mid-signal: the first samples out are the signal of a look-ahead ago,
    // not a gap of silence, and the chain's latency from then on is the look-ahead.
    const int n = 9600, switchAt = 4800;
    Stereo s (n);
    s.l = noise (n, 0.05f, 21);
    s.r = noise (n, 0.05f, 22);
    const Stereo in = s;

    Corvelle::OutputChain chain;
    chain.prepare (rate);
    const int d = chain.getLatencySamples();
    EXPECT_EQ (d, 72);
    run (chain, s, 0, switchAt, false);
    chain.setLimiter (true, 0);
    run (chain, s, switchAt, n, false);

    for (int i = switchAt; i < switchAt + d + 10; ++i)
        ASSERT_EQ (s.l[(size_t) i], in.l[(size_t) (i - d)]) << i;
    EXPECT_EQ (measure::bestLag (in.r.data() + switchAt, s.r.data() + switchAt, n - switchAt, 300), d);
}

TEST (OutputChain, MonoBlockRunsChannelZeroAgainstACopy)
{
    const int n = 1000;
    Stereo s (n);
    s.l = sawChord (rate, n / rate, 3.0, 0.0).l;
    std::vector<float> mono = s.l;
    s.r = s.l;

    Corvelle::OutputChain stereo, single;
    for (auto* ch : { &stereo, &single })
    {
        ch->prepare (rate);
        ch->setDcBlocker (true, 0);
        ch->setLimiter (true, 0);
    }
    run (stereo, s, 0, n, false, n);
    float* m[1] = { mono.data() };
    const float reading = single.processBlock (m, 1, n, false);
    EXPECT_EQ (mono, s.l);
    EXPECT_GT (reading, 0.0f);

    // An empty block changes nothing and keeps the reading.
    EXPECT_EQ (single.processBlock (m, 1, 0, false), reading);
    EXPECT_EQ (single.processBlock (m, 0, 256, false), reading);
}

TEST (OutputChain, StaysFiniteUnderExtremeInput)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Config
    {
        bool dc, limiter;
    };
    struct Input
    {
        const char* name;
        float value;
        bool alternate;
    };
    // Every configuration that filters: the DC blocker and the limiter take non-finite input as 0.
    for (const Config cfg : { Config { true, true }, Config { true, false }, Config { false, true } })
        for (const Input in : { Input { "NaN", nan, false }, Input { "+inf", inf, false }, Input { "-inf/+inf", inf, true },
                                Input { "1e30", 1e30f, true }, Input { "DC 1.0", 1.0f, false },
                                Input { "max float", std::numeric_limits<float>::max(), false } })
        {
            SCOPED_TRACE (testing::Message() << in.name << " dc " << cfg.dc << " limiter " << cfg.limiter);
            Corvelle::OutputChain chain;
            chain.prepare (rate);
            chain.setDcBlocker (cfg.dc, 0);
            chain.setLimiter (cfg.limiter, 0);
            const int n = 9600;
            Stereo s (n);
            s.l = noise (n, 0.5f, 31);
            s.r = noise (n, 0.5f, 32);
            for (int i = 2000; i < 2600; i += (i < 2010 ? 1 : 97)) // a burst, then isolated impulses
            {
                s.l[(size_t) i] = (in.alternate && (i & 1)) ? -in.value : in.value;
                s.r[(size_t) i] = in.value;
            }
            run (chain, s, 0, n, true);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (s.l[(size_t) i]) && std::isfinite (s.r[(size_t) i])) << i;
                if (cfg.limiter)
                {
                    ASSERT_LE (std::abs (s.l[(size_t) i]), 0.9f) << i;
                }
            }
            EXPECT_TRUE (std::isfinite (chain.lastReductionDb));
        }
}

namespace
{
// Runs of sound with long stretches of exact zeros between them, as an instance plays, idles and
// plays again; per stretch the chain's switches and the gate's permission as the callback sets them.
struct Stretch
{
    double seconds;
    bool sound;
    bool dcOn, limiterOn, muteAllowed;
    float level = 1.0f;
};

struct RestCase
{
    const char* name;
    int channels;
    std::vector<Stretch> stretches;
};
} // namespace

class ChainAtRest : public ::testing::TestWithParam<RestCase> {};

// The chain skips its work on silence once nothing is left in it, and that changes no sample: the
// same input through a chain that runs every stage on silence gives the same output bit for bit,
// through the switch fades, the limiter's priming and the gate, in every arrangement.
TEST_P (ChainAtRest, SkippingSilenceChangesNoSample)
{
    const auto& c = GetParam();
    int total = 0;
    for (const auto& s : c.stretches)
        total += (int) (s.seconds * rate);
    const auto chord = sawChord (rate, 1.0, 0.95);
    Stereo in (total);
    int pos = 0;
    for (const auto& s : c.stretches)
    {
        const int len = (int) (s.seconds * rate);
        if (s.sound)
            for (int i = 0; i < len; ++i)
            {
                in.l[(size_t) (pos + i)] = s.level * (chord.l[(size_t) (i % chord.size())] + 0.1f); // DC to block
                in.r[(size_t) (pos + i)] = s.level * chord.r[(size_t) (i % chord.size())];
            }
        pos += len;
    }

    auto render = [&] (bool skip, int& restBlocks)
    {
        Corvelle::OutputChain chain;
        chain.prepare (rate);
        chain.skipAtRest = skip;
        Stereo out = in;
        int at = 0;
        restBlocks = 0;
        for (const auto& s : c.stretches)
        {
            const int len = (int) (s.seconds * rate);
            chain.setDcBlocker (s.dcOn, Corvelle::OutputChain::fadeSamples (rate, 0.03));
            chain.setLimiter (s.limiterOn, Corvelle::OutputChain::fadeSamples (rate, 0.01));
            for (int k = at; k < at + len; k += 480)
            {
                float* ch[2] = { out.l.data() + k, out.r.data() + k };
                chain.processBlock (ch, c.channels, std::min (480, at + len - k), s.muteAllowed);
                restBlocks += chain.isAtRest() ? 1 : 0;
            }
            at += len;
        }
        return out;
    };
    int skippedRest = 0, fullRest = 0;
    const auto skipped = render (true, skippedRest);
    const auto full = render (false, fullRest);
    EXPECT_GT (skippedRest, 50) << "the chain never came to rest";
    EXPECT_EQ (skippedRest, fullRest);
    for (int i = 0; i < total; ++i)
    {
        ASSERT_EQ (skipped.l[(size_t) i], full.l[(size_t) i]) << i;
        ASSERT_EQ (skipped.r[(size_t) i], full.r[(size_t) i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Arrangements, ChainAtRest,
    ::testing::Values (
        RestCase { "standard_limiter_gate", 2,
                   { { 0.5, true, true, true, false }, { 4.0, false, true, true, true }, { 0.5, true, true, true, false } } },
        RestCase { "eco", 2,
                   { { 0.5, true, false, false, false }, { 3.0, false, false, false, true }, { 0.5, true, false, false, false } } },
        RestCase { "switches_in_silence", 2,
                   { { 0.5, true, true, false, false },
                     { 3.0, false, true, false, true },
                     { 1.0, false, true, true, true },  // limiter on while at rest: primed from silence
                     { 1.0, false, false, false, true }, // DC blocker and gate off
                     { 1.0, false, true, true, false },
                     { 0.5, true, true, true, false } } },
        // 40 dB over the ceiling: the limiter's gain is still rising when the DC blocker has settled.
        RestCase { "limiter_recovering", 2,
                   { { 0.5, true, true, true, false, 100.0f }, { 3.5, false, true, true, true }, { 0.5, true, true, true, false } } },
        RestCase { "gate_not_allowed", 2,
                   { { 0.3, true, true, true, false }, { 3.0, false, true, true, false }, { 0.3, true, true, true, false } } },
        RestCase { "mono", 1,
                   { { 0.5, true, true, true, false }, { 3.0, false, true, true, true }, { 0.5, true, true, true, false } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
