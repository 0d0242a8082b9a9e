#pragma once

#include <juce_core/juce_core.h>

// One low-frequency oscillator of a voice. Steps once per host sample, or on the 48 kHz reference
// grid while gridRatio > 0 so that modulation sounds the same at every host rate.
struct LFO
{
    enum Shape : int
    {
        sine = 0,
        triangle = 1,
        saw = 2,
        square = 3,
        sampleAndHold = 4,
        chaos = 5
    };

    double gridRatio = 0.0;   // 48000 / host rate while stepping on the grid; 0 = per host sample
    double gridAcc = 0.0;     // fraction of a grid step accumulated
    double sampleRate = 44100.0;
    float phase = 0.0f;       // 0..1
    float rateHz = 5.0f;      // 0.01..100, tempo-synced rates already converted
    float depth = 0.0f;       // 0..1
    int shape = sine;
    bool deterministic = false;
    juce::Random random;
    float held = 0.0f;        // latest random value in [-1, 1)
    float smooth = 0.0f;      // Chaos output

    LFO() { seed(); }

    // Output for the current host sample (-depth..depth); advances by one host sample.
    float process() noexcept;

    // The next n outputs, as n calls of process() give them (at depth 0 the wave is not formed).
    void processBlock (float* out, int n) noexcept;

    // Note start: phase 0, held and smoothed values 0, a fresh random sequence.
    void restart() noexcept;

    // New host rate: running values cleared and reseeded.
    void prepare (double hostRate) noexcept;

    // Fixed seed in deterministic mode, otherwise from a process-wide counter and the clock.
    void seed() noexcept;

private:
    float waveAt (float p) const noexcept;
    void drawRandom() noexcept { held = 2.0f * random.nextFloat() - 1.0f; }

    // n host samples on without forming the wave, exactly as n calls of advancePhase() go.
    void skipSteps (float inc, int n) noexcept;
    int plainSteps (float inc, int n, double& step) const noexcept;

    // One host sample on: wraps the phase and draws the next random value at every cycle's end.
    void advancePhase (float inc) noexcept
    {
        phase += inc;
        if (phase >= 1.0f)
        {
            while (phase >= 1.0f)
                phase -= 1.0f;
            drawRandom();
        }
    }
};
