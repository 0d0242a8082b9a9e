/*
 * Turns a stereo stream into loudness and peak readings. Each sample passes the K-weighting
 * filters, its energy enters a three-second ring, and two running sums over that ring give the
 * momentary and short-term values. Once 400 ms have passed, the momentary sum is also offered to a
 * histogram every 100 ms, from which the integrated value is worked out on demand. Peaks are
 * tracked beside this and hold their maximum until a restart. Lengths and tables come from
 * prepare, which the constructor runs for 48 kHz.
 */
#include "effects/LoudnessMeter.h"

#include "effects/BesselI0.h"
#include "engine/Decibels.h"
#include "engine/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace Corvelle
{
namespace
{
// Subtracting old energies can leave a sum slightly below zero, so it is clamped before the
// logarithm. A mean of 0.1 gives -10 - 0.691 = -10.691 LUFS.
inline float energyToLufs (double sum, int length) noexcept
{
    const double mean = std::max (sum, 0.0) / (double) length;
    return mean > 1e-30 ? (float) (10.0 * std::log10 (mean) - 0.691) : LoudnessMeter::noValue;
}

inline float peakToDb (float peak) noexcept
{
    return peak > 0.0f ? (float) dbFromGain ((double) peak) : LoudnessMeter::noValue;
}
} // namespace

LoudnessMeter::LoudnessMeter()
{
    prepare (48000.0);
}

LoudnessMeter::~LoudnessMeter() = default;

// Fills a Kaiser-windowed sinc for the three points between two samples. Column 0 stays zero
// because process takes the samples themselves directly.
void LoudnessMeter::buildTruePeakTable()
{
    const double i0Beta = besselI0 (6.0);
    for (int j = 0; j < truePeakTaps; ++j)
        truePeakTable[j][0] = 0.0f;
    for (int phase = 1; phase < 4; ++phase)
    {
        double row[truePeakTaps];
        double sum = 0.0;
        for (int j = 0; j < truePeakTaps; ++j)
        {
            // Tap 0 weighs the oldest sample. The point lies phase / 4 after tap 11: for phase 1
            // the distances run from 11.25 down to -11.75, inside the window's half width of 12.
            const double t = (double) (11 - j) + phase / 4.0;
            const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
            const double u = t / 12.0;
            const double w = std::abs (u) < 1.0 ? besselI0 (6.0 * std::sqrt (1.0 - u * u)) / i0Beta : 0.0;
            row[j] = sinc * w;
            sum += row[j];
        }
        // Dividing by the sum makes each phase pass a constant signal at gain 1.
        for (int j = 0; j < truePeakTaps; ++j)
            truePeakTable[j][phase] = (float) (row[j] / sum);
    }
}

void LoudnessMeter::prepare (double rate)
{
    sampleRate = std::max (rate, 1.0);
    kWeighting.design (sampleRate);
    // Both windows are whole multiples of the 100 ms block, so four gating steps span one
    // momentary window exactly. At 44.1 kHz the lengths are 4410, 17640 and 132300 samples.
    blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));
    momentaryLength = 4 * blockLength;
    shortTermLength = 30 * blockLength;
    energies.assign ((size_t) shortTermLength, 0.0);
    histogramCounts.assign ((size_t) histogramBins, 0);
    histogramPower.assign ((size_t) histogramBins, 0.0);
    buildTruePeakTable();
    restart();
}

void LoudnessMeter::restart() noexcept
{
    for (auto& ch : filterState)
        for (double& s : ch)
            s = 0.0;
    std::fill (energies.begin(), energies.end(), 0.0);
    std::fill (histogramCounts.begin(), histogramCounts.end(), 0);
    std::fill (histogramPower.begin(), histogramPower.end(), 0.0);
    ringPos = 0;
    momentaryCount = shortTermCount = 0;
    samplesSeen = 0;
    gatingBlocks = 0;
    // Unequal to gatingBlocks, so the next publish replaces an old integrated value with noValue
    // even before a block completes.
    integratedBlocks = -1;
    momentarySum = shortTermSum = momentaryFresh = shortTermFresh = 0.0;
    for (auto& ch : truePeakRing)
        for (float& s : ch)
            s = 0.0f;
    truePeakPos = 0;
    samplePeakValue = 0.0f;
    truePeakValue = 0.0f;
}

void LoudnessMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;
    if (right == nullptr)
        right = left;

    const int ringSize = shortTermLength;

    for (int s = 0; s < numSamples; ++s)
    {
        const float l = left[s], r = right[s];

        // Sample peak and true peak.
        samplePeakValue = std::max ({ samplePeakValue, std::abs (l), std::abs (r) });
        // Written twice, 24 apart, so that the 24 entries from truePeakPos on read oldest to
        // newest without wrapping.
        truePeakRing[0][truePeakPos] = truePeakRing[0][truePeakPos + truePeakTaps] = l;
        truePeakRing[1][truePeakPos] = truePeakRing[1][truePeakPos + truePeakTaps] = r;
        if (++truePeakPos == truePeakTaps)
            truePeakPos = 0;
        float tp = std::max ({ truePeakValue, std::abs (l), std::abs (r) });
        for (int c = 0; c < 2; ++c)
        {
            const float* w = truePeakRing[c] + truePeakPos;
            float acc1 = 0.0f, acc2 = 0.0f, acc3 = 0.0f;
            for (int j = 0; j < truePeakTaps; ++j)
            {
                acc1 += truePeakTable[j][1] * w[j];
                acc2 += truePeakTable[j][2] * w[j];
                acc3 += truePeakTable[j][3] * w[j];
            }
            tp = std::max ({ tp, std::abs (acc1), std::abs (acc2), std::abs (acc3) });
        }
        truePeakValue = tp;

        // K-weighting of both channels.
        const double e0 = kWeighting.process (l, filterState[0]);
        const double e1 = kWeighting.process (r, filterState[1]);
        const double e = e0 * e0 + e1 * e1;

        // Running window sums, each replaced by its fresh accumulation once per window length so
        // that rounding errors never outlive one window.
        int momentaryOld = ringPos - momentaryLength;
        // At 48 kHz with ringPos 100: 100 - 19200 + 144000 = slot 124900, written exactly 19200
        // samples ago.
        if (momentaryOld < 0)
            momentaryOld += ringSize;
        const double leavingMomentary = energies[(size_t) momentaryOld];
        // The slot about to be overwritten is the one leaving the 3 s window, so it must be read
        // before the store below.
        const double leavingShortTerm = energies[(size_t) ringPos];
        energies[(size_t) ringPos] = e;
        if (++ringPos == ringSize)
            ringPos = 0;
        momentarySum += e - leavingMomentary;
        shortTermSum += e - leavingShortTerm;
        momentaryFresh += e;
        shortTermFresh += e;
        if (++shortTermCount >= shortTermLength)
        {
            shortTermSum = shortTermFresh;
            shortTermFresh = 0.0;
            shortTermCount = 0;
        }
        if (++momentaryCount >= momentaryLength)
        {
            momentarySum = momentaryFresh;
            momentaryFresh = 0.0;
            momentaryCount = 0;
        }

        // A 400 ms gating block every 100 ms (75 % overlap), into the histogram when above -70 LUFS.
        ++samplesSeen;
        // At 48 kHz blocks end at samples 19200, 24000, 28800 and so on; the first waits until the
        // window is full.
        if (samplesSeen >= momentaryLength && (samplesSeen - momentaryLength) % blockLength == 0)
        {
            ++gatingBlocks;
            const double z = std::max (momentarySum, 0.0) / (double) momentaryLength;
            if (z > 0.0)
            {
                const double loudness = 10.0 * std::log10 (z) - 0.691;
                if (loudness > -70.0)
                {
                    // -22.995 LUFS gives 47.005 / 0.01 = 4700.5, so bin 4700. Anything from 20
                    // LUFS upwards lands in the last bin.
                    const int bin = std::min (std::max ((int) std::floor ((loudness + 70.0) / 0.01), 0), histogramBins - 1);
                    histogramCounts[(size_t) bin] += 1;
                    // The exact power is kept beside the count, so the bin width affects only
                    // which blocks pass the relative gate.
                    histogramPower[(size_t) bin] += z;
                }
            }
        }
    }
}

// Until a window has filled, its missing part counts as silence: after 1 s of a steady tone the
// short-term value stands about 4.8 LU under its final one.
float LoudnessMeter::momentaryLufs() const noexcept { return energyToLufs (momentarySum, momentaryLength); }
float LoudnessMeter::shortTermLufs() const noexcept { return energyToLufs (shortTermSum, shortTermLength); }
float LoudnessMeter::samplePeakDb() const noexcept { return peakToDb (samplePeakValue); }
float LoudnessMeter::truePeakDb() const noexcept { return peakToDb (truePeakValue); }

float LoudnessMeter::integratedLufs() const noexcept
{
    if (histogramCounts.size() < (size_t) histogramBins)
        return noValue;

    int64_t n = 0;
    double p = 0.0;
    for (int b = 0; b < histogramBins; ++b)
    {
        n += histogramCounts[(size_t) b];
        p += histogramPower[(size_t) b];
    }
    if (n == 0)
        return noValue;

    // Relative gate: 10 LU under the loudness of the blocks above the absolute gate.
    const double gate = 10.0 * std::log10 (p / (double) n) - 0.691 - 10.0;
    int64_t n2 = 0;
    double p2 = 0.0;
    for (int b = 0; b < histogramBins; ++b)
    {
        // A bin passes or fails as a whole by its centre. With the gate at -33.0, bin 3700 (centre
        // -32.995) counts and bin 3699 does not.
        if (-70.0 + ((double) b + 0.5) * 0.01 > gate)
        {
            n2 += histogramCounts[(size_t) b];
            p2 += histogramPower[(size_t) b];
        }
    }
    if (n2 == 0 || ! (p2 / (double) n2 > 1e-30))
        return noValue;
    return (float) (10.0 * std::log10 (p2 / (double) n2) - 0.691);
}

void LoudnessMeter::publish (Readings& out) noexcept
{
    out.values[momentary].store (momentaryLufs(), std::memory_order_relaxed);
    out.values[shortTerm].store (shortTermLufs(), std::memory_order_relaxed);
    if (gatingBlocks != integratedBlocks)
    {
        integratedBlocks = gatingBlocks;
        out.values[integrated].store (integratedLufs(), std::memory_order_relaxed);
    }
    out.values[samplePeak].store (samplePeakDb(), std::memory_order_relaxed);
    out.values[truePeak].store (truePeakDb(), std::memory_order_relaxed);
}
} // namespace Corvelle
