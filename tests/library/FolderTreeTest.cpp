// Folders made by two writers at once: two imports into one output folder make the same source and
// bank folders in the same instant, and neither may lose its preset to the other's mkdir.
#include "library/FolderTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST (FolderTree, WritersMakingTheSameFoldersAtOnceAllGetThem)
{
    const juce::TemporaryFile scratch;
    constexpr int writers = 6, rounds = 40;
    int failures = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto bank = scratch.getFile().getChildFile ("Imported/Spire/Round " + juce::String (round) + "/Bank/Sub");
        std::atomic<int> ready { 0 }, made { 0 };
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back ([&]
            {
                ++ready;
                while (ready.load() < writers)
                    std::this_thread::yield();
                made += makeFolderTree (bank) ? 1 : 0;
            });
        for (auto& t : threads)
            t.join();
        failures += writers - made.load();
        EXPECT_TRUE (bank.isDirectory()) << round;
    }
    EXPECT_EQ (failures, 0);
    scratch.getFile().deleteRecursively();
}

TEST (FolderTree, AFileInThePathIsNoFolder)
{
    const juce::TemporaryFile scratch;
    const auto file = scratch.getFile().getChildFile ("Imported/Spire");
    ASSERT_TRUE (file.create());
    EXPECT_FALSE (makeFolderTree (file));
    EXPECT_FALSE (makeFolderTree (file.getChildFile ("Bank")));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (makeFolderTree (scratch.getFile().getChildFile ("Imported/Diva/Bank")));
    scratch.getFile().deleteRecursively();
}
