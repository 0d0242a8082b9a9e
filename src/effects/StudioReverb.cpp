/*
 * Renders the wet signal of a studio room with sixteen delay lines in a feedback loop. Input is
 * diffused by all-passes, then feeds the lines and, in rooms with reflections, a pre-delay ring
 * tapped for early echoes. prepare allocates for the largest room, configureRoom sets lengths and
 * patterns, and computeCoefficients turns size and damp into targets that setNow applies at once
 * or controlUpdate ramps. process cuts blocks at 16-sample boundaries of sampleTime, so control
 * timing does not depend on the block size. After a long enough silence the network clears itself
 * and idles until a non-zero input sample arrives.
 */
#include "effects/StudioReverb.h"

#include "engine/SilenceFloor.h"

#include <algorithm>
#include <cmath>

namespace Corvelle
{
namespace
{
// Indices into ring buffers keep running; they wrap at 2^30, a multiple of every buffer size,
// so that hours of uninterrupted sound never overflow a signed index.
constexpr int indexWrap = (1 << 30) - 1;

// Ring sizes are powers of two so that `& (size - 1)` wraps an index, negative ones included. An
// exact power is returned unchanged and anything up to 1 gives 1; 771 gives 1024.
int nextPowerOfTwo (long x)
{
    long p = 1;
    while (p < x)
        p <<= 1;
    return (int) p;
}

// Keeps decaying recursive states out of the slow denormal range, which for floats begins near
// 1.2e-38.
inline float flush (float x) noexcept
{
    return std::abs (x) < 1.0e-30f ? 0.0f : x;
}

void fillSigns (float* signs, int mask)
{
    for (int i = 0; i < StudioReverb::numLines; ++i)
        signs[i] = (__builtin_popcount ((unsigned) (i & mask)) & 1) ? -0.25f : 0.25f;
}

// Rotation rates in radians per second: 2 pi p / 179 Hz for p = 23, 29, 37, 41, 47, 53, 61, 67.
constexpr double modRatesPerSecond[8] = { 0.8073366595817346, 1.0179462229508827, 1.298758974109747,
                                          1.4391653496891788, 1.649774913058327,  1.8603844764274753,
                                          2.141197227586339,  2.3518067909554876 };
constexpr double goldenAngle = 2.3999632297286535;

// The row order is the room index that ReverbStage::roomForType refers to, and row 0 also takes
// its own branch in configureRoom. A new line scale, all-pass scale or longer reflection span must
// be added to the lists in prepare too, because the buffers are sized from those.
const StudioReverb::RoomRecord roomTable[StudioReverb::numRooms] = {
    // name       line  ap   decay dampB pre   rStart rEnd  n   rLevel outGain stages seed dampScale
    { "STUDIO",  1.0,  1.0, 1.0,  0.0,  0.0,  0.0,   0.0,  0,  0.0,   1.0,    1,     0,   1.0 },
    { "ROOM",    1.0,  0.6, 0.25, 0.0,  0.0,  2.5,   24.0, 16, 0.3,   1.79,   4,     1,   0.9 },
    { "CLUB",    1.0,  0.8, 0.47, 0.1,  5.0,  2.5,   35.0, 16, 0.3,   1.37,   4,     9,   1.0 },
    { "CONCERT", 1.35, 1.2, 1.35, 0.05, 17.0, 3.0,   50.0, 16, 0.3,   0.8299, 4,     3,   1.0 },
    { "ARENA",   2.3,  1.5, 2.3,  0.08, 38.0, 2.0,   80.0, 16, 0.3,   0.6318, 4,     4,   1.0 },
};

// One-pole low-pass pole whose power loss at 5 kHz is W (W <= 1: no low-pass).
double poleForLoss (double W, double c5)
{
    // Written as a negated comparison so that a NaN also ends here; it also keeps W - 1 below from
    // being zero.
    if (! (W > 1.000000000001))
        return 0.0;
    // Setting (1 - 2ac + a^2) / (1 - a)^2 = W gives a^2 - 2ka + 1 = 0. The two roots multiply to
    // 1, so the smaller one is the stable pole. For W = 2 and c5 = 0.5, k is 1.5 and the pole is
    // about 0.382.
    const double k = (W - c5) / (W - 1.0);
    return k - std::sqrt (k * k - 1.0);
}
} // namespace

const double StudioReverb::linesMs16[numLines] = { 17.31, 19.87, 22.13, 24.71, 26.93, 28.57, 30.83, 32.89,
                                                   34.67, 36.79, 38.93, 41.29, 43.61, 46.07, 49.73, 53.27 };
// The first four serve the left input and the last four the right; their different lengths
// decorrelate the two sides.
const double StudioReverb::apMs[numAllPasses] = { 4.31, 3.17, 2.29, 1.51, 4.53, 3.37, 2.41, 1.63 };

const StudioReverb::RoomRecord& StudioReverb::roomData (int index) noexcept
{
    return roomTable[(index >= 0 && index < numRooms) ? index : 0];
}

StudioReverb::StudioReverb()
{
    for (int k = 0; k < 8; ++k)
        rotCos[k] = rotCosNext[k] = 1.0f;
}

//==============================================================================
void StudioReverb::prepare (double newRate)
{
    sampleRate = newRate;
    const double sr = sampleRate;

    // Every line scale in roomTable has to appear here, so that configureRoom can change rooms
    // without allocating. At 48 kHz the longest line is 53.27 ms * 2.3 = 5881 samples, which gets
    // a ring of 8192.
    static constexpr double lineScales[] = { 1.0, 1.35, 2.3 };
    for (int i = 0; i < numLines; ++i)
    {
        long longest = 0;
        for (double s : lineScales)
            longest = std::max (longest, std::lround (linesMs16[i] * s * 0.001 * sr));
        // The margin of 8 matches the one in configureRoom, so a room's mask cannot reach past the
        // buffer.
        lines[(size_t) i].assign ((size_t) nextPowerOfTwo (longest + 8), 0.0f);
    }

    static constexpr double allpassScales[] = { 1.0, 0.6, 0.8, 1.2, 1.5 };
    for (int k = 0; k < numAllPasses; ++k)
    {
        long longest = 0;
        for (double s : allpassScales)
            longest = std::max (longest, std::max (std::lround (apMs[k] * s * 0.001 * sr), 1L));
        allpass[(size_t) k].buffer.assign ((size_t) nextPowerOfTwo (longest + 2), 0.0f);
    }

    // Each room's pre-delay plus its last reflection: ROOM 24 ms, CLUB 40, CONCERT 67, ARENA 118.
    static constexpr double reflectionSpans[] = { 0.024, 0.04, 0.067, 0.118 };
    long longestPre = 0;
    // runSegment writes up to 16 samples into the ring before earlySums reads the oldest ones, so
    // the ring must hold the longest delay plus a whole segment; the 20 extra samples cover that.
    for (double t : reflectionSpans)
        longestPre = std::max (longestPre, std::lround (t * sr) + 20);
    const int preSize = nextPowerOfTwo (longestPre);
    preDelayL.assign ((size_t) preSize, 0.0f);
    preDelayR.assign ((size_t) preSize, 0.0f);
    preMask = preSize - 1;

    fillSigns (inSignL, 7);
    fillSigns (inSignR, 11);
    fillSigns (outSignL, 13);
    fillSigns (outSignR, 6);

    for (int k = 0; k < 8; ++k)
    {
        // Radians per sample, because angleAt multiplies by the sample count. The starting phases
        // are spread by the golden angle so that the eight rotations do not begin together.
        modRate[k] = modRatesPerSecond[k] / sr;
        modPhase[k] = k * goldenAngle;
    }
    modDepth = 1.5;

    // controlUpdate applies this once per 16 samples, giving a 30 ms time constant; at 48 kHz the
    // coefficient is about 0.011.
    smoothCoef = 1.0 - std::exp (-16.0 / (0.03 * sr));

    // The order matters: reset clears by the masks and flags that configureRoom sets, and setNow
    // derives gains from its line times and stage counts.
    configureRoom();
    reset();
    setNow();
}

void StudioReverb::configureRoom()
{
    // Sets only lengths, patterns and counts. Buffer contents and running gains stay as they are,
    // so a room change also needs clearSignal and setNow, or their equivalents, after this.
    const auto& R = roomData (room);
    const double sr = sampleRate;

    maxLineLength = 0;
    double secondsSum = 0.0;
    for (int i = 0; i < numLines; ++i)
    {
        lineLength[i] = (int) std::lround (linesMs16[i] * R.lineScale * 0.001 * sr);
        lineSeconds[i] = lineLength[i] / sr;
        // A short room uses only the front part of the allocated ring; clearSignal clears just
        // that part.
        lineMask[i] = nextPowerOfTwo (lineLength[i] + 8) - 1;
        maxLineLength = std::max (maxLineLength, lineLength[i]);
        secondsSum += lineSeconds[i];
    }
    meanLineSeconds = 0.0625 * secondsSum;

    // An index out of range is treated as room 0 here, in line with the fallback in roomData. Each
    // line then has a single damping pole and no further sections.
    if (room <= 0 || room >= numRooms)
    {
        for (int i = 0; i < numLines; ++i)
        {
            stageCount[i] = 1;
            for (int s = 0; s < 3; ++s)
                stageEnable[s][i] = 0.0f;
        }
        maxStages = 1;
        fillSigns (outSignL, 13);
        fillSigns (outSignR, 6);
    }
    else
    {
        int largest = 0;
        for (int i = 0; i < numLines; ++i)
        {
            // Longer lines get more low-pass sections, since they must lose more treble per pass.
            // In ROOM the unit is 0.25 * 33.4 = 8.35 ms, so the 17.31 ms line gives 2.07 and two
            // stages, while the 53.27 ms line gives 6.4 and is held at four.
            const int F = (int) std::min (std::lround (lineSeconds[i] / (R.decayUnit * 0.0334)), (long) R.maxStages);
            stageCount[i] = std::clamp (F, 1, 4);
            // A 0 or 1 factor on the pole lets all lines run the same section loop: a section with
            // pole 0 passes its input unchanged.
            stageEnable[0][i] = F >= 2 ? 1.0f : 0.0f;
            stageEnable[1][i] = F >= 3 ? 1.0f : 0.0f;
            stageEnable[2][i] = F >= 4 ? 1.0f : 0.0f;
            largest = std::max (largest, stageCount[i]);
        }
        maxStages = std::max (1, largest);
        fillSigns (outSignL, 12);
        fillSigns (outSignR, 3);
    }

    int longestAllPass = 0;
    for (int k = 0; k < numAllPasses; ++k)
    {
        auto& ap = allpass[(size_t) k];
        ap.length = (int) std::max (std::lround (apMs[k] * R.allpassScale * 0.001 * sr), 1L);
        ap.mask = nextPowerOfTwo (ap.length + 2) - 1;
        longestAllPass = std::max (longestAllPass, ap.length);
    }

    // Samples of continuous quiet needed before the network may idle. It must exceed the longest
    // line, so that everything still held in the lines has been checked.
    tailSamples = maxLineLength + 4 * longestAllPass + 64;

    preDelaySamples = (int) std::lround (0.001 * R.preDelayMs * sr);
    reflectionCount = std::min (R.reflectionCount, maxReflections);

    if (reflectionCount <= 0)
    {
        reflectionsOn = preDelaySamples > 0;
        if (reflectionsOn)
            tailSamples += preDelaySamples + 4;
        maxReflectionTime = 0.0;
        // The reflection table keeps its old entries here; a reflectionCount of 0 stops earlySums
        // and computeCoefficients from reading them.
        return;
    }

    reflectionsOn = true;
    const int n = reflectionCount;
    // A fixed seed per room makes the reflection pattern the same on every call. The unsigned
    // product wraps on purpose.
    std::uint32_t state = (std::uint32_t) (R.seed + 1) * 2654435769u;
    auto draw = [&state]
    {
        state = state * 1664525u + 1013904223u;
        // Uses the upper 24 bits, as the low bits of such a generator repeat quickly. The result
        // lies in 0 up to but excluding 1.
        return (double) (state >> 8) / 16777216.0;
    };
    auto drawSign = [&draw] { return draw() < 0.5 ? -1.0 : 1.0; };

    auto delayFor = [&] (double ms) { return (int) std::max (1L, std::lround (ms * 0.001 * sr)); };
    const int firstDelay = delayFor (R.reflectionStart + R.preDelayMs);
    const double spacing = (R.reflectionEnd - R.reflectionStart) / n;

    // Both channels draw from one running sequence, so their patterns differ. The order of draws,
    // jitter before sign, is part of the room's sound: an extra or moved draw changes all later
    // reflections.
    for (int c = 0; c < 2; ++c)
    {
        auto& refl = reflections[c];
        refl[0].delay = firstDelay;
        refl[0].side = c;
        refl[0].gain = drawSign();
        for (int i = 1; i < n; ++i)
        {
            const double jitter = draw();
            // Reflection i falls somewhere inside its own slot, so delays never run backwards. In
            // ROOM a slot is 21.5 / 16 = 1.34 ms; i = 1 with jitter 0.5 lands at 4.52 ms, or 217
            // samples at 48 kHz.
            refl[i].delay = delayFor ((i + jitter) * spacing + R.reflectionStart + R.preDelayMs);
            // Each output starts with its own side's input and then alternates between the two.
            refl[i].side = c == 0 ? (i & 1) : 1 - (i & 1);
            refl[i].gain = drawSign();
        }
    }

    // Gives the set of gains unit energy whatever the count; sixteen reflections get plus or minus
    // 0.25 each.
    const double norm = 1.0 / std::sqrt ((double) n);
    maxReflectionTime = 0.0;
    int longestDelay = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
        {
            auto& r = reflections[c][i];
            r.gain *= norm;
            // Counted from the end of the pre-delay, so a longer pre-delay does not make the
            // reflections quieter.
            r.time = r.delay / sr - preDelaySamples / sr;
            maxReflectionTime = std::max (maxReflectionTime, r.time);
            longestDelay = std::max (longestDelay, r.delay);
        }
    tailSamples += std::max (preDelaySamples, longestDelay) + 4;
}

void StudioReverb::computeCoefficients()
{
    // Writes targets only, from the current size and damp, which may still be on their way to
    // targetSize and targetDamp.
    const auto& R = roomData (room);
    const double sr = sampleRate;
    const double u = 0.0334 * R.decayUnit;

    // Gain left after each u seconds of decay, from 0.756 at size 0 to 0.98 at size 1. Staying
    // below 1 keeps the loop decaying and the logarithm for T60 negative.
    const double base = 0.756 + 0.224 * (double) size;
    const double d = 0.4 * (double) damp + R.dampBase;
    // Base-10 logarithm of the treble power loss per u seconds. With d = 0 it is 0, every loss
    // below becomes 1 and poleForLoss returns no low-pass.
    const double e = std::log10 ((1.0 - 2.0 * d * 0.7933533402912352 + d * d) / ((1.0 - d) * (1.0 - d))) * R.dampScale;
    const double c5 = std::cos (31415.926535897932 / sr);

    for (int i = 0; i < numLines; ++i)
    {
        const double q = lineSeconds[i] / u;
        // Raising to the line's length in units of u makes short and long lines decay at the same
        // rate per second. With base 0.868 and q = 2.07 the gain per pass is about 0.746.
        const double g = std::pow (base, q);
        // The loss is a power of ten, so dividing the exponent shares it equally between the
        // cascaded sections.
        const double perSection = stageCount[i] >= 2 ? q / stageCount[i] : q;
        const double a = poleForLoss (std::pow (10.0, perSection * e), c5);
        // The factor 1 - a cancels the first pole's gain at DC; the later sections do the same
        // with their keep factor, so the line's DC gain stays exactly g.
        lineGainTarget[i] = (float) (g * (1.0 - a));
        linePoleTarget[i] = (float) a;
    }

    // Time to fall by 60 dB: three decades of amplitude, hence 3 * 0.0334 = 0.1002, over the
    // decades lost per unit. With d = 0 and size 1, STUDIO gives about 11.4 s.
    const double T60 = -0.1002 * R.decayUnit
                       / std::log10 ((1.0 - d) * base / std::sqrt (d * d - 2.0 * d * 0.9914448613738104 + 1.0));
    const double gm = std::pow (10.0, -3.0 * meanLineSeconds / T60);
    // gm is the gain of an average pass round the loop. 1 - gm^2 offsets the energy that builds up
    // in a slowly decaying loop, while the T60 factor still lets longer tails be somewhat louder.
    outGainTarget = (float) (std::sqrt ((1.0 - gm * gm) * T60) * R.outputGain);

    if (reflectionCount > 0)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < reflectionCount; ++i)
            {
                const auto& r = reflections[c][i];
                // Reflections fade along the same decay curve as the tail and follow its output
                // gain, so their balance holds when size or damp moves.
                reflGainTarget[c][i] = (float) (r.gain * R.reflectionLevel * (double) outGainTarget * std::pow (base, r.time / u));
            }
        reflPoleTarget = (float) poleForLoss (std::pow (10.0, e * maxReflectionTime / u), c5);
    }
}

void StudioReverb::setNow()
{
    // Uses size and damp as they stand. To jump to new settings, copy the targets into them first,
    // as runSegment does when it goes idle.
    computeCoefficients();
    for (int i = 0; i < numLines; ++i)
    {
        lineGain[i] = lineGainTarget[i];
        linePole[i] = linePoleTarget[i];
        lineGainStep[i] = linePoleStep[i] = 0.0f;
    }
    outGain = outGainTarget;
    outGainStep = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < maxReflections; ++i)
        {
            reflGain[c][i] = reflGainTarget[c][i];
            reflGainStep[c][i] = 0.0f;
        }
    reflPole = reflPoleTarget;
    reflPoleStep = 0.0f;
    gliding = false;
    // The peak in runSegment is measured inside the network, before outGain, so the floor is
    // scaled back by that gain.
    silenceThreshold = silenceFloor / outGain;
}

void StudioReverb::clearSignal()
{
    for (int i = 0; i < numLines; ++i)
    {
        auto& line = lines[(size_t) i];
        // Limited to the current mask, so after a room change configureRoom must run first. Reads
        // go through the same mask and cannot reach what lies beyond it.
        std::fill (line.begin(), line.begin() + std::min ((size_t) lineMask[i] + 1, line.size()), 0.0f);
        dampState[i] = 0.0f;
        for (int s = 0; s < 3; ++s)
            stageState[s][i] = 0.0f;
    }
    for (auto& ap : allpass)
    {
        std::fill (ap.buffer.begin(), ap.buffer.begin() + std::min ((size_t) ap.mask + 1, ap.buffer.size()), 0.0f);
        ap.pos = 0;
    }
    if (reflectionsOn)
    {
        const size_t count = std::min ((size_t) preMask + 1, preDelayL.size());
        std::fill (preDelayL.begin(), preDelayL.begin() + count, 0.0f);
        std::fill (preDelayR.begin(), preDelayR.begin() + std::min (count, preDelayR.size()), 0.0f);
    }
    prePos = 0;
    reflState[0] = reflState[1] = 0.0f;
}

void StudioReverb::reset()
{
    clearSignal();
    writePos = 0;
    // Restarting the clock restarts the modulation phase and the 16-sample grid.
    sampleTime = 0;
    silentCount = 0;
    idle = true;
    justReset = true;
    modAmount = modTarget;
    angleAt (0, rotCos, rotSin);
    for (int k = 0; k < 8; ++k)
    {
        rotCosNext[k] = rotCos[k];
        rotSinNext[k] = rotSin[k];
        rotCosStep[k] = rotSinStep[k] = 0.0f;
    }
}

void StudioReverb::jumpModulation()
{
    modAmount = modTarget;
    angleAt (sampleTime, rotCos, rotSin);
    for (int k = 0; k < 8; ++k)
    {
        // Equal ends and zero steps hold the angle until the next control update computes a new
        // slope.
        rotCosNext[k] = rotCos[k];
        rotSinNext[k] = rotSin[k];
        rotCosStep[k] = rotSinStep[k] = 0.0f;
    }
}

void StudioReverb::angleAt (std::uint64_t t, float* cosOut, float* sinOut) const
{
    for (int k = 0; k < 8; ++k)
    {
        // Computed from absolute time, so phase errors do not accumulate. With modAmount at 0 the
        // angle is 0 and the line pairs pass unrotated.
        const double theta = modDepth * modAmount * std::sin (modRate[k] * (double) t + modPhase[k]);
        cosOut[k] = (float) std::cos (theta);
        sinOut[k] = (float) std::sin (theta);
    }
}

void StudioReverb::earlySums (int channel, float* out, int n) const
{
    std::fill (out, out + n, 0.0f);
    for (int i = 0; i < reflectionCount; ++i)
    {
        const auto& r = reflections[channel][i];
        const float* pre = r.side == 0 ? preDelayL.data() : preDelayR.data();
        // Expects the segment to be in the ring already and prePos still at its first sample;
        // runSegment advances prePos only afterwards.
        const int start = prePos - r.delay;
        const float g = reflGain[channel][i];
        // Reproduces the per-sample ramp locally, because reflGain itself is advanced later, in
        // runSegment's sample loop.
        const float step = gliding ? reflGainStep[channel][i] : 0.0f;
        for (int j = 0; j < n; ++j)
            out[j] += (g + (float) j * step) * pre[(start + j) & preMask];
    }
}

//==============================================================================
void StudioReverb::wake()
{
    idle = false;
    silentCount = 0;
    // sampleTime kept counting while idle, so the modulation resumes where it would have been
    // without the pause.
    angleAt (sampleTime, rotCos, rotSin);
    for (int k = 0; k < 8; ++k)
    {
        rotCosNext[k] = rotCos[k];
        rotSinNext[k] = rotSin[k];
        rotCosStep[k] = rotSinStep[k] = 0.0f;
    }
}

void StudioReverb::controlUpdate()
{
    // The previous cell's ramp has ended; landing exactly on the targets removes the rounding
    // error of 16 additions.
    if (gliding)
    {
        for (int i = 0; i < numLines; ++i)
        {
            lineGain[i] = lineGainTarget[i];
            linePole[i] = linePoleTarget[i];
        }
        outGain = outGainTarget;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < maxReflections; ++i)
                reflGain[c][i] = reflGainTarget[c][i];
        reflPole = reflPoleTarget;
        gliding = false;
    }

    if (! settled)
    {
        const float c = (float) smoothCoef;
        size += c * (targetSize - size);
        damp += c * (targetDamp - damp);
        // An exponential approach would creep on for long, so the last 1e-5 is jumped and the
        // coefficients are computed one final time.
        if (std::abs (targetSize - size) < 1.0e-5f && std::abs (targetDamp - damp) < 1.0e-5f)
        {
            size = targetSize;
            damp = targetDamp;
            settled = true;
        }
        computeCoefficients();
        for (int i = 0; i < numLines; ++i)
        {
            lineGainStep[i] = (lineGainTarget[i] - lineGain[i]) * 0.0625f;
            linePoleStep[i] = (linePoleTarget[i] - linePole[i]) * 0.0625f;
        }
        outGainStep = (outGainTarget - outGain) * 0.0625f;
        for (int c2 = 0; c2 < 2; ++c2)
            for (int i = 0; i < maxReflections; ++i)
                reflGainStep[c2][i] = (reflGainTarget[c2][i] - reflGain[c2][i]) * 0.0625f;
        reflPoleStep = (reflPoleTarget - reflPole) * 0.0625f;
        gliding = true;
        // Taking the larger gain gives the stricter threshold for the whole ramp.
        silenceThreshold = silenceFloor / std::max (outGain, outGainTarget);
    }

    for (int k = 0; k < 8; ++k)
    {
        rotCos[k] = rotCosNext[k];
        rotSin[k] = rotSinNext[k];
    }
    if (modAmount != modTarget)
    {
        // A full change of modulation depth takes half a second: at 48 kHz, 1500 steps of 1/1500.
        const double step = 16.0 / (0.5 * sampleRate);
        modAmount = modAmount < modTarget ? std::min (modAmount + step, modTarget)
                                          : std::max (modAmount - step, modTarget);
    }
    // Aims at the end of this cell and interpolates linearly. Points between two positions on the
    // unit circle lie inside it, so the interpolated rotation cannot add energy to the loop.
    angleAt (sampleTime + 16, rotCosNext, rotSinNext);
    for (int k = 0; k < 8; ++k)
    {
        rotCosStep[k] = (rotCosNext[k] - rotCos[k]) * 0.0625f;
        rotSinStep[k] = (rotSinNext[k] - rotSin[k]) * 0.0625f;
    }
}

void StudioReverb::process (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    int j = 0;
    while (j < n)
    {
        if (idle)
        {
            // Only exact zeros keep the network asleep; any other sample wakes it, however small.
            while (j < n && inL[j] == 0.0f && inR[j] == 0.0f)
            {
                outL[j] = outR[j] = 0.0f;
                ++sampleTime;
                ++j;
            }
            if (j >= n)
                return;
            wake();
        }

        const int cellPos = (int) (sampleTime & (segmentLength - 1));
        if (cellPos == 0)
            controlUpdate();
        // Stops at the next cell boundary: with sampleTime at 40 and 100 samples left, the first
        // stretch is 8 long.
        const int len = std::min (n - j, segmentLength - cellPos);
        // Can advance by less than len when the network goes idle; the loop then continues in the
        // idle branch.
        j += runSegment (inL + j, inR + j, outL + j, outR + j, len);
    }
}

// One stretch of at most one 16-sample cell. Returns the samples done: fewer than n when the
// network fell silent and went idle inside the stretch.
int StudioReverb::runSegment (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    float DL[segmentLength], DR[segmentLength];

    // Input diffusion: four all-passes per channel.
    for (int side = 0; side < 2; ++side)
    {
        const float* in = side == 0 ? inL : inR;
        float* D = side == 0 ? DL : DR;
        for (int j = 0; j < n; ++j)
            D[j] = in[j];
        for (int k = 0; k < 4; ++k)
        {
            auto& ap = allpass[(size_t) (side * 4 + k)];
            float* buf = ap.buffer.data();
            for (int j = 0; j < n; ++j)
            {
                // Read and write alternate sample by sample, so a delay shorter than the segment
                // also works.
                const float d = buf[(ap.pos - ap.length + j) & ap.mask];
                const float v = flush (D[j] + 0.6f * d);
                buf[(ap.pos + j) & ap.mask] = v;
                D[j] = d - 0.6f * v;
            }
            ap.pos = (ap.pos + n) & indexWrap;
        }
    }

    float EL[segmentLength], ER[segmentLength];
    if (reflectionsOn)
    {
        for (int j = 0; j < n; ++j)
        {
            preDelayL[(size_t) ((prePos + j) & preMask)] = flush (DL[j]);
            preDelayR[(size_t) ((prePos + j) & preMask)] = flush (DR[j]);
        }
        earlySums (0, EL, n);
        earlySums (1, ER, n);
    }

    const int sections = maxStages - 1;  // low-pass sections after the first pole
    float pole[3][numLines], keep[3][numLines];
    // Constant gains need these only once per segment; during a glide they are recomputed for each
    // sample below.
    if (! gliding && sections > 0)
        for (int s = 0; s < sections; ++s)
            for (int i = 0; i < numLines; ++i)
            {
                pole[s][i] = stageEnable[s][i] * linePole[i];
                keep[s][i] = 1.0f - pole[s][i];
            }

    for (int j = 0; j < n; ++j)
    {
        if (reflectionsOn)
        {
            reflState[0] = flush ((1.0f - reflPole) * EL[j] + reflPole * reflState[0]);
            reflState[1] = flush ((1.0f - reflPole) * ER[j] + reflPole * reflState[1]);
            prePos = (prePos + 1) & indexWrap;
        }

        float r[numLines];
        // All lines are read before any is written, since the mixing below feeds every line from
        // all the others. One writePos serves them all through their own masks.
        for (int i = 0; i < numLines; ++i)
            r[i] = lines[(size_t) i][(size_t) ((writePos - lineLength[i]) & lineMask[i])];

        float sumL = 0.0f, sumR = 0.0f;
        for (int i = 0; i < numLines; ++i)
        {
            sumL += outSignL[i] * r[i];
            sumR += outSignR[i] * r[i];
        }
        const float yL = outGain * sumL;
        const float yR = outGain * sumR;

        if (gliding && sections > 0)
            for (int s = 0; s < sections; ++s)
                for (int i = 0; i < numLines; ++i)
                {
                    pole[s][i] = stageEnable[s][i] * linePole[i];
                    keep[s][i] = 1.0f - pole[s][i];
                }

        float v[numLines];
        for (int i = 0; i < numLines; ++i)
        {
            float e = dampState[i] = flush (lineGain[i] * r[i] + linePole[i] * dampState[i]);
            for (int s = 0; s < sections; ++s)
                e = stageState[s][i] = flush (keep[s][i] * e + pole[s][i] * stageState[s][i]);
            v[i] = e;
        }

        // Rotation of the line pairs (k, k + 8).
        for (int k = 0; k < 8; ++k)
        {
            // A rotation preserves the pair's energy, so modulation changes the mixing without
            // changing the decay.
            const float a = v[k], b = v[k + 8];
            v[k] = rotCos[k] * a - rotSin[k] * b;
            v[k + 8] = rotSin[k] * a + rotCos[k] * b;
        }

        // Unnormalised Hadamard matrix in Sylvester order, by butterflies.
        for (int h = 1; h < numLines; h <<= 1)
            for (int i = 0; i < numLines; i += h << 1)
                for (int m = i; m < i + h; ++m)
                {
                    // The complete transform multiplies energy by 16, or amplitude by 4; the 0.25
                    // at the write-back undoes this, leaving the decay to the line gains and
                    // poles.
                    const float a = v[m], b = v[m + h];
                    v[m] = a + b;
                    v[m + h] = a - b;
                }

        const float dl = DL[j], dr = DR[j];
        float peak = std::max (std::abs (dl), std::abs (dr));
        for (int i = 0; i < numLines; ++i)
        {
            const float w = flush (0.25f * v[i] + inSignL[i] * dl + inSignR[i] * dr);
            lines[(size_t) i][(size_t) (writePos & lineMask[i])] = w;
            peak = std::max (peak, std::abs (w));
        }

        outL[j] = reflectionsOn ? yL + reflState[0] : yL;
        outR[j] = reflectionsOn ? yR + reflState[1] : yR;

        for (int k = 0; k < 8; ++k)
        {
            rotCos[k] += rotCosStep[k];
            rotSin[k] += rotSinStep[k];
        }
        if (gliding)
        {
            for (int i = 0; i < numLines; ++i)
            {
                lineGain[i] += lineGainStep[i];
                linePole[i] += linePoleStep[i];
            }
            outGain += outGainStep;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < maxReflections; ++i)
                    reflGain[c][i] += reflGainStep[c][i];
            reflPole += reflPoleStep;
        }
        writePos = (writePos + 1) & indexWrap;
        ++sampleTime;

        // The input is read here after the output was written, so the output buffers must not be
        // the input buffers.
        if (inL[j] == 0.0f && inR[j] == 0.0f && peak < silenceThreshold)
            ++silentCount;
        else
            silentCount = 0;

        if (silentCount >= tailSamples)
        {
            // The rest of the tail is dropped at once. With nothing left sounding, size and damp
            // can jump to their targets without a glide.
            clearSignal();
            idle = true;
            silentCount = 0;
            size = targetSize;
            damp = targetDamp;
            setNow();
            settled = true;
            // Sample j has already been output and counted in sampleTime, so the caller must
            // resume after it.
            return j + 1;
        }
    }
    return n;
}
} // namespace Corvelle
