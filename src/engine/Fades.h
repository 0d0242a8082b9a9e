#pragma once

#include "engine/DspConstants.h"

#include <cmath>

// Raised-cosine fades: weight k (1 .. length) of a fade that spans length + 1 steps, so neither
// end is reached inside the fade. Every fade, cross-fade and level ramp uses these, with the
// arithmetic kept in this order so that each keeps its exact samples.
namespace Corvelle
{
// Rising from 0 towards 1.
inline float fadeInWeight (int k, int length) noexcept
{
    return 0.5f - 0.5f * std::cos (piF * (float) k / (float) (length + 1));
}

// Falling from 1 towards 0.
inline float fadeOutWeight (int k, int length) noexcept
{
    return 0.5f + 0.5f * std::cos (piF * (float) k / (float) (length + 1));
}

// Rising, in double precision (the output chain's switches).
inline double fadeInWeightDouble (int k, int length) noexcept
{
    return 0.5 - 0.5 * std::cos (pi * (double) k / (double) (length + 1));
}
} // namespace Corvelle
