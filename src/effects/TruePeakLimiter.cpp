#include "effects/TruePeakLimiter.h"

#include "effects/BesselI0.h"
#include "effects/DigitalSilence.h"
#include "engine/Decibels.h"
#include "engine/DspConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Corvelle
{
namespace
{
constexpr double epsilon = std::numeric_limits<double>::epsilon();
// The moving average's running sum is summed afresh once its error bound reaches this share of it.
constexpr double relativeTolerance = 1.0e-12;

// Four float lanes (SSE on x86, NEON on ARM) through the compiler's generic vector extension.
typedef float Lanes __attribute__ ((vector_size (16)));

inline Lanes load (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (Lanes));
    return v;
}

inline Lanes broadcast (float x) noexcept
{
    return Lanes { x, x, x, x };
}

inline float sanitise (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
}
} // namespace

TruePeakLimiter::TruePeakLimiter()
{
    setCeiling (-1.0f);
    prepare (48000.0);
}

void TruePeakLimiter::setLengths (double rate)
{
    sampleRate = rate;
    const int d0 = (int) std::lround (0.0015 * rate);
    int n = (int) std::lround (0.85 * d0);
    if (n < 3)
        n = 2;
    if (n > 64)
        n = 64;
    lookahead = n >= d0 ? n + 1 : d0;
    halfTaps = n;
    centre = n;
    taps = 2 * n;
    rampLength = lookahead - n;
    holdLength = std::max (0, (int) std::lround (0.01 * rate));
    releaseStep = std::pow (10.0, 15.0 / (20.0 * rate));
    nyqCoeff = 1.0 / (double) n;
    restLength = (int64_t) std::max (taps, lookahead) + rampLength + holdLength + 1;
}

void TruePeakLimiter::buildCoefficients()
{
    coefficients.assign ((size_t) taps * 8, 0.0f);
    const double n = (double) halfTaps;
    const double i0Beta = besselI0 (3.0);
    for (int phase = 1; phase < 8; ++phase)
    {
        double sum = 0.0;
        std::vector<double> row ((size_t) taps);
        for (int j = 0; j < taps; ++j)
        {
            const double t = (double) (halfTaps - 1 - j) + phase / 8.0;
            const double sinc = std::abs (t) < 1e-12 ? 1.0 : std::sin (pi * t) / (pi * t);
            const double u = t / n;
            const double w = std::abs (u) < 1.0 ? besselI0 (3.0 * std::sqrt (1.0 - u * u)) / i0Beta : 0.0;
            row[(size_t) j] = sinc * w;
            sum += row[(size_t) j];
        }
        for (int j = 0; j < taps; ++j)
            coefficients[(size_t) j * 8 + (size_t) phase] = (float) (row[(size_t) j] / sum);
    }
}

void TruePeakLimiter::prepare (double rate)
{
    setLengths (std::max (rate, 1.0));
    buildCoefficients();
    windowL.assign ((size_t) taps * 2, 0.0f);
    windowR.assign ((size_t) taps * 2, 0.0f);
    delayL.assign ((size_t) lookahead, 0.0f);
    delayR.assign ((size_t) lookahead, 0.0f);
    const size_t queue = (size_t) (rampLength + holdLength + 2);
    minTimes.assign (queue, 0);
    minValues.assign (queue, 1.0);
    rampValues.assign ((size_t) rampLength + 1, 1.0);
    setCeiling (ceilingDb);
    reset();
}

void TruePeakLimiter::reset() noexcept
{
    std::fill (windowL.begin(), windowL.end(), 0.0f);
    std::fill (windowR.begin(), windowR.end(), 0.0f);
    std::fill (delayL.begin(), delayL.end(), 0.0f);
    std::fill (delayR.begin(), delayR.end(), 0.0f);
    std::fill (rampValues.begin(), rampValues.end(), 1.0);
    std::fill (minValues.begin(), minValues.end(), 1.0);
    std::fill (minTimes.begin(), minTimes.end(), 0);
    rampSum = (double) (rampLength + 1);
    rampSumError = 0.0;
    rampBelowOne = 0;
    windowPos = delayPos = rampPos = 0;
    minHead = minTail = 0;
    sampleCount = 0;
    lastEstimate = lastSubPeak = 0.0;
    nyqP1[0] = nyqP1[1] = nyqP2[0] = nyqP2[1] = 0.0;
    nyqPower = 0.0;
    nyqSign = 1.0;
    gain = 1.0;
    reductionDb = 0.0f;
    silentRun = restLength;
}

bool TruePeakLimiter::isAtRest() const noexcept
{
    return silentRun >= restLength && gain == 1.0 && rampBelowOne == 0 && lastEstimate == 0.0 && lastSubPeak == 0.0
           && nyqPower == 0.0 && nyqP1[0] == 0.0 && nyqP1[1] == 0.0 && nyqP2[0] == 0.0 && nyqP2[1] == 0.0;
}

void TruePeakLimiter::setCeiling (float dB) noexcept
{
    if (! (dB == dB)) // NaN: keep the ceiling safe rather than unlimited
        dB = -1.0f;
    ceilingDb = std::min (0.0f, std::max (-6.0f, dB));
    ceilingLinear = gainFromDb ((double) ceilingDb - 0.05);
}

void TruePeakLimiter::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0 || taps == 0)
    {
        reductionDb = 0.0f;
        return;
    }

    const bool silentChunk = isAllZeros (left, numSamples) && isAllZeros (right, numSamples);
    silentRun = silentChunk ? std::min (silentRun + numSamples, restLength) : 0;

    const int queueSize = (int) minValues.size();
    const int rampSize = rampLength + 1;
    const int64_t window = (int64_t) (rampLength + holdLength);
    const float* coeff = coefficients.data();
    double minGain = 1.0;

    for (int s = 0; s < numSamples; ++s)
    {
        const float l = sanitise (left[s]);
        const float r = sanitise (right[s]);

        // 1-2. Into the doubled window; afterwards [windowPos, windowPos + taps) is oldest..newest.
        windowL[(size_t) windowPos] = windowL[(size_t) (windowPos + taps)] = l;
        windowR[(size_t) windowPos] = windowR[(size_t) (windowPos + taps)] = r;
        if (++windowPos == taps)
            windowPos = 0;
        const float* wl = windowL.data() + windowPos;
        const float* wr = windowR.data() + windowPos;

        // 3. Seven interpolated points between window positions N-1 and N, both channels at once:
        // each tap row holds the eight phases, so one row is two four-lane multiply-adds per channel.
        // Two taps per step into separate sums (taps = 2N is even) keeps more additions in flight.
        Lanes accL0 {}, accL1 {}, accR0 {}, accR1 {};
        Lanes accL2 {}, accL3 {}, accR2 {}, accR3 {};
        for (int j = 0; j < taps; j += 2)
        {
            const float* c = coeff + (size_t) j * 8;
            const Lanes c0 = load (c), c1 = load (c + 4), c2 = load (c + 8), c3 = load (c + 12);
            const Lanes xl = broadcast (wl[j]), xr = broadcast (wr[j]);
            const Lanes yl = broadcast (wl[j + 1]), yr = broadcast (wr[j + 1]);
            accL0 += c0 * xl;
            accL1 += c1 * xl;
            accR0 += c0 * xr;
            accR1 += c1 * xr;
            accL2 += c2 * yl;
            accL3 += c3 * yl;
            accR2 += c2 * yr;
            accR3 += c3 * yr;
        }
        accL0 += accL2;
        accL1 += accL3;
        accR0 += accR2;
        accR1 += accR3;
        float accL[8], accR[8];
        std::memcpy (accL, &accL0, sizeof (Lanes));
        std::memcpy (accL + 4, &accL1, sizeof (Lanes));
        std::memcpy (accR, &accR0, sizeof (Lanes));
        std::memcpy (accR + 4, &accR1, sizeof (Lanes));

        double y[9];
        y[0] = std::max (std::abs (wl[centre - 1]), std::abs (wr[centre - 1]));
        y[8] = std::max (std::abs (wl[centre]), std::abs (wr[centre]));
        for (int k = 1; k < 8; ++k)
            y[k] = std::max (std::abs (accL[k]), std::abs (accR[k]));

        // 4. Largest point, refined by a parabola through each local maximum and its neighbours.
        double e = y[0];
        for (int k = 1; k < 9; ++k)
            e = std::max (e, y[k]);
        for (int k = 0; k < 8; ++k)
        {
            const double prev = k == 0 ? lastSubPeak : y[k - 1];
            const double next = y[k + 1];
            const double d = 2.0 * y[k] - prev - next;
            if (y[k] >= prev && y[k] >= next && d > 0.0)
                e = std::max (e, y[k] + (prev - next) * (prev - next) / (8.0 * d));
        }
        lastSubPeak = y[7];
        // Samples near the largest float overflow the interpolation sums; an infinite estimate
        // would give a gain of exactly 0, from which the release could never rise again.
        if (! (e < 1e40))
            e = 1e40;

        // 5. Safety term for energy near half the sample rate, on the newest input.
        nyqSign = -nyqSign;
        nyqP1[0] += nyqCoeff * (nyqSign * l - nyqP1[0]);
        nyqP2[0] += nyqCoeff * (nyqP1[0] - nyqP2[0]);
        nyqP1[1] += nyqCoeff * (nyqSign * r - nyqP1[1]);
        nyqP2[1] += nyqCoeff * (nyqP1[1] - nyqP2[1]);
        const double m = std::max (nyqP2[0] * nyqP2[0], nyqP2[1] * nyqP2[1]);
        nyqPower = std::max (m, nyqPower + nyqCoeff * (m - nyqPower));
        e += 4.0 * std::sqrt (nyqPower);

        // 6-7. Target gain for the larger of this and the previous estimate.
        const double estimate = std::max (e, lastEstimate);
        lastEstimate = e;
        const double target = estimate > ceilingLinear ? ceilingLinear / estimate : 1.0;

        // 8. Sliding minimum over the last A + H + 1 targets (monotonic queue in a ring).
        while (minHead != minTail)
        {
            const int back = minTail == 0 ? queueSize - 1 : minTail - 1;
            if (minValues[(size_t) back] < target)
                break;
            minTail = back;
        }
        minTimes[(size_t) minTail] = sampleCount;
        minValues[(size_t) minTail] = target;
        if (++minTail == queueSize)
            minTail = 0;
        while (minTimes[(size_t) minHead] < sampleCount - window)
            if (++minHead == queueSize)
                minHead = 0;
        const double held = minValues[(size_t) minHead];
        ++sampleCount;

        // 9. Moving average over the last A + 1 minima: a linear ramp that ends as the peak leaves.
        const double old = rampValues[(size_t) rampPos];
        rampValues[(size_t) rampPos] = held;
        if (++rampPos == rampSize)
            rampPos = 0;
        rampBelowOne += (held < 1.0 ? 1 : 0) - (old < 1.0 ? 1 : 0);
        double average = 1.0;
        if (rampBelowOne > 0)
        {
            // A running sum, with a bound on its rounding error. After a huge input the entries
            // drop by many orders of magnitude and the sum would keep the cancellation error of the
            // old values, far larger than the new ones: once the bound comes near the sum itself
            // it is summed afresh, which in steady signal happens every few thousand samples.
            rampSum += held - old;
            rampSumError += epsilon * (std::abs (rampSum) + held + old);
            if (! (rampSumError <= relativeTolerance * rampSum))
                resumRamp();
            average = std::min (rampSum / (double) rampSize, 1.0);
        }
        else
        {
            rampSum = (double) rampSize; // every entry is exactly 1
            rampSumError = 0.0;
        }

        // 10. Fall at once, rise at no more than the release rate.
        gain = std::min (average, std::min (gain * releaseStep, 1.0));
        minGain = std::min (minGain, gain);

        // 11. Delayed signal out, new signal in.
        const float g = (float) gain;
        const float outL = delayL[(size_t) delayPos] * g;
        const float outR = delayR[(size_t) delayPos] * g;
        delayL[(size_t) delayPos] = l;
        delayR[(size_t) delayPos] = r;
        if (++delayPos == lookahead)
            delayPos = 0;
        left[s] = outL;
        right[s] = outR;
    }

    // The detector decays towards zero but would stall on the smallest numbers; far under anything
    // it could add to an estimate, it is zero, so that silence brings the limiter to rest.
    for (double* v : { &nyqP1[0], &nyqP1[1], &nyqP2[0], &nyqP2[1], &nyqPower })
        if (std::abs (*v) < 1e-30)
            *v = 0.0;

    reductionDb = (float) std::max (0.0, -dbFromGain (minGain));
}
void TruePeakLimiter::resumRamp() noexcept
{
    rampSum = 0.0;
    for (const double v : rampValues)
        rampSum += v;
    rampSumError = epsilon * (double) rampValues.size() * rampSum;
}
} // namespace Corvelle
