#pragma once

// Two-path polyphase IIR halfband low-pass: coefficient design, response and group delay.
//
// A design of n coefficients a_0 .. a_(n-1) forms first-order allpass sections A_i(z) = (a_i + z^-2)/(1 + a_i z^-2)
// at the higher rate. Sections with even index chain into path A, odd ones into path B, and the low-pass is
// H(z) = 0.5 * (A(z) + z^-1 B(z)). The stages that run these designs are HalfbandStage, HalfbandDecimator and
// HalfbandInterpolator.
#include <complex>

namespace Corvelle
{
struct HalfbandDesign
{
    static constexpr int maxCoefs = 16;

    // Elliptic design of numCoefs allpass coefficients (order 2 * numCoefs + 1) for a transition band of the given
    // width around a quarter of the higher rate (0 < transition < 0.5). Writes nothing when numCoefs <= 0.
    static void design (double* coefs, int numCoefs, double transition);

    // Group delay in samples of the higher rate at freq (cycles per sample of the higher rate).
    static double groupDelay (const double* coefs, int numCoefs, double freq);

    // Complex response of the low-pass at freq (cycles per sample of the higher rate).
    static std::complex<double> response (const double* coefs, int numCoefs, double freq);

    // The stage rule used by the oversampling stages: the smallest count (2..16) whose attenuation from the mirror
    // image of 20 kHz upwards reaches 120 dB, for a stage whose higher rate is higherRate Hz. Writes the count's
    // coefficients to coefs (room for maxCoefs) and the transition used, and returns the count.
    static int designForRate (double higherRate, double* coefs, double& transition);

    // The smallest count (2..16) for this transition whose response at testFreq is at or below stopbandDb (16 when
    // none is); writes its coefficients to coefs (room for maxCoefs, the rest zero) and returns the count.
    static int designForStopband (double* coefs, double transition, double testFreq, double stopbandDb);

    static constexpr double stopbandTargetDb = -120.0;
};
} // namespace Corvelle
