// The tone table: Butterworth state-variable coefficients at the host rate plus, for the low-pass and the high-pass,
// 16 taps on the filter's own output and two weights of its other outputs, fitted in magnitude and phase to the
// 48 kHz response up to the fit band's edge.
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
constexpr int numTaps = 16;
// Sixteen taps on the fitted output plus one undelayed weight for each of the other two outputs.
constexpr int numUnknowns = numTaps + 2;

// One frequency of the fit, with its delay factors computed once because the same points serve all
// nodes and both fits.
struct FitPoint
{
    double freq;
    // Points in the band follow the 48 kHz response; those above it only restrain the fit.
    bool inBand;
    cplx delay[numTaps];  // e^(-j 2 pi f m / rate)
};

// Solves the 18 normal equations (symmetric, regularised, so no pivoting is needed).
void solveNormal (double a[numUnknowns][numUnknowns], double* b, double* x)
{
    // Works in place and destroys a and b, so the caller must build them again for each fit.
    for (int p = 0; p < numUnknowns - 1; ++p)
        for (int r = p + 1; r < numUnknowns; ++r)
        {
            const double f = -a[r][p] / a[p][p];
            for (int c = p; c < numUnknowns; ++c)
                a[r][c] += f * a[p][c];
            b[r] += f * b[p];
        }
    for (int r = numUnknowns - 1; r >= 0; --r)
    {
        double s = b[r];
        for (int c = r + 1; c < numUnknowns; ++c)
            s -= a[r][c] * x[c];
        x[r] = s / a[r][r];
    }
}
} // namespace

float ToneTable::nodeCutoff (int i)
{
    // 240 logarithmic steps from 20 Hz to 20 kHz: node 120 is 632 Hz.
    return (float) (20.0 * std::pow (2.0, i * 9.965784284662087 / 240.0));
}

std::shared_ptr<const ToneTable> buildToneTable (double rate)
{
    auto table = std::make_shared<ToneTable>();
    table->rate = rate;
    table->sampleRate = rate;
    table->numTaps = numTaps;
    table->taps = numTaps;
    table->data.assign ((size_t) ToneTable::dataSize, 0.0);

    const double fMax = std::min (0.4535 * rate, 20400.0);
    std::vector<FitPoint> points;
    auto addPoint = [&] (double f, bool inBand) {
        FitPoint p;
        p.freq = f;
        p.inBand = inBand;
        for (int m = 0; m < numTaps; ++m)
            p.delay[m] = std::polar (1.0, -2.0 * pi * f * m / rate);
        points.push_back (p);
    };
    double last = 0.0;
    // 48 points per octave inside the band.
    for (double f = 20.0; f <= fMax; f *= 1.0145453349375237)
    {
        addPoint (f, true);
        last = f;
    }
    // The steps seldom end on the band edge, so it gets a point of its own unless the last one is
    // within 1 Hz.
    if (last < fMax - 1.0)
        addPoint (fMax, true);
    // 24 points per octave above the band, ending short of Nyquist, where the tangent grows
    // without limit. At 44.1 kHz only two points fit in.
    for (double f = fMax * 1.029302236643492; f < 0.49 * rate; f *= 1.029302236643492)
        addPoint (f, false);

    // Damping of about sqrt(2), the Butterworth value, in single precision.
    const double k48 = (double) 1.4142135381698608f;
    auto hostResponses = [&] (double f, double g, double k, cplx* out) {
        const double w = std::tan (pi * f / rate) / g;
        const cplx d (1.0 - w * w, k * w);
        out[0] = 1.0 / d;
        out[1] = cplx (0.0, w) / d;
        out[2] = -w * w / d;
    };
    auto referenceResponses = [&] (double f, double g48, cplx& lp, cplx& hp) {
        const double w = std::tan (pi * f / referenceRate) / g48;
        const cplx d (1.0 - w * w, k48 * w);
        lp = 1.0 / d;
        hp = -w * w / d;
    };

    for (int i = 0; i < ToneTable::numNodes; ++i)
    {
        const double fc = (double) ToneTable::nodeCutoff (i);
        const double g48 = (double) (float) std::tan (pi * fc / referenceRate);
        double g = 0, k = 0;
        svfHostCoefs (g48, k48, rate, g, k);
        if (! (std::isfinite (g) && std::isfinite (k) && g > 0.0))
        {
            // Same neutral fallback as in the state-variable table: the cutoff is prewarped to the
            // host rate and held below Nyquist.
            g = std::tan (pi * std::min (fc, 0.49 * rate) / rate);
            k = k48;
        }

        double* node = table->data.data() + i * ToneTable::nodeSize;
        node[0] = g;
        node[1] = k;

        cplx lpEdge, hpEdge, hostEdge[3];
        referenceResponses (fMax, g48, lpEdge, hpEdge);
        hostResponses (fMax, g, k, hostEdge);
        // Complex ratio of the reference high-pass to the host's at the band edge. Above the band
        // the high-pass target is the host response times this ratio, so the wanted correction
        // stays constant there instead of being left open.
        const cplx edgeRatio = hpEdge / hostEdge[2];

        // Low-pass fit: own output LP, others BP and HP. High-pass fit: own HP, others LP and BP.
        static const int own[2] = { 0, 2 };
        static const int others[2][2] = { { 1, 2 }, { 0, 1 } };
        for (int fit = 0; fit < 2; ++fit)
        {
            double a[numUnknowns][numUnknowns] {};
            double b[numUnknowns] {};
            for (const auto& p : points)
            {
                cplx host[3];
                hostResponses (p.freq, g, k, host);
                cplx basis[numUnknowns];
                for (int m = 0; m < numTaps; ++m)
                    basis[m] = p.delay[m] * host[own[fit]];
                basis[numTaps] = host[others[fit][0]];
                basis[numTaps + 1] = host[others[fit][1]];

                cplx target;
                double weight;
                if (p.inBand)
                {
                    cplx lp, hp;
                    referenceResponses (p.freq, g48, lp, hp);
                    target = fit == 0 ? lp : hp;
                    // The top of the band, above 16 kHz, weighs most.
                    const double band = p.freq <= 8100.0 ? 9.0 : p.freq <= 16000.0 ? 1.0 : 10.0;
                    // Error is relative down to a magnitude of 0.01 and absolute below that. At 10
                    // kHz a target of 0.1 weighs 1 / 0.01 = 100, while 0.001 weighs 10000 and not
                    // a million.
                    weight = band / std::max (std::norm (target), 1e-4);
                }
                else
                {
                    target = fit == 0 ? cplx (0.0) : host[2] * edgeRatio;
                    weight = 0.001;
                }

                for (int r = 0; r < numUnknowns; ++r)
                {
                    // The unknowns are real but the responses are complex, so the real part of
                    // each conjugate product matches magnitude and phase together.
                    const cplx cr = std::conj (basis[r]);
                    for (int c = r; c < numUnknowns; ++c)
                        a[r][c] += weight * (cr * basis[c]).real();
                    b[r] += weight * (cr * target).real();
                }
            }
            // Only the upper triangle was summed, but solveNormal reads the entries below the
            // diagonal as well.
            for (int r = 0; r < numUnknowns; ++r)
                for (int c = 0; c < r; ++c)
                    a[r][c] = a[c][r];

            // A light pull towards the identity correction keeps the system well conditioned.
            double trace = 0.0;
            for (int r = 0; r < numUnknowns; ++r)
                trace += a[r][r];
            // Scaled by the mean diagonal entry, so the pull has the same relative strength at
            // each node.
            const double lambda = 1e-7 * trace / numUnknowns;
            for (int r = 0; r < numUnknowns; ++r)
                a[r][r] += lambda;
            // Together with the diagonal term this penalises the distance from a first tap of 1
            // and zeros elsewhere. Without it the pull would be towards silence.
            b[0] += lambda;

            double x[numUnknowns];
            solveNormal (a, b, x);
            // After g and k each node holds 18 low-pass values from index 2 and 18 high-pass
            // values from index 20.
            double* dst = node + 2 + numUnknowns * fit;
            for (int m = 0; m < numUnknowns; ++m)
                dst[m] = std::isfinite (x[m]) ? x[m] : (m == 0 ? 1.0 : 0.0);
        }
    }
    return table;
}

std::shared_ptr<const ToneTable> toneTable (double rate)
{
    // Null at the reference rate, as with svfTable.
    if (std::abs (rate - referenceRate) < 0.5)
        return nullptr;

    return cachedForRate<ToneTable> (rate, [] (double r) { return buildToneTable (r); });
}
} // namespace RateMatch
} // namespace Corvelle
