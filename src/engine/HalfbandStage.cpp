/*
 * Sets up and clears the halfband stage and runs its blocks: long ones go to the lane kernels, the
 * rest to the inline per-sample versions, both continuing from the same xMem and yMem.
 */
#include "engine/HalfbandStage.h"

#include "engine/HalfbandSimd.h"

#include <algorithm>
#include <iterator>

namespace Corvelle
{
void HalfbandStage::setCoefficients (const double* newCoefs, int n)
{
    // A negative n gives no coefficients here but stays in numCoefs, which activeCoefs() reads as
    // 0; n = 20 gives 16 in both.
    const int used = std::max (0, std::min (n, maxCoefs));
    numCoefs = std::min (n, maxCoefs);
    for (int i = 0; i < maxCoefs; ++i)
        coefs[i] = i < used ? (float) newCoefs[i] : 0.0f;
    lanes.build (coefs, used);
    reset();
}

void HalfbandStage::reset()
{
    resetChannel (0);
    resetChannel (1);
}

void HalfbandStage::resetChannel (int channel)
{
    std::fill (xMem[channel], xMem[channel] + maxCoefs, 0.0f);
    std::fill (yMem[channel], yMem[channel] + maxCoefs, 0.0f);
}

void HalfbandStage::copyChannel (int from, int to) noexcept
{
    std::copy (std::begin (xMem[from]), std::end (xMem[from]), std::begin (xMem[to]));
    std::copy (std::begin (yMem[from]), std::end (yMem[from]), std::begin (yMem[to]));
}

int HalfbandStage::decimate (int channel, float* buffer, int count)
{
    const int half = count > 0 ? count / 2 : 0;
    // A false return has left buffer and memories untouched, so the loop below can start from the
    // first pair.
    if (half >= minLaneSteps && HalfbandSimd::decimate (lanes, xMem[channel], yMem[channel], buffer, half))
        return half;
    // Output j lands at or before its own pair, already passed by value, so no unread input is
    // overwritten.
    for (int j = 0; j < half; ++j)
        buffer[j] = decimate (channel, buffer[2 * j], buffer[2 * j + 1]);
    return half;
}

int HalfbandStage::interpolate (int channel, const float* in, float* out, int count)
{
    const int n = std::max (count, 0);
    if (n >= minLaneSteps && HalfbandSimd::interpolate (lanes, xMem[channel], yMem[channel], in, out, n))
        return 2 * n;
    for (int j = 0; j < n; ++j)
        interpolate (channel, in[j], out[2 * j], out[2 * j + 1]);
    return 2 * n;
}

} // namespace Corvelle
