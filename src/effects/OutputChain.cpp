/*
 * Runs the final output through four stages in chunks: DC blocker, silence gate, history ring,
 * limiter. The DC blocker keeps filtering while switched off, whereas the limiter stops once faded
 * out and is refilled from the ring when it returns. Each of these two has a target switch and a
 * countdown of fade samples left; the gate follows the DC blocker's switch at once. A silent chunk
 * that finds every stage empty takes a shortcut that moves only the gate's count. The history
 * length depends on the limiter's latency, so prepare has to run before audio at a new rate.
 */
#include "effects/OutputChain.h"

#include "effects/DigitalSilence.h"
#include "engine/DspConstants.h"
#include "engine/Fades.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Corvelle
{
namespace
{
// NaN fails the comparison and infinity exceeds the maximum, so both become 0. Let through, one
// such sample would stay in the recursive filter state for good.
inline double finiteOrZero (float x) noexcept
{
    return std::abs (x) <= std::numeric_limits<float>::max() ? (double) x : 0.0;
}

// The switch rule shared by the DC blocker and the limiter: a new fade of `length` samples, or,
// while a fade still runs, the remainder that continues from the level already reached.
inline int fadeAfterSwitch (int length, int left) noexcept
{
    if (length <= 0)
        return 0;
    // With length 1440 and 1000 samples left, 440 are done, so the way back takes 440. The raised
    // cosine is symmetric, so the reversed fade picks up next to the weight last used.
    return left > 0 ? std::max (length - left, 1) : length;
}
} // namespace

OutputChain::OutputChain()
{
    prepare (48000.0);
}

int OutputChain::fadeSamples (double sampleRate, double seconds) noexcept
{
    return std::max (1, (int) std::lround (seconds * sampleRate));
}

void OutputChain::prepare (double sampleRate)
{
    const double rate = std::max (sampleRate, 1.0);

    dc.sampleRate = rate;
    // At 48 kHz t is about 0.000327 and the pole about 0.99935. The gain makes the response
    // exactly 1 at half the sample rate, since 2 * gain / (1 + pole) = 1.
    const double t = std::tan (5.0 * pi / rate);
    dc.gain = 1.0 / (1.0 + t);
    dc.pole = (1.0 - t) / (1.0 + t);
    dc.lastIn[0] = dc.lastIn[1] = dc.lastOut[0] = dc.lastOut[1] = 0.0;

    gate.sampleRate = rate;
    setHoldSeconds (gate.holdSeconds);
    gate.quietCount = 0;
    gate.muted = false;

    limiter.prepare (rate);
    limiter.setCeiling (ceilingDb);

    // Read only after the limiter is prepared, as its latency is part of the length. The extra 20
    // ms, 960 samples at 48 kHz, lets priming run past the delay line.
    historyLength = limiter.getLatencySamples() + (int) std::lround (0.02 * rate);
    historyL.assign ((size_t) historyLength, 0.0f);
    historyR.assign ((size_t) historyLength, 0.0f);

    reset();
}

void OutputChain::reset() noexcept
{
    dc.lastIn[0] = dc.lastIn[1] = dc.lastOut[0] = dc.lastOut[1] = 0.0;
    gate.quietCount = 0;
    gate.muted = false;
    limiter.reset();
    std::fill (historyL.begin(), historyL.end(), 0.0f);
    std::fill (historyR.begin(), historyR.end(), 0.0f);
    historyPos = 0;
    // The ring has just been zeroed, so it counts as fully silent and the chain can be at rest
    // from the first chunk.
    historySilent = historyLength;
    dcFadeLeft = 0;
    limiterFadeLeft = 0;
    limiterActive = limiterTarget;
    gateOn = dcTarget;
}

void OutputChain::setHoldSeconds (double seconds) noexcept
{
    gate.holdSeconds = seconds;
    const double samples = seconds * gate.sampleRate;
    // The 1e-9 keeps a product that rounding has lifted a hair above 4800 from becoming 4801.
    // Tiny, negative or NaN durations give a hold of one sample.
    gate.holdSamples = samples > 1.0 ? (int64_t) std::ceil (samples - 1e-9) : 1;
}

void OutputChain::setCeiling (float dB) noexcept
{
    ceilingDb = dB;
    limiter.setCeiling (dB);
}

void OutputChain::setDcBlocker (bool on, int fadeLength) noexcept
{
    if (on == dcTarget)
        return;
    dcTarget = on;
    dcFadeLength = std::max (0, fadeLength);
    dcFadeLeft = fadeAfterSwitch (dcFadeLength, dcFadeLeft);
    gateOn = on;
    if (on)
    {
        gate.quietCount = 0;
        gate.muted = false;
    }
}

void OutputChain::setLimiter (bool on, int fadeLength) noexcept
{
    if (on == limiterTarget)
        return;
    limiterTarget = on;
    limiterFadeLength = std::max (0, fadeLength);

    // Only a limiter that has stopped holds stale samples and needs priming. One still fading out
    // has followed the signal all along, so switching it back on merely reverses the fade.
    if (on && ! limiterActive)
    {
        limiter.reset();
        primeLimiter();
        limiterActive = true;
        limiterFadeLeft = limiterFadeLength;
    }
    else
    {
        limiterFadeLeft = fadeAfterSwitch (limiterFadeLength, limiterFadeLeft);
    }

    // Without this, switching off with no fade would still send the next chunk through the
    // limiter, because runLimiter clears the flag only after processing.
    if (limiterFadeLength == 0)
        limiterActive = limiterTarget;
}

void OutputChain::primeLimiter() noexcept
{
    // Run the recent output through the limiter, oldest first, so that its look-ahead and delay
    // line hold the signal that is playing now; its output is discarded.
    int pos = historyPos;
    int remaining = historyLength;
    while (remaining > 0)
    {
        // A piece ends at the scratch size or at the ring's end, whichever comes first. For a ring
        // of 1000 starting at 900 the pieces are 100, 256, 256, 256 and 132.
        const int n = std::min ({ remaining, maxChunk, historyLength - pos });
        std::memcpy (scratch[0], historyL.data() + pos, sizeof (float) * (size_t) n);
        std::memcpy (scratch[1], historyR.data() + pos, sizeof (float) * (size_t) n);
        limiter.process (scratch[0], scratch[1], n);
        remaining -= n;
        pos += n;
        if (pos == historyLength)
            pos = 0;
    }
    limiter.reductionDb = 0.0f;
}

void OutputChain::runDcBlocker (float* left, float* right, int n) noexcept
{
    float* io[2] = { left, right };
    const double g = dc.gain, p = dc.pole;

    if (dcFadeLeft > 0)
    {
        // Both channels are filtered into scratch first because the fade counter is shared: it
        // must step once per sample, not once per channel.
        for (int c = 0; c < 2; ++c)
        {
            double xPrev = dc.lastIn[c], yPrev = dc.lastOut[c];
            for (int s = 0; s < n; ++s)
            {
                const double x = finiteOrZero (io[c][s]);
                yPrev = g * (x - xPrev) + p * yPrev;
                xPrev = x;
                scratch[c][s] = (float) yPrev;
            }
            dc.lastIn[c] = xPrev;
            dc.lastOut[c] = yPrev;
        }

        for (int s = 0; s < n; ++s)
        {
            if (dcFadeLeft > 0)
            {
                // The position runs from 1 to dcFadeLength, so the last faded sample has weight
                // exactly 1, or 0 when switching off, and the samples after it join without a
                // step.
                double u = fadeInWeightDouble (dcFadeLength - dcFadeLeft + 1, dcFadeLength);
                if (! dcTarget)
                    u = 1.0 - u;
                --dcFadeLeft;
                for (int c = 0; c < 2; ++c)
                    io[c][s] = (float) (io[c][s] + ((double) scratch[c][s] - io[c][s]) * u);
            }
            else if (dcTarget)
            {
                io[0][s] = scratch[0][s];
                io[1][s] = scratch[1][s];
            }
        }
    }
    else
    {
        for (int c = 0; c < 2; ++c)
        {
            double xPrev = dc.lastIn[c], yPrev = dc.lastOut[c];
            if (dcTarget)
            {
                for (int s = 0; s < n; ++s)
                {
                    const double x = finiteOrZero (io[c][s]);
                    yPrev = g * (x - xPrev) + p * yPrev;
                    xPrev = x;
                    io[c][s] = (float) yPrev;
                }
            }
            else
            {
                // Off: the filter still follows the signal, so switching it on starts settled.
                for (int s = 0; s < n; ++s)
                {
                    const double x = finiteOrZero (io[c][s]);
                    yPrev = g * (x - xPrev) + p * yPrev;
                    xPrev = x;
                }
            }
            dc.lastIn[c] = xPrev;
            dc.lastOut[c] = yPrev;
        }
    }

    // On silence the output only shrinks by the pole each sample. Cutting it to zero below 1e-30,
    // about 2.2 s after full scale at 48 kHz, lets isAtRest become true.
    for (double& y : dc.lastOut)
        if (std::abs (y) < 1e-30)
            y = 0.0;
}

void OutputChain::runGate (float* left, float* right, int n, bool muteAllowed) noexcept
{
    if (! gateOn)
        return;

    // Losing permission opens the gate at once but keeps quietCount, so muting can resume without
    // a new wait if the output stayed quiet.
    if (! muteAllowed)
        gate.muted = false;

    for (int s = 0; s < n; ++s)
    {
        const float al = std::abs (left[s]), ar = std::abs (right[s]);
        // std::max keeps its first argument when the second is NaN, so only the left side needs a
        // test.
        const float m = std::isnan (al) ? ar : std::max (al, ar);
        if (m >= silenceFloor)
        {
            gate.quietCount = 0;
            gate.muted = false;
            continue;
        }
        if (gate.quietCount < gate.holdSamples)
            ++gate.quietCount;
        if (muteAllowed)
        {
            // Once set, the flag holds even if the hold time is lengthened meanwhile; a sample at
            // or above the floor or a loss of permission clears it.
            if (gate.quietCount >= gate.holdSamples)
                gate.muted = true;
            if (gate.muted)
                left[s] = right[s] = 0.0f;
        }
    }
}

void OutputChain::writeHistory (const float* left, const float* right, int n) noexcept
{
    if (historyLength <= 0)
        return;
    const bool silent = isAllZeros (left, n) && isAllZeros (right, n);
    // A single non-zero sample makes the whole chunk count as sound, even if zeros follow it. The
    // count can therefore be too low but not too high, which only delays the rest state.
    historySilent = silent ? std::min (historySilent + n, historyLength) : 0;
    int done = 0;
    while (done < n)
    {
        const int len = std::min (n - done, historyLength - historyPos);
        std::memcpy (historyL.data() + historyPos, left + done, sizeof (float) * (size_t) len);
        std::memcpy (historyR.data() + historyPos, right + done, sizeof (float) * (size_t) len);
        done += len;
        historyPos += len;
        if (historyPos == historyLength)
            historyPos = 0;
    }
}

void OutputChain::runLimiter (float* left, float* right, int n) noexcept
{
    if (! limiterActive)
        return;

    if (limiterFadeLeft == 0)
    {
        limiter.process (left, right, n);
    }
    else
    {
        // While fading, the dry side is the undelayed signal and the limited side carries the
        // look-ahead delay; priming made the limited side continuous with what was playing.
        std::memcpy (scratch[0], left, sizeof (float) * (size_t) n);
        std::memcpy (scratch[1], right, sizeof (float) * (size_t) n);
        limiter.process (scratch[0], scratch[1], n);
        float* io[2] = { left, right };
        for (int s = 0; s < n; ++s)
        {
            if (limiterFadeLeft > 0)
            {
                double u = fadeInWeightDouble (limiterFadeLength - limiterFadeLeft + 1, limiterFadeLength);
                if (! limiterTarget)
                    u = 1.0 - u;
                --limiterFadeLeft;
                for (int c = 0; c < 2; ++c)
                    io[c][s] = (float) (io[c][s] + ((double) scratch[c][s] - io[c][s]) * u);
            }
            else if (limiterTarget)
            {
                io[0][s] = scratch[0][s];
                io[1][s] = scratch[1][s];
            }
        }
    }

    if (limiterFadeLeft == 0 && ! limiterTarget)
        limiterActive = false;
    peakReductionDb = std::max (peakReductionDb, limiter.reductionDb);
}

// A silent ring matters here because restChunk leaves it unwritten: with zeros in every slot,
// neither its content nor its position needs to move.
bool OutputChain::isAtRest() const noexcept
{
    return dcFadeLeft == 0 && limiterFadeLeft == 0 && dc.lastIn[0] == 0.0 && dc.lastIn[1] == 0.0
           && dc.lastOut[0] == 0.0 && dc.lastOut[1] == 0.0 && historySilent >= historyLength
           && (! limiterActive || limiter.isAtRest());
}

// A silent chunk at rest: the DC blocker, the history ring and the limiter would only turn zeros
// into zeros; the gate counts the quiet samples exactly as it would one by one.
void OutputChain::restChunk (int n, bool muteAllowed) noexcept
{
    if (gateOn)
    {
        if (! muteAllowed)
            gate.muted = false;
        // Matches the capped count in runGate. With a hold of 4800, 4700 plus 256 stops at 4800; a
        // count of 9600 left from a longer hold stays 9600 instead of being pulled down.
        gate.quietCount = std::min (gate.quietCount + n, std::max (gate.holdSamples, gate.quietCount));
        if (muteAllowed && gate.quietCount >= gate.holdSamples)
            gate.muted = true;
    }
    if (limiterActive)
        limiter.reductionDb = 0.0f;
}

void OutputChain::processChunk (float* left, float* right, int numSamples, bool muteAllowed) noexcept
{
    const int n = std::min (numSamples, maxChunk);
    if (n <= 0)
        return;

    if (skipAtRest && isAtRest() && isAllZeros (left, n) && isAllZeros (right, n))
    {
        restChunk (n, muteAllowed);
        return;
    }

    // The order matters: the offset is removed first so that it cannot hold the gate open, and the
    // ring is written before the limiter because priming needs the limiter's input.
    runDcBlocker (left, right, n);
    runGate (left, right, n, muteAllowed);
    writeHistory (left, right, n);
    runLimiter (left, right, n);
}

float OutputChain::processBlock (float* const* channels, int numChannels, int numSamples, bool muteAllowed) noexcept
{
    if (numSamples <= 0 || numChannels <= 0 || channels == nullptr)
        return lastReductionDb;

    if (numChannels >= 2)
    {
        // A block of 600 samples runs as 256, 256 and 88, since scratch holds no more than
        // maxChunk per channel.
        for (int k = 0; k < numSamples; k += maxChunk)
            processChunk (channels[0] + k, channels[1] + k, std::min (maxChunk, numSamples - k), muteAllowed);
        lastReductionDb = peakReductionDb;
        peakReductionDb = 0.0f;
    }
    else
    {
        for (int k = 0; k < numSamples; k += maxChunk)
        {
            const int len = std::min (maxChunk, numSamples - k);
            // The second channel needs its own buffer: passing the same pointer twice would filter
            // the samples twice in place.
            std::memcpy (monoCopy, channels[0] + k, sizeof (float) * (size_t) len);
            processChunk (channels[0] + k, monoCopy, len, muteAllowed);
            lastReductionDb = peakReductionDb;
            peakReductionDb = 0.0f;
        }
    }
    return lastReductionDb;
}
} // namespace Corvelle
