#include "common/AudioMeasure.h"
#include "engine/Envelope.h"
#include "engine/LFO.h"
#include "engine/ModSequencer.h"
#include "engine/RandomSkip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
Corvelle::Envelope makeEnvelope (double rate, float a, float d, float s, float r)
{
    Corvelle::Envelope e;
    e.sampleRate = rate;
    e.attack = a;
    e.decay = d;
    e.sustain = s;
    e.release = r;
    e.recalculateRates();
    return e;
}

// Steps until the predicate holds (the step count, counting the step that made it true).
template <typename Pred>
int stepsUntil (Corvelle::Envelope& e, Pred pred, int limit = 10000000)
{
    for (int n = 1; n <= limit; ++n)
    {
        e.step();
        if (pred (e))
            return n;
    }
    return -1;
}
} // namespace

//==================================================================================================
// Envelope

struct EnvCase
{
    double rate;
    float a, d, s, r;
};

class EnvelopeTimes : public ::testing::TestWithParam<EnvCase>
{
};

TEST_P (EnvelopeTimes, StagesLastTheirTimes)
{
    // The level is single precision: long stages drift by a fraction of a per cent.
    const auto tolerance = [] (double steps) { return 1.0 + 0.005 * steps; };
    const auto c = GetParam();
    auto e = makeEnvelope (c.rate, c.a, c.d, c.s, c.r);
    e.noteOn();

    const int toPeak = stepsUntil (e, [] (auto& x) { return x.stage != Corvelle::Envelope::attackStage; });
    EXPECT_NEAR (toPeak, c.a * c.rate, tolerance (c.a * c.rate));
    EXPECT_FLOAT_EQ (e.level, 1.0f);

    const int toSustain = stepsUntil (e, [] (auto& x) { return x.stage == Corvelle::Envelope::sustainStage; });
    EXPECT_NEAR (toSustain, c.d * c.rate, tolerance (c.d * c.rate));
    EXPECT_FLOAT_EQ (e.level, c.s);

    for (int i = 0; i < 1000; ++i)
        EXPECT_FLOAT_EQ (e.step(), c.s);

    e.noteOff();
    const int toIdle = stepsUntil (e, [] (auto& x) { return x.isIdle(); });
    EXPECT_NEAR (toIdle, c.r * c.rate, tolerance (c.r * c.rate));
    EXPECT_EQ (e.level, 0.0f);
    EXPECT_EQ (e.step(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Envelope, EnvelopeTimes,
                          ::testing::Values (EnvCase { 44100, 0.001f, 0.101f, 0.85f, 0.301f },
                                             EnvCase { 48000, 0.25f, 0.5f, 0.3f, 1.2f },
                                             EnvCase { 48000, 5.0f, 5.0f, 0.01f, 8.0f }));

TEST (Envelope, ZeroTimesSkipStages)
{
    // Attack 0 starts at full level in decay; decay 0 holds the sustain level; release 0 stops at once.
    auto e = makeEnvelope (48000, 0.0f, 0.1f, 0.5f, 0.2f);
    e.noteOn();
    EXPECT_EQ (e.stage, Corvelle::Envelope::decayStage);
    EXPECT_FLOAT_EQ (e.level, 1.0f);

    auto f = makeEnvelope (48000, 0.0f, 0.0f, 0.6f, 0.0f);
    f.noteOn();
    EXPECT_EQ (f.stage, Corvelle::Envelope::sustainStage);
    EXPECT_FLOAT_EQ (f.step(), 0.6f);
    f.noteOff();
    EXPECT_TRUE (f.isIdle());
    EXPECT_EQ (f.level, 0.0f);

    auto g = makeEnvelope (48000, 0.0f, 0.1f, 1.0f, 0.2f);
    g.noteOn();
    g.step();
    EXPECT_EQ (g.stage, Corvelle::Envelope::sustainStage);
}

TEST (Envelope, RetriggerRisesFromCurrentLevel)
{
    auto e = makeEnvelope (1000, 0.1f, 0.1f, 0.5f, 0.1f);
    e.noteOn();
    stepsUntil (e, [] (auto& x) { return x.stage == Corvelle::Envelope::sustainStage; });
    e.noteOn();
    EXPECT_EQ (e.stage, Corvelle::Envelope::attackStage);
    EXPECT_NEAR (e.step(), 0.5f + 1.0f / 100.0f, 1e-6);
    // Half the way up takes half the attack time.
    EXPECT_NEAR (stepsUntil (e, [] (auto& x) { return x.stage != Corvelle::Envelope::attackStage; }), 49, 1);
}

TEST (Envelope, ReleaseSlopeFollowsThePathRule)
{
    // Released in decay above the sustain level, rates recalculated every block as the push does.
    for (bool fromLevel : { false, true })
    {
        auto e = makeEnvelope (1000, 0.0f, 1.0f, 0.0f, 1.0f);
        e.releaseFromLevel = fromLevel;
        e.noteOn();
        for (int i = 0; i < 200; ++i)
            e.step();
        const float atRelease = e.level;
        e.noteOff();
        e.recalculateRates();

        if (fromLevel)
        {
            // The oversampled paths keep the slope from the level at note-off: the full release time.
            EXPECT_EQ (e.stage, Corvelle::Envelope::releaseStage);
            EXPECT_NEAR (stepsUntil (e, [] (auto& x) { return x.isIdle(); }), 1000, 2);
        }
        else
        {
            // ECO recomputes the slope from the sustain level; with sustain 0 the release ends.
            EXPECT_GT (atRelease, 0.5f);
            EXPECT_TRUE (e.isIdle());
        }
    }
}

TEST (Envelope, BlocksStepAsSingleStepsDo)
{
    // The voice steps its envelopes a sub-block at a time, a stage in a loop of its own and a held
    // stage filled at once: through every stage change, note-off and retrigger inside a block, and
    // a sustain level moved while held, the values and the state must be single steps' to the bit.
    const EnvCase cases[] { { 1000, 0.013f, 0.021f, 0.4f, 0.017f }, { 1000, 0.0f, 0.0f, 0.6f, 0.0f },
                            { 1000, 0.0f, 0.029f, 0.0f, 0.011f },   { 1000, 0.007f, 0.0f, 1.0f, 0.05f },
                            { 44100, 0.001f, 0.002f, 0.25f, 0.003f } };
    for (const auto& c : cases)
        for (bool fromLevel : { false, true })
        {
            auto single = makeEnvelope (c.rate, c.a, c.d, c.s, c.r);
            single.releaseFromLevel = fromLevel;
            auto blocks = single;
            int at = 0;
            for (int block = 0; block < 400; ++block)
            {
                for (auto* e : { &single, &blocks })
                {
                    if (block % 100 == 0)
                        e->noteOn();
                    if (block % 100 == 60)
                        e->noteOff();
                    if (block % 100 == 40)
                        e->sustain = c.s * 0.5f;
                    if (block % 100 == 0)
                        e->sustain = c.s;
                    e->recalculateRates();
                }
                const int n = 1 + (block * 11) % 32;
                float out[32];
                blocks.stepBlock (out, n);
                for (int i = 0; i < n; ++i, ++at)
                    ASSERT_EQ (out[i], single.step()) << "case a " << c.a << " d " << c.d << " sample " << at;
                ASSERT_EQ (blocks.stage, single.stage);
                ASSERT_EQ (blocks.level, single.level);
            }
        }
}

//==================================================================================================
// LFO

TEST (Lfo, WaveformsAtKnownPhases)
{
    LFO l;
    l.prepare (1000.0);
    l.rateHz = 1.0f;
    l.depth = 0.5f;

    struct Case
    {
        int shape;
        float atZero, atQuarter, atThreeQuarters;
    };
    for (auto c : { Case { LFO::sine, 0.0f, 1.0f, -1.0f }, Case { LFO::triangle, -1.0f, 0.0f, 0.0f },
                    Case { LFO::saw, 1.0f, 0.5f, -0.5f }, Case { LFO::square, 1.0f, 1.0f, -1.0f } })
    {
        l.shape = c.shape;
        l.restart();
        std::vector<float> v;
        for (int i = 0; i < 1000; ++i)
            v.push_back (l.process());
        EXPECT_NEAR (v[0], 0.5f * c.atZero, 1e-4) << c.shape;
        EXPECT_NEAR (v[250], 0.5f * c.atQuarter, 1e-3) << c.shape;
        EXPECT_NEAR (v[750], 0.5f * c.atThreeQuarters, 1e-3) << c.shape;
        for (float x : v)
            EXPECT_LE (std::abs (x), 0.5f + 1e-6f);
    }
}

TEST (Lfo, FollowsItsRateOnTheHostRateAndOnTheGrid)
{
    // On the 48 kHz grid at 44.1 kHz the wave is evaluated at the exact grid time: same frequency.
    for (double gridRatio : { 0.0, 48000.0 / 44100.0 })
    {
        LFO l;
        l.prepare (44100.0);
        l.gridRatio = gridRatio;
        l.rateHz = 7.3f;
        l.depth = 1.0f;
        l.shape = LFO::sine;
        std::vector<float> v (44100 * 4);
        for (auto& x : v)
            x = l.process();
        EXPECT_NEAR (measure::zeroCrossingFrequency (v.data(), (int) v.size(), 44100.0), 7.3, 7.3 * 1e-4) << gridRatio;
    }
}

TEST (Lfo, RandomShapesStartSilentAndHoldOnePerCycle)
{
    for (int shape : { (int) LFO::sampleAndHold, (int) LFO::chaos })
    {
        LFO l;
        l.deterministic = true;
        l.prepare (1000.0);
        l.rateHz = 10.0f;
        l.depth = 1.0f;
        l.shape = shape;
        l.restart();

        // Zero until the phase first wraps.
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ (l.process(), 0.0f);

        std::set<float> held;
        float previous = l.process();
        int changes = 0;
        for (int i = 0; i < 999; ++i)
        {
            const float x = l.process();
            EXPECT_LE (std::abs (x), 1.0f);
            changes += x != previous ? 1 : 0;
            previous = x;
            held.insert (x);
        }
        if (shape == LFO::sampleAndHold)
            EXPECT_LE (changes, 10); // one new value per cycle
        else
            EXPECT_GT (changes, 900); // Chaos glides towards each new value
        EXPECT_GT (held.size(), 5u);
    }
}

TEST (Lfo, DeterministicSeedRepeats)
{
    auto run = []
    {
        LFO l;
        l.deterministic = true;
        l.prepare (1000.0);
        l.rateHz = 20.0f;
        l.depth = 1.0f;
        l.shape = LFO::sampleAndHold;
        l.restart();
        std::vector<float> v (2000);
        for (auto& x : v)
            x = l.process();
        return v;
    };
    EXPECT_EQ (run(), run());
}

TEST (Lfo, BlocksPlayWhatSingleStepsPlayAndDepthZeroKeepsThePlace)
{
    // The voice steps its LFOs a sub-block at a time and skips the wave at depth 0; turning the
    // depth up later must find the LFO where per-sample stepping would have left it, random
    // values included.
    for (int shape : { (int) LFO::sine, (int) LFO::triangle, (int) LFO::saw, (int) LFO::square,
                       (int) LFO::sampleAndHold, (int) LFO::chaos })
    {
        LFO single, blocks;
        for (auto* l : { &single, &blocks })
        {
            l->deterministic = true;
            l->prepare (48000.0);
            l->rateHz = 37.0f;
            l->shape = shape;
            l->restart();
        }

        std::vector<float> expected, got;
        for (int block = 0; block < 60; ++block)
        {
            const float depth = block < 20 ? 0.0f : (block < 40 ? 0.8f : 1.0f);
            single.depth = blocks.depth = depth;
            const int n = 1 + (block * 7) % 32;
            float out[32];
            blocks.processBlock (out, n);
            for (int i = 0; i < n; ++i)
            {
                expected.push_back (single.process());
                got.push_back (out[i]);
            }
        }
        ASSERT_EQ (got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ (got[i], expected[i]) << "shape " << shape << " sample " << i;
    }
}

TEST (Lfo, DepthZeroLandsOnTheExactPhaseOfSingleSteps)
{
    // At depth 0 the voice moves the phase on in runs instead of one sum per sample; after seconds
    // of it, at slow, fast and tie-prone steps, the phase and the random draws must be the bits
    // single steps reach, or a later depth would start the wave from a different place.
    struct Case
    {
        double hostRate;
        float rateHz;
        float startPhase;
    };
    const Case cases[] { { 44100.0, 5.0f, 0.0f },    { 48000.0, 0.01f, 0.0f },  { 96000.0, 13.7f, 0.0f },
                         { 192000.0, 0.37f, 0.3f },  { 1000.0, 99.9f, 0.0f },   { 48000.0, 20.0f, 0.9f },
                         { 176400.0, 100.0f, 0.0f }, { 48000.0, 0.01f, 0.4999f },
                         // a step halfway between two spacings of the top binade
                         { 1024.0, std::ldexp (1.5f, -14), 0.5f } };
    for (const auto& c : cases)
    {
        LFO single, blocks;
        for (auto* l : { &single, &blocks })
        {
            l->deterministic = true;
            l->prepare (c.hostRate);
            l->rateHz = c.rateHz;
            l->shape = LFO::sampleAndHold;
            l->depth = 0.0f;
            l->restart();
            l->phase = c.startPhase;
        }
        const int total = std::min (5 * (int) c.hostRate, 400000);
        for (int done = 0, block = 0; done < total; ++block)
        {
            const int n = 1 + (block * 13) % 32;
            float out[32];
            blocks.processBlock (out, n);
            for (int i = 0; i < n; ++i)
                single.process();
            done += n;
            ASSERT_EQ (blocks.phase, single.phase) << c.hostRate << " Hz host, " << c.rateHz << " Hz, sample " << done;
            ASSERT_EQ (blocks.held, single.held) << c.hostRate << " Hz host, " << c.rateHz << " Hz, sample " << done;
        }
    }
}

TEST (NoiseGenerator, SkippedDrawsLeaveItWhereDrawingWould)
{
    // Silent noise moves its generator on without drawing; if the framework's generator ever
    // changed, noise faded in would jump to another sequence.
    for (int draws : { 0, 1, 31, 32, 1000 })
    {
        juce::Random drawn (12345), skipped (12345);
        for (int i = 0; i < draws; ++i)
            drawn.nextFloat();
        Corvelle::skipRandomDraws (skipped, draws);
        EXPECT_EQ (skipped.getSeed(), drawn.getSeed()) << draws;
        EXPECT_EQ (skipped.nextFloat(), drawn.nextFloat()) << draws;
    }
}

//==================================================================================================
// Mod sequencer

namespace
{
void setRamp (ModSequencer& seq)
{
    for (int i = 0; i < 16; ++i)
        seq.setStep (i, (float) i / 15.0f);
}

// What the sequencer gives for every sample of numBlocks blocks, asked as voices ask for it.
std::vector<float> runBlocks (ModSequencer& seq, int numBlocks, int blockSize)
{
    std::vector<float> out;
    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float v = seq.valueAt (i);
            EXPECT_EQ (seq.valueAt (i), v); // a second voice reads the same value
            out.push_back (v);
        }
        seq.advanceBlock (blockSize);
    }
    return out;
}
} // namespace

TEST (ModSequencer, StepsThroughSixteenStepsOverConsecutiveBlocks)
{
    ModSequencer seq;
    seq.prepare (48000.0, false);
    seq.enabled = true;
    seq.rateHz = 64.0f; // 750 samples per step
    setRamp (seq);

    const auto v = runBlocks (seq, 2 * 16 * 750 / 256 + 2, 256);

    // After the first step, each step lasts 750 samples with the value of its index.
    for (int k = 1; k < 32; ++k)
    {
        const int idx = k % 16;
        const float expected = 2.0f * (float) idx / 15.0f - 1.0f;
        for (int i = k * 750; i < (k + 1) * 750 - 1; ++i)
            ASSERT_FLOAT_EQ (v[(size_t) i], expected) << "step " << k << " sample " << i;
    }
    EXPECT_EQ (seq.currentStep.load(), (int) ((v.size() / 750) % 16));
}

TEST (ModSequencer, SyncedStepFollowsTheSongPosition)
{
    ModSequencer seq;
    seq.prepare (48000.0, false);
    seq.enabled = true;
    seq.syncBeats = 1.0; // 1/4
    seq.bpm = 120.0;
    seq.playing = true;
    setRamp (seq);

    // 120 BPM: one beat is 24000 samples. Position 37.5 beats lies in step 5 (37 mod 16).
    seq.ppqPosition = 37.5;
    EXPECT_FLOAT_EQ (seq.valueAt (0), 2.0f * 5.0f / 15.0f - 1.0f);
    EXPECT_FLOAT_EQ (seq.valueAt (12000), 2.0f * 6.0f / 15.0f - 1.0f);
    EXPECT_EQ (seq.currentStep.load(), 6);
}

TEST (ModSequencer, SyncedWithTransportStoppedRestartsOnAJump)
{
    ModSequencer seq;
    seq.prepare (48000.0, false);
    seq.enabled = true;
    seq.syncBeats = 0.25; // 1/16 at 120 BPM: 6000 samples
    seq.bpm = 120.0;
    setRamp (seq);

    auto v = runBlocks (seq, 100, 480); // 48000 samples: 8 steps
    EXPECT_FLOAT_EQ (v.front(), -1.0f);
    EXPECT_FLOAT_EQ (v.back(), 2.0f * 7.0f / 15.0f - 1.0f);

    // No voice asked for a block: the positions jump and the sequence starts again at step 0.
    seq.advanceBlock (480);
    EXPECT_FLOAT_EQ (seq.valueAt (0), -1.0f);
    EXPECT_EQ (seq.currentStep.load(), 0);
}

TEST (ModSequencer, GlideApproachesEachStep)
{
    ModSequencer seq;
    seq.prepare (48000.0, false);
    seq.enabled = true;
    seq.mode = 1;
    seq.rateHz = 2.0f;
    for (int i = 0; i < 16; ++i)
        seq.setStep (i, (i % 2) == 1 ? 1.0f : 0.0f);

    const auto v = runBlocks (seq, 24000 / 240 + 1, 240);
    // At the first step change the target is +1; the value moves 0.35 % of the way each sample.
    const float at = v[24000 + 100];
    EXPECT_NEAR (at, 1.0f - std::pow (1.0f - 0.0035f, 102.0f), 1e-3);
    for (size_t i = 24001; i < v.size(); ++i)
        EXPECT_GE (v[i], v[i - 1]);
}

TEST (ModSequencer, DisabledReadsZeroAndDoesNotAdvance)
{
    ModSequencer seq;
    seq.prepare (48000.0, false);
    seq.rateHz = 64.0f;
    setRamp (seq);
    for (float x : runBlocks (seq, 50, 256))
        EXPECT_EQ (x, 0.0f);
    EXPECT_EQ (seq.currentStep.load(), 0);
    EXPECT_EQ (seq.lastPos, -1);
}

TEST (ModSequencer, OldPositionsReadTheCacheOrTheCurrentValue)
{
    ModSequencer seq;
    seq.prepare (48000.0, false);
    seq.enabled = true;
    seq.rateHz = 64.0f;
    setRamp (seq);

    for (int i = 0; i < 40000; ++i)
        seq.valueAt (i);
    EXPECT_FLOAT_EQ (seq.valueAt (39000), 2.0f * (float) ((39000 / 750) % 16) / 15.0f - 1.0f);
    // More than 32767 samples behind the newest: the current value.
    EXPECT_FLOAT_EQ (seq.valueAt (100), seq.value);
}

TEST (ModSequencer, RateMatchingSetsTheGlideCoefficient)
{
    ModSequencer seq;
    seq.prepare (44100.0, true);
    EXPECT_NEAR (seq.glideCoef, 1.0 - std::pow (0.9965, 48000.0 / 44100.0), 1e-7);
    seq.prepare (48000.0, false);
    EXPECT_FLOAT_EQ (seq.glideCoef, 0.0035f);
}
