#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// The 16-step modulation sequencer that all voices of a processor share. Voices ask for the value
// at a position of the current host block; the first voice to ask computes it, the others read
// the cache, so every voice hears the same sequence.
//
// Driving it from the audio callback, once per block:
//   1. before the voices render: set bpm, playing and ppqPosition from the host transport;
//   2. render the voices (they call valueAt (offset) with offset = position in the block);
//   3. after the block: advanceBlock (numSamples), which moves blockStart to the next block.
// prepare() resets the position and the step; setRateMatched() follows a quality switch.
struct ModSequencer
{
    static constexpr int numSteps = 16;
    static constexpr int cacheSize = 32768;

    // Written by the parameter push.
    double syncBeats = 0.0;   // step length in beats; 0 = free-running
    float rateHz = 4.0f;      // free-running steps per second, 0.1..64
    bool enabled = false;
    int mode = 0;             // 1 glide, otherwise stepped
    std::array<std::atomic<float>, numSteps> steps {}; // 0..1; the editor reads them too

    // Written by the audio callback.
    double bpm = 120.0;
    double ppqPosition = 0.0; // host position in beats at the block's first sample
    bool playing = false;
    juce::int64 blockStart = 0; // absolute sample position of the block's first sample

    // Written by preparation and quality switches.
    double sampleRate = 44100.0;
    bool rateMatched = false;
    float glideCoef = 0.0035f;

    // Running state.
    int stepIndex = 0;
    std::atomic<int> currentStep { 0 }; // shown by the editor
    double stepPos = 0.0;
    float value = 0.0f;
    float target = 0.0f;
    juce::int64 lastPos = -1;
    std::array<float, cacheSize> cache {};

    ModSequencer();

    // Sequencer value (-1..1) at blockStart + offset; 0 while disabled.
    float valueAt (int offset) noexcept;

    // Host rate and rate matching; position, step, value and cache start afresh.
    void prepare (double hostRate, bool shouldRateMatch) noexcept;

    // Rate matching follows the quality in effect (STANDARD or STUDIO away from 48 kHz).
    void setRateMatched (bool shouldRateMatch) noexcept;

    // Moves to the next host block. Call once after every rendered block with its length.
    void advanceBlock (int numSamples) noexcept { blockStart += juce::jmax (0, numSamples); }

    void setStep (int index, float v) noexcept
    {
        if (index >= 0 && index < numSteps)
            steps[(size_t) index].exchange (v, std::memory_order_relaxed);
    }

    float getStep (int index) const noexcept { return steps[(size_t) index].load (std::memory_order_relaxed); }

private:
    float levelOf (int index) const noexcept { return 2.0f * getStep (index) - 1.0f; }
};
