// Hosts send parameter gestures and restore states from their own threads while the user edits
// in the window. These tests are meant to run under ThreadSanitizer as well.
#include "HistoryTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace historykit;

TEST (HistoryThreads, GesturesOffTheMessageThreadRecordNothing)
{
    CorvelleAudioProcessor p;
    std::thread automation ([&]
                            {
                                for (int i = 1; i <= 40; ++i)
                                    drag (p, "osc2_level", { 0.01f * (float) i, 0.02f * (float) i });
                                param (p, "filter_res").beginChangeGesture();  // left open
                            });
    automation.join();

    const auto& h = p.history;
    EXPECT_EQ (h.changeCount, 0);
    EXPECT_TRUE (h.stacks[0].undo.empty());
    EXPECT_FALSE (h.groupOpen);
    EXPECT_TRUE (h.activeGestures.empty());
    EXPECT_NEAR (param (p, "osc2_level").getValue(), 0.8f, 1e-6f);  // the values themselves do change

    // The window's own drag is unaffected by the gesture the other thread left open.
    drag (p, "filter_cutoff", 0.3f);
    ASSERT_EQ (h.stacks[0].undo.size(), 1u);
    EXPECT_EQ (h.stacks[0].undo[0].label, "Filter Cutoff");
}

TEST (HistoryThreads, HostThreadAndWindowWorkAtTheSameTime)
{
    CorvelleAudioProcessor p;
    auto& h = p.history;

    juce::MemoryBlock blob;
    {
        CorvelleAudioProcessor other;
        param (other, "filter_cutoff").setValueNotifyingHost (0.66f);
        other.getStateInformation (blob);
    }

    auto preset = presetDoc ({ { "filter_cutoff", "1200" }, { "osc2_wave", "3" } });

    std::thread host ([&]
                      {
                          for (int i = 0; i < 60; ++i)
                          {
                              drag (p, "fx_delay", { 0.01f * (float) i });
                              if (i % 3 == 0)
                                  p.setStateInformation (blob.getData(), (int) blob.getSize());
                              juce::MemoryBlock saved;
                              p.getStateInformation (saved);
                          }
                      });

    for (int i = 0; i < 60; ++i)
    {
        drag (p, "filter_res", 0.01f * (float) i);
        drag (p, i % 2 == 0 ? "osc1_level" : "amp_attack", 0.5f + 0.005f * (float) i);
        if (i % 7 == 0)
            p.performUndo();
        if (i % 11 == 0)
            p.performRedo();
        if (i % 13 == 0)
            p.switchToSlot (i % 2);
        if (i % 17 == 0)
            p.copySoundToOtherSlot();
        if (i % 5 == 0)
            loadAsUser (p, *preset, "Threaded " + juce::String (i));
        (void) p.isSoundEdited();
        (void) p.getCurrentPresetName();
    }
    host.join();

    // The window's next operation takes a clear the host may have parked; afterwards the
    // history is consistent and nothing is left open.
    drag (p, "osc3_level", 0.4f);
    EXPECT_FALSE (h.pendingClear.load());
    EXPECT_FALSE (h.groupOpen);
    EXPECT_EQ (h.scopeDepth, 0);
    EXPECT_TRUE (h.activeGestures.empty());
    for (const auto& stack : h.stacks)
    {
        EXPECT_LE (stack.undo.size(), EditHistory::maxSteps);
        for (const auto& step : stack.undo)
        {
            EXPECT_TRUE (step.before.tree.isValid());
            EXPECT_TRUE (step.after.tree.isValid());
            EXPECT_FALSE (step.label.isEmpty());
        }
    }
    EXPECT_FALSE (h.stacks[(size_t) p.getCurrentSlot()].undo.empty());
}

TEST (HistoryThreads, EveryDragIsRecordedWhileAHostSavesContinuously)
{
    CorvelleAudioProcessor p;
    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::thread host ([&]
                      {
                          while (! stop.load())
                          {
                              juce::MemoryBlock saved;
                              p.getStateInformation (saved);
                              saves.fetch_add (1);
                          }
                      });
    while (saves.load() < 5)
        std::this_thread::yield();

    // Sixty drags of sixty different controls: no two may merge, so each must be its own step.
    const auto& params = p.getParameters();
    ASSERT_GE (params.size(), 60);
    juce::StringArray keys;
    for (int i = 0; i < 60; ++i)
    {
        auto* q = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (q, nullptr);
        keys.add ("param:" + q->getParameterID());
        const int savesBefore = saves.load();
        q->beginChangeGesture();
        q->setValueNotifyingHost (q->getValue() < 0.5f ? 0.9f : 0.1f);
        // Keep the gesture open across saves, so the snapshot really meets them.
        while (saves.load() < savesBefore + 2)
            std::this_thread::yield();
        q->endChangeGesture();
    }
    stop = true;
    host.join();

    const auto& undo = p.history.stacks[0].undo;
    ASSERT_EQ (undo.size(), 60u);
    for (size_t i = 0; i < undo.size(); ++i)
    {
        EXPECT_EQ (undo[i].key, keys[(int) i]);
        EXPECT_FALSE (p.history.changedIds (undo[i].before, undo[i].after).isEmpty());
    }
}
