#pragma once

// The two K-weighting stages of BS.1770 (head shelf, then the RLB high-pass) as biquads in double
// precision. One home for the live meter and the import's offline measurement, so both hear the same.
namespace Corvelle
{
struct KWeighting
{
    double shelf[5] {};    // b0, b1, b2, a1, a2
    double highPass[5] {}; // b0, b1, b2, a1, a2

    // The standard's 48 kHz response carried to the given rate.
    void design (double sampleRate) noexcept;

    // One sample through both stages in transposed direct form II; state holds shelf s1, s2 and
    // high-pass s1, s2 of one channel and carries across calls.
    inline double process (double x, double* state) const noexcept
    {
        const double y1 = shelf[0] * x + state[0];
        state[0] = shelf[1] * x - shelf[3] * y1 + state[1];
        state[1] = shelf[2] * x - shelf[4] * y1;
        const double y2 = highPass[0] * y1 + state[2];
        state[2] = highPass[1] * y1 - highPass[3] * y2 + state[3];
        state[3] = highPass[2] * y1 - highPass[4] * y2;
        return y2;
    }
};
} // namespace Corvelle
