#pragma once

// Helpers for the import tests: sounds as value maps, factory presets as value maps, a turn of the
// message loop for code that posts to the message thread, and the loudness a written preset plays at.
#include "common/AudioMeasure.h"
#include "common/ReferenceLoudness.h"
#include "common/RunTool.h"
#include "common/WavFiles.h"
#include "import/ImportLoudness.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // the framework's own loop step
}

namespace importkit
{
using Values = std::map<juce::String, float>;

// Handles every message waiting on the message thread (call there).
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Runs each task on a thread of its own and returns once all have ended. Call on the message
// thread: its loop turns meanwhile, as a host's does, and builds the processors the tasks render with.
inline void runOnThreads (const std::vector<std::function<void()>>& tasks)
{
    std::atomic<size_t> ended { 0 };
    std::vector<std::thread> threads;
    for (const auto& task : tasks)
        threads.emplace_back ([&task, &ended]
        {
            task();
            ended.fetch_add (1);
        });
    while (ended.load() < tasks.size())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    for (auto& t : threads)
        t.join();
    pumpMessages();
}

// A factory preset completed as a loaded preset would be.
inline Values factoryValues (int index)
{
    Values values;
    PresetImport::factoryPresetValues (index, values);
    return values;
}

// A sound that draws random numbers everywhere it can: noise, free unison phases, an S&H LFO.
inline Values restlessSound()
{
    return { { "noise_level", 0.4f }, { "osc1_unison", 1.0f }, { "unison_voices", 5.0f }, { "unison_free", 1.0f },
             { "lfo_shape", 4.0f },   { "lfo_rate", 9.0f },    { "lfo_depth", 1.0f },     { "mod1_src", 1.0f },
             { "mod1_dst", 1.0f },    { "mod1_amt", 0.6f } };
}

// Every source silent.
inline Values silentSound()
{
    Values v;
    for (const char* id : { "osc1_level", "osc2_level", "osc3_level", "osc4_level", "sub_level", "noise_level" })
        v[id] = 0.0f;
    return v;
}

// Loudest 400 ms of the written preset, played as the measurement plays it, by libebur128.
inline double playedLoudness (const juce::File& preset)
{
    CorvelleAudioProcessor player;
    EXPECT_TRUE (player.loadPresetFromFile (preset));
    player.qualityLevel.store (Corvelle::Quality::ECO);
    player.prepareToPlay (48000.0, 480);
    measure::ReferenceLoudness reference (2, 48000.0);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    double loudest = -HUGE_VAL;
    for (int block = 0; block < 260; ++block)
    {
        buffer.clear();
        juce::MidiBuffer none;
        player.processBlock (buffer, block == 0 ? notes : none);
        reference.add (buffer.getReadPointer (0), buffer.getReadPointer (1), 480);
        if (block >= 39)
            loudest = std::max (loudest, reference.momentary());
    }
    return loudest;
}
// Renders a written preset through the render tool as a user would and checks that it plays: longer
// than a second, finite, audible and not clipping. wav is where the render goes.
inline void expectPresetPlays (const juce::File& preset, const juce::File& wav)
{
    const auto name = preset.getFileName();
    const auto played = runTool ("tonewarden-render", "-p " + preset.getFullPathName().quoted() + " --tail 1 --out " + wav.getFullPathName().quoted());
    ASSERT_EQ (played.exitCode, 0) << name << ": " << played.err;
    const auto audio = tw::test::readWavFile (wav);
    ASSERT_GT (audio.getNumSamples(), 48000) << name;
    EXPECT_TRUE (measure::allFinite (audio)) << name;
    EXPECT_GT (measure::toDb (measure::rms (audio.getReadPointer (0), audio.getNumSamples())), -50.0) << name;
    EXPECT_LT (measure::peak (audio.getReadPointer (0), audio.getNumSamples()), 2.0) << name;
}
} // namespace importkit
