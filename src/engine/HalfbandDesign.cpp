/*
 * Computes halfband allpass coefficients from an elliptic design and measures the resulting
 * filter. designForRate() derives the transition and test frequency from the rate, then
 * designForStopband() tries growing counts, calling design() and response() for each until the
 * attenuation suffices. Nothing is stored between calls; results go to the caller's array.
 */
#include "engine/HalfbandDesign.h"

#include "engine/Decibels.h"
#include "engine/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace Corvelle
{
namespace
{

// q^e by repeated squaring, so the nome's powers follow one exact recipe for every term.
double powInt (double q, long e)
{
    double result = 1.0;
    double base = q;
    while (e > 0)
    {
        // Each set bit of e multiplies in one square: e = 6 uses q^2 and q^4.
        if ((e & 1) != 0)
            result *= base;
        base *= base;
        e >>= 1;
    }
    return result;
}
} // namespace

void HalfbandDesign::design (double* coefs, int numCoefs, double transition)
{
    const double kt = std::tan ((1.0 - 2.0 * transition) * pi / 4.0);
    const double k = kt * kt;
    const double kk = std::pow (1.0 - k * k, 0.25);
    if (numCoefs <= 0)
        return;

    const double e = 0.5 * (1.0 - kk) / (1.0 + kk);
    const double e2 = e * e;
    const double e4 = e2 * e2;
    const double q = e * (((150.0 * e4 + 15.0) * e4 + 2.0) * e4 + 1.0);  // elliptic nome, series form
    const int order = 2 * numCoefs + 1;
    const double q4 = std::pow (q, 0.25);

    for (int i = 0; i < numCoefs; ++i)
    {
        const double c = i + 1;

        // Terms shrink with q^(j(j+1)), so the sum stops at a negligible one, or at j = 999 at the
        // latest.
        double num = 0.0;
        for (long j = 0;; ++j)
        {
            const double sign = (j % 2 == 0) ? 1.0 : -1.0;
            const double term = sign * powInt (q, j * (j + 1)) * std::sin ((2.0 * j + 1.0) * c * pi / order);
            num += term;
            if (j > 998 || std::abs (term) <= 1e-100)
                break;
        }

        double den = 0.0;
        for (long m = 1;; ++m)
        {
            const double sign = (m % 2 == 0) ? 1.0 : -1.0;
            const double term = sign * powInt (q, m * m) * std::cos (2.0 * m * c * pi / order);
            den += term;
            if (m > 998 || std::abs (term) <= 1e-100)
                break;
        }

        // The 0.5 is the halved m = 0 term of the lower series; the factor of two cancels against
        // the upper one.
        const double ww = num * q4 / (den + 0.5);
        const double w2 = ww * ww;
        const double x = std::sqrt ((1.0 - w2 * k) * (1.0 - w2 / k)) / (1.0 + w2);
        coefs[i] = (1.0 - x) / (1.0 + x);
    }
}

std::complex<double> HalfbandDesign::response (const double* coefs, int numCoefs, double freq)
{
    const double w = 2.0 * pi * freq;
    // This is z^-2 on the unit circle. Each section has gain 1 there, so attenuation comes purely
    // from the phase difference between the paths.
    const std::complex<double> z2 = std::polar (1.0, -2.0 * w);
    std::complex<double> p0 (1.0, 0.0), p1 (1.0, 0.0);
    for (int i = 0; i < numCoefs; ++i)
    {
        const std::complex<double> section = (coefs[i] + z2) / (1.0 + coefs[i] * z2);
        if (i % 2 == 0)
            p0 *= section;
        else
            p1 *= section;
    }
    return 0.5 * (p0 + std::polar (1.0, -w) * p1);
}

double HalfbandDesign::groupDelay (const double* coefs, int numCoefs, double freq)
{
    const double phiPlus = std::arg (response (coefs, numCoefs, freq + 1e-6));
    const double phiMinus = std::arg (response (coefs, numCoefs, freq - 1e-6));
    // arg() wraps at pi, so a jump of 2 pi between the two phases must be undone.
    double d = phiPlus - phiMinus;
    while (d > pi)
        d -= 2.0 * pi;
    while (d < -pi)
        d += 2.0 * pi;
    // The divisor is minus the angular distance between the two probes, 2 pi * 2e-6.
    return d / -1.2566370614359172e-05;
}

int HalfbandDesign::designForRate (double higherRate, double* coefs, double& transition)
{
    // At 96000 Hz b is 0.2083, so the transition is 0.0833 and the test point 0.2917, or 28000 Hz.
    // The cap keeps the transition at 0.02 or more.
    const double b = std::min (20000.0 / higherRate, 0.24);
    transition = 0.5 - 2.0 * b;
    return designForStopband (coefs, transition, 0.5 - b, stopbandTargetDb);
}

int HalfbandDesign::designForStopband (double* coefs, double transition, double testFreq, double stopbandDb)
{
    int chosen = maxCoefs;
    for (int n = 2; n <= maxCoefs; ++n)
    {
        design (coefs, n, transition);
        if (dbFromGain (std::abs (response (coefs, n, testFreq)) + 1e-30) <= stopbandDb)
        {
            chosen = n;
            break;
        }
    }
    // Trials write just their own n entries, so clearing first leaves zeros past the chosen count.
    std::fill (coefs, coefs + maxCoefs, 0.0);
    design (coefs, chosen, transition);
    return chosen;
}
} // namespace Corvelle
