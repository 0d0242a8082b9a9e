// The state-variable filter table: per node the host-rate coefficients and, per response, 16 minimum-phase FIR
// taps that correct the host-rate magnitude response to the 48 kHz one.
#include "engine/DspConstants.h"
#include "engine/RateMatch.h"
#include "engine/RateMatchTableHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace Corvelle
{
namespace RateMatch
{
namespace
{
using cplx = std::complex<double>;
} // namespace

// Working data of one table build: the 65 grid points of a 128-point transform and the transform itself.
struct SvfFitContext
{
    // fitTaps works on a real, even spectrum, so the 65 points from 0 to half describe all 128
    // bins.
    static constexpr int n = 128;
    static constexpr int half = n / 2;
    static constexpr int numTaps = SvfTable::numTaps;

    // Last grid index inside the fit band. Beyond it the reference is held instead of evaluated.
    int iMax = 0;
    double rate = 0;
    double fMax = 0;
    std::vector<double> freq, gHostGrid, g48Grid, weight;
    std::vector<cplx> twiddle;
    std::vector<int> bitReverse;
    std::vector<double> cosTab, sinTab;  // row i: m = 0..15

    // Fills everything that depends on the rate alone, so the node loop can share one const
    // context. The transform tables must be complete before fitTaps is called.
    explicit SvfFitContext (double r)
        : rate (r),
          freq (half + 1),
          gHostGrid (half + 1),
          g48Grid (half + 1),
          weight (half + 1),
          twiddle (half),
          bitReverse (n),
          cosTab ((half + 1) * numTaps),
          sinTab ((half + 1) * numTaps)
    {
        fMax = std::min (0.4535 * rate, 20400.0);
        // At 44.1 kHz fMax is 19999 Hz and iMax is 58; at 96 kHz they are 20400 Hz and 27.
        iMax = (int) std::floor (fMax * n / rate);
        const double g48Held = std::tan (pi * (rate * iMax / n) / referenceRate);

        for (int i = 0; i <= half; ++i)
        {
            // The band-pass and high-pass responses are zero at 0 Hz and their log ratio would be
            // undefined, so point 0 is evaluated a quarter of a bin up.
            double a = i == 0 ? 0.25 : (double) i;
            // Below the reference rate the points past the band edge repeat the edge frequency for
            // the host too, so the ratio to be fitted stays flat up to Nyquist.
            if (i > iMax && rate < referenceRate)
                a = iMax;
            freq[(size_t) i] = rate * a / n;
            gHostGrid[(size_t) i] = std::tan (pi * freq[(size_t) i] / rate);
            // The reference is held at its band-edge value, since a high host rate has grid points
            // beyond 24 kHz where the 48 kHz tangent mapping no longer applies.
            g48Grid[(size_t) i] = i <= iMax ? std::tan (pi * freq[(size_t) i] / referenceRate) : g48Held;

            // Weights follow the true bin frequency, not the shifted or held one in freq.
            const double fi = rate * i / n;
            double w;
            if (fi <= fMax)
                w = fi <= 8100.0 ? 9.0 : 1.0;
            else
                w = rate > referenceRate ? 0.003 : 0.001;
            // Over the full circle of 128 bins each inner point stands for itself and its mirror
            // image, while the two ends occur once, so they get half the weight.
            if (i == 0 || i == half)
                w *= 0.5;
            weight[(size_t) i] = w;

            for (int m = 0; m < numTaps; ++m)
            {
                cosTab[(size_t) (i * numTaps + m)] = std::cos (2.0 * pi * i * m / n);
                sinTab[(size_t) (i * numTaps + m)] = std::sin (2.0 * pi * i * m / n);
            }
        }

        for (int k = 0; k < half; ++k)
            twiddle[(size_t) k] = std::polar (1.0, -2.0 * pi * k / n);
        for (int k = 0; k < n; ++k)
        {
            // Reverses the seven index bits: 1 becomes 64 and 3 becomes 96.
            int r2 = 0;
            for (int b = 0; b < 7; ++b)
                r2 |= ((k >> b) & 1) << (6 - b);
            bitReverse[(size_t) k] = r2;
        }
    }

    // Forward 128-point DFT in place (radix 2).
    void transform (cplx* x) const
    {
        for (int k = 0; k < n; ++k)
        {
            const int r2 = bitReverse[(size_t) k];
            // Swapping only when the partner is larger exchanges each pair once. Without the test
            // the second visit would undo the first.
            if (r2 > k)
                std::swap (x[k], x[r2]);
        }
        for (int size = 2; size <= n; size *= 2)
        {
            const int halfSize = size / 2;
            // One table of 64 factors serves all stages: for size 8 the step is 16, so j = 1 uses
            // e^(-j pi/4).
            const int step = n / size;
            for (int start = 0; start < n; start += size)
                for (int j = 0; j < halfSize; ++j)
                {
                    const cplx t = twiddle[(size_t) (j * step)] * x[start + j + halfSize];
                    x[start + j + halfSize] = x[start + j] - t;
                    x[start + j] += t;
                }
        }
    }

    // Fits 16 taps whose response follows the magnitude ratio ref/host with minimum phase.
    void fitTaps (const cplx* ref, const cplx* host, double peakW, double peakT, float* taps) const
    {
        double logMag[half + 1];
        double refSq[half + 1];
        for (int i = 0; i <= half; ++i)
        {
            const double hostSq = std::norm (host[i]);
            refSq[i] = std::norm (ref[i]);
            // Half the log of the power ratio is the log of the magnitude ratio, without taking
            // square roots.
            logMag[i] = 0.5 * std::log (refSq[i] / hostSq);
            // Above the band at higher host rates there is no reference to follow. The correction
            // is limited so that the corrected output stays at 0.7 of the reference peak or less,
            // and never exceeds the correction at the band edge.
            if (i > iMax && rate > referenceRate)
                logMag[i] = std::min (std::log (0.7 * peakT / std::sqrt (hostSq)), logMag[iMax]);
        }

        // Minimum phase from the folded real cepstrum.
        cplx x[n];
        // Mirrors the log magnitude into an even sequence. Its transform is then real, and the
        // forward transform divided by n doubles as the inverse.
        for (int i = 0; i <= half; ++i)
            x[i] = logMag[i];
        for (int i = 1; i < half; ++i)
            x[n - i] = logMag[i];
        transform (x);
        cplx c[n];
        c[0] = x[0].real() / n;
        // Folding moves the negative-time half of the cepstrum onto the positive half: entries 1
        // to 63 double, 64 stays and the rest become zero. Transforming back leaves the log
        // magnitude in the real part and puts the minimum phase in the imaginary part.
        for (int m = 1; m < half; ++m)
            c[m] = 2.0 * x[m].real() / n;
        c[half] = x[half].real() / n;
        for (int m = half + 1; m < n; ++m)
            c[m] = 0.0;
        transform (c);

        double t[numTaps] {};
        double b[numTaps] {};
        const double quietRef = 1e-4 * peakW * peakW;
        for (int i = 0; i <= half; ++i)
        {
            const cplx target = std::exp (c[i]);
            // Dividing by the squared target turns the squared error into a relative one.
            double w = weight[(size_t) i] / std::norm (target);
            // A reference at 0.1% of the peak gives 1e-6 / 1e-4, so that point keeps 1% of its
            // weight.
            if (rate * i / n <= fMax)
                w *= std::min (refSq[i] / quietRef, 1.0);  // points far below the response's peak count less
            const double* cs = &cosTab[(size_t) (i * numTaps)];
            const double* sn = &sinTab[(size_t) (i * numTaps)];
            for (int m = 0; m < numTaps; ++m)
            {
                // The normal matrix depends only on the difference between two tap indices, so 16
                // sums describe it completely.
                t[m] += w * cs[m];
                // Real part of the target times the conjugate of e^(-j w m), as the taps are real.
                b[m] += w * (target.real() * cs[m] - target.imag() * sn[m]);
            }
        }

        double a[numTaps][numTaps];
        for (int r = 0; r < numTaps; ++r)
            for (int p = 0; p < numTaps; ++p)
                a[r][p] = t[std::abs (r - p)];

        // Forward elimination without row exchanges, which suits the symmetric matrix of a
        // weighted least-squares fit. Back substitution follows.
        for (int p = 0; p < numTaps - 1; ++p)
            for (int r = p + 1; r < numTaps; ++r)
            {
                const double f = -a[r][p] / a[p][p];
                for (int q = p; q < numTaps; ++q)
                    a[r][q] += f * a[p][q];
                b[r] += f * b[p];
            }
        double h[numTaps];
        for (int r = numTaps - 1; r >= 0; --r)
        {
            double s = b[r];
            for (int q = r + 1; q < numTaps; ++q)
                s -= a[r][q] * h[q];
            h[r] = s / a[r][r];
        }

        for (int m = 0; m < numTaps; ++m)
        {
            const float v = (float) h[m];
            // A failed solve falls back, tap by tap, to a filter that passes the signal unchanged.
            taps[m] = std::isfinite (v) ? v : (m == 0 ? 1.0f : 0.0f);
        }
    }
};

float SvfTable::nodeCutoff (int ic)
{
    // Nodes are evenly spaced in the log of tan(pi f / referenceRate). This inverts the mapping in
    // cutAxisTable's position, and the two must change together.
    const double fc = std::atan (std::exp (svfLnGLo + (svfLnGHi - svfLnGLo) * ic / 160.0)) * referenceRate / pi;
    return (float) std::min (std::max (fc, 20.0), 20000.0);
}

float SvfTable::nodeQ (int ir)
{
    // Q is spaced logarithmically with a different step in each of four segments. resAxisTable
    // holds the inverse, so the breaks must stay in step.
    const int s = ir < 49 ? 0 : ir < 65 ? 1 : ir < 81 ? 2 : 3;
    return (float) std::exp (svfResBreak[s]
                             + (svfResBreak[s + 1] - svfResBreak[s]) * (ir - svfResNodeAt[s]) / svfResSteps[s]);
}

const float* SvfTable::cutAxisTable()
{
    // Built once, on the first call. It replaces a tangent and a logarithm per lookup by one
    // interpolated read.
    static const std::vector<float> table = [] {
        std::vector<float> t (cutAxisSize);
        auto position = [] (double f) {
            return 160.0 * (std::log (std::tan (pi * f / referenceRate)) - svfLnGLo) / (svfLnGHi - svfLnGLo);
        };
        // Entry i stands for 20 * 1000^(i / 4096) Hz, so entry 4096 is 20 kHz. The factor 411.0063
        // in lookup is 4096 / log2(1000).
        for (int i = 0; i < cutAxisSize - 1; ++i)
            t[(size_t) i] = (float) position (std::min (20000.0, 20.0 * std::pow (2.0, i * 9.965784284662087 / 4096.0)));
        t[(size_t) cutAxisSize - 1] = (float) position (20000.0);
        return t;
    }();
    return table.data();
}

const float* SvfTable::resAxisTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t (resAxisSize);
        for (int i = 0; i < resAxisSize; ++i)
        {
            // Entries are 0.00025 apart in Q from 0.1 to 1.2, matching the factor 4000 in lookup:
            // Q = 0.5 reads entry 1600.
            const double x = std::min (std::max (0.1 + i * 0.00025, 0.1), 1.2);
            const double l = std::log (x);
            const int s = l <= svfResBreak[1] ? 0 : l <= svfResBreak[2] ? 1 : l <= svfResBreak[3] ? 2 : 3;
            t[(size_t) i] = (float) (svfResSteps[s] * (l - svfResBreak[s]) / (svfResBreak[s + 1] - svfResBreak[s])
                                     + svfResNodeAt[s]);
        }
        return t;
    }();
    return table.data();
}

void SvfTable::lookup (float cutoff, float q, int mode, Coefs& out) const
{
    // Comparisons written so that a NaN lands on the lowest node.
    auto clampTo = [] (float v, float hi) { return v > 0.0f ? (v < hi ? v : hi) : 0.0f; };
    auto axis = [] (const float* table, float pos) {
        // Reads one entry beyond the integer part, so pos must be clamped below the last usable
        // index first.
        const int i = (int) pos;
        return table[i] + (table[i + 1] - table[i]) * (pos - (float) i);
    };

    // Two steps: the cutoff picks a place in the fine axis table, and the value read there is the
    // fractional node position. 1 kHz reads entry log2(50) * 411.0063 = 2319.7.
    const float cutPos = clampTo (axis (cutAxisTable(), clampTo (std::log2 (cutoff * 0.05f) * 411.0063f, 4095.999f)), 159.9999f);
    const float resPos = clampTo (axis (resAxisTable(), clampTo ((q - 0.1f) * 4000.0f, 4399.999f)), 107.9999f);

    const auto at = blendNodes (*this, cutPos, resPos);

    // Undoes the form stored by buildSvfTable after blending. With g = k = 1 the node holds 4/3,
    // 4/3 and 2/3, which gives back g = 1, k = 1 and h = 1/3, where h is 1 / (1 + k g + g^2).
    const float q0 = at (0), q1 = at (1), q2 = at (2);
    out.g = std::sqrt (q0 / q1);
    out.k = 2.0f * q2 / (out.g * q1);
    out.h = q1 / 4.0f;
    // Any mode other than 0 and 1 reads the third group, the high-pass taps.
    const int first = 3 + numTaps * (mode == 0 ? 0 : mode == 1 ? 1 : 2);
    for (int m = 0; m < numTaps; ++m)
        out.taps[m] = at (first + m);
}

std::shared_ptr<const SvfTable> buildSvfTable (double rate)
{
    auto table = std::make_shared<SvfTable>();
    table->rate = rate;
    // One-pole coefficient with a time constant of 50 microseconds: at 96 kHz it is 1 - exp(-1 /
    // 4.8) = 0.188.
    table->smoothing = 1.0 - std::exp (-1.0 / (rate * 5e-5));
    table->data.assign ((size_t) SvfTable::dataSize, 0.0f);
    // Forces both static axis tables to be built now, so that their allocation and logarithms do
    // not fall into the first lookup.
    SvfTable::cutAxisTable();
    SvfTable::resAxisTable();

    const SvfFitContext ctx (rate);
    constexpr int half = SvfFitContext::half;
    constexpr int numExtra = 16;

    for (int ic = 0; ic < SvfTable::numCutoffs; ++ic)
    {
        const float fcNode = SvfTable::nodeCutoff (ic);
        // Rounded to float first, so the fit is made against the single-precision coefficient.
        const double g48 = (double) (float) std::tan (pi * (double) fcNode / referenceRate);
        // The resonance peak can fall between grid points, which are 750 Hz apart at 96 kHz. The
        // response is therefore also evaluated at the cutoff itself, where omega is about 1.
        const double fcPeak = std::min (std::atan (g48) * referenceRate / pi, 20000.0);
        const double omegaPeak = std::tan (pi * fcPeak / referenceRate) / g48;
        double omegaExtra[numExtra];
        // Sixteen more frequencies from 20000 to 23750 Hz, used only for peakT.
        for (int e = 0; e < numExtra; ++e)
            omegaExtra[e] = std::tan (pi * (20000.0 + 250.0 * e) / referenceRate) / g48;

        for (int ir = 0; ir < SvfTable::numResonances; ++ir)
        {
            const double k48 = (double) (1.0f / SvfTable::nodeQ (ir));
            double gH = 0, kH = 0;
            svfHostCoefs (g48, k48, rate, gH, kH);
            if (! (std::isfinite (gH) && std::isfinite (kH) && gH > 0.0))
            {
                // Neutral: the 48 kHz design prewarped to the host rate.
                gH = std::tan (pi * std::min ((double) fcNode, 0.49 * rate) / rate);
                kH = k48;
            }

            // Responses (LP, BP, HP) of the reference and the host filter on the grid.
            cplx ref[3][half + 1], host[3][half + 1];
            double peakW[3] {}, peakT[3] {};
            auto responses = [] (double omega, double k, cplx* out) {
                const cplx inv = reciprocal (cplx (1.0 - omega * omega, k * omega));
                out[0] = inv;
                out[1] = cplx (0.0, omega) * inv;
                out[2] = -omega * omega * inv;
            };
            for (int i = 0; i <= half; ++i)
            {
                cplx r3[3], h3[3];
                responses (ctx.g48Grid[(size_t) i] / g48, k48, r3);
                responses (ctx.gHostGrid[(size_t) i] / gH, kH, h3);
                for (int t = 0; t < 3; ++t)
                {
                    ref[t][i] = r3[t];
                    host[t][i] = h3[t];
                    // peakW covers the fit band and sets the level below which points count less.
                    // peakT also covers the range up to 23750 Hz and sets the ceiling above the
                    // band.
                    if (i <= ctx.iMax)
                        peakW[t] = std::max (peakW[t], std::abs (r3[t]));
                }
            }
            {
                cplx r3[3];
                responses (omegaPeak, k48, r3);
                for (int t = 0; t < 3; ++t)
                    peakW[t] = std::max (peakW[t], std::abs (r3[t]));
                for (int t = 0; t < 3; ++t)
                    peakT[t] = peakW[t];
                for (int e = 0; e < numExtra; ++e)
                {
                    responses (omegaExtra[e], k48, r3);
                    for (int t = 0; t < 3; ++t)
                        peakT[t] = std::max (peakT[t], std::abs (r3[t]));
                }
            }

            float* out = table->data.data() + (ic * SvfTable::numResonances + ir) * SvfTable::nodeSize;
            // These three values are blended in place of g and k. The common divisor d is the
            // filter's own 1 + k g + g^2, and lookup recovers the coefficients from them.
            const double d = 1.0 + kH * gH + gH * gH;
            out[0] = (float) (4.0 * gH * gH / d);
            out[1] = (float) (4.0 / d);
            out[2] = (float) (2.0 * kH * gH / d);
            for (int t = 0; t < 3; ++t)
                ctx.fitTaps (ref[t], host[t], peakW[t], peakT[t], out + 3 + SvfTable::numTaps * t);
        }
    }
    return table;
}

std::shared_ptr<const SvfTable> svfTable (double rate)
{
    // At the reference rate there is no table, so callers have to handle a null pointer.
    if (std::abs (rate - referenceRate) < 0.5)
        return nullptr;

    return cachedForRate<SvfTable> (rate, [] (double r) { return buildSvfTable (r); });
}
} // namespace RateMatch
} // namespace Corvelle
