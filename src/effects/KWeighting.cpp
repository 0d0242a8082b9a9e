#include "effects/KWeighting.h"

#include "engine/DspConstants.h"

#include <cmath>

namespace Corvelle
{
void KWeighting::design (double fs) noexcept
{
    // Stage 1: the high shelf that models the head.
    {
        const double k = std::tan (pi * 1681.974450955533 / fs);
        const double vh = 1.5848647011308556, vb = 1.2587209302325617, q = 0.70717523695541962;
        const double a0 = 1.0 + k / q + k * k;
        shelf[0] = (vh + vb * k / q + k * k) / a0;
        shelf[1] = 2.0 * (k * k - vh) / a0;
        shelf[2] = (vh - vb * k / q + k * k) / a0;
        shelf[3] = 2.0 * (k * k - 1.0) / a0;
        shelf[4] = (1.0 - k / q + k * k) / a0;
    }

    // Stage 2: the high-pass (RLB curve), its numerator scaled so that its high-frequency gain
    // is the same at every rate as at 48 kHz.
    {
        const double q = 0.50032703732387729;
        const double k = std::tan (pi * 38.13547087602444 / fs);
        const double a0 = 1.0 + k / q + k * k;
        const double k48 = std::tan (0.002495960732193873);
        const double a048 = 1.0 + k48 / q + k48 * k48;
        const double x = a048 / a0;
        highPass[0] = x;
        highPass[1] = -2.0 * x;
        highPass[2] = x;
        highPass[3] = 2.0 * (k * k - 1.0) / a0;
        highPass[4] = (1.0 - k / q + k * k) / a0;
    }
}
} // namespace Corvelle
