#pragma once

// Unison: where copy k of n sits in the stereo field and in pitch, and the per-copy gains a sub-block
// of the voice mixes with.
#include <algorithm>

struct Unison
{
    static constexpr int maxCopies = 8;
    static constexpr float maxFrequency = 20000.0f;

    // Copy k of n: position -1..+1 (0 for a single copy).
    static float position (int k, int n) noexcept
    {
        return n <= 1 ? 0.0f : 2.0f * (float) k / (float) (n - 1) - 1.0f;
    }

    // Pan angle of copy k of n as cos (left) and sin (right).
    static void pan (int k, int n, float spread, float& cosTheta, float& sinTheta) noexcept;

    // Detuned frequency of a copy at the given position, clamped to 0..20000 Hz.
    static float frequency (float position, float detune, float hz) noexcept
    {
        return std::clamp ((position * detune + 1.0f) * hz, 0.0f, maxFrequency);
    }

    // Positions and pan gains of all copies of one sub-block.
    struct Layout
    {
        int count = 1;
        float x[maxCopies] {};
        float left[maxCopies] {};
        float right[maxCopies] {};

        // Pan gains divided by norm (1 keeps the plain cos/sin).
        void set (int n, float spread, float norm) noexcept;
        // No copy is panned: both channels get the same gain.
        bool centred() const noexcept;
    };
};
