/*
 * Reshapes one cycle of a wavetable in place, by a named warp and its amount. srApplyWarp picks a
 * branch by type: the phase warps work out where each output sample is read from and go through
 * resample and readAt, while the others change the sample values directly. The frame is the only
 * state, so warps applied in turn build on each other.
 */
#include "import/SerumWavetables.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
    constexpr int n = srFrameLength;

    double sign (double v) { return v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0); }

    // The unwarped frame read at phase y (wrapped), between its samples.
    double readAt (const SrFrame& buf, double y)
    {
        const double f = (y - std::floor (y)) * n;
        // A tiny negative y can round up to f = n; the clamp then gives j = n - 1 and t = 1, which
        // reads sample 0 as the wrap intends.
        const int j = std::clamp (int (f), 0, n - 1);
        const double t = f - j;
        return buf[size_t (j)] * (1.0 - t) + buf[size_t ((j + 1) % n)] * t;
    }

    template <typename PhaseOf>
    void resample (SrFrame& buf, PhaseOf phaseOf)
    {
        // Reads go to a copy because phaseOf may point at samples already overwritten.
        const SrFrame in = buf;
        for (int k = 0; k < n; ++k)
        {
            const double x = double (k) / n;
            const auto y = phaseOf (x);
            buf[size_t (k)] = y ? readAt (in, *y) : 0.0;
        }
    }

    void bend (SrFrame& buf, double b, double power, double scale)
    {
        // b = 0 gives the exponent 1 and leaves the phase alone. For kBendPosNeg at a = 0.75, b is
        // 0.5 and e is 2^0.625, about 1.54.
        const double e = std::exp2 (sign (b) * std::pow (std::abs (b), power) * scale);
        resample (buf, [e] (double x) -> std::optional<double>
                  {
                      const double u = 2.0 * x - 1.0;
                      return sign (u) * std::pow (std::abs (u), e) * 0.5 + 0.5;
                  });
    }

    void saturate (SrFrame& buf, double gain)
    {
        for (auto& v : buf)
            v = std::tanh (gain * v);
    }
}

bool srApplyWarp (const juce::String& type, double a, SrFrame& buf)
{
    if (type == "kBendPos")
        bend (buf, -a, 2.0, 1.5);
    else if (type == "kBendNeg")
        bend (buf, a, 1.5, 3.0);
    else if (type == "kBendPosNeg")
        bend (buf, 2.0 * (a - 0.5), 2.0, 2.5);
    else if (type == "kASYMPos" || type == "kASYMNeg")
    {
        const double e = std::exp2 (std::pow (a, 1.5) * (type == "kASYMPos" ? 1.75 : -1.25));
        resample (buf, [e] (double x) -> std::optional<double> { return std::pow (x, e); });
    }
    else if (type == "kSync")
    {
        // The cubic curve gives fine control at low amounts: a = 0.5 reads 2.875 cycles and a = 1
        // reads 16.
        const double ratio = 1.0 + 15.0 * a * a * a;
        resample (buf, [ratio] (double x) -> std::optional<double> { return ratio * x; });
    }
    else if (type == "kPWM")
    {
        // At a = 0.25 the whole cycle is squeezed into the first 1536 samples and the rest are
        // zero. The lower bound avoids dividing by zero at a = 1.
        const double w = std::max (1.0 - a, 0.000001);
        resample (buf, [w] (double x) -> std::optional<double>
                  { return x < w ? std::optional<double> (x / w) : std::nullopt; });
    }
    else if (type == "kFlip")
    {
        // At a = 0.25, q is 0.5 and the second half is inverted; a = 0, 0.5 and 1 wrap to q = 0,
        // which inverts the whole frame.
        const double q = 2.0 * a - std::floor (2.0 * a);
        for (int k = 0; k < n; ++k)
            if (q <= double (k) / n)
                buf[size_t (k)] = -buf[size_t (k)];
    }
    else if (type == "kEvenOdd")
    {
        // Mixing the frame with its half-cycle shift: the difference keeps odd harmonics, the sum even.
        const double odd = a < 0.5 ? 0.5 : 1.0 - a, even = a < 0.5 ? a : 0.5;
        // The weights at a = 0.5 are both 0.5, so z cancels and the frame comes back unchanged; a
        // = 0 leaves only the odd part and a = 1 only the even.
        const SrFrame in = buf;
        for (int k = 0; k < n; ++k)
        {
            const double z = in[size_t ((k + n / 2) % n)];
            buf[size_t (k)] = odd * (in[size_t (k)] - z) + even * (in[size_t (k)] + z);
        }
    }
    else if (type == "kDistZeroSquare")
    {
        // The exponent 1 / g runs from 2 at a = 0, through 1 (no change) at a = 1/3, to 0.25 at a
        // = 1, which pushes values towards full scale.
        const double g = 0.5 * std::exp2 (3.0 * a);
        for (auto& v : buf)
            v = sign (v) * std::pow (std::abs (v), 1.0 / g);
    }
    else if (type == "kDistTube")
        saturate (buf, 0.5 * std::exp2 (4.0 * a));
    else if (type == "kDistSoftClip")
        saturate (buf, std::exp2 (5.0 * a));
    else if (type == "kDistSoftSat")
        saturate (buf, 0.5 * std::exp2 (3.0 * a));
    else
        return false;
    return true;
}
} // namespace PresetImport
