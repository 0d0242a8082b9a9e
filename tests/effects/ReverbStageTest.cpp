// The reverb stage as the rack drives it: six types, level ramps, engine and room cross-fades.
#include "common/AudioMeasure.h"
#include "effects/ReverbStage.h"

#include "common/TestBuffers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace
{
using testbuffers::bitIdentical;
using testbuffers::noise;

enum Type { CLASSIC = 0, CLUB = 1, ROOM = 2, STUDIO = 3, ARENA = 4, CONCERT = 5 };
const char* const typeNames[] = { "CLASSIC", "CLUB", "ROOM", "STUDIO", "ARENA", "CONCERT" };

// One stage as the rack prepares and updates it: the first update snaps, later ones ramp.
struct Rig
{
    ReverbStage stage;
    ReverbStage::Settings s;
    double rate;
    bool oversampled = false;

    explicit Rig (int type, float mix = 0.5f, double sampleRate = 48000.0, int maxSub = 4096)
        : rate (sampleRate)
    {
        s.type = type;
        s.mix = mix;
        s.size = 0.6f;
        s.damp = 0.4f;
        stage.prepare (rate, maxSub);
        stage.update (s, oversampled, true);
    }

    // Runs the buffer through in host blocks; `beforeBlock` may change the settings, which
    // are pushed before each block as the processor does.
    void run (juce::AudioBuffer<float>& buffer, int block = 512,
              const std::function<void (int)>& beforeBlock = {})
    {
        const int n = buffer.getNumSamples();
        for (int start = 0; start < n; start += block)
        {
            if (beforeBlock)
                beforeBlock (start);
            stage.update (s, oversampled, false);
            const int len = std::min (block, n - start);
            float* L = buffer.getWritePointer (0, start);
            float* R = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, start) : nullptr;
            stage.process (L, R, len);
        }
    }
};

juce::AudioBuffer<float> silence (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    b.clear();
    return b;
}

// A sine that fades in over 50 ms, so that its onset rings out quickly, and, when `stopAt` is
// given, fades out over 50 ms ending there, leaving a narrow-band tail ringing in the reverb.
juce::AudioBuffer<float> sine (int n, double freq, float amp, double rate, int stopAt = -1)
{
    juce::AudioBuffer<float> b (2, n);
    const int fade = (int) (0.05 * rate);
    for (int i = 0; i < n; ++i)
    {
        float env = i < fade ? 0.5f - 0.5f * std::cos (3.14159265f * (float) i / (float) fade) : 1.0f;
        if (stopAt >= 0)
        {
            const int left = stopAt - i;
            env = left <= 0 ? 0.0f : left < fade ? env * (0.5f - 0.5f * std::cos (3.14159265f * (float) left / (float) fade)) : env;
        }
        const float v = amp * env * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * i / rate);
        b.setSample (0, i, v);
        b.setSample (1, i, v);
    }
    return b;
}

double stereoMaxStep (const juce::AudioBuffer<float>& b, int start, int n)
{
    return std::max (measure::maxStep (b.getReadPointer (0, start), n), measure::maxStep (b.getReadPointer (1, start), n));
}

} // namespace

//==============================================================================
TEST (ReverbStage, ClickThroughEveryTypeLeavesADecayingFiniteTail)
{
    for (int type = 0; type < 6; ++type)
    {
        SCOPED_TRACE (typeNames[type]);
        Rig rig (type);
        const int n = 48000 * 6;
        auto b = silence (2, n);
        b.setSample (0, 0, 1.0f);
        b.setSample (1, 0, 1.0f);
        rig.run (b);

        ASSERT_TRUE (measure::allFinite (b));
        // 500 ms windows from 100 ms on: every one quieter than the one before, the last one
        // at least 40 dB below the first.
        const int w = 24000;
        std::vector<double> levels;
        for (int start = 4800; start + w <= n; start += w)
            levels.push_back (std::hypot (measure::rms (b.getReadPointer (0, start), w), measure::rms (b.getReadPointer (1, start), w)));
        EXPECT_GT (levels.front(), 1.0e-3);
        // Below -120 dB a tail may sit at the engine's noise floor or have gone idle.
        for (size_t i = 1; i < levels.size(); ++i)
        {
            if (levels[i] > 1.0e-6)
            {
                EXPECT_LT (levels[i], levels[i - 1]) << "window " << i;
            }
        }
        EXPECT_LT (levels.back(), levels.front() * 0.01);
    }
}

TEST (ReverbStage, StudioTypesPassTheDryAtTheirGainUntilTheWetArrives)
{
    // STUDIO's network answers after its shortest line (831 samples at 48 kHz); until then only the
    // dry signal passes, scaled by 2 - mix, or by 1 with the clean law.
    struct Case { float mix; bool clean; float dryGain; };
    for (const Case c : { Case { 0.5f, false, 1.5f }, Case { 0.0002f, false, 1.9998f }, Case { 1.0f, false, 1.0f },
                          Case { 0.5f, true, 1.0f }, Case { 0.0001f, false, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "mix " << c.mix << " clean " << c.clean);
        Rig rig (STUDIO, c.mix);
        rig.s.clean = c.clean;
        rig.stage.update (rig.s, false, true);
        auto in = noise (2, 2048, 0.5f);
        auto out = in;
        rig.run (out);
        for (int i = 0; i < 831; ++i)
            ASSERT_FLOAT_EQ (out.getSample (0, i), in.getSample (0, i) * c.dryGain) << i;
        const bool wetExpected = c.mix > 0.0001f;
        double diff = 0.0;
        for (int i = 831; i < 2048; ++i)
            diff = std::max (diff, (double) std::abs (out.getSample (0, i) - in.getSample (0, i) * c.dryGain));
        if (wetExpected)
            EXPECT_GT (diff, 1.0e-3 * c.mix);
        else
            EXPECT_EQ (diff, 0.0);
    }
}

TEST (ReverbStage, SilentMixPassesTheSignalUntouchedWithEveryType)
{
    for (int type = 0; type < 6; ++type)
    {
        SCOPED_TRACE (typeNames[type]);
        Rig rig (type, 0.0001f);
        auto in = noise (2, 48000, 0.8f, (unsigned) type + 3);
        auto out = in;
        rig.run (out, 480);
        EXPECT_TRUE (bitIdentical (in, out, 0, 48000));
        EXPECT_FALSE (rig.stage.studioRunning[0] || rig.stage.studioRunning[1]);
    }
}

TEST (ReverbStage, LoweringTheMixToSilenceRampsStudioWetToZeroAndDryToOne)
{
    for (int type : { CLUB, ROOM, STUDIO, ARENA, CONCERT })
    {
        SCOPED_TRACE (typeNames[type]);
        Rig rig (type, 0.5f);
        const int n = 48000;
        const int change = 24064;  // a block boundary
        auto in = sine (n, 110.0, 0.3f, 48000.0);
        auto out = in;
        rig.run (out, 256, [&] (int start) { rig.s.mix = start >= change ? 0.0f : 0.5f; });

        // After the 30 ms ramp the input passes bit for bit and the network is reset.
        const int after = change + 1440;
        EXPECT_TRUE (bitIdentical (in, out, after, n - after));
        EXPECT_TRUE (rig.stage.studioReverb[rig.stage.activeStudio].idle);

        // The ramp itself is smooth: no step above what the steady sound has.
        const double steady = stereoMaxStep (out, change - 9600, 9600);
        EXPECT_LT (stereoMaxStep (out, change - 64, 1440 + 128), steady * 1.2);
    }
}

TEST (ReverbStage, RaisingTheMixRampsIn)
{
    // From a running room: the gains glide.
    Rig rig (ROOM, 0.1f);
    const int n = 48000;
    auto in = sine (n, 110.0, 0.3f, 48000.0);
    auto out = in;
    rig.run (out, 256, [&] (int start) { rig.s.mix = start >= 24064 ? 0.8f : 0.1f; });
    // The louder mix has larger steps of its own: compare with the steady sound after the ramp.
    const double steady = std::max (stereoMaxStep (out, 24064 - 9600, 9600), stereoMaxStep (out, n - 9600, 9600));
    EXPECT_LT (stereoMaxStep (out, 24064 - 64, 1440 + 128), steady * 1.2);

    // From silence: the room starts with the signal as it was, then its levels glide to 2 - mix
    // for the dry and in comes the wet.
    Rig fromSilence (ROOM, 0.0f);
    auto out2 = in;
    fromSilence.run (out2, 256, [&] (int start) { fromSilence.s.mix = start >= 24064 ? 0.5f : 0.0f; });
    EXPECT_TRUE (bitIdentical (in, out2, 0, 24064));
    for (int i = 24064; i < 24064 + 32; ++i)
        EXPECT_NEAR (out2.getSample (0, i), in.getSample (0, i), 1.0e-3) << i;
    EXPECT_TRUE (measure::allFinite (out2));
}

TEST (ReverbStage, ChangingTypeWhileATailRingsCrossFadesWithoutAStep)
{
    struct Case { int from, to; bool roomFade; };
    for (const Case c : { Case { STUDIO, ARENA, true }, Case { CLUB, CONCERT, true }, Case { ROOM, STUDIO, true },
                          Case { CLASSIC, ROOM, false }, Case { CONCERT, CLASSIC, false } })
    {
        SCOPED_TRACE (testing::Message() << typeNames[c.from] << " -> " << typeNames[c.to]);
        Rig rig (c.from, 0.6f);
        const int n = 48000 + 24000;
        const int change = 43264;
        // The tone stops at 0.85 s; its narrow-band tail rings when the type changes at 0.9 s.
        auto out = sine (n, 110.0, 0.3f, 48000.0, 40800);
        bool sawFade = false, sawRoomFade = false;
        rig.run (out, 128, [&] (int start) {
            rig.s.type = start >= change ? c.to : c.from;
            if (rig.stage.reverbFadePos < rig.stage.reverbFadeLength)
            {
                sawFade = true;
                sawRoomFade = sawRoomFade || rig.stage.roomFade;
            }
        });

        EXPECT_TRUE (sawFade);
        EXPECT_EQ (sawRoomFade, c.roomFade);
        EXPECT_EQ (rig.stage.reverbEngine, c.to > 0 ? 1 : 0);
        EXPECT_TRUE (measure::allFinite (out));

        const double tail = stereoMaxStep (out, change - 1920, 1920);
        const double around = stereoMaxStep (out, change - 64, 1440 + 512);
        EXPECT_GT (tail, 1.0e-4);
        EXPECT_LT (around, tail * 1.5) << "tail " << tail << " around " << around;

        // The new engine heard only silence, so once the fade is over the output is silent and
        // the outgoing room has been cleared.
        EXPECT_EQ (measure::peak (out.getReadPointer (0, change + 1440 + 128), 2048), 0.0);
        if (c.roomFade)
        {
            EXPECT_TRUE (rig.stage.studioReverb[rig.stage.previousStudio].idle);
        }
    }
}

TEST (ReverbStage, ASecondTypeChangeWaitsForTheFirstCrossFade)
{
    Rig rig (STUDIO, 0.5f);
    auto b = sine (48000, 220.0, 0.3f, 48000.0);
    // 240-sample blocks: ARENA at block 100, CONCERT 10 ms later, inside the 1440-sample fade.
    std::vector<int> fadeStarts;
    int lastType = -1;
    rig.run (b, 240, [&] (int start) {
        const int blockIndex = start / 240;
        if (blockIndex == 100)
            rig.s.type = ARENA;
        if (blockIndex == 102)
            rig.s.type = CONCERT;
        if (rig.stage.lastStudioType != lastType)
        {
            fadeStarts.push_back (start);
            lastType = rig.stage.lastStudioType;
        }
    });
    // Seen at the start of the next block: STUDIO at 0, ARENA from block 100, CONCERT only after
    // ARENA's fade of 1440 samples (6 blocks) has ended.
    ASSERT_EQ (fadeStarts.size(), 3u);
    EXPECT_EQ (fadeStarts[1], 101 * 240);
    EXPECT_EQ (fadeStarts[2], 107 * 240);
    EXPECT_EQ (rig.stage.studioReverb[rig.stage.activeStudio].room, 3);
}

TEST (ReverbStage, ModSwitchUnderClassicChangesNothing)
{
    Rig plain (CLASSIC, 0.5f), toggled (CLASSIC, 0.5f);
    auto a = noise (2, 24000, 0.5f);
    auto b = a;
    plain.run (a);
    toggled.run (b, 512, [&] (int start) { toggled.s.mod = (start / 512) % 2 == 1; });
    EXPECT_TRUE (bitIdentical (a, b, 0, 24000));
    EXPECT_FALSE (toggled.stage.studioMod);  // the rooms keep the MOD state last set with a room
}

TEST (ReverbStage, ModSwitchWithARoomGlidesTheWetScale)
{
    Rig rig (STUDIO, 0.5f);
    rig.s.mod = true;
    rig.stage.update (rig.s, false, false);
    const auto& wet = rig.stage.studioWetRamp[rig.stage.activeStudio];
    EXPECT_FLOAT_EQ (wet.start, 0.5f * 4.0784955f);
    EXPECT_FLOAT_EQ (wet.target, 0.5f * 3.990249f);
    EXPECT_EQ (wet.length, 1440);
    EXPECT_EQ (rig.stage.studioReverb[rig.stage.activeStudio].modTarget, 1.0);
}

TEST (ReverbStage, MonoBufferHearsTheLeftOutputOfTheSameSignalOnBothInputs)
{
    for (int type : { CLUB, ROOM, STUDIO, ARENA, CONCERT })
    {
        SCOPED_TRACE (typeNames[type]);
        Rig mono (type, 0.7f), stereo (type, 0.7f);
        auto in = noise (1, 24000, 0.5f);
        juce::AudioBuffer<float> monoOut (in), stereoOut (2, 24000);
        stereoOut.copyFrom (0, 0, in, 0, 0, 24000);
        stereoOut.copyFrom (1, 0, in, 0, 0, 24000);
        mono.run (monoOut);
        stereo.run (stereoOut);
        for (int i = 0; i < 24000; ++i)
            ASSERT_EQ (monoOut.getSample (0, i), stereoOut.getSample (0, i)) << i;
    }
}

TEST (ReverbStage, ResetSilencesTheTailAndSnaps)
{
    for (int type = 0; type < 6; ++type)
    {
        SCOPED_TRACE (typeNames[type]);
        Rig rig (type, 0.5f);
        auto b = noise (2, 9600, 0.5f);
        rig.run (b);
        rig.stage.reset();
        auto after = silence (2, 9600);
        rig.run (after);
        EXPECT_EQ (measure::peak (after.getReadPointer (0), 9600), 0.0);
        EXPECT_EQ (measure::peak (after.getReadPointer (1), 9600), 0.0);
        EXPECT_GE (rig.stage.reverbFadePos, rig.stage.reverbFadeLength);
    }
}

TEST (ReverbStage, ClassicTailSinksToExactZerosAndTheCutIsInaudible)
{
    // Left alone, the comb-filter reverb hums on in a limit cycle forever (up to -88 dBFS at the
    // largest room). Its tail must end in exact zeros, far below the sound it was, and a later
    // sound must find the engine as good as new.
    struct Case
    {
        float size, damp, mix;
        double rate;
    };
    for (const auto& c : { Case { 0.65f, 0.4f, 0.1f, 48000.0 }, Case { 0.0f, 0.0f, 1.0f, 44100.0 },
                           Case { 1.0f, 0.0f, 1.0f, 48000.0 }, Case { 1.0f, 1.0f, 0.3f, 96000.0 } })
    {
        SCOPED_TRACE (juce::String ("size ") + juce::String (c.size) + ", damp " + juce::String (c.damp) + ", mix "
                      + juce::String (c.mix) + ", " + juce::String (c.rate) + " Hz");
        Rig rig (CLASSIC, c.mix, c.rate);
        rig.s.size = c.size;
        rig.s.damp = c.damp;
        rig.stage.update (rig.s, false, true);

        const int burst = (int) (0.1 * c.rate), n = (int) (30.0 * c.rate);
        auto b = silence (2, n);
        const auto input = noise (2, burst, 0.5f);
        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, 0, input, ch, 0, burst);
        rig.run (b);

        int zerosFrom = n;
        while (zerosFrom > 0 && b.getSample (0, zerosFrom - 1) == 0.0f && b.getSample (1, zerosFrom - 1) == 0.0f)
            --zerosFrom;
        ASSERT_LT (zerosFrom, n - (int) c.rate) << "the tail never reached exact zeros";
        const double tailPeak = measure::peak (b.getReadPointer (0, burst), (int) (0.5 * c.rate));
        const int last = (int) (0.05 * c.rate);
        const double atTheCut = std::max (measure::peak (b.getReadPointer (0, zerosFrom - last), last),
                                          measure::peak (b.getReadPointer (1, zerosFrom - last), last));
        EXPECT_LT (measure::toDb (atTheCut / tailPeak), -70.0);

        // Idle now, the engine plays a new sound exactly as a fresh one does once its settings
        // have arrived.
        Rig fresh (CLASSIC, c.mix, c.rate);
        fresh.s = rig.s;
        fresh.stage.update (fresh.s, false, true);
        auto settle = silence (2, (int) (0.1 * c.rate));
        fresh.run (settle);
        auto again = noise (2, 9600, 0.5f), reference = again;
        rig.run (again);
        fresh.run (reference);
        EXPECT_TRUE (bitIdentical (again, reference));
    }
}

TEST (ReverbStage, EveryTypeStaysFiniteAndBoundedUnderExtremes)
{
    const int n = 24000;
    struct Input { const char* name; std::function<float (int)> f; float peak; };
    std::mt19937 gen (7);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> noiseSamples ((size_t) n);
    for (auto& v : noiseSamples)
        v = dist (gen);
    const Input inputs[] = {
        { "silence", [] (int) { return 0.0f; }, 0.0f },
        { "noise", [&] (int i) { return noiseSamples[(size_t) i]; }, 1.0f },
        { "dc", [] (int) { return 1.0f; }, 1.0f },
        { "nyquist", [] (int i) { return (i & 1) ? -1.0f : 1.0f; }, 1.0f },
        { "huge impulses", [] (int i) { return i % 4000 == 0 ? 1.0e6f : 0.0f; }, 1.0e6f },
    };
    struct Params { float mix, size, damp; bool mod, clean; };
    const Params params[] = { { 0.0f, 0.0f, 0.0f, false, false }, { 1.0f, 1.0f, 1.0f, true, false },
                              { 1.0f, 1.0f, 0.0f, false, true }, { 1.0f, 0.0f, 1.0f, true, true } };

    for (double rate : { 44100.0, 96000.0 })
        for (int type = 0; type < 6; ++type)
            for (const auto& in : inputs)
                for (const auto& p : params)
                {
                    Rig rig (type, p.mix, rate);
                    rig.oversampled = true;
                    rig.s.size = p.size;
                    rig.s.damp = p.damp;
                    rig.s.mod = p.mod;
                    rig.s.clean = p.clean;
                    rig.stage.update (rig.s, true, true);
                    juce::AudioBuffer<float> b (2, n);
                    for (int i = 0; i < n; ++i)
                        b.setSample (0, i, in.f (i)), b.setSample (1, i, in.f (i));
                    rig.run (b, 333);
                    const double out = std::max (measure::peak (b.getReadPointer (0), n), measure::peak (b.getReadPointer (1), n));
                    ASSERT_TRUE (measure::allFinite (b)) << typeNames[type] << " " << in.name << " at " << rate;
                    EXPECT_LE (out, 64.0 * in.peak) << typeNames[type] << " " << in.name << " mix " << p.mix << " size " << p.size;
                }
}

TEST (ReverbStage, SubBlocksLongerThanPreparedAreSplit)
{
    // A block longer than the prepared sub-block gives the same sound as the same signal in
    // shorter blocks.
    Rig small (CONCERT, 0.5f, 48000.0, 1024), large (CONCERT, 0.5f, 48000.0, 4096);
    auto a = noise (2, 12000, 0.5f);
    auto b = a;
    small.run (a, 4000);
    large.run (b, 4000);
    EXPECT_TRUE (bitIdentical (a, b, 0, 12000));
}
