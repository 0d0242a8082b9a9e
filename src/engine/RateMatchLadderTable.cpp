// The ladder table: per node the ladder-rate coefficients whose dominant pole is the 48 kHz ladder's dominant pole
// carried to the ladder rate, and per response five output mix weights fitted to the 48 kHz magnitude response.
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

// Largest root of (z - a)^4 + kg4 z^3 by Durand-Kerner; preference to the upper half plane on ties.
cplx dominantPole (double g48, double k48)
{
    // The loop's characteristic equation is (1 - a/z)^4 + kg4/z = 0, four one-poles closed through
    // a one-sample delay. Multiplied by z^4 it gives the monic quartic expanded here.
    const double a = 1.0 - g48;
    const double kg4 = k48 * g48 * g48 * g48 * g48;
    const double c3 = kg4 - 4.0 * a, c2 = 6.0 * a * a, c1 = -4.0 * a * a * a, c0 = a * a * a * a;
    auto poly = [&] (cplx z) { return (((z + c3) * z + c2) * z + c1) * z + c0; };

    // For a small kg4 the roots lie near a, on a circle of radius (kg4 a^3)^(1/4). With no
    // feedback all four coincide at a, so the floor and the added 0.001 keep the starting points
    // apart: the radius is then 0.001 + 0.001 = 0.002.
    const double rho = std::pow (std::max (kg4 * a * a * a, 1e-12), 0.25) + 0.001;
    // The extra 0.1 rad keeps the four starts from mirroring each other across the real axis.
    const cplx start (0.6329813066769582, 0.7741670784769464);  // e^(j (pi/4 + 0.1))
    const cplx quarter (0.0, 1.0);
    cplx roots[4];
    cplx rotation (1.0, 0.0);
    for (int n = 0; n < 4; ++n)
    {
        roots[n] = a + rho * start * rotation;
        rotation *= quarter;
    }

    for (int pass = 0; pass < 400; ++pass)
    {
        double largestStep = 0.0;
        for (int n = 0; n < 4; ++n)
        {
            cplx q (1.0, 0.0);
            for (int m = 0; m < 4; ++m)
                if (m != n)
                    q *= roots[n] - roots[m];
            if (std::abs (q) < 1e-300)
                q = 1e-300;
            const cplx step = poly (roots[n]) / q;
            // The new estimate is used at once by the remaining roots of the same pass.
            roots[n] -= step;
            largestStep = std::max (largestStep, std::abs (step));
        }
        // Repeated roots converge slowly and may never get a step this small, in which case the
        // pass limit ends the loop.
        if (largestStep < 1e-15)
            break;
    }

    cplx best = roots[0];
    for (int n = 1; n < 4; ++n)
    {
        const double mb = std::abs (best), mn = std::abs (roots[n]);
        // A conjugate pair has equal magnitudes up to rounding, so the 1e-12 band treats it as a
        // tie and the member with positive imaginary part wins. Without it, rounding would decide
        // the sign of the angle passed on to matchPole.
        if (mn > mb + 1e-12 || (std::abs (mn - mb) <= 1e-12 && roots[n].imag() > best.imag()))
            best = roots[n];
    }
    return best;
}

struct NodeCoefs
{
    double g, k;
};

// Ladder-rate g and k whose loop has a pole at zL, nearest to the one-pole mapping gL; fallback (gL, k48).
NodeCoefs matchPole (double g48, double k48, double rate, const LoopDelay& delay)
{
    // Keeps the one-pole's decay per second: at twice the reference rate, g48 = 0.5 gives 1 -
    // sqrt(0.5) = 0.293.
    const double gL = 1.0 - std::pow (1.0 - g48, referenceRate / rate);
    const NodeCoefs fallback { gL, k48 };

    const cplx z = dominantPole (g48, k48);
    const double mz = std::abs (z);
    // A pole at the origin has no logarithm to scale, so it takes the fallback like a non-finite
    // one.
    if (! (std::isfinite (z.real()) && std::isfinite (z.imag())) || mz < 1e-9)
        return fallback;
    // Raising the pole to the power referenceRate / rate keeps its frequency and its decay per
    // second. At twice the rate the angle halves and a radius of 0.9 becomes 0.949.
    const cplx zL = std::exp (cplx (std::log (mz), std::arg (z)) * (referenceRate / rate));
    const cplx lz = loopDelayAt (delay, 1.0 / zL);

    // Putting zL into the loop equation gives a4(g) + k g^4 lz = 0, so k = -a4(g) / (lz g^4). Only
    // a g that makes this real and positive is usable, hence the search for a zero of the phase.
    auto a4 = [&] (double g) { return std::exp (4.0 * std::log (1.0 - (1.0 - g) / zL)); };
    auto phase = [&] (double g) { return std::arg (-a4 (g) / lz); };  // 0 where the needed feedback is real

    double bestG = 0.0;
    double bestDistance = 0.0;
    bool found = false;
    double prevG = 0.0, prevPhi = 0.0;
    // Scans g from gL / 64 to gL * 64 in 20 steps per octave, capped just below 1. Once the cap is
    // reached g repeats, the phase no longer changes and no further crossing is seen.
    for (int c = 0; c <= 240; ++c)
    {
        const double g = std::min (gL * std::pow (2.0, c / 20.0 - 6.0), 0.999999);
        const double phi = phase (g);
        if (c >= 1)
        {
            const bool crosses = (phi >= 0.0) != (prevPhi >= 0.0);
            // The sign also flips where the phase wraps from pi to -pi, but there the feedback
            // would be negative. Such a jump is close to 2 pi, so the limit of 1 rad keeps only
            // real zeros.
            if (crosses && std::abs (phi - prevPhi) < 1.0)
            {
                double lo = prevG, hi = g;
                const bool loClass = prevPhi >= 0.0;
                // Bisection: lo keeps the sign class of the lower scan point, so the crossing
                // stays between lo and hi.
                for (int step = 0; step < 60; ++step)
                {
                    const double mid = 0.5 * (lo + hi);
                    if ((phase (mid) >= 0.0) == loClass)
                        lo = mid;
                    else
                        hi = mid;
                }
                const double candidate = 0.5 * (lo + hi);
                // Distance is measured as a log ratio, so half of gL and twice gL count as equally
                // far.
                const double distance = std::abs (std::log (candidate / gL));
                if (! found || distance < bestDistance)
                {
                    bestG = candidate;
                    bestDistance = distance;
                    found = true;
                }
            }
        }
        prevG = g;
        prevPhi = phi;
    }

    // The limit is ln 4, so g may differ from gL by at most a factor of four. The negated
    // comparison also sends a NaN distance to the fallback.
    if (! found || ! (bestDistance <= 1.3862943611198906))
        return fallback;
    const double g4 = bestG * bestG * bestG * bestG;
    // At the phase zero the needed feedback is real and positive, so its magnitude is k itself.
    const double k = std::abs (a4 (bestG) / lz) / g4;
    if (! (std::isfinite (k) && k < 64.0))
        return fallback;
    return { bestG, k };
}
} // namespace

LoopDelay LadderTable::loopDelayFor (double rate)
{
    // Below the reference rate the delay stays at one sample, as a loop cannot have less. 96 kHz
    // gives whole 2 and frac 0, 88.2 kHz gives whole 1 and frac 0.8375.
    const double u = std::max (rate / referenceRate, 1.0);
    LoopDelay d;
    // The 1e-9 lifts a ratio that rounding left just under an integer. The remainder may then be
    // slightly negative, and the test below sets it to zero.
    d.whole = (int) std::floor (u + 1e-9);
    d.frac = u - d.whole;
    if (d.frac < 1e-6)
        d.frac = 0.0;
    return d;
}

float LadderTable::nodeCutoff (int ic)
{
    // Semitone steps from 20 Hz: node 12 is 40 Hz. Node 120 would be 20480 Hz and is capped.
    return (float) std::min (20.0 * std::pow (2.0, ic / 12.0), 20000.0);
}

float LadderTable::nodeResonance (int ir)
{
    return (float) (0.1 + 0.05 * ir);
}

void LadderTable::referenceCoefs (int ic, int ir, float& g48, float& k48)
{
    referenceFor (nodeCutoff (ic), nodeResonance (ir), g48, k48);
}

void LadderTable::referenceFor (float fc, float resonance, float& g48, float& k48)
{
    // Cutoff as a fraction of the reference rate, at most 20000 / 48000 = 0.417. For 1 kHz, u =
    // 0.02083 and g48 = 0.0371.
    float u = fc < 20.0f ? 20.0f / 48000.0f : std::min (fc, 20000.0f) / 48000.0f;
    u = std::min (0.49f, u);
    g48 = ((1.8f - 0.8f * u) - u * u) * u;
    const float fbScale = 1.0f - 0.15f * u * u;
    const float r4 = 4.0f * resonance;
    // Resonance 1 gives a feedback of 4, scaled down slightly as the cutoff rises: at 20 kHz it is
    // 3.896.
    k48 = (r4 < 0.0f ? 0.0f : std::min (r4, 4.0f)) * fbScale;
}

void LadderTable::lookup (float cutoff, float resonance, int mode, Coefs& out) const
{
    // A NaN fails the first comparison and becomes 0. The upper limits lie just below the last
    // cell's end because blendNodes also reads the node after the integer part.
    auto clampTo = [] (float v, float hi) { return v > 0.0f ? (v < hi ? v : hi) : 0.0f; };
    const float cutPos = clampTo (12.0f * std::log2 (cutoff / 20.0f), 119.9999f);
    const float resPos = clampTo ((std::min (resonance, 1.0f) - 0.1f) / 0.05f, 17.9999f);
    const auto at = blendNodes (*this, cutPos, resPos);

    out.g = at (0);
    out.k = at (1);
    // Each node holds g, k and three groups of five weights starting at 2, 7 and 12. An unknown
    // mode reads the first group.
    const int first = 2 + 5 * (mode == 1 ? 1 : mode == 2 ? 2 : 0);
    for (int m = 0; m < 5; ++m)
        out.mix[m] = at (first + m);
}

std::shared_ptr<const LadderTable> buildLadderTable (double rate)
{
    auto table = std::make_shared<LadderTable>();
    table->rate = rate;
    table->loopDelay = LadderTable::loopDelayFor (rate);
    table->data.assign ((size_t) LadderTable::dataSize, 0.0f);

    std::vector<double> freqs;
    // Sixteen points per octave, 160 in all.
    for (double f = 20.0; f <= 20000.0; f *= 1.0442737824274138)
        freqs.push_back (f);
    const size_t numFreqs = freqs.size();

    const LoopDelay referenceDelay { 1, 0.0 };
    // Delay terms depend on the frequency only: computed once for the whole table.
    std::vector<std::complex<double>> zRef (numFreqs), loopRef (numFreqs), zHost (numFreqs), loopHost (numFreqs);
    for (size_t j = 0; j < numFreqs; ++j)
    {
        zRef[j] = std::polar (1.0, -2.0 * pi * freqs[j] / referenceRate);
        loopRef[j] = loopDelayAt (referenceDelay, zRef[j]);
        zHost[j] = std::polar (1.0, -2.0 * pi * freqs[j] / rate);
        loopHost[j] = loopDelayAt (table->loopDelay, zHost[j]);
    }
    std::vector<MixBasis> basis (numFreqs);
    std::vector<std::complex<double>> targets[3];
    for (auto& t : targets)
        t.resize (numFreqs);
    std::vector<double> weight (numFreqs);
    // Each row is the mix that yields the matching target exactly from the 48 kHz basis: the
    // second is r[2] - r[4], as in targets[1].
    static const double priors[3][5] = { { 0, 0, 0, 0, 1 }, { 0, 0, 1, 0, -1 }, { 1, 0, 0, 0, -1 } };

    for (int ic = 0; ic < LadderTable::numCutoffs; ++ic)
        for (int ir = 0; ir < LadderTable::numResonances; ++ir)
        {
            float g48 = 0, k48 = 0;
            LadderTable::referenceCoefs (ic, ir, g48, k48);
            NodeCoefs coefs = matchPole (g48, k48, rate, table->loopDelay);
            if (! (std::isfinite ((float) coefs.g) && std::isfinite ((float) coefs.k)))
                coefs = { g48, k48 };  // only for rates no host gives; keeps the table finite

            // Resonance varies fastest. This order must agree with the node access used by lookup.
            float* out = table->data.data() + (ic * LadderTable::numResonances + ir) * LadderTable::nodeSize;
            out[0] = (float) coefs.g;
            out[1] = (float) coefs.k;

            for (size_t j = 0; j < numFreqs; ++j)
            {
                std::complex<double> r[5];
                ladderBasisAt (g48, k48, zRef[j], loopRef[j], r);
                targets[0][j] = r[4];
                targets[1][j] = r[2] - r[4];
                targets[2][j] = r[0] - r[4];
                ladderBasisAt (coefs.g, coefs.k, zHost[j], loopHost[j], basis[j].data());
            }

            for (int t = 0; t < 3; ++t)
            {
                double peak = 0.0;
                for (const auto& v : targets[t])
                    peak = std::max (peak, std::abs (v));
                for (size_t j = 0; j < numFreqs; ++j)
                {
                    // Dividing by the squared relative level makes the fit minimise relative
                    // error. The floor of 0.001 keeps deep notches and far stopbands from
                    // dominating. At 1 kHz and a tenth of the peak the weight is 9 / 0.01 = 900.
                    const double rel = std::max (0.001, std::abs (targets[t][j]) / peak);
                    weight[j] = (freqs[j] <= 8100.0 ? 9.0 : 1.0) / (rel * rel);
                }
                fitMix (basis, targets[t], weight, priors[t], out + 2 + 5 * t);
            }
        }
    return table;
}

std::shared_ptr<const LadderTable> ladderTable (double rate)
{
    // The build uses the rate handed over by the cache, the rounded key, so 44100.4 Hz shares the
    // table made for 44100 Hz.
    return cachedForRate<LadderTable> (rate, [] (double r) { return buildLadderTable (r); });
}
} // namespace RateMatch
} // namespace Corvelle
