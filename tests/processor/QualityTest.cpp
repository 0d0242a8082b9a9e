// The three quality levels through the plug-in as a host drives it: reported latency and where the
// sound really arrives, a change while a note sounds (30 ms cross-fade, no step), a change that
// comes with a loaded state (at once), and the offline STUDIO rule.
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"

#include <gtest/gtest.h>

namespace
{
OfflineHost::Settings at (double rate, bool offline = false, int block = 512)
{
    OfflineHost::Settings s;
    s.sampleRate = rate;
    s.blockSize = block;
    s.offline = offline;
    return s;
}

const char* qualityName (Corvelle::Quality q)
{
    return q == Corvelle::Quality::ECO ? "ECO" : q == Corvelle::Quality::STANDARD ? "STANDARD" : "STUDIO";
}

bool anyVoiceFading (CorvelleAudioProcessor& p)
{
    for (auto* v : p.voiceList)
        if (v != nullptr && v->fading)
            return true;
    return false;
}

// Sums in double precision so that very small differences survive, and returns 0 for an empty
// range instead of dividing by zero.
double rmsDifference (const float* a, const float* b, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}
} // namespace

//==================================================================================================
TEST (Quality, ReportedLatencyIsZeroInEcoAndTheSameInStandardAndStudio)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Indexed by the enum's number: 0 is ECO, 1 is STANDARD and 2 is STUDIO.
        int latency[3] {};
        for (int q = 0; q < 3; ++q)
        {
            PluginRender r (at (rate), (Corvelle::Quality) q);
            latency[q] = r.p().reportedLatency.load();
            EXPECT_EQ (r.p().getLatencySamples(), latency[q]);
            if (q != 0)
            {
                // The total is the sum of the voices' shared latency and that of the effects rack,
                // so a change in either has to reach the reported figure.
                EXPECT_EQ (latency[q], r.p().voiceList.front()->commonLatency() + r.p().fxRack.latencySamples());
            }
        }
        EXPECT_EQ (latency[0], 0) << rate;
        EXPECT_GT (latency[1], 0) << rate;
        // With equal figures, a switch between these two levels gives the host no new delay to
        // compensate.
        EXPECT_EQ (latency[1], latency[2]) << rate;
    }
}

TEST (Quality, AClickArrivesAtTheReportedLatency)
{
    // The edges of a low saw, band-limited to 4 kHz and differentiated, are a train of clicks. ECO
    // has no latency, so the lag of the oversampled render behind it is the plug-in's real delay.
    for (double rate : { 44100.0, 48000.0 })
    {
        juce::AudioBuffer<float> out[3];
        int reported[3] {};
        for (int q = 0; q < 3; ++q)
        {
            PluginRender r (at (rate), (Corvelle::Quality) q);
            // The reverb is off so that its tail does not blur the clicks whose position is
            // measured.
            r.setParam ("fx_reverb", 0.0f);
            r.setParam ("filter_cutoff", 4000.0f);
            r.setParam ("filter_res", 0.7f);
            out[q] = r.render ({ Note { 0.05, 0.2, 36 } }, 0.3);
            reported[q] = r.p().reportedLatency.load();

            auto* x = out[q].getWritePointer (0);
            // Replaces each sample by its difference from the one before, in place. It runs
            // backwards so that x[i - 1] is still the original: 1, 3, 6 becomes 1, 2, 3, while
            // running forwards would give 1, 2, 4.
            for (int i = out[q].getNumSamples() - 1; i > 0; --i)
                x[i] -= x[i - 1];
        }
        for (int q = 1; q < 3; ++q)
        {
            // Leaves out the last 100 samples, which gives room for a shift of up to the 64 passed
            // below.
            const int n = out[0].getNumSamples() - 100;
            EXPECT_EQ (measure::bestLag (out[0].getReadPointer (0), out[q].getReadPointer (0), n, 64), reported[q])
                << rate << " Hz " << qualityName ((Corvelle::Quality) q);
        }
    }
}

TEST (Quality, AChangeWhileANoteSoundsCrossFadesOver30msWithoutAStep)
{
    const double rate = 48000.0;
    // 24064 samples, about half a second. It is a multiple of the 512-sample block, so the
    // callback meets this exact position.
    const int switchAt = 47 * 512;
    // 30 ms at 48 kHz is 1440 samples.
    const int fadeLength = 1440;
    struct Change
    {
        Corvelle::Quality from, to;
    };
    for (const auto c : { Change { Corvelle::Quality::ECO, Corvelle::Quality::STANDARD },
                          Change { Corvelle::Quality::STANDARD, Corvelle::Quality::STUDIO },
                          Change { Corvelle::Quality::STUDIO, Corvelle::Quality::ECO } })
    {
        SCOPED_TRACE (juce::String (qualityName (c.from)) + " to " + qualityName (c.to));
        const std::vector<Note> note { Note { 0.0, 2.0, 45 } };
        const auto settle = [] (PluginRender& r) { r.setParam ("fx_reverb", 0.0f); };

        // Two renders keep one quality from start to end and serve as references; the third starts
        // like the first and is switched on the way to the second.
        PluginRender before (at (rate), c.from), after (at (rate), c.to), changed (at (rate), c.from);
        settle (before);
        settle (after);
        settle (changed);
        const auto a = before.render (note, 1.0);
        const auto b = after.render (note, 1.0);
        bool fadingAfterSwitch = false;
        const auto x = changed.render (note, 1.0, [&] (juce::int64 pos, int)
        {
            if (pos == switchAt)
                changed.p().qualityLevel.store (c.to);
            // One block after the switch, 512 of the 1440 fade samples have passed, so the voices
            // and the rack must both still be fading.
            if (pos == switchAt + 512)
                fadingAfterSwitch = anyVoiceFading (changed.p()) && changed.p().fxRack.qualityFadeRunning();
        });
        EXPECT_TRUE (fadingAfterSwitch);
        EXPECT_EQ (changed.p().qualityInEffect.load(), c.to);

        const float* pa = a.getReadPointer (0);
        const float* pb = b.getReadPointer (0);
        const float* px = x.getReadPointer (0);
        // Measured over samples 12000 to 24000, which is past the attack and ends just before the
        // switch. The limits below are relative to it.
        const double level = measure::rms (pa + 12000, 12000);

        // The old sound up to the switch, the new one from 30 ms after it.
        EXPECT_LT (rmsDifference (px, pa, switchAt), 1e-6);
        // The fade ends at sample 25504; another 64 samples are left as a margin before the
        // comparison begins.
        const int settled = switchAt + fadeLength + 64;
        EXPECT_LT (rmsDifference (px + settled, pb + settled, 12000), 1e-3 * level);

        // No step: the transition is no sharper than the note itself.
        const double ownStep = std::max (measure::maxStep (pa + 12000, 12000), measure::maxStep (pb + 36000, 12000));
        // The window opens 64 samples before the switch and runs 192 past the end of the fade, so
        // clicks at both ends are covered. The limit allows 5 percent over the note's own step.
        EXPECT_LE (measure::maxStep (px + switchAt - 64, fadeLength + 256), 1.05 * ownStep);

        // Halfway through, both sounds are in the mix in about equal parts.
        if (rmsDifference (pa + switchAt, pb + switchAt, fadeLength) > 0.1 * level)
        {
            // Finds the share g of the new sound that best fits x = a + g * (b - a), over 480
            // samples around the middle of the fade. With a = 0.2, b = 0.6 and x = 0.4 the sums
            // are 0.08 and 0.16, so g is 0.5. The check above skips pairs that sound nearly alike,
            // where den would be too small to divide by.
            double num = 0.0, den = 0.0;
            for (int i = switchAt + fadeLength / 2 - 240; i < switchAt + fadeLength / 2 + 240; ++i)
            {
                num += ((double) px[i] - pa[i]) * ((double) pb[i] - pa[i]);
                den += ((double) pb[i] - pa[i]) * ((double) pb[i] - pa[i]);
            }
            EXPECT_NEAR (num / den, 0.5, 0.2);
        }
    }
}

TEST (Quality, AQualityThatComesWithALoadedStateSwitchesAtOnce)
{
    const double rate = 48000.0;
    juce::MemoryBlock studioState;
    {
        // The source lives in its own block, so only its saved bytes remain when the render under
        // test begins.
        PluginRender source (at (rate), Corvelle::Quality::STUDIO);
        source.p().getStateInformation (studioState);
    }

    PluginRender r (at (rate), Corvelle::Quality::STANDARD);
    r.setParam ("fx_reverb", 0.0f);
    // Sample 10240, about 0.21 s: the first note is sounding, and the second, at 0.5 s, starts
    // only after the load.
    const int loadAt = 20 * 512;
    bool checked = false;
    r.render ({ Note { 0.0, 2.0, 57 }, Note { 0.5, 1.0, 60 } }, 0.6, [&] (juce::int64 pos, int)
    {
        if (pos == loadAt)
        {
            // A voice must be sounding here, because without one the absence of a cross-fade would
            // prove nothing.
            ASSERT_TRUE (r.p().voiceList[0]->isVoiceActive());
            r.p().setStateInformation (studioState.getData(), (int) studioState.getSize());
            EXPECT_EQ (r.p().qualityLevel.load(), Corvelle::Quality::STUDIO);
        }
        if (pos == loadAt + 512)
        {
            // The block of the load switched every voice and the rack without a cross-fade.
            checked = true;
            EXPECT_EQ (r.p().qualityInEffect.load(), Corvelle::Quality::STUDIO);
            EXPECT_FALSE (anyVoiceFading (r.p()));
            EXPECT_FALSE (r.p().fxRack.qualityFadeRunning());
            for (auto* v : r.p().voiceList)
                EXPECT_EQ (v->currentPath, SynthVoice::Path::STUDIO);
        }
    });
    // The expectations inside the callback count only if that position was reached.
    EXPECT_TRUE (checked);
    // A note started after the load plays on the new path.
    ASSERT_NE (r.p().voiceList[0], nullptr);
    // Counting the sounding voices makes sure that the path check in this loop ran at least once.
    int playing = 0;
    for (auto* v : r.p().voiceList)
        if (v->isVoiceActive())
        {
            ++playing;
            EXPECT_EQ (v->currentPath, SynthVoice::Path::STUDIO);
        }
    EXPECT_GT (playing, 0);
}

TEST (Quality, StandardRendersInStudioOfflineUnlessSwitchedOff)
{
    struct Case
    {
        Corvelle::Quality setting;
        bool offline, studioOffline;
        Corvelle::Quality expected;
    };
    // Only STANDARD is raised to STUDIO, and only when the host renders offline and the option is
    // on. ECO stays ECO even then, and STUDIO does not depend on either condition.
    const Case cases[] {
        { Corvelle::Quality::STANDARD, true, true, Corvelle::Quality::STUDIO },
        { Corvelle::Quality::STANDARD, true, false, Corvelle::Quality::STANDARD },
        { Corvelle::Quality::STANDARD, false, true, Corvelle::Quality::STANDARD },
        { Corvelle::Quality::ECO, true, true, Corvelle::Quality::ECO },
        { Corvelle::Quality::STUDIO, false, false, Corvelle::Quality::STUDIO },
    };

    // A real-time STANDARD instance supplies the latency that the non-ECO cases must report.
    PluginRender realtime (at (44100.0), Corvelle::Quality::STANDARD);
    const int standardLatency = realtime.p().reportedLatency.load();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (qualityName (c.setting)) + (c.offline ? " offline" : " real-time")
                      + (c.studioOffline ? ", studio offline on" : ", studio offline off"));
        std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
        auto& p = dynamic_cast<CorvelleAudioProcessor&> (*plugin);
        // Both settings are in place before prepare, so the render starts in the expected quality
        // without a switch on the way.
        p.qualityLevel.store (c.setting);
        p.renderStudioOffline.store (c.studioOffline);
        OfflineHost host (p, at (44100.0, c.offline));
        host.prepare();

        std::vector<TimedMidi> events { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } };
        const auto out = host.render (events, 4096);
        EXPECT_EQ (p.qualityInEffect.load(), c.expected);
        // Rules out silence, which could hide a path that produces no sound.
        EXPECT_GT (measure::rms (out.getReadPointer (0), out.getNumSamples()), 1e-3);
        for (auto* v : p.voiceList)
        {
            if (v->isVoiceActive())
            {
                EXPECT_EQ (v->currentPath, SynthVoice::pathOf (c.expected));
            }
        }
        // The latency follows the setting, so an offline STUDIO render keeps STANDARD's.
        if (c.setting != Corvelle::Quality::ECO)
        {
            EXPECT_EQ (p.reportedLatency.load(), standardLatency);
        }
    }
}

TEST (Quality, DeterministicRendersAreIdenticalThroughACrossFadeAwayFrom48kHz)
{
    // Away from 48 kHz the oversampled path draws its noise on the 48 kHz grid while the host-rate
    // path draws its own; during a cross-fade both play, and both must repeat in deterministic mode.
    auto render = [] (Corvelle::Quality from, Corvelle::Quality to)
    {
        PluginRender r (at (44100.0), from);
        auto& p = r.p();
        // The processor's flag and the switch in each voice are set separately, and both are set
        // before rendering starts.
        p.deterministic = true;
        for (auto* v : p.voiceList)
            if (v != nullptr)
                v->setDeterministic (true);
        // Full noise level, so that any difference in the random sequence shows up in the output.
        r.setParam ("noise_level", 1.0f);
        // Sample 10240 is about 0.23 s at 44.1 kHz, which leaves room for the whole cross-fade
        // within the 0.4 s render.
        const int switchAt = 20 * 512;
        return r.render ({ Note { 0.0, 1.0, 57 } }, 0.4, [&] (juce::int64 pos, int)
        {
            if (pos == switchAt)
                p.qualityLevel.store (to);
        });
    };
    // Covers a switch in each direction between the host-rate path and an oversampled one.
    for (const auto& c : { std::pair { Corvelle::Quality::STANDARD, Corvelle::Quality::ECO },
                          std::pair { Corvelle::Quality::ECO, Corvelle::Quality::STUDIO } })
    {
        SCOPED_TRACE (juce::String (qualityName (c.first)) + " to " + qualityName (c.second));
        const auto a = render (c.first, c.second);
        const auto b = render (c.first, c.second);
        // Two silent renders would also be identical, so the sound is checked first.
        ASSERT_GT (measure::rms (a.getReadPointer (0), a.getNumSamples()), 1e-3);
        // Counts samples that are not exactly equal. No tolerance is given, because a
        // deterministic render has to repeat bit for bit in value.
        int differing = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                differing += a.getSample (ch, i) != b.getSample (ch, i) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}
