#pragma once

// Modified Bessel function of the first kind, order 0, for Kaiser windows: the power series
// summed until a term (still added) falls below 1e-17 of the running sum, at most 59 terms.
namespace Corvelle
{
inline double besselI0 (double z) noexcept
{
    double sum = 1.0;
    double term = 1.0; // (z/2)^m / m!
    const double half = 0.5 * z;
    for (int m = 1; m <= 59; ++m)
    {
        term *= half / (double) m;
        const double t2 = term * term;
        sum += t2;
        if (t2 < 1e-17 * sum)
            break;
    }
    return sum;
}
} // namespace Corvelle
