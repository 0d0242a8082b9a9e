#pragma once

// SIMD kernels of the rack saturator's curves, compiled for several instruction sets and chosen
// at run time for the CPU at hand.
namespace Corvelle::RackSaturatorSimd
{
// out[j] = tanh (g x + 0.04 (g x)^2) * comp for x = in[j]: the argument formed in float as the
// scalar curve forms it, tanh in double lanes rounded to float (as close to the C library's tanhf
// as its own rounding). out may be in.
void drive (const float* in, float* out, int count, float gain, float comp) noexcept;
} // namespace Corvelle::RackSaturatorSimd
