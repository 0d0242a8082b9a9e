#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The arithmetic behind the window's live graphs, apart from the drawing so that it can be checked
// on its own: the oscilloscope's trigger and gain, the filter response, the envelope's corner
// points, the LFO and oscillator shapes.
namespace LiveGraphMath
{
inline constexpr int scopeRingSize = 1024;
inline constexpr int scopePoints = 512;

struct ScopeWindow
{
    int trigger = 0;     // first rising zero crossing in the oldest 512 samples, else 0
    float gain = 1.0f;   // brings the window's peak to 90 % of the half height, at most 6x
};

// The 512 samples after the trigger, scaled by the gain and clamped to -1..1 (oldest first, the
// ring read from writePos on).
ScopeWindow scopeWindow (const float* ring, int writePos);
std::array<float, scopePoints> scopeTrace (const float* ring, int writePos);

// Filter response of the graph: a two-pole shape per mode (0 low, 1 band, else high), the ladder
// steeper, the global high-pass as a two-pole Butterworth above 20.5 Hz.
struct FilterView
{
    float cutoff = 1000.0f, resonance = 0.0f, highPass = 20.0f;
    int mode = 0;
    bool ladder = false;
    float magnitude (float frequency, float cutoffHz) const;
};

// 20 Hz .. 20 kHz on a log scale, as 0..1 across the screen.
float frequencyPosition (float frequency);
// A magnitude as a position from the top: +18 dB at 0, -42 dB at 1 (below that 1; up to +24 dB
// slightly above the top).
float levelPosition (float magnitude);

struct EnvelopeShape
{
    float x0, yTop, yBot, ySus;
    float attackWidth, decayWidth, sustainWidth, releaseWidth;
    float xA, xD, xS, xR;
};
EnvelopeShape envelopeShape (float attack, float decay, float sustain, float release, juce::Rectangle<float> area);

// Shape values of the LFO graph (two cycles for t in 0..2) and of the wave previews.
float lfoValue (int shape, float t);
float waveValue (int wave, float t, float supersawMultiplier);
} // namespace LiveGraphMath
