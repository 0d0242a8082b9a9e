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
