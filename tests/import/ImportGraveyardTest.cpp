// Private processors of the import are deleted on the message thread, with one drain message for
// any number of disposals, and never after the framework has shut down.
#include "ImportTestKit.h"
#include "import/ImportGraveyard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A processor that records where it was deleted.
struct Tracked : juce::AudioProcessor
{
    // The counters are static because the engines are gone by the time a test reads them, and
    // atomic because a destructor could run on a worker. All tests share them, so the fixture
    // resets them.
    static inline std::atomic<int> deleted { 0 };
    static inline std::atomic<int> deletedOffMessageThread { 0 };

    ~Tracked() override
    {
        // This is also false when no message manager exists, so a deletion after the framework has
        // gone counts as a wrong one too.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            deletedOffMessageThread.fetch_add (1);
        deleted.fetch_add (1);
    }
    const juce::String getName() const override { return "tracked"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Returns only after every worker has joined, so the caller can read the parked and posted counts
// without racing a disposal.
void disposeFromWorkers (int total, int threads)
{
    std::vector<std::thread> workers;
    std::atomic<int> next { 0 };
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&]
        {
            // fetch_add hands out each number once, so exactly `total` engines are made however
            // the threads interleave. With 10 and 4, the numbers 0 to 9 each make one engine, and
            // each worker stops at its first number from 10 up.
            while (next.fetch_add (1) < total)
            {
                std::unique_ptr<juce::AudioProcessor> engine (new Tracked());
                PresetImport::disposePrivateEngine (engine);
                EXPECT_EQ (engine, nullptr); // taken: a worker never deletes it
            }
        });
    for (auto& w : workers)
        w.join();
}

struct Graveyard : ::testing::Test
{
    void SetUp() override
    {
        // The order matters: messages left by an earlier test are delivered first, then anything
        // still parked is deleted. The counters are zeroed last, as those deletions would raise
        // them.
        importkit::pumpMessages();
        PresetImport::drainGraveyard();
        Tracked::deleted = 0;
        Tracked::deletedOffMessageThread = 0;
    }
};
} // namespace

TEST_F (Graveyard, OnTheMessageThreadTheOwnerDeletesAtOnce)
{
    // Nothing here resets the number of posts, so tests compare it with the value they started
    // from.
    const int posts = PresetImport::graveyardDrainPosts();
    std::unique_ptr<juce::AudioProcessor> engine (new Tracked());
    PresetImport::disposePrivateEngine (engine);
    // On this thread the pointer stays with the caller, whose own reset() does the deleting.
    // Nothing is parked or posted.
    ASSERT_NE (engine, nullptr);
    engine.reset();
    EXPECT_EQ (Tracked::deleted.load(), 1);
    EXPECT_EQ (PresetImport::graveyardDrainPosts(), posts);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
}

TEST_F (Graveyard, TenDisposalsFromFourWorkersMakeOneDrain)
{
    const int posts = PresetImport::graveyardDrainPosts();
    disposeFromWorkers (10, 4);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 10);
    EXPECT_EQ (Tracked::deleted.load(), 0);
    // The test has not pumped messages yet, so the ten engines are still parked and share the one
    // queued drain.
    EXPECT_EQ (PresetImport::graveyardDrainPosts(), posts + 1);

    importkit::pumpMessages();
    EXPECT_EQ (Tracked::deleted.load(), 10);
    EXPECT_EQ (Tracked::deletedOffMessageThread.load(), 0);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);

    // A disposal after that drain posts the next one.
    disposeFromWorkers (1, 1);
    EXPECT_EQ (PresetImport::graveyardDrainPosts(), posts + 2);
    importkit::pumpMessages();
    EXPECT_EQ (Tracked::deleted.load(), 11);
}

TEST_F (Graveyard, ABlockingImportDrainsItselfAndPostsNothing)
{
    const int posts = PresetImport::graveyardDrainPosts();
    // While a blocking import is open, disposals are parked without a message, so the test drains
    // by hand before closing it.
    PresetImport::beginBlockingImport();
    disposeFromWorkers (6, 3);
    EXPECT_EQ (PresetImport::graveyardDrainPosts(), posts);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 6);
    PresetImport::drainGraveyard();
    PresetImport::endBlockingImport();
    EXPECT_EQ (Tracked::deleted.load(), 6);
    EXPECT_EQ (Tracked::deletedOffMessageThread.load(), 0);
}

TEST_F (Graveyard, FrameworkShutdownDeletesWhatIsStillParked)
{
    // What the framework deletes at shutdown goes first, as the message manager is about to go.
    disposeFromWorkers (3, 2);
    ASSERT_EQ (PresetImport::parkedEngineCount(), 3);
    // Called directly to play the shutdown. It runs on the test's thread, which is the message
    // thread, so no deletion counts as off it.
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (Tracked::deleted.load(), 3);
    EXPECT_EQ (Tracked::deletedOffMessageThread.load(), 0);

    // The drain message that shutdown left queued does no harm, and the next disposal posts again.
    const int posts = PresetImport::graveyardDrainPosts();
    importkit::pumpMessages();
    disposeFromWorkers (1, 1);
    EXPECT_EQ (PresetImport::graveyardDrainPosts(), posts + 1);
    importkit::pumpMessages();
    // Three engines went at shutdown and one with the new drain.
    EXPECT_EQ (Tracked::deleted.load(), 4);
}
