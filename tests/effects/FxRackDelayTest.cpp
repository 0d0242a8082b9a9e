#include "RackRig.h"
#include "common/AudioMeasure.h"

#include <gtest/gtest.h>

using rackrig::Rig;

namespace
{
FxRack::Snapshot delayOn (float mix = 0.5f)
{
    auto s = rackrig::transparent();
    s.delayMix = mix;
    return s;
}

constexpr float quarter = 4.0f; // choice index of "1/4"

struct EchoCase
{
    const char* name;
    double bpm;
    float syncL, syncR, time;
    bool pingPong;
    int expectLeft, expectRight; // first echo positions in samples; -1 = none
};
} // namespace

// A click through the whole rack: each channel's first echo lands where the note value or free time
// puts it, and nothing else sounds with the feedback at 0.
TEST (FxRackDelay, ClickEchoesLandOnTheirTimes)
{
    const EchoCase cases[] = {
        { "quarter at 120 bpm, right Auto", 120.0, quarter, 0.0f, 0.3f, false, 24000, 16000 },
        { "free time 0.5", 120.0, 0.0f, 0.0f, 0.5f, false, 37200, 24552 },
        { "free time 0", 120.0, 0.0f, 0.0f, 0.0f, false, 2400, 1584 },
        { "quarter left, eighth right", 120.0, quarter, 5.0f, 0.3f, false, 24000, 12000 },
        { "ping-pong quarter, no feedback", 120.0, quarter, 0.0f, 0.3f, true, 24000, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = delayOn();
        s.bpm = c.bpm;
        s.syncBeatsL = FxRack::syncBeats (c.syncL);
        s.syncBeatsR = FxRack::syncBeats (c.syncR);
        s.delayTime = c.time;
        s.pingPong = c.pingPong;
        Rig rig (s);

        auto b = rackrig::click (2, 40000);
        rig.render (b, 512);
        ASSERT_TRUE (measure::allFinite (b));

        const auto left = rackrig::peaksAbove (b.getReadPointer (0), b.getNumSamples(), 0.05f);
        const auto right = rackrig::peaksAbove (b.getReadPointer (1), b.getNumSamples(), 0.05f);
        std::vector<int> wantLeft { 0 }, wantRight { 0 };
        if (c.expectLeft >= 0)
            wantLeft.push_back (c.expectLeft);
        if (c.expectRight >= 0)
            wantRight.push_back (c.expectRight);
        EXPECT_EQ (left, wantLeft);
        EXPECT_EQ (right, wantRight);
        // The echo carries the delay mix of the click's send.
        if (c.expectLeft >= 0 && ! c.pingPong)
        {
            EXPECT_NEAR (b.getSample (0, c.expectLeft), 0.5f, 1e-3f);
        }
    }
}

TEST (FxRackDelay, SettingsFollowTempoFreeTimeAndLimits)
{
    struct Case
    {
        const char* name;
        double bpm;
        float syncL, syncR, repeat, time, fineL, fineR;
        bool pingPong;
        float timeL, timeR, repeatL, repeatR;
    };
    const Case cases[] = {
        { "free 0 is 50 ms", 120, 0, 0, 0, 0.0f, 1, 1, false, 2400, 1584, 2400, 1584 },
        { "free 1 is 1.5 s", 120, 0, 0, 0, 1.0f, 1, 1, false, 72000, 47520, 72000, 47520 },
        { "2/1 at 60 bpm halves to 4 s", 60, 1, 0, 0, 0.3f, 1, 1, false, 192000, 128000, 192000, 128000 },
        { "repeat ignored with a free left time", 120, 0, 0, 4, 0.5f, 1, 1, false, 37200, 24552, 37200, 24552 },
        { "repeat 1/8 with a synced left time", 120, 4, 0, 5, 0.3f, 1, 1, false, 24000, 16000, 12000, 12000 },
        { "ping-pong quarter", 120, 4, 0, 0, 0.3f, 1, 1, true, 24000, 48000, 48000, 48000 },
        { "ping-pong fine 0.5 right", 120, 4, 0, 0, 0.3f, 1, 0.5f, true, 24000, 36000, 36000, 36000 },
        { "ping-pong at 20 bpm halves both", 20, 4, 0, 0, 0.3f, 1, 0.5f, true, 72000, 108000, 108000, 108000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = delayOn();
        s.bpm = c.bpm;
        s.syncBeatsL = FxRack::syncBeats (c.syncL);
        s.syncBeatsR = FxRack::syncBeats (c.syncR);
        s.repeatBeats = FxRack::syncBeats (c.repeat);
        s.delayTime = c.time;
        s.fineL = c.fineL;
        s.fineR = c.fineR;
        s.pingPong = c.pingPong;
        Rig rig (s);
        const auto& t = rig.rack->delayTarget;
        EXPECT_EQ (t.pingPong, c.pingPong);
        EXPECT_NEAR (t.timeL, c.timeL, 0.01f);
        EXPECT_NEAR (t.timeR, c.timeR, 0.01f);
        EXPECT_NEAR (t.repeatL, c.repeatL, 0.01f);
        EXPECT_NEAR (t.repeatR, c.repeatR, 0.01f);
        EXPECT_TRUE (rig.rack->delayCurrent == t) << "the first update after preparation applies at once";
    }
}

// Echo after echo falls by the feedback gain, which never exceeds 0.92 however high the control goes.
TEST (FxRackDelay, FeedbackIsCappedAt092)
{
    for (float feedback : { 0.5f, 1.0f, 1.5f })
    {
        SCOPED_TRACE (feedback);
        auto s = delayOn (1.0f);
        s.delayTime = 0.0f; // 2400 samples
        s.delayFeedback = feedback;
        Rig rig (s);
        auto b = rackrig::click (2, 12000, 0.001f); // small enough that tanh stays linear
        rig.render (b, 512);

        const float e1 = b.getSample (0, 2400), e2 = b.getSample (0, 4800), e3 = b.getSample (0, 7200);
        const float expected = std::min (0.92f * feedback, 0.92f);
        EXPECT_NEAR (e2 / e1, expected, 1e-3f);
        EXPECT_NEAR (e3 / e2, expected, 1e-3f);
    }
}

// Changing the time while a tone runs: 1440 samples (30 ms at 48 kHz) blend the old and the new echo
// with smoothstep weights; the output never steps.
TEST (FxRackDelay, TimeChangeCrossFadesOver1440Samples)
{
    auto s = delayOn (1.0f);
    s.delayTime = 0.0f; // 2400 samples left, 1584 right
    Rig rig (s);
    FxRack& rack = *rig.rack;

    const int total = 12000, change = 6144;
    auto input = rackrig::sine (2, total, 330.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> out (input);
    rig.render (out, 512, [&] (int start) {
        if (start == change)
            rack.snapshot.delayTime = 0.1f; // 0.195 s: 9360 samples left
    });
    ASSERT_TRUE (measure::allFinite (out));

    const float* x = input.getReadPointer (0);
    const float* y = out.getReadPointer (0);
    auto echoAt = [&] (int i, int d) { return i >= d ? x[i - d] : 0.0f; };

    for (int i = change - 600; i < change + 2000; ++i)
    {
        const int k = i - change;
        float o = 1.0f;
        if (k < 0)
            o = 0.0f;
        else if (k < 1440)
        {
            const float t = (float) k / 1440.0f;
            o = (3.0f - 2.0f * t) * t * t;
        }
        const float expected = x[i] + (1.0f - o) * echoAt (i, 2400) + o * echoAt (i, 9360);
        ASSERT_NEAR (y[i], expected, 1e-4f) << "sample " << i;
    }

    // No click: the largest step stays within what the tone and its echoes give by themselves.
    const float sineStep = 0.5f * (float) (2.0 * juce::MathConstants<double>::pi * 330.0 / 48000.0);
    EXPECT_LT (measure::maxStep (y + change - 512, 3000), 2.2 * sineStep);
}

TEST (FxRackDelay, ASecondChangeWaitsForTheRunningCrossFade)
{
    auto s = delayOn (1.0f);
    s.delayTime = 0.0f;
    Rig rig (s);
    FxRack& rack = *rig.rack;
    juce::AudioBuffer<float> b (2, 512);
    b.clear();

    rack.snapshot.delayTime = 0.1f;
    rack.updateParameters();
    rack.process (b, nullptr);
    EXPECT_EQ (rack.delayFadePos, 512);
    const auto first = rack.delayCurrent;

    rack.snapshot.delayTime = 0.2f;
    rack.updateParameters();
    rack.process (b, nullptr); // 1024 of 1440
    EXPECT_TRUE (rack.delayCurrent == first);
    rack.process (b, nullptr); // fade ends inside this block
    EXPECT_EQ (rack.delayFadePos, rack.delayFadeLength);
    EXPECT_TRUE (rack.delayCurrent == first);
    rack.process (b, nullptr); // now the waiting target starts its own fade
    EXPECT_TRUE (rack.delayCurrent == rack.delayTarget);
    EXPECT_EQ (rack.delayFadePos, 512);
    EXPECT_TRUE (rack.delayPrevious == first);
}

// Ping-pong: echoes alternate left, right, left at L, P, L + P, 2P ...
TEST (FxRackDelay, PingPongAlternates)
{
    auto s = delayOn (1.0f);
    s.syncBeatsL = FxRack::syncBeats (5.0f); // 1/8: 12000 samples
    s.pingPong = true;
    s.delayFeedback = 0.5f;
    Rig rig (s);
    auto b = rackrig::click (2, 40000, 0.01f);
    rig.render (b, 512);

    const auto left = rackrig::peaksAbove (b.getReadPointer (0), b.getNumSamples(), 1e-5f);
    const auto right = rackrig::peaksAbove (b.getReadPointer (1), b.getNumSamples(), 1e-5f);
    EXPECT_EQ (left, (std::vector<int> { 0, 12000, 36000 }));
    EXPECT_EQ (right, (std::vector<int> { 0, 24000 }));
}

TEST (FxRackDelay, MonoPingPongHearsBothSides)
{
    auto s = delayOn (1.0f);
    s.syncBeatsL = FxRack::syncBeats (5.0f);
    s.pingPong = true;
    s.delayFeedback = 0.5f;
    Rig rig (s);
    auto b = rackrig::click (1, 30000, 0.01f);
    rig.render (b, 512);
    EXPECT_EQ (rackrig::peaksAbove (b.getReadPointer (0), b.getNumSamples(), 1e-5f),
               (std::vector<int> { 0, 12000, 24000 }));
}

// Switching to ping-pong while the delay runs finds the ping line filled with the recent send.
TEST (FxRackDelay, SwitchingToPingPongFindsTheLineFilled)
{
    auto s = delayOn (1.0f);
    s.syncBeatsL = FxRack::syncBeats (6.0f); // 1/16: 6000 samples
    Rig rig (s);
    FxRack& rack = *rig.rack;

    auto b = rackrig::sine (2, 24000, 200.0, 48000.0, 0.3f);
    rig.render (b, 500, [&] (int start) {
        if (start == 12000)
            rack.snapshot.pingPong = true;
    });
    // Right after the cross-fade, the left channel already carries the ping echo of the signal sent
    // 6000 samples earlier, before the switch: the output differs clearly from the dry tone.
    const auto dry = rackrig::sine (1, 24000, 200.0, 48000.0, 0.3f);
    const int from = 12000 + 1440, n = 2000;
    juce::AudioBuffer<float> diff (1, n);
    for (int i = 0; i < n; ++i)
        diff.setSample (0, i, b.getSample (0, from + i) - dry.getSample (0, from + i));
    EXPECT_GT (measure::rms (diff.getReadPointer (0), n), 0.1);
}

// A centre echo (repeat time set) sounds at its own level, not scaled by the delay mix.
TEST (FxRackDelay, CentreEchoSoundsAtItsOwnLevel)
{
    auto s = delayOn (0.001f);
    s.syncBeatsL = FxRack::syncBeats (quarter); // 24000
    s.repeatBeats = FxRack::syncBeats (5.0f);   // 12000
    s.centre = 1.0f;
    Rig rig (s);
    auto b = rackrig::click (2, 30000, 0.5f);
    rig.render (b, 512);
    EXPECT_NEAR (b.getSample (0, 12000), 0.5f, 1e-4f);
    EXPECT_NEAR (b.getSample (1, 12000), 0.5f, 1e-4f);
}

// Off means off: at 0.0001 the stage leaves the signal bit for bit and feeds nothing; turning the
// delay off and on again loses the old echoes.
TEST (FxRackDelay, SkipsItsWorkWhenOffAndForgetsOldEchoes)
{
    auto s = delayOn (0.0001f);
    s.delayTime = 0.0f;
    Rig rig (s);
    FxRack& rack = *rig.rack;

    auto in = rackrig::noise (2, 512, 0.5f);
    juce::AudioBuffer<float> b (in);
    rack.delayStage (b, 2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (b.getSample (c, i), in.getSample (c, i));
    EXPECT_FALSE (rack.delayActive);

    rack.snapshot.delayMix = 0.00011f;
    rack.delayStage (b, 2, 512);
    EXPECT_TRUE (rack.delayActive);

    // Fill the line, switch off for one block, switch on: the echo of the earlier signal is gone.
    rack.snapshot.delayMix = 1.0f;
    auto loud = rackrig::noise (2, 512, 0.5f, 7);
    for (int k = 0; k < 5; ++k)
        rack.delayStage (loud, 2, 512);
    rack.snapshot.delayMix = 0.0f;
    juce::AudioBuffer<float> silent (2, 512);
    silent.clear();
    rack.delayStage (silent, 2, 512);
    rack.snapshot.delayMix = 1.0f;
    for (int k = 0; k < 6; ++k)
    {
        silent.clear();
        rack.delayStage (silent, 2, 512);
        EXPECT_EQ (measure::peak (silent.getReadPointer (0), 512), 0.0);
    }
}
