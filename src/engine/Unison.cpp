/*
 * Turns each copy's position into equal-power pan gains, which a layout stores scaled by a norm.
 */
#include "engine/Unison.h"

#include "engine/DspConstants.h"

#include <cmath>

void Unison::pan (int k, int n, float spread, float& cosTheta, float& sinTheta) noexcept
{
    // With spread 1, positions -1, 0 and +1 give 0, pi/4 and pi/2: left only, equal, right only.
    const float theta = (position (k, n) * spread + 1.0f) * (Corvelle::piF * 0.25f);
    cosTheta = std::cos (theta);
    sinTheta = std::sin (theta);
}

void Unison::Layout::set (int n, float spread, float norm) noexcept
{
    count = n;
    // n must not exceed maxCopies, the arrays' length; norm must be non-zero.
    for (int k = 0; k < n; ++k)
    {
        x[k] = position (k, n);
        pan (k, n, spread, left[k], right[k]);
        left[k] /= norm;
        right[k] /= norm;
    }
}

bool Unison::Layout::centred() const noexcept
{
    for (int k = 0; k < count; ++k)
        if (left[k] != right[k])
            return false;
    return true;
}
