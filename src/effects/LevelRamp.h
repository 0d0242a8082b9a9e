#pragma once

// A gain that glides from `start` to `target` over `length` samples along a raised-cosine curve.
// The reverb stage keeps one per studio instance for its dry gain and one for its wet gain.
// Plain value type: the owner writes the four fields directly or through the helpers.
#include "engine/Fades.h"

#include <algorithm>

struct LevelRamp
{
    float start = 0.0f;
    float target = 0.0f;
    int pos = 0;     // samples done
    int length = 0;  // samples in the whole ramp

    // The raised-cosine weight every fade and ramp uses.
    static float curve (int k, int len) noexcept { return Corvelle::fadeInWeight (k, len); }

    bool finished() const noexcept { return pos >= length; }

    // The gain reached so far.
    float current() const noexcept
    {
        if (pos <= 0)
            return start;
        if (pos >= length)
            return target;
        return start + (target - start) * curve (pos, length);
    }

    // Gain of sample k (counted from the start of the block being processed).
    float gainAt (int k) const noexcept
    {
        if (pos + k < length)
            return start + (target - start) * curve (pos + k + 1, length);
        return target;
    }

    void advance (int n) noexcept { pos = std::min (pos + n, length); }

    // Jumps to a value at once, with no ramp left to run.
    void snapTo (float value) noexcept
    {
        start = target = value;
        pos = length = 0;
    }

    // Heads for a new target from wherever the ramp stands; a ramp already heading there is left alone.
    void retarget (float newTarget, int rampLength) noexcept
    {
        if (target == newTarget)
            return;
        start = current();
        target = newTarget;
        pos = 0;
        length = rampLength;
    }
};
