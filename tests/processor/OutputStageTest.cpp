// The finished output as the host and the window receive it: reported latency, the true-peak
// limiter against an independent meter, the non-finite guard, the silence gate, the loudness
// meters and the scope feed.
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"
#include "common/ReferenceLoudness.h"
#include "QueuedDelayEcho.h"

#include <gtest/gtest.h>


TEST (OutputStage, ReportedLatencyFollowsQualityAndLimiter)
{
    struct Case
    {
        double rate;
        int lookahead;
    };
    for (const auto& c : { Case { 44100.0, 66 }, Case { 48000.0, 72 }, Case { 96000.0, 144 } })
    {
        SCOPED_TRACE (c.rate);
        PluginRender r (settingsAt (c.rate), Corvelle::Quality::ECO);
        auto& p = r.p();
        p.setLimiterEnabled (true);
        EXPECT_EQ (p.getLatencySamples(), 0);

        p.qualityLevel = Corvelle::Quality::STANDARD;
        p.setLimiterEnabled (false);
        const int standard = p.getLatencySamples();
        EXPECT_GT (standard, 0);
        p.qualityLevel = Corvelle::Quality::STUDIO;
        p.updateLatency();
        EXPECT_EQ (p.getLatencySamples(), standard);
        p.setLimiterEnabled (true);
        EXPECT_EQ (p.getLatencySamples(), standard + c.lookahead);
        EXPECT_EQ (p.reportedLatency.load(), standard + c.lookahead);
        EXPECT_EQ (p.uiLookahead.load(), c.lookahead);
    }
}

TEST (OutputStage, TheLimiterHoldsTheCeilingOnAHotRender)
{
    PluginRender r (settingsAt (48000.0), Corvelle::Quality::STANDARD);
    r.setParam ("master_gain", 1.0f);
    r.setParam ("fx_drive", 1.0f);
    r.setParam ("osc2_level", 1.0f);
    r.setParam ("unison_voices", 4.0f);
    r.p().limiterCeiling = -1.0f;
    r.p().setLimiterEnabled (true);
    const auto out = r.render ({ Note { 0.0, 3.0, 36 }, Note { 0.0, 3.0, 48 }, Note { 0.0, 3.0, 55 }, Note { 0.0, 3.0, 60 },
                                 Note { 0.0, 3.0, 64 }, Note { 0.0, 3.0, 67 } },
                               3.0);
    ASSERT_TRUE (measure::allFinite (out));
    measure::ReferenceLoudness unlimitedCheck (2, 48000.0);
    unlimitedCheck.add (out.getReadPointer (0), out.getReadPointer (1), out.getNumSamples());
    EXPECT_LE (unlimitedCheck.truePeakDb(), -1.0);
    EXPECT_GT (unlimitedCheck.samplePeakDb(), -3.5);  // limited, not muted
}

TEST (OutputStage, ANonFiniteBlockIsSilencedAndTheNextOnePlaysAgain)
{
    PluginRender r (settingsAt (48000.0, 480), Corvelle::Quality::STANDARD);
    r.setParam ("fx_delay", 0.4f);
    r.setParam ("fx_reverb", 0.5f);
    const juce::int64 poison = 48000;
    const auto out = r.render ({ Note { 0.0, 3.0, 57 }, Note { 1.02, 1.0, 64 } }, 1.5, [&] (juce::int64 pos, int)
    {
        if (pos == poison)
            for (auto* v : r.p().voiceList)
                if (v != nullptr && v->isVoiceActive())
                    for (auto& copy : v->liveOscillators()[0])
                        copy.phase = std::numeric_limits<float>::quiet_NaN();
    });
    ASSERT_TRUE (measure::allFinite (out));
    const float* d = out.getReadPointer (0);
    EXPECT_EQ (measure::peak (d + poison, 480), 0.0);            // the poisoned block is silent
    EXPECT_EQ (measure::peak (d + poison + 480, 48000 * 0.02 - 480), 0.0);  // every note was cut, tails cleared
    EXPECT_GT (measure::rms (d + 48960 + 4800, 9600), 0.005);   // a new note plays again
}

TEST (OutputStage, TheGateWritesExactZerosOnlyAfterTheHoldAndTheLongestEcho)
{
    PluginRender r (settingsAt (48000.0, 480), Corvelle::Quality::STANDARD);
    r.setParam ("fx_reverb", 0.0f);
    r.setParam ("fx_delay", 0.3f);
    r.setParam ("fx_delay_time", 0.3f);  // free time 0.05 + 1.45 x 0.3 = 0.485 s
    r.setParam ("fx_delay_feedback", 0.0f);
    r.setParam ("amp_release", 0.01f);
    const auto out = r.render ({ Note { 0.0, 0.2, 57 } }, 3.0);
    const float* d = out.getReadPointer (0);
    const int n = out.getNumSamples();

    int lastAudible = 0;
    for (int i = 0; i < n; ++i)
        if (std::abs (d[i]) >= 1e-7f)
            lastAudible = i;
    int firstZeroRun = n;
    for (int i = n - 1; i >= 0 && d[i] == 0.0f; --i)
        firstZeroRun = i;
    ASSERT_LT (firstZeroRun, n) << "the output never became exact zeros";
    // The delay's echo of the note ends about 0.2 + 0.01 + 0.485 s in: silence counts from the
    // end of the note's voice (0.21 s) and must last the hold of 0.1 s plus the echo time.
    const int noteEnd = (int) (0.21 * 48000);
    EXPECT_GE (firstZeroRun, noteEnd + (int) ((0.1 + 0.485) * 48000) - 480);
    EXPECT_LE (firstZeroRun, lastAudible + (int) ((0.1 + 0.485) * 48000) + 960);
}

TEST (OutputStage, AfterANoteOnInitTheOutputEndsInExactZeros)
{
    // "Init" plays through the comb-filter reverb at its default mix. Once the note and the
    // reverb's tail have died away, the gate's hold passes and the output is exact zeros for good.
    for (const auto& [rate, quality] : { std::pair { 48000.0, Corvelle::Quality::STANDARD },
                                         std::pair { 44100.0, Corvelle::Quality::STUDIO } })
    {
        SCOPED_TRACE (rate);
        PluginRender r (settingsAt (rate), quality);
        const double noteEnd = 0.5;
        const auto out = r.render ({ Note { 0.0, noteEnd, 57 } }, 10.0);
        const int n = out.getNumSamples();

        int zerosFrom = n;
        while (zerosFrom > 0 && out.getSample (0, zerosFrom - 1) == 0.0f && out.getSample (1, zerosFrom - 1) == 0.0f)
            --zerosFrom;
        const double silentAt = zerosFrom / rate;
        EXPECT_LT (silentAt, 7.0) << "the tail never ended in exact zeros";

        // The reverb's tail plays out first: still there a second after the note's release.
        const int probe = (int) ((noteEnd + 0.35 + 1.0) * rate);
        EXPECT_GT (measure::peak (out.getReadPointer (0, probe), (int) (0.1 * rate)), 1e-5);
    }
}

TEST (OutputStage, ALongDelayTimeQueuedBehindACrossFadeKeepsTheGateOpenForItsEcho)
{
    // The time changes just before the gate would close for the short echo: the gate must hold for
    // the 1.5 s taps from the moment the time is asked for, so no exact zeros until that echo.
    const double rate = 48000.0;
    const int block = 48;
    auto lastAudible = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        int last = -1;
        for (int i = from; i < to; ++i)
            if (std::abs (b.getSample (0, i)) >= 1e-7f || std::abs (b.getSample (1, i)) >= 1e-7f)
                last = i;
        return last;
    };

    PluginRender reference (settingsAt (rate, block), Corvelle::Quality::STANDARD);
    queuedDelay::setUp (reference);
    const auto plain = reference.render (queuedDelay::note, 0.8);
    const int quietFrom = lastAudible (plain, 0, plain.getNumSamples()) + 1;
    ASSERT_GT (quietFrom, (int) (0.2 * rate));

    // Hold for the taps in use before the long time: 0.1 s plus the longer of 0.1225 and 0.137 s.
    const double shortHold = 0.1 + 0.137;
    const int change = (quietFrom + (int) ((shortHold - 0.015) * rate)) / block * block;

    PluginRender r (settingsAt (rate, block), Corvelle::Quality::STANDARD);
    const auto out = queuedDelay::renderWithChange (r, change, block, 1.8);

    int firstZero = -1;
    for (int i = change; i < (int) (1.5 * rate) && firstZero < 0; ++i)
        if (out.getSample (0, i) == 0.0f)
            firstZero = i;
    EXPECT_EQ (firstZero, -1) << "the gate closed " << (firstZero - change) << " samples after the change";
    EXPECT_GT (queuedDelay::echoPeak (out, rate), 1e-3) << "the echo 1.5 s after the note was lost";
}

TEST (OutputStage, MetersRunOnlyWhileTheWindowIsOpenAndAgreeWithAnIndependentMeter)
{
    PluginRender r (settingsAt (48000.0), Corvelle::Quality::STANDARD);
    auto& p = r.p();
    r.render ({ Note { 0.0, 1.0, 60 } }, 0.5);
    EXPECT_EQ (p.meterValues.get (Corvelle::LoudnessMeter::momentary), -200.0f);  // window closed

    p.editorOpen = true;
    const auto out = r.render ({ Note { 0.5, 4.0, 60 }, Note { 0.5, 4.0, 67 } }, 4.0);
    measure::ReferenceLoudness reference (2, 48000.0);
    reference.add (out.getReadPointer (0), out.getReadPointer (1), out.getNumSamples());
    EXPECT_NEAR (p.meterValues.get (Corvelle::LoudnessMeter::integrated), reference.integrated(), 0.1);
    EXPECT_NEAR (p.meterValues.get (Corvelle::LoudnessMeter::shortTerm), reference.shortTerm(), 0.1);
    EXPECT_NEAR (p.meterValues.get (Corvelle::LoudnessMeter::truePeak), reference.truePeakDb(), 0.2);

    // Closed: the readings stay; reopened: they start afresh.
    p.editorOpen = false;
    const float kept = p.meterValues.get (Corvelle::LoudnessMeter::integrated);
    r.render (std::vector<Note> {}, 0.5);
    EXPECT_EQ (p.meterValues.get (Corvelle::LoudnessMeter::integrated), kept);
    p.editorOpen = true;
    r.render (std::vector<Note> {}, 0.2);
    EXPECT_EQ (p.meterValues.get (Corvelle::LoudnessMeter::integrated), -200.0f);
}

TEST (OutputStage, TheWindowTakesEveryScopeSampleAndSeesBothChannelsPeaks)
{
    PluginRender r (settingsAt (44100.0, 147), Corvelle::Quality::ECO);
    auto& p = r.p();
    std::vector<float> ring (1024, 0.0f);
    int writePos = 0;
    p.drainScope (ring.data(), (int) ring.size(), writePos);

    // One window tick at 44.1 kHz: about 1455 samples arrive every 33 ms.
    const auto out = r.render ({ Note { 0.0, 1.0, 60 } }, 1455.0 / 44100.0);
    EXPECT_EQ (p.drainScope (ring.data(), (int) ring.size(), writePos), out.getNumSamples());
    // The ring holds the newest 1024 samples of channel 0, the last one just before writePos.
    const float* left = out.getReadPointer (0);
    for (int k = 1; k <= 1024; ++k)
        ASSERT_EQ (ring[(size_t) ((writePos - k + 1024) % 1024)], left[out.getNumSamples() - k]) << k;

    const double loudest = juce::jmax (measure::peak (out.getReadPointer (0), out.getNumSamples()),
                                       measure::peak (out.getReadPointer (1), out.getNumSamples()));
    EXPECT_FLOAT_EQ (p.takeOutputPeak(), (float) loudest);
    EXPECT_EQ (p.takeOutputPeak(), 0.0f);
}

TEST (OutputStage, AScopeNobodyDrainsHoldsTheOldest2047Samples)
{
    PluginRender r (settingsAt (48000.0, 512), Corvelle::Quality::ECO);
    auto& p = r.p();
    std::vector<float> ring (4096, 0.0f);
    int writePos = 0;
    p.drainScope (ring.data(), (int) ring.size(), writePos);
    writePos = 0;

    const auto out = r.render ({ Note { 0.0, 1.0, 60 } }, 3000.0 / 48000.0);
    ASSERT_GE (out.getNumSamples(), 3000);
    ASSERT_EQ (p.drainScope (ring.data(), (int) ring.size(), writePos), 2047);
    for (int k = 0; k < 2047; ++k)
        ASSERT_EQ (ring[(size_t) k], out.getReadPointer (0)[k]) << k;
}

TEST (OutputStage, AClickArrivesExactlyAtTheReportedLatencyInEveryQuality)
{
    // A short, bright blip: the same sound in every quality, so the lag between renders is the
    // latency difference.
    auto blip = [] (Corvelle::Quality q, bool limiter, double rate, int& latency)
    {
        PluginRender r (settingsAt (rate, 256), q);
        r.p().setLimiterEnabled (limiter);
        latency = r.p().getLatencySamples();
        r.setParam ("fx_reverb", 0.0f);
        r.setParam ("amp_attack", 0.001f);
        r.setParam ("amp_decay", 0.02f);
        r.setParam ("amp_sustain", 0.0f);
        r.setParam ("amp_release", 0.01f);
        r.setParam ("filter_cutoff", 6000.0f);
        return r.render ({ Note { 0.01, 0.02, 81 } }, 0.2);
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        int ecoLatency = -1;
        const auto eco = blip (Corvelle::Quality::ECO, true, rate, ecoLatency);
        EXPECT_EQ (ecoLatency, 0);
        for (auto q : { Corvelle::Quality::STANDARD, Corvelle::Quality::STUDIO })
            for (bool limiter : { false, true })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, quality " + juce::String ((int) q) + (limiter ? ", limiter" : ""));
                int latency = -1;
                const auto out = blip (q, limiter, rate, latency);
                const int lag = measure::bestLag (eco.getReadPointer (0), out.getReadPointer (0), eco.getNumSamples(), 400);
                // At 96 kHz the oversampled filters copy the 48 kHz filter's phase, which the host-rate
                // ECO reference does not have: the peak may sit one sample apart there.
                EXPECT_NEAR (lag, latency, rate > 48000.0 ? 1 : 0);
            }
    }
}
