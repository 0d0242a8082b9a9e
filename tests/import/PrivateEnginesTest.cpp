// The import's private processors come from the message thread: a message loop that runs while
// workers measure (a host's, the window's) never meets a processor that a worker is still building,
// and a worker that waits for one leaves as soon as its run is stopped.
#include "ImportTestKit.h"
#include "common/MessagePump.h"
#include "import/ImportGraveyard.h"
#include "import/ImportMatching.h"
#include "import/PrivateEngines.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
std::vector<PresetImport::Job> someJobs (int count)
{
    std::vector<PresetImport::Job> jobs ((size_t) count);
    for (int i = 0; i < count; ++i)
        jobs[(size_t) i].values = { { "osc1_tune", (float) i }, { "amp_attack", 0.3f }, { "master_gain", 0.3f } };
    return jobs;
}
} // namespace

// The run on its own thread, as the window's import job runs it, while the message loop turns all
// the time and the processors' parameter timers fire on it. Under ThreadSanitizer this shows any
// processor the loop meets half built.
TEST (PrivateEngines, WorkersMeasureWhileTheMessageLoopRuns)
{
    auto jobs = someJobs (8);
    CorvelleAudioProcessor::ImportShared shared;
    std::atomic<bool> stopped { true };
    importkit::runOnThreads ({ [&] { stopped = PresetImport::runLoudnessPhase (jobs, {}, shared, -18.0f, 3); } });

    EXPECT_FALSE (stopped.load());
    for (const auto& job : jobs)
        EXPECT_TRUE (job.ok);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
    EXPECT_EQ (PresetImport::waitingEngineRequests(), 0);
}

// Many processors built for workers (a factory preset's values each, as the import's loudness
// target reads them) while the loop turns: each worker reads what the message thread reads itself.
TEST (PrivateEngines, WorkersReadFactoryPresetsWhileTheMessageLoopRuns)
{
    const auto expected = importkit::factoryValues (5);
    std::atomic<int> wrong { 0 };
    std::vector<std::function<void()>> workers (3, [&]
    {
        for (int k = 0; k < 12; ++k)
        {
            std::map<juce::String, float> values;
            if (! PresetImport::factoryPresetValues (5, values) || values != expected)
                wrong.fetch_add (1);
        }
    });
    importkit::runOnThreads (workers);

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
}

TEST (PrivateEngines, AWorkersProcessorIsBuiltOnTheMessageThreadsTurn)
{
    const auto expected = importkit::factoryValues (7);
    std::atomic<bool> got { false };
    std::map<juce::String, float> values;
    std::thread worker ([&]
    {
        PresetImport::factoryPresetValues (7, values);
        got = true;
    });

    // The message thread is busy elsewhere: the worker waits, however long that takes.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_FALSE (got.load());
    EXPECT_EQ (PresetImport::waitingEngineRequests(), 1);

    EXPECT_TRUE (testkit::pumpMessagesUntil ([&] { return got.load(); }, 60000));
    worker.join();
    importkit::pumpMessages();
    EXPECT_EQ (values, expected);
    EXPECT_EQ (PresetImport::waitingEngineRequests(), 0);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
}

// The message thread may itself be waiting for the run to leave (a closing instance): a stop
// releases the waiting workers with nothing, and the run reports itself stopped, not silent.
TEST (PrivateEngines, AStopReleasesWorkersTheMessageThreadDoesNotServe)
{
    std::atomic<bool> stop { false };
    std::unique_ptr<CorvelleAudioProcessor> engine (nullptr);
    std::thread worker ([&] { engine = PresetImport::acquirePrivateEngine ([&] { return stop.load(); }); });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    stop = true;
    worker.join();
    EXPECT_EQ (engine, nullptr);
    EXPECT_EQ (PresetImport::waitingEngineRequests(), 0); // nothing is built for it later

    auto jobs = someJobs (4);
    CorvelleAudioProcessor::ImportShared shared;
    std::atomic<bool> stopped { false };
    std::thread run ([&] { stopped = PresetImport::runLoudnessPhase (jobs, {}, shared, -18.0f, 2); });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    shared.shuttingDown = true;
    run.join();
    EXPECT_TRUE (stopped.load());
    for (const auto& job : jobs)
        EXPECT_FALSE (job.ok);

    importkit::pumpMessages();
    EXPECT_EQ (PresetImport::waitingEngineRequests(), 0);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
}

// An import run on the message thread (as tonewarden-import runs it) serves its workers' builds and
// deletes what they have finished after each build. Workers whose renders are quicker than a build
// keep asking; were the run to serve until nobody waits, every finished processor would stay
// parked until the phase ends, thousands for a large library.
TEST (PrivateEngines, ARunOnTheMessageThreadKeepsFewProcessorsParked)
{
    auto jobs = someJobs (48);
    for (auto& job : jobs)
        job.values = importkit::silentSound(); // the quickest renders there are, several per job
    CorvelleAudioProcessor::ImportShared shared;
    std::atomic<bool> ended { false };
    std::atomic<int> most { 0 };
    std::thread watcher ([&]
    {
        while (! ended.load())
        {
            most = std::max (most.load(), PresetImport::parkedEngineCount());
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    const bool stopped = PresetImport::runLoudnessPhase (jobs, {}, shared, -18.0f, 4);
    ended = true;
    watcher.join();

    EXPECT_FALSE (stopped);
    EXPECT_LE (most.load(), 8); // about one per worker
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
}

// The processor's static measurement is safe from any thread: called while no message loop turns
// (here the message thread only sleeps), it builds its processor itself rather than waiting forever.
TEST (PrivateEngines, AMeasurementWhileNoLoopTurnsDoesNotWaitForever)
{
    std::atomic<bool> got { false };
    CorvelleAudioProcessor::LoudnessMeasurement m;
    std::thread worker ([&]
    {
        m = CorvelleAudioProcessor::measureLoudness ({}, 0.0, false);
        got = true;
    });
    for (int i = 0; i < 400 && ! got.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    const bool returned = got.load();
    testkit::pumpMessagesUntil ([&] { return got.load(); }, 60000); // so a failure does not hang here
    worker.join();
    importkit::pumpMessages();

    EXPECT_TRUE (returned);
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (PresetImport::waitingEngineRequests(), 0);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
}
