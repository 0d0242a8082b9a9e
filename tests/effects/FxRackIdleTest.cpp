// The rack idles on digital silence once its tail has died away, and idling loses nothing that
// would have been heard: a rack fed a faint constant (never digital silence, so it never idles)
// plays the same tail to within the silence floor.
#include "RackRig.h"
#include "common/AudioMeasure.h"

#include <gtest/gtest.h>

using rackrig::Rig;

namespace
{
constexpr float floorLevel = 1.0e-7f; // -140 dBFS

struct IdleCase
{
    const char* name;
    FxRack::Snapshot snapshot;
    int quality;
};

FxRack::Snapshot withEffects (float delayMix, float delayTime, float feedback, float reverbMix, int reverbType,
                              float size)
{
    auto s = rackrig::transparent();
    s.clean = false;
    s.wet = 0.7f;
    s.width = 0.55f;
    s.tone = 0.5f;
    s.drive = 0.3f;
    s.chorusMix = 0.3f;
    s.delayMix = delayMix;
    s.delayTime = delayTime;
    s.delayFeedback = feedback;
    s.reverbMix = reverbMix;
    s.reverbType = reverbType;
    s.reverbSize = size;
    s.reverbDamp = 0.1f;
    return s;
}

std::vector<IdleCase> idleCases()
{
    return {
        { "1.5 s delay, feedback 0.4, ECO", withEffects (0.5f, 1.0f, 0.4f, 0.0f, 0, 0.6f), 0 },
        { "1.5 s delay and CLASSIC, STANDARD", withEffects (0.5f, 1.0f, 0.2f, 0.4f, 0, 1.0f), 1 },
        { "CONCERT size 1, STUDIO", withEffects (0.0f, 0.5f, 0.4f, 0.7f, 5, 1.0f), 2 },
        { "ARENA and a short delay, ECO", withEffects (0.3f, 0.1f, 0.7f, 0.5f, 4, 0.9f), 0 },
    };
}

// A burst of noise, then `seconds` of input that is exact zeros, or the faint constant.
juce::AudioBuffer<float> burstThen (double seconds, float after)
{
    const int burst = 4800;
    const int n = burst + (int) (seconds * 48000.0);
    auto b = rackrig::noise (2, n, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = burst; i < n; ++i)
            b.setSample (c, i, after);
    return b;
}
} // namespace

TEST (FxRackIdle, IdlingLosesNothingAboveTheFloorAndEndsInExactZeros)
{
    for (const auto& c : idleCases())
    {
        SCOPED_TRACE (c.name);
        const double seconds = 40.0;
        Rig idling (c.snapshot, 48000.0, 512, c.quality);
        auto out = burstThen (seconds, 0.0f);
        idling.render (out, 512);

        Rig awake (c.snapshot, 48000.0, 512, c.quality);
        auto reference = burstThen (seconds, 1.0e-20f);
        awake.render (reference, 512);
        EXPECT_FALSE (awake.rack->isIdle());

        int zerosFrom = out.getNumSamples();
        while (zerosFrom > 0 && out.getSample (0, zerosFrom - 1) == 0.0f && out.getSample (1, zerosFrom - 1) == 0.0f)
            --zerosFrom;
        ASSERT_TRUE (idling.rack->isIdle()) << "never idled";
        ASSERT_LT (zerosFrom, out.getNumSamples());

        // The reference's tail is still there where the idling rack went quiet, but under the floor,
        // and it never comes back above it.
        double worstBefore = 0.0, loudestAfter = 0.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < zerosFrom; ++i)
                worstBefore = std::max (worstBefore, (double) std::abs (out.getSample (ch, i) - reference.getSample (ch, i)));
            loudestAfter = std::max (loudestAfter, measure::peak (reference.getReadPointer (ch, zerosFrom),
                                                                  reference.getNumSamples() - zerosFrom));
        }
        EXPECT_LT (worstBefore, 1e-9) << "the rack changed its output before idling";
        EXPECT_LT (loudestAfter, floorLevel) << "idling cut a tail that was still to be heard";
        EXPECT_GT (loudestAfter, 0.0) << "the reference should still ring faintly";
    }
}

TEST (FxRackIdle, WakesOnTheFirstSoundAndIdlesCheaplyOnSilence)
{
    auto s = withEffects (0.3f, 0.2f, 0.3f, 0.3f, 0, 0.6f);
    Rig rig (s);
    auto b = burstThen (30.0, 0.0f);
    rig.render (b, 512);
    ASSERT_TRUE (rig.rack->isIdle());

    // A side buffer (a quality fade's second render) wakes it as any sound does.
    juce::AudioBuffer<float> silent (2, 512), side (2, 512);
    silent.clear();
    side.clear();
    rig.rack->updateParameters();
    rig.rack->process (silent, &side);
    EXPECT_FALSE (rig.rack->isIdle());
    EXPECT_EQ (measure::peak (silent.getReadPointer (0), 512), 0.0);

    // Back to idle after the hold, then one sample of sound wakes it within the same block.
    juce::AudioBuffer<float> more (2, 48000);
    more.clear();
    rig.render (more, 512);
    ASSERT_TRUE (rig.rack->isIdle());
    juce::AudioBuffer<float> one (2, 512);
    one.clear();
    one.setSample (0, 300, 0.5f);
    rig.rack->updateParameters();
    rig.rack->process (one, nullptr);
    EXPECT_FALSE (rig.rack->isIdle());
    EXPECT_GT (measure::peak (one.getReadPointer (0) + 300, 212), 0.05);
}
