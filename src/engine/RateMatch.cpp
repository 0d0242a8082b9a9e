#include "engine/RateMatch.h"

#include "engine/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace Corvelle
{
namespace RateMatch
{
namespace
{

double clamp01 (double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

// Quintic smoothstep: blends with continuous slope and curvature at both ends.
double smooth (double x) { return x * x * x * (x * (6.0 * x - 15.0) + 10.0); }

// Carries a 48 kHz pole to the host rate: exactly as a continuous-time pole would move, except near the Nyquist
// angle or the origin, where the power map misbehaves and the pole blends towards a fixed fallback.
std::complex<double> mapPole (std::complex<double> z, double rate)
{
    const double p = referenceRate / rate;
    double gain, offset, lo, hi;
    if (rate < referenceRate)
    {
        gain = 1.0;
        offset = 0.0;
        lo = 2.0 * pi * 0.4717 * rate / referenceRate;
        hi = 2.0 * pi * 0.5102 * rate / referenceRate;
    }
    else
    {
        gain = 0.25;
        offset = std::pow (0.08, p) - 0.02;
        lo = 2.748893571891069;  // 7 pi / 8
        hi = 3.076142806640006;  // 47 pi / 48
    }

    const double angle = std::atan2 (z.imag(), z.real());
    const double radius = std::abs (z);
    const double e = clamp01 ((std::abs (angle) - lo) / (hi - lo));
    const double dm = clamp01 ((0.25 - radius) / 0.17);
    const double f = 1.0 - (1.0 - smooth (e)) * (1.0 - smooth (dm));

    const std::complex<double> fallback = gain * z + offset;
    if (f == 1.0)
        return fallback;
    const double mag = std::exp (p * std::log (radius));
    const std::complex<double> power (mag * std::cos (p * angle), mag * std::sin (p * angle));
    return f * fallback + (1.0 - f) * power;
}
} // namespace

const double svfLnGLo = std::log (std::tan (pi * 20.0 / 48000.0));
const double svfLnGHi = std::log (std::tan (5.0 * pi / 12.0));
const double svfResBreak[5] = { std::log (0.1), std::log (0.45), std::log (0.5), std::log (0.56), std::log (1.2) };

void svfHostCoefs (double g48, double k48, double rate, double& g, double& k)
{
    const std::complex<double> r = std::sqrt (std::complex<double> (k48 * k48 / 4.0 - 1.0, 0.0));
    const std::complex<double> s1 = (-k48 / 2.0 + r) * g48;
    const std::complex<double> s2 = (-k48 / 2.0 - r) * g48;
    const std::complex<double> z1 = mapPole ((1.0 + s1) / (1.0 - s1), rate);
    const std::complex<double> z2 = mapPole ((1.0 + s2) / (1.0 - s2), rate);

    // Invert the TPT pole polynomial z^2 - sum z + prod.
    const double sum = (z1 + z2).real();
    const double prod = (z1 * z2).real();
    g = std::sqrt ((1.0 - sum + prod) / (1.0 + sum + prod));
    k = 2.0 * (1.0 - prod) / ((1.0 + sum + prod) * g);

    // Heavily damped settings: follow the slower real pole, which sets what is heard.
    const double y = smooth (clamp01 (k48 - 2.5));
    if (y > 0.0)
    {
        const double cr = k48 / 2.0 - std::sqrt (k48 * k48 / 4.0 - 1.0);
        const double zr = (1.0 - g48 * cr) / (1.0 + g48 * cr);
        const double zrMapped = mapPole (std::complex<double> (zr, 0.0), rate).real();
        g = g * (1.0 - y) - ((zrMapped - 1.0) / (zrMapped + 1.0)) / cr * y;
        k = k * (1.0 - y) + k48 * y;
    }
}

std::complex<double> loopDelayAt (const LoopDelay& d, std::complex<double> zInv)
{
    const std::complex<double> lz = std::log (zInv);
    return (1.0 - d.frac) * std::exp ((double) d.whole * lz) + d.frac * std::exp ((double) (d.whole + 1) * lz);
}

void ladderBasis (double g, double k, const LoopDelay& d, double rate, double freq, std::complex<double>* out)
{
    const std::complex<double> zInv = std::polar (1.0, -2.0 * pi * freq / rate);
    ladderBasisAt (g, k, zInv, loopDelayAt (d, zInv), out);
}

void ladderBasisAt (double g, double k, std::complex<double> zInv, std::complex<double> loop, std::complex<double>* out)
{
    const std::complex<double> stage = g * reciprocal (1.0 - (1.0 - g) * zInv);
    const std::complex<double> g2 = stage * stage;
    const std::complex<double> g4 = g2 * g2;
    const std::complex<double> s = reciprocal (1.0 + k * loop * g4);
    out[0] = 1.0;
    out[1] = stage * s;
    out[2] = g2 * s;
    out[3] = g2 * stage * s;
    out[4] = g4 * s;
}

bool solve (const double a[5][5], const double* b, double* x)
{
    double m[5][6];
    for (int r = 0; r < 5; ++r)
    {
        for (int c = 0; c < 5; ++c)
            m[r][c] = a[r][c];
        m[r][5] = b[r];
    }

    for (int p = 0; p < 5; ++p)
    {
        int pivot = p;
        for (int r = p + 1; r < 5; ++r)
            if (std::abs (m[r][p]) > std::abs (m[pivot][p]))
                pivot = r;
        if (pivot != p)
            for (int c = 0; c < 6; ++c)
                std::swap (m[pivot][c], m[p][c]);
        if (! (std::abs (m[p][p]) >= 1e-300))
            return false;
        for (int r = 0; r < 5; ++r)
        {
            if (r == p)
                continue;
            const double f = m[r][p] / m[p][p];
            for (int c = 0; c < 6; ++c)
                m[r][c] -= f * m[p][c];
        }
    }
    for (int i = 0; i < 5; ++i)
        x[i] = m[i][5] / m[i][i];
    return true;
}

void fitMix (const std::vector<MixBasis>& basis,
             const std::vector<std::complex<double>>& target,
             const std::vector<double>& weight,
             const double* prior,
             float* out)
{
    const size_t count = std::min ({ basis.size(), target.size(), weight.size() });

    double n[5][5] {};
    for (size_t j = 0; j < count; ++j)
        for (int r = 0; r < 5; ++r)
            for (int c = r; c < 5; ++c)
                n[r][c] += weight[j] * (std::conj (basis[j][(size_t) r]) * basis[j][(size_t) c]).real();
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < r; ++c)
            n[r][c] = n[c][r];

    const double lambda = 1e-9 * (n[0][0] + n[1][1] + n[2][2] + n[3][3] + n[4][4]) / 5.0;
    for (int i = 0; i < 5; ++i)
        n[i][i] += lambda;

    // Alternate between a linear fit and handing the target the model's phase: only the magnitude is matched.
    std::vector<std::complex<double>> t (target.begin(), target.begin() + (std::ptrdiff_t) count);
    std::vector<double> targetMag (count);
    for (size_t j = 0; j < count; ++j)
        targetMag[j] = std::abs (target[j]);
    double x[5];
    std::copy (prior, prior + 5, x);
    for (int iteration = 0; iteration < 8; ++iteration)
    {
        double b[5];
        for (int r = 0; r < 5; ++r)
        {
            b[r] = lambda * prior[r];
            for (size_t j = 0; j < count; ++j)
                b[r] += weight[j] * (std::conj (basis[j][(size_t) r]) * t[j]).real();
        }
        if (! solve (n, b, x))
        {
            std::copy (prior, prior + 5, x);
            break;
        }
        for (size_t j = 0; j < count; ++j)
        {
            std::complex<double> y = 0.0;
            for (int r = 0; r < 5; ++r)
                y += x[r] * basis[j][(size_t) r];
            const double my = std::sqrt (std::norm (y));
            t[j] = my <= 1e-300 ? target[j] : (targetMag[j] / my) * y;
        }
    }

    for (int i = 0; i < 5; ++i)
        out[i] = std::isfinite ((float) x[i]) ? (float) x[i] : (float) prior[i];
}
} // namespace RateMatch
} // namespace Corvelle
