#pragma once

// Frequency responses measured from impulse responses, in double precision (the float helpers in
// common/AudioMeasure.h window and round too much for 120 dB stopbands).
#include <cmath>
#include <complex>
#include <vector>

namespace filterResponse
{
// Response at freq (Hz) of an impulse response sampled at rate: its discrete-time Fourier transform.
inline std::complex<double> at (const std::vector<double>& h, double freq, double rate)
{
    const std::complex<double> rot = std::polar (1.0, -2.0 * 3.141592653589793 * freq / rate);
    std::complex<double> phasor (1.0, 0.0), acc (0.0, 0.0);
    for (size_t i = 0; i < h.size(); ++i)
    {
        acc += h[i] * phasor;
        phasor *= rot;
        if ((i & 1023) == 1023)
            phasor /= std::abs (phasor);  // keep the rotation on the unit circle over long responses
    }
    return acc;
}

inline double dbAt (const std::vector<double>& h, double freq, double rate)
{
    return 20.0 * std::log10 (std::abs (at (h, freq, rate)) + 1e-300);
}

// Magnitudes of bins 0 .. N/2 of a radix-2 FFT of h (length a power of two, no window: h has decayed).
inline std::vector<double> fftMagnitude (const std::vector<double>& h)
{
    const size_t n = h.size();
    std::vector<std::complex<double>> x (h.begin(), h.end());
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> w = std::polar (1.0, -2.0 * 3.141592653589793 / (double) len);
        for (size_t start = 0; start < n; start += len)
        {
            std::complex<double> wk (1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> t = wk * x[start + k + len / 2];
                x[start + k + len / 2] = x[start + k] - t;
                x[start + k] += t;
                wk *= w;
            }
        }
    }
    std::vector<double> mag (n / 2 + 1);
    for (size_t k = 0; k < mag.size(); ++k)
        mag[k] = std::abs (x[k]);
    return mag;
}
} // namespace filterResponse
