// The import's loudness measurement: repeatable to the bit, rendering as long as the sound needs,
// agreeing with an independent BS.1770 meter, and the factory target it matches sounds to.
#include "ImportTestKit.h"
#include "common/ReferenceLoudness.h"
#include "import/ImportGraveyard.h"
#include "import/ImportLoudness.h"

#include <gtest/gtest.h>

#include <cstring>

using importkit::Values;
using Measurement = CorvelleAudioProcessor::LoudnessMeasurement;

namespace
{
// Compares the floats by their bytes, so 0.0 and -0.0 count as different, which == would let pass.
// The members are compared one by one because a memcmp over the whole struct could also read
// padding, whose content is not defined.
bool sameBits (const Measurement& a, const Measurement& b)
{
    return std::memcmp (&a.loudness, &b.loudness, sizeof (float)) == 0
           && std::memcmp (&a.peak, &b.peak, sizeof (float)) == 0 && a.ok == b.ok;
}
} // namespace

// The first result, taken on the test's own thread, is the reference for a repeat on that thread
// and for eight more measurements on four others.
TEST (LoudnessMeasurement, RepeatsBitForBitOnAnyThread)
{
    const auto sound = importkit::restlessSound();
    const auto first = CorvelleAudioProcessor::measureLoudness (sound, 0.0, true);
    ASSERT_TRUE (first.ok);
    EXPECT_TRUE (sameBits (first, CorvelleAudioProcessor::measureLoudness (sound, 0.0, true)));

    // Sized before the threads start: each writes only its own slots, 2 * t + k (thread 3 fills 6
    // and 7), so the vector needs no lock.
    std::vector<Measurement> results (8);
    std::vector<std::function<void()>> threads;
    for (int t = 0; t < 4; ++t)
        threads.push_back ([&, t]
        {
            for (int k = 0; k < 2; ++k)
                results[(size_t) (2 * t + k)] = CorvelleAudioProcessor::measureLoudness (sound, 0.0, true);
        });
    importkit::runOnThreads (threads);
    PresetImport::drainGraveyard();

    for (const auto& r : results)
        EXPECT_TRUE (sameBits (first, r)) << r.loudness << " vs " << first.loudness;
}

TEST (LoudnessMeasurement, RenderLengthFollowsTheAttack)
{
    struct Case
    {
        const char* what;
        Values values;
        double seconds;
        double expectSeconds;
        // Whole blocks of 512 samples at 48 kHz, rounded up: 0.61 s is 29280 samples, or 57.2
        // blocks, so 58 are rendered.
        int expectBlocks;
        // The attack the render played with, which is not always the sound's own: a free length
        // shortens 4 s to 2 s, while a fixed 6 s keeps it at 4.
        float expectAttack;
    };
    const std::vector<Case> cases {
        { "quick attack", { { "amp_attack", 0.01f } }, 0.0, 0.61, 58, 0.01f },
        { "slow attack, free length", { { "amp_attack", 4.0f } }, 0.0, 2.6, 244, 2.0f },
        { "slow attack, 6 s", { { "amp_attack", 4.0f } }, 6.0, 6.0, 563, 4.0f },
        { "fixed 2 s", {}, 2.0, 2.0, 188, 0.01f },
        { "filter sweep of 12 semitones", { { "fenv_attack", 1.5f }, { "filter_env_semis", 12.0f } }, 0.0, 2.1, 197, 0.01f },
        { "filter sweep of 6 semitones", { { "fenv_attack", 1.5f }, { "filter_env_semis", 6.0f }, { "amp_attack", 0.01f } },
          0.0, 0.61, 58, 0.01f },
    };
    for (const auto& c : cases)
    {
        PresetImport::LoudnessRenderTrace trace;
        trace.keepAudio = true;
        PresetImport::measureLoudness (c.values, c.seconds, false, &trace);
        EXPECT_NEAR (trace.seconds, c.expectSeconds, 1e-6) << c.what;
        EXPECT_EQ (trace.blocks, c.expectBlocks) << c.what;
        EXPECT_EQ (trace.audio.getNumSamples(), c.expectBlocks * 512) << c.what;
        EXPECT_NEAR (trace.ampAttack, c.expectAttack, 0.002f) << c.what;
    }
}

TEST (LoudnessMeasurement, AgreesWithLibebur128OnFactoryPresets)
{
    for (int index : { 0, 12, 30, 50 })
    {
        const auto values = importkit::factoryValues (index);
        // An empty map would play the defaults, and the two meters could agree on those without
        // any preset being tested.
        ASSERT_FALSE (values.empty());
        PresetImport::LoudnessRenderTrace trace;
        trace.keepAudio = true;
        const auto m = PresetImport::measureLoudness (values, 0.0, false, &trace);
        ASSERT_TRUE (m.ok) << index;

        // The reference meter fed 10 ms at a time; its momentary loudness once 400 ms have passed.
        measure::ReferenceLoudness reference (2, 48000.0);
        const auto& audio = trace.audio;
        double loudest = -HUGE_VAL;
        float peak = 0.0f;
        // Only full 10 ms steps are fed, so a tail of under 480 samples is left out: of 58 blocks,
        // 29696 samples, the last 416. The peak below is taken over all samples.
        for (int start = 0; start + 480 <= audio.getNumSamples(); start += 480)
        {
            reference.add (audio.getReadPointer (0, start), audio.getReadPointer (1, start), 480);
            // 19200 samples are 400 ms at 48 kHz, first reached by the 40th step. Earlier readings
            // would come from a window that is not yet full.
            if (start + 480 >= 19200)
                loudest = std::max (loudest, reference.momentary());
        }
        for (int ch = 0; ch < 2; ++ch)
            peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));

        EXPECT_NEAR (m.loudness, loudest, 0.1) << CorvelleAudioProcessor::getFactoryPresetNames()[index];
        // Exact, unlike the loudness: the peak is the largest sample magnitude of either channel,
        // with no filtering or interpolation between samples.
        EXPECT_EQ (m.peak, peak);
    }
}

TEST (LoudnessMeasurement, SilenceFailsAndAnEmptyMapPlaysTheDefaults)
{
    const auto silent = CorvelleAudioProcessor::measureLoudness (importkit::silentSound(), 0.0, false);
    EXPECT_FALSE (silent.ok);
    EXPECT_EQ (silent.loudness, -120.0f);
    EXPECT_EQ (silent.peak, 0.0f);

    Values defaults;
    CorvelleAudioProcessor reference;
    // Parameters hold their defaults as 0 to 1, while the map takes real units such as Hz or
    // seconds, hence the conversion.
    for (auto* p : reference.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p))
            defaults[r->getParameterID()] = r->convertFrom0to1 (r->getDefaultValue());
    const auto empty = CorvelleAudioProcessor::measureLoudness ({}, 0.0, false);
    EXPECT_TRUE (empty.ok);
    EXPECT_TRUE (sameBits (empty, CorvelleAudioProcessor::measureLoudness (defaults, 0.0, false)));
}

TEST (LoudnessTarget, MedianOfTheMeasurementsOrMinus18)
{
    EXPECT_EQ (PresetImport::medianLoudnessTarget ({}), -18.0f);
    // Given out of order: sorted they are -20, -15, -10, and the middle one counts.
    EXPECT_EQ (PresetImport::medianLoudnessTarget ({ -20.0f, -10.0f, -15.0f }), -15.0f);
    std::vector<float> many;
    // Gives 72 values, -71 up to 0. With an even count the two middle ones, -36 and -35, are
    // averaged.
    for (int i = 71; i >= 0; --i)
        many.push_back ((float) -i);
    EXPECT_EQ (PresetImport::medianLoudnessTarget (many), -35.5f); // mean of the 36th and 37th smallest
}

TEST (LoudnessTarget, MeasuredOnceFromTheFactoryPresetsAndStoppable)
{
    const std::atomic<bool> stop { true };
    float stopped = 0.0f;
    // A stop before the first render gives up (unless another test of this process measured it already).
    const bool early = CorvelleAudioProcessor::getImportLoudnessTarget (stop, stopped);

    const float target = CorvelleAudioProcessor::getImportLoudnessTarget();
    EXPECT_GT (target, -24.0f);
    EXPECT_LT (target, -12.0f);
    // Which branch runs depends on the tests that ran before in this process, so only a call that
    // returned true has a value to check.
    if (early)
    {
        EXPECT_EQ (stopped, target); // already known in this process
    }

    EXPECT_EQ (CorvelleAudioProcessor::getImportLoudnessTarget(), target);
    // Once the target is known, a set stop flag no longer makes the call give up.
    EXPECT_TRUE (CorvelleAudioProcessor::getImportLoudnessTarget (stop, stopped));
    EXPECT_EQ (stopped, target);
}

// Two imports starting together share one measurement; a third whose run is being stopped leaves
// without waiting for it. Under ThreadSanitizer this checks the cache's lock as well.
TEST (LoudnessTarget, ImportsAskingAtOnceShareOneMeasurement)
{
    const std::atomic<bool> never { false };
    const std::atomic<bool> stopping { true };
    float first = 0.0f, second = 0.0f, leaving = 0.0f;
    std::atomic<bool> leftWithTarget { false };
    // The return values are not looked at: a call that left its float at 0 would fail the checks
    // below, as 0 is not under -12 and first must equal second.
    importkit::runOnThreads ({ [&] { CorvelleAudioProcessor::getImportLoudnessTarget (never, first); },
                               [&] { CorvelleAudioProcessor::getImportLoudnessTarget (never, second); },
                               [&] { leftWithTarget = CorvelleAudioProcessor::getImportLoudnessTarget (stopping, leaving); } });
    EXPECT_EQ (first, second);
    EXPECT_GT (first, -24.0f);
    EXPECT_LT (first, -12.0f);
    // Both outcomes are valid, since the order in which the three threads get to run is not fixed.
    if (leftWithTarget)
    {
        EXPECT_EQ (leaving, first);  // it came after the measurement
    }
}
