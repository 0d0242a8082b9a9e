#pragma once

// SIMD kernels of the halfband stages, compiled for several instruction sets and chosen at run
// time for the CPU at hand. The sections run software-pipelined in the lanes HalfbandLanes
// places them in; the result is the scalar stage's to the bit.
#include "engine/HalfbandLanes.h"

namespace Corvelle::HalfbandSimd
{
// Pairs of buffer (in time order) to one output each, in place, through the sections whose
// previous inputs and outputs are xMem and yMem (by section, as HalfbandStage keeps them).
// Returns false, with nothing done, where the CPU has no eight-lane vectors.
bool decimate (const HalfbandLanes& lanes, float* xMem, float* yMem, float* buffer, int pairs) noexcept;

// count inputs to 2 * count outputs in time order (path A's sample, then path B's); out must
// not overlap in. Returns false, with nothing done, where the CPU has no eight-lane vectors.
bool interpolate (const HalfbandLanes& lanes, float* xMem, float* yMem, const float* in, float* out,
                  int count) noexcept;
} // namespace Corvelle::HalfbandSimd
