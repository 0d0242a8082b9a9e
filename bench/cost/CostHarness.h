#pragma once

// The live host every whole-instrument cost scenario runs in (48 kHz, 512-sample blocks, not
// offline) and the 16-note chord pattern it plays: sixteen keys struck, held, and released and
// struck again every two seconds. Shared by our own scenarios and the peer benchmark, so both
// instruments run in the same host and hear the same notes at the same moments.
#include "OfflineHost.h"

#include <vector>

namespace CostHarness
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double retriggerSeconds = 2.0;

// A live host: an instrument that renders offline differently (STANDARD) keeps its live mode.
inline OfflineHost::Settings liveSettings()
{
    OfflineHost::Settings s;
    s.sampleRate = sampleRate;
    s.blockSize = blockSize;
    s.offline = false;
    return s;
}

// Sixteen keys over four octaves: a chord a pad player might hold with both hands and a pedal.
constexpr int keys[16] = { 36, 43, 48, 52, 55, 59, 60, 62, 64, 67, 71, 72, 74, 76, 79, 84 };

// All sixteen keys released at `from` (when asked) and struck again one sample later.
inline void addRetrigger (std::vector<TimedMidi>& events, juce::int64 from, bool release)
{
    if (release)
        for (int key : keys)
            events.push_back ({ from, juce::MidiMessage::noteOff (1, key) });
    for (int key : keys)
        events.push_back ({ from + 1, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) });
}

// Strikes the first chord and renders its first half second, so every later render is the
// steady state; returns that half second.
inline juce::AudioBuffer<float> strikeFirstChord (OfflineHost& host)
{
    std::vector<TimedMidi> events;
    addRetrigger (events, host.getPosition(), false);
    return host.render (events, (juce::int64) (0.5 * sampleRate));
}

// Renders `seconds` of the pattern from the host's position (retriggered every two seconds), or
// of silence when `notes` is false; the output is dropped, so only the instrument's work counts.
inline void play (OfflineHost& host, double seconds, bool notes = true)
{
    const auto total = (juce::int64) (seconds * sampleRate);
    const auto period = (juce::int64) (retriggerSeconds * sampleRate);
    std::vector<TimedMidi> events;
    if (notes)
        for (juce::int64 at = 0; at < total; at += period)
            addRetrigger (events, host.getPosition() + at, true);
    host.renderBlocks (events, total, [] (const juce::AudioBuffer<float>&, juce::int64) { return true; });
}
} // namespace CostHarness
