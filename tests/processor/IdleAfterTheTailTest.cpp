// An instance whose notes and tails have ended idles: its output is exact zeros, the effects rack
// stops working, and the next note sounds exactly as on a fresh instance. Idling never cuts an
// echo or a tail that is still to be heard.
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"
#include "QueuedDelayEcho.h"

#include <gtest/gtest.h>

namespace
{

const char* nameOf (Corvelle::Quality q)
{
    return q == Corvelle::Quality::ECO ? "ECO" : (q == Corvelle::Quality::STANDARD ? "STANDARD" : "STUDIO");
}

void makeDeterministic (PluginRender& r)
{
    r.p().deterministic = true;
    for (auto* v : r.p().voiceList)
        v->setDeterministic (true);
}

// First sample of the run of exact zeros (both channels) that ends the buffer; its length if none.
int zerosFrom (const juce::AudioBuffer<float>& b)
{
    int i = b.getNumSamples();
    while (i > 0 && b.getSample (0, i - 1) == 0.0f && b.getSample (1, i - 1) == 0.0f)
        --i;
    return i;
}

// Last sample at or above the level in either channel; -1 if none.
int lastAtOrAbove (const juce::AudioBuffer<float>& b, float level)
{
    for (int i = b.getNumSamples() - 1; i >= 0; --i)
        if (std::abs (b.getSample (0, i)) >= level || std::abs (b.getSample (1, i)) >= level)
            return i;
    return -1;
}

// Largest difference between two renders over [0, n), in dB relative to the first one's peak.
double differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int n)
{
    double worst = 0.0, loudest = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            worst = std::max (worst, (double) std::abs (a.getSample (c, i) - b.getSample (c, i)));
            loudest = std::max (loudest, (double) std::abs (a.getSample (c, i)));
        }
    return measure::toDb (worst) - measure::toDb (loudest);
}

struct Patch
{
    const char* name;
    std::vector<std::pair<const char*, float>> params;
    bool exact = true; // the render after an idle matches a fresh instance's to -120 dB
};

// "Init" as it is, every effect of the rack but the chorus, and the chorus.
const std::vector<Patch>& patches()
{
    static const std::vector<Patch> all {
        { "Init", {} },
        { "delay, ARENA with MOD, drive, fold, tone and width",
          { { "fx_delay", 0.4f }, { "fx_delay_time", 0.2f }, { "fx_delay_feedback", 0.5f }, { "fx_reverb", 0.4f },
            { "fx_reverb_type", 4.0f }, { "fx_reverb_mod", 1.0f }, { "fx_drive", 0.4f }, { "fx_fold", 0.3f },
            { "fx_tone", 0.3f }, { "fx_width", 0.8f } } },
        { "chorus", { { "fx_chorus", 0.6f }, { "fx_chorus_depth", 0.8f } }, false },
    };
    return all;
}

constexpr Corvelle::Quality allQualities[] { Corvelle::Quality::ECO, Corvelle::Quality::STANDARD,
                                             Corvelle::Quality::STUDIO };
} // namespace

TEST (IdleAfterTheTail, ANoteOnInitEndsInExactZerosThatLastAndTheRackIdles)
{
    for (const auto quality : allQualities)
        for (double rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (juce::String (nameOf (quality)) + " at " + juce::String (rate));
            PluginRender r (settingsAt (rate), quality);
            const auto out = r.render ({ Note { 0.0, 0.5, 57 } }, 8.0);
            const int zeros = zerosFrom (out);
            EXPECT_LT (zeros / rate, 6.5) << "the tail never ended in exact zeros";
            EXPECT_TRUE (r.p().fxRack.isIdle());

            // The tail really played first: the reverb rings a second after the release.
            EXPECT_GT (measure::peak (out.getReadPointer (0, (int) (1.5 * rate)), (int) (0.1 * rate)), 1e-5);
            // Nothing was cut short: the zeros come after the last sample at -140 dBFS or above,
            // half a second later in ECO (the rack's hold), 0.1 s in STANDARD and STUDIO (the gate's).
            const double hold = quality == Corvelle::Quality::ECO ? 0.5 : 0.1;
            EXPECT_GE (zeros - lastAtOrAbove (out, 1e-7f), (int) (hold * rate) - 512);

            // And they stay: seconds more of nothing are exact zeros still.
            const auto later = r.render (std::vector<Note> {}, 3.0);
            EXPECT_EQ (zerosFrom (later), 0);
            EXPECT_TRUE (r.p().fxRack.isIdle());
        }
}

TEST (IdleAfterTheTail, ANoteAfterALongIdleSoundsAsOnAFreshInstance)
{
    const double rate = 48000.0;
    const int block = 512;
    const int length = (int) (2.5 * rate);
    // The chord struck 100 samples into a block, from the instance's current position.
    auto strike = [&] (PluginRender& r)
    {
        auto events = r.events ({ Note { 100.0 / rate, 0.6, 57 }, Note { 100.0 / rate, 0.6, 64 } });
        for (auto& e : events)
            e.samplePosition += r.host->getPosition();
        return r.host->render (events, length);
    };

    for (const auto& patch : patches())
        for (const auto quality : allQualities)
        {
            SCOPED_TRACE (juce::String (patch.name) + ", " + nameOf (quality));
            auto setUp = [&] (PluginRender& r)
            {
                makeDeterministic (r);
                for (const auto& [id, value] : patch.params)
                    r.setParam (id, value);
            };

            PluginRender idled (settingsAt (rate, block), quality);
            setUp (idled);
            idled.render ({ Note { 0.0, 0.4, 60 } }, 12.0);
            ASSERT_TRUE (idled.p().fxRack.isIdle());
            const auto afterIdle = strike (idled);
            EXPECT_FALSE (idled.p().fxRack.isIdle());

            // A fresh instance: its first block hands "Init" over, so the chord comes in its second.
            PluginRender fresh (settingsAt (rate, block), quality);
            setUp (fresh);
            fresh.host->render ({}, block);
            const auto firstTime = strike (fresh);

            EXPECT_GT (measure::peak (firstTime.getReadPointer (0), length), 0.01);
            if (patch.exact)
            {
                EXPECT_LT (differenceDb (firstTime, afterIdle, length), -120.0);
            }
            else
            {
                // The chorus's sweep runs on from where it stood on the fresh instance and starts
                // afresh after an idle, so only the level can be compared.
                EXPECT_NEAR (measure::toDb (measure::rms (afterIdle.getReadPointer (0), length)),
                             measure::toDb (measure::rms (firstTime.getReadPointer (0), length)), 0.5);
            }

            // No click where the rack wakes: the first samples rise as smoothly as on a fresh instance.
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LE (measure::maxStep (afterIdle.getReadPointer (ch), 1024),
                           measure::maxStep (firstTime.getReadPointer (ch), 1024) * 1.1 + 1e-9);
        }
}

TEST (IdleAfterTheTail, LongEchoesAndALongReverbTailPlayOutBeforeTheRackIdles)
{
    const double rate = 48000.0;
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> params;
        std::vector<double> echoes; // seconds after the note's start where it must sound again
        double delaySeconds = 0.0;
    };
    const std::vector<Case> cases {
        { "1.5 s delay",
          { { "fx_reverb", 0.0f }, { "fx_delay", 0.5f }, { "fx_delay_time", 1.0f }, { "fx_delay_feedback", 0.15f },
            { "amp_release", 0.01f } },
          { 1.5, 3.0 },
          1.5 },
        { "CONCERT room, size 0.8",
          { { "fx_reverb", 0.6f }, { "fx_reverb_type", 5.0f }, { "fx_reverb_size", 0.8f },
            { "fx_reverb_damp", 0.5f }, { "amp_release", 0.01f } },
          { 1.0, 2.0 } },
        { "CLASSIC, size 1",
          { { "fx_reverb", 0.6f }, { "fx_reverb_type", 0.0f }, { "fx_reverb_size", 1.0f },
            { "fx_reverb_damp", 0.0f }, { "amp_release", 0.01f } },
          { 1.0, 2.0 } },
    };
    for (const auto& c : cases)
        for (const auto quality : allQualities)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + nameOf (quality));
            PluginRender r (settingsAt (rate, 256), quality);
            for (const auto& [id, value] : c.params)
                r.setParam (id, value);
            const auto out = r.render ({ Note { 0.0, 0.1, 69 } }, 16.0);
            for (double t : c.echoes)
                EXPECT_GT (measure::peak (out.getReadPointer (0, (int) (t * rate)), (int) (0.2 * rate)), 1e-4)
                    << "nothing sounds " << t << " s after the note";

            // The output ends in exact zeros at last, a hold after its last sample at -140 dBFS or
            // above: the rack's half second (ECO) or the gate's 0.1 s, each plus any delay time.
            const int zeros = zerosFrom (out);
            ASSERT_LT (zeros, out.getNumSamples()) << "never idled";
            EXPECT_TRUE (r.p().fxRack.isIdle());
            const double hold = (quality == Corvelle::Quality::ECO ? 0.5 : 0.1) + c.delaySeconds;
            EXPECT_GE (zeros - lastAtOrAbove (out, 1e-7f), (int) (hold * rate) - 256);
        }
}

TEST (IdleAfterTheTail, ALongDelayQueuedBehindACrossFadeKeepsItsEchoInEco)
{
    // ECO has no output gate: only the rack decides when the output becomes exact zeros. The time
    // changes just before the rack would idle; the note must still come back 1.5 s after it was played.
    const double rate = 48000.0;
    const int block = 48;

    PluginRender reference (settingsAt (rate, block), Corvelle::Quality::ECO);
    queuedDelay::setUp (reference);
    const auto plain = reference.render (queuedDelay::note, 2.0);
    const int quietFrom = lastAtOrAbove (plain, 1e-7f) + 1;
    const int idleAt = zerosFrom (plain);
    ASSERT_LT (idleAt, plain.getNumSamples()) << "the reference never idled";

    const int change = (idleAt - (int) (0.015 * rate)) / block * block;
    ASSERT_GT (change, quietFrom);

    PluginRender r (settingsAt (rate, block), Corvelle::Quality::ECO);
    const auto out = queuedDelay::renderWithChange (r, change, block, 3.0);
    EXPECT_GT (queuedDelay::echoPeak (out, rate), 1e-3) << "the echo 1.5 s after the note was lost";
}

TEST (IdleAfterTheTail, MetersAndScopeReadSilenceWhileIdle)
{
    for (const auto quality : allQualities)
    {
        SCOPED_TRACE (nameOf (quality));
        PluginRender r (settingsAt (48000.0), quality);
        auto& p = r.p();
        p.editorOpen = true;
        r.render ({ Note { 0.0, 0.5, 57 } }, 8.0);
        ASSERT_TRUE (p.fxRack.isIdle());

        std::vector<float> ring (4096, 1.0f);
        int writePos = 0;
        p.drainScope (ring.data(), (int) ring.size(), writePos);
        p.takeOutputPeak();

        // Three seconds more: the short-term window holds nothing but idle output.
        r.render (std::vector<Note> {}, 3.1);
        std::fill (ring.begin(), ring.end(), 1.0f);
        writePos = 0;
        EXPECT_GT (p.drainScope (ring.data(), (int) ring.size(), writePos), 0);
        for (int k = 0; k < writePos; ++k)
            ASSERT_EQ (ring[(size_t) k], 0.0f) << k;
        EXPECT_EQ (p.takeOutputPeak(), 0.0f);
        EXPECT_EQ (p.meterValues.get (Corvelle::LoudnessMeter::momentary), -200.0f);
        EXPECT_EQ (p.meterValues.get (Corvelle::LoudnessMeter::shortTerm), -200.0f);
        // The note itself still counts in the integrated reading and the peaks.
        EXPECT_GT (p.meterValues.get (Corvelle::LoudnessMeter::integrated), -70.0f);
        EXPECT_GT (p.meterValues.get (Corvelle::LoudnessMeter::samplePeak), -60.0f);
    }
}
