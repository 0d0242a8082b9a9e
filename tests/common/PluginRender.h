#pragma once

// Renders the plug-in as a host would: built by the plug-in entry, prepared, fed MIDI block by
// block with a play head. Tests describe notes in seconds and read back the rendered buffer.
#include "OfflineHost.h"
#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

struct Note
{
    double start = 0.0;   // seconds
    double length = 1.0;  // seconds; the note-off comes at start + length
    int key = 69;
    int velocity = 100;
    int channel = 1;
};

// Host settings at the given rate and block size, everything else at OfflineHost's defaults.
inline OfflineHost::Settings settingsAt (double rate, int block = 512)
{
    OfflineHost::Settings s;
    s.sampleRate = rate;
    s.blockSize = block;
    return s;
}

struct PluginRender
{
    std::unique_ptr<juce::AudioProcessor> plugin;
    CorvelleAudioProcessor* processor = nullptr;
    std::unique_ptr<OfflineHost> host;

    // A new instance as a host creates it, at the given quality (the instance defaults are ignored).
    explicit PluginRender (OfflineHost::Settings settings, Corvelle::Quality quality = Corvelle::Quality::ECO);

    CorvelleAudioProcessor& p() { return *processor; }
    void setParam (const char* id, float plainValue);

    // Events from notes, at the host's rate.
    std::vector<TimedMidi> events (const std::vector<Note>& notes) const;

    juce::AudioBuffer<float> render (const std::vector<Note>& notes, double seconds,
                                     const std::function<void (juce::int64, int)>& beforeBlock = {});
    juce::AudioBuffer<float> render (const std::vector<TimedMidi>& events, double seconds,
                                     const std::function<void (juce::int64, int)>& beforeBlock = {});
};
