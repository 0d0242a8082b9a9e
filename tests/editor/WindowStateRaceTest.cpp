// A host may save the state on its own thread while the window is being resized, which writes
// the window's scale into the state: under ThreadSanitizer this shows any unguarded access.
#include "EditorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (EditorWindowState, ASaveRacingAResizeReadsAConsistentState)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, scalesSeen { 0 };

    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            p->getStateInformation (block);
            auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            if (xml != nullptr && xml->hasAttribute ("uiScale"))
                scalesSeen.fetch_add (1);
            saves.fetch_add (1);
        }
    });
    for (int i = 0; i < 200 || saves.load() < 20; ++i)
        editor->setSize (i % 2 == 0 ? 1400 : 1190, i % 2 == 0 ? 928 : 789);
    done = true;
    host.join();
    editor->setSize (1190, 789);

    EXPECT_EQ (scalesSeen.load(), saves.load());
    juce::MemoryBlock block;
    p->getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_NEAR (xml->getDoubleAttribute ("uiScale"), 0.85, 1e-6);
}
