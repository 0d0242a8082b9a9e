#pragma once

#include "engine/ModRouting.h"

#include <algorithm>
#include <cstdint>

namespace Corvelle
{
// What the modulation slots add to each voice destination over a run of up to `frames` samples,
// one row per destination. Only rows a slot wrote hold numbers; every other row reads as zeros,
// so a run with nothing routed clears nothing and its readers see known zeros.
template <int frames>
class ModFrameSums
{
public:
    enum Row : int
    {
        cutoff = 0,    // Hz
        resonance,
        pitch,         // semitones, the four oscillators
        detune,
        amp,
        shape1, shape2, shape3, shape4,
        level1, level2, level3, level4,
        numRows
    };

    // Forgets every row: a new run starts with nothing routed.
    void clear() noexcept { written = 0; }

    // The row of a stored destination number and what one unit of amount times source adds to it
    // (0 for unscaled); false for a number outside the list or a destination the voice leaves alone.
    static bool rowOf (int stored, int& row, float& scale) noexcept
    {
        scale = 0.0f;
        switch (static_cast<ModDestination> (stored))
        {
            case ModDestination::cutoff:    row = cutoff; scale = 6000.0f; return true;
            case ModDestination::resonance: row = resonance; scale = 0.6f; return true;
            case ModDestination::pitch:     row = pitch; scale = 12.0f; return true;
            case ModDestination::detune:    row = detune; scale = 0.04f; return true;
            case ModDestination::amp:       row = amp; return true;
            case ModDestination::osc1Shape: row = shape1; return true;
            case ModDestination::osc2Shape: row = shape2; return true;
            case ModDestination::osc3Shape: row = shape3; return true;
            case ModDestination::osc4Shape: row = shape4; return true;
            case ModDestination::osc1Level: row = level1; return true;
            case ModDestination::osc2Level: row = level2; return true;
            case ModDestination::osc3Level: row = level3; return true;
            case ModDestination::osc4Level: row = level4; return true;
            case ModDestination::none:
            case ModDestination::wavefold: // the rack's fold and width are not voice destinations
            case ModDestination::width:
            default: return false;
        }
    }

    // Adds one slot over n samples: scale * (amount * source[s]), or amount * source[s] unscaled.
    // Slots added in slot order sum as a per-sample walk through the slots would.
    void add (int row, float scale, float amount, const float* source, int n) noexcept
    {
        float* r = rows[row];
        if (! isWritten (row))
        {
            std::fill_n (r, n, 0.0f);
            written |= 1u << row;
        }
        if (scale == 0.0f)
            for (int s = 0; s < n; ++s)
                r[s] += amount * source[s];
        else
            for (int s = 0; s < n; ++s)
                r[s] += scale * (amount * source[s]);
    }

    bool isWritten (int row) const noexcept { return (written & (1u << row)) != 0; }

    // The row's values, or zeros when no slot wrote it in this run.
    const float* read (int row) const noexcept { return isWritten (row) ? rows[row] : zeros; }

private:
    alignas (32) float rows[numRows][frames];
    static constexpr float zeros[frames] {};
    std::uint32_t written = 0;
};
} // namespace Corvelle
