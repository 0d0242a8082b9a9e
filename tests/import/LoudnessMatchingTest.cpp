// Loudness matching of imported sounds: the gain rule with its notes, the rescue chain for quiet
// translations, and the worker phase with its stops.
#include "ImportTestKit.h"
#include "import/ImportGraveyard.h"
#include "import/ImportMatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using importkit::Values;
using PresetImport::Job;

namespace
{
constexpr float target = -18.0f;

Job measuredJob (float gain, float loudness, float peak, bool ok = true)
{
    Job job;
    job.patch.name = "Sound";
    job.values["master_gain"] = gain;
    job.loudness = loudness;
    job.peak = peak;
    job.ok = ok;
    return job;
}

Job jobFor (Values values)
{
    Job job;
    job.patch.name = "Sound";
    job.values = std::move (values);
    return job;
}

bool hasNote (const Job& job, const juce::String& note)
{
    juce::StringArray notes;
    notes.addTokens (job.patch.note, ";", {});
    notes.trim();
    return notes.contains (note);
}
} // namespace

TEST (LoudnessMatching, GainRuleWithItsNotes)
{
    struct Case
    {
        const char* what;
        float gain, loudness, peak;
        bool ok;
        float expectGain;
        const char* expectNote; // nullptr: no note
    };
    const std::vector<Case> cases {
        { "10 dB short, held at full gain", 0.5f, target - 10.0f, 0.2f, true, 1.0f,
          "quieter than the target (master gain at maximum)" },
        { "6 dB loud", 0.8f, target + 6.0f, 0.9f, true, 0.8f * std::pow (10.0f, -6.0f / 20.0f), nullptr },
        { "on target but peaking at full scale", 1.0f, target, 1.0f, true, 0.7f, nullptr },
        { "far too loud, held at 0.01", 1.0f, target + 60.0f, 0.1f, true, 0.01f, nullptr },
        { "silent when measured", 0.3f, -120.0f, 0.0f, false, 0.3f, "silent when measured (level unchanged)" },
    };
    for (const auto& c : cases)
    {
        auto job = measuredJob (c.gain, c.loudness, c.peak, c.ok);
        PresetImport::matchJobGain (job, target);
        EXPECT_NEAR (job.values["master_gain"], c.expectGain, 1e-5f) << c.what;
        if (c.expectNote != nullptr)
            EXPECT_EQ (job.patch.note, c.expectNote) << c.what;
        else
            EXPECT_TRUE (job.patch.note.isEmpty()) << c.what << ": " << job.patch.note;
    }

    // The first case's predicted level: 20 log10 (1.0 / 0.5) above its measurement.
    const auto predicted = PresetImport::predictedLevel ({ target - 10.0f, 0.2f, true }, 0.5f, target);
    EXPECT_NEAR (predicted, target - 3.98f, 0.01f);
    EXPECT_EQ (PresetImport::predictedLevel ({ -20.0f, 0.2f, false }, 0.5f, target), -120.0f);
}

TEST (LoudnessMatching, WorkersLeaveOneHardwareThreadFree)
{
    const std::vector<std::pair<unsigned, int>> cases { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 2 },
                                                        { 4, 3 }, { 5, 4 }, { 8, 4 }, { 64, 4 } };
    for (const auto& [threads, workers] : cases)
        EXPECT_EQ (PresetImport::loudnessWorkerCount (threads), workers) << threads << " hardware threads";
}

TEST (LoudnessMatching, QuietSourcesAreRaisedWhenThatHelps)
{
    Values v { { "master_gain", 0.1f } };
    for (const char* id : { "osc1_level", "osc2_level", "osc3_level", "osc4_level", "sub_level", "noise_level" })
        v[id] = 0.25f;
    const auto first = CorvelleAudioProcessor::measureLoudness (v, 0.0, false);
    ASSERT_TRUE (first.ok);

    // Even at full gain the sound would stay 20 dB under this target.
    auto job = jobFor (v);
    PresetImport::measureJob (job, first.loudness + 40.0f);
    PresetImport::drainGraveyard();
    EXPECT_TRUE (hasNote (job, "quiet translation: source levels raised")) << job.patch.note;
    EXPECT_FALSE (hasNote (job, "slow sound: level measured over 6 s"));
    EXPECT_EQ (job.values["osc1_level"], 1.0f);
    EXPECT_EQ (job.values["noise_level"], 1.0f);
    EXPECT_GT (job.loudness, first.loudness + 6.0f);
}

TEST (LoudnessMatching, AClosedFilterIsOpened)
{
    // A high-pass far above the notes leaves almost nothing; the rescue opens it.
    const Values v { { "filter_mode", 2.0f }, { "filter_cutoff", 18000.0f }, { "master_gain", 0.5f },
                     { "sub_level", 0.0f } };
    auto job = jobFor (v);
    PresetImport::measureJob (job, -18.0f);
    PresetImport::drainGraveyard();
    ASSERT_TRUE (job.ok);
    if (hasNote (job, "quiet translation: filter opened 3 octaves"))
    {
        EXPECT_EQ (job.values["filter_cutoff"], 2250.0f); // three octaves down for a high-pass
        EXPECT_EQ (job.values["filter_mode"], 2.0f);
    }
    else
    {
        EXPECT_TRUE (hasNote (job, "quiet translation: filter opened fully")) << job.patch.note;
        EXPECT_EQ (job.values["filter_cutoff"], 20000.0f);
        EXPECT_EQ (job.values["filter_mode"], 0.0f);
    }
    EXPECT_EQ (job.values["hpf_cutoff"], 20.0f);
}

TEST (LoudnessMatching, SilentSoundKeepsItsGain)
{
    auto job = jobFor (importkit::silentSound());
    job.values["master_gain"] = 0.4f;
    PresetImport::measureJob (job, target);
    PresetImport::matchJobGain (job, target);
    PresetImport::drainGraveyard();
    EXPECT_FALSE (job.ok);
    EXPECT_EQ (job.values["master_gain"], 0.4f);
    EXPECT_TRUE (hasNote (job, "silent when measured (level unchanged)"));
}

TEST (LoudnessMatching, PhaseMeasuresEveryJobAndReportsProgress)
{
    std::vector<Job> jobs;
    for (int i = 0; i < 6; ++i)
        jobs.push_back (jobFor ({ { "osc1_tune", (float) i }, { "master_gain", 0.2f } }));
    CorvelleAudioProcessor::ImportShared shared;
    std::vector<float> fractions;
    const bool stopped = PresetImport::runLoudnessPhase (jobs, [&] (float f, const juce::String& text)
    {
        EXPECT_EQ (text, "loudness");
        fractions.push_back (f);
        return true;
    }, shared, target);

    EXPECT_FALSE (stopped);
    for (const auto& job : jobs)
        EXPECT_TRUE (job.ok);
    for (float f : fractions)
    {
        EXPECT_GE (f, 0.3f);
        EXPECT_LE (f, 0.95f);
    }
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0); // drained by the run on the message thread
}

TEST (LoudnessMatching, PhaseStopsOnRequestAndOnShutdown)
{
    for (const bool byShutdown : { false, true })
    {
        std::vector<Job> jobs (40, jobFor ({ { "amp_attack", 1.0f } }));
        CorvelleAudioProcessor::ImportShared shared;
        const bool stopped = PresetImport::runLoudnessPhase (jobs, [&] (float, const juce::String&)
        {
            if (byShutdown)
                shared.shuttingDown = true;
            return byShutdown;
        }, shared, target);
        EXPECT_TRUE (stopped);
        int measured = 0;
        for (const auto& job : jobs)
            measured += job.ok ? 1 : 0;
        EXPECT_LT (measured, 40); // the workers ended before measuring everything
        EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
    }
}

TEST (LoudnessMatching, ProcessorsComeAndGoWhileAnImportMeasures)
{
    // The run on its own thread, as the editor's import job runs it; the message thread meanwhile
    // creates and destroys instances and deletes the parked private processors.
    std::vector<Job> jobs (12, jobFor ({ { "noise_level", 0.3f } }));
    CorvelleAudioProcessor::ImportShared shared;
    std::atomic<bool> finished { false };
    std::thread run ([&]
    {
        PresetImport::runLoudnessPhase (jobs, {}, shared, target);
        finished = true;
    });
    while (! finished.load())
    {
        auto instance = std::make_unique<CorvelleAudioProcessor>();
        instance->prepareToPlay (48000.0, 256);
        instance.reset();
        importkit::pumpMessages();
    }
    run.join();
    importkit::pumpMessages();
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
    for (const auto& job : jobs)
        EXPECT_TRUE (job.ok);
}

namespace
{
// Oscillator 1 faded in by a 5 s envelope: a 0.6 s measurement hears only the start of the rise.
Values slowlyRisingSound()
{
    return { { "osc1_level", 0.0f },  { "osc2_level", 0.0f },   { "osc3_level", 0.0f },  { "osc4_level", 0.0f },
             { "sub_level", 0.0f },   { "noise_level", 0.0f },  { "fenv_attack", 5.0f }, { "fenv_sustain", 1.0f },
             { "mod1_src", 4.0f },    { "mod1_dst", 8.0f },     { "mod1_amt", 1.0f },    { "mod2_src", 0.0f },
             { "master_gain", 0.5f } };
}
} // namespace

TEST (LoudnessMatching, ASlowSoundIsMeasuredOverSixSeconds)
{
    constexpr float slowTarget = -24.0f;
    const auto v = slowlyRisingSound();
    const auto shortRender = CorvelleAudioProcessor::measureLoudness (v, 0.0, false);
    const auto longRender = CorvelleAudioProcessor::measureLoudness (v, 6.0, false);
    // The fixture: heard briefly it stays far below the target even at full gain; heard whole it
    // reaches it.
    ASSERT_TRUE (shortRender.ok);
    ASSERT_LT (shortRender.loudness + 6.0f, slowTarget - 12.0f) << shortRender.loudness;
    ASSERT_GT (longRender.loudness, slowTarget - 6.0f) << longRender.loudness;

    auto job = jobFor (v);
    PresetImport::measureJob (job, slowTarget);
    PresetImport::drainGraveyard();
    EXPECT_TRUE (hasNote (job, "slow sound: level measured over 6 s")) << job.patch.note;
    EXPECT_FALSE (job.patch.note.contains ("quiet translation")) << job.patch.note;
    EXPECT_EQ (job.values, v); // measured again, not changed
    EXPECT_NEAR (job.loudness, longRender.loudness, 0.01f);

    // Matched by what the long render heard, the sound played whole meets the target.
    PresetImport::matchJobGain (job, slowTarget);
    const auto played = CorvelleAudioProcessor::measureLoudness (job.values, 6.0, false);
    EXPECT_NEAR (played.loudness, slowTarget, 0.5f);
}

TEST (LoudnessMatching, AmpModulationThatSilencesTheSoundIsRemoved)
{
    // Two slots pull the amplifier to zero from a macro at full; a third slot (resonance) stays.
    // Opening the filter cannot help it, so only the third filter step brings the sound back.
    Values v { { "master_gain", 0.5f },  { "macro1", 1.0f },        { "filter_mode", 0.0f },
               { "filter_cutoff", 200.0f }, { "filter_env_semis", -40.0f },
               { "mod1_src", 7.0f },     { "mod1_dst", 5.0f },      { "mod1_amt", -1.0f },
               { "mod2_src", 7.0f },     { "mod2_dst", 2.0f },      { "mod2_amt", 0.3f },
               { "mod3_src", 7.0f },     { "mod3_dst", 5.0f },      { "mod3_amt", -1.0f } };
    ASSERT_FALSE (CorvelleAudioProcessor::measureLoudness (v, 0.0, false).ok);

    auto job = jobFor (v);
    PresetImport::measureJob (job, target);
    PresetImport::drainGraveyard();
    ASSERT_TRUE (job.ok) << job.patch.note;
    EXPECT_TRUE (hasNote (job, "quiet translation: filter opened, amp modulation removed")) << job.patch.note;
    EXPECT_EQ (job.values["mod1_amt"], 0.0f);
    EXPECT_EQ (job.values["mod3_amt"], 0.0f);
    EXPECT_EQ (job.values["mod2_amt"], 0.3f);
    EXPECT_EQ (job.values["filter_cutoff"], 20000.0f);
    EXPECT_EQ (job.values["filter_env_semis"], 0.0f);

    // What is written plays: the adopted values sound at the level the job holds.
    const auto played = CorvelleAudioProcessor::measureLoudness (job.values, 0.0, false);
    ASSERT_TRUE (played.ok);
    EXPECT_GT (played.loudness, -40.0f);
    EXPECT_NEAR (played.loudness, job.loudness, 0.01f);
}

TEST (LoudnessMatching, ADelaySoundsPeakIsTakenFromTwoNotes)
{
    // A pluck into a delay: two notes with their echoes over 2 s peak at more than twice what one
    // note reaches in the first measurement, so half of that peak is what limits the gain. A sound
    // played dry cannot show this (its two notes peak below twice one), so the cases vary the mix.
    const Values pluck { { "master_gain", 0.3f },      { "amp_sustain", 0.0f },   { "amp_decay", 0.05f },
                         { "fx_delay_feedback", 1.0f }, { "fx_delay_time", 0.3f } };
    struct Case
    {
        const char* what;
        float delayMix;
        bool twoNotesCount;
    } cases[] = {
        { "delay mixed in", 1.0f, true },
        { "delay mixed in at one half", 0.5f, true },
        { "delay below one half", 0.49f, false },
    };
    for (const auto& c : cases)
    {
        auto v = pluck;
        v["fx_delay"] = c.delayMix;
        v["fx_wet"] = 1.0f;
        const auto held = CorvelleAudioProcessor::measureLoudness (v, 0.0, false);
        const auto chord = CorvelleAudioProcessor::measureLoudness (v, 2.0, true);
        ASSERT_TRUE (held.ok) << c.what;
        ASSERT_GT (0.5f * chord.peak, 1.01f * held.peak) << c.what; // the fixture

        auto job = jobFor (v);
        PresetImport::measureJob (job, target);
        PresetImport::drainGraveyard();
        ASSERT_TRUE (job.ok) << c.what;
        EXPECT_FLOAT_EQ (job.peak, c.twoNotesCount ? 0.5f * chord.peak : held.peak) << c.what;
        EXPECT_FLOAT_EQ (job.loudness, held.loudness) << c.what;
        EXPECT_TRUE (job.patch.note.isEmpty()) << c.what << ": " << job.patch.note;
    }
}
