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

// A host restoring a project on its own thread replaces the tree, its "presetId" and the preset
// baseline while the window's timer reads them: under ThreadSanitizer this shows a torn read.
TEST (EditorWindowState, AStateLoadRacingTheTimerReadsWholeValues)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);

    juce::MemoryBlock saved;
    p->apvts.state.setProperty ("presetId", "User/Racing.preset", nullptr);
    p->apvts.state.setProperty ("presetName", "Racing", nullptr);
    p->getStateInformation (saved);

    std::atomic<bool> done { false };
    std::atomic<int> loads { 0 };
    std::thread host ([&] {
        while (! done.load())
        {
            p->setStateInformation (saved.getData(), (int) saved.getSize());
            loads.fetch_add (1);
        }
    });
    for (int i = 0; i < 300 || loads.load() < 20; ++i)
        EditorProbe::tick (*editor);
    done = true;
    host.join();

    EditorProbe::tick (*editor);
    EXPECT_EQ (EditorProbe::currentPresetId (*editor), "User/Racing.preset");
    EXPECT_EQ (EditorProbe::presetDisplay (*editor).getButtonText(), "Racing");
}
