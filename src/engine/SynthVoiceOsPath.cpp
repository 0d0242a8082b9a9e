// The oversampled render path of SynthVoice (STANDARD and STUDIO): oscillators, sub and noise at
// the oversampled rate, mixed, driven and brought down through the path's halfband decimator with
// the ladder running inside the decimation, or the matched state-variable filter at the host rate.
// Everything is arranged to sound as a render at the 48 kHz reference would.
#include "engine/Lagrange.h"
#include "engine/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float levelFloor = 1.0e-5f;
constexpr int H = SynthVoice::historySize;

inline float clampf (float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

// Saw, Pulse, Triangle, Supersaw and Hollow carry polyBLEP steps and are smoothed by the kernel;
// Sine, Fold, Glass and anything unknown are smooth already.
inline bool isBlepWave (int w) noexcept
{
    return w == WavetableOscillator::Saw || w == WavetableOscillator::Pulse || w == WavetableOscillator::Triangle
           || w == WavetableOscillator::Supersaw || w == WavetableOscillator::Hollow;
}

inline bool isFoldWave (int w) noexcept { return w == WavetableOscillator::Fold || w == WavetableOscillator::Glass; }
} // namespace

float SynthVoice::delayedControl (const float* now, const float* ring, int i, int delay) const noexcept
{
    if (i >= delay)
        return now[i - delay];
    const int back = std::min (delay - i, ringSize);
    return ring[(ringPos - back + ringSize) % ringSize];
}

void SynthVoice::renderOsPath (OsPath& path, Bank& bank, WavetableOscillator& sub, int numSamples,
                               int numChannels, float* left, float* right) noexcept
{
    const int F = path.osFactor;
    const int N = F * numSamples;
    const bool stereo = numChannels >= 2;

    // 1. Set-up: unison gains once per sub-block, the current part of the groups cleared.
    const int n = unisonVoices;
    float gainL[maxUnison], gainR[maxUnison], spreadX[maxUnison];
    for (int k = 0; k < n; ++k)
    {
        spreadX[k] = WavetableOscillator::unisonPosition (k, n);
        WavetableOscillator::unisonPan (k, n, unisonSpread, gainL[k], gainR[k]);
        gainL[k] /= 2.0f * (float) n;
        gainR[k] /= 2.0f * (float) n;
    }

    // A sub-block without a panned unison copy puts the same samples into both channels: while that
    // has held since the last reset, only the left channel is computed and the right one copies it.
    bool centred = true;
    for (int j = 0; j < numOscs && centred; ++j)
        if (oscUnison[(size_t) j])
            for (int k = 0; k < n; ++k)
                if (gainL[k] != gainR[k])
                    centred = false;
    if (! centred)
        path.copyLeftStatesToRight();
    const bool mirror = path.rightMirrorsLeft;
    const int C = mirror ? 1 : 2;

    for (int c = 0; c < C; ++c)
    {
        std::fill_n (path.blepGroup[(size_t) c].data() + H, N, 0.0f);
        std::fill_n (path.smoothGroup[(size_t) c].data() + H, N, 0.0f);
    }

    // 2. Oscillators, each copy stepped Fo sub-samples per host sample with level and shape ramped.
    bool anyFoldWave = false;
    for (int j = 0; j < numOscs; ++j)
    {
        const int w = (int) oscWave[(size_t) j];
        int Fo = F;
        float* outL;
        float* outR;
        if (path.foldDoubleRate && isFoldWave (w))
        {
            Fo = 2 * F;
            if (! anyFoldWave)
                for (int c = 0; c < C; ++c)
                    std::fill_n (foldSum[c], 2 * N, 0.0f);
            anyFoldWave = true;
            outL = foldSum[0];
            outR = foldSum[1];
        }
        else
        {
            auto& group = isBlepWave (w) ? path.blepGroup : path.smoothGroup;
            outL = group[0].data() + H;
            outR = group[1].data() + H;
        }

        // A silent oscillator (the usual case for the unused ones) costs one scan of its levels.
        bool audible = false;
        for (int i = 0; i < numSamples && ! audible; ++i)
            audible = ! (ctlLevel[j][i] < levelFloor);
        if (! audible)
            continue;

        const bool unison = oscUnison[(size_t) j];
        const int copies = unison ? n : 1;
        const float invFo = 1.0f / (float) Fo;
        const int No = numSamples * Fo;

        // Level ramp and shapes are the same for every copy of the oscillator: computed once here.
        // A host sample whose level is below the floor gets a zero ramp and renders nothing.
        bool active[maxSubBlock];
        bool shapeMoves[maxSubBlock];
        float heldShape[maxSubBlock];
        bool anyActive = false;
        {
            float lastLevel = prevLevel[(size_t) j];
            float lastShape = prevShape[(size_t) j];
            for (int i = 0; i < numSamples; ++i)
            {
                const float level = ctlLevel[j][i];
                const float shape = ctlShape[j][i];
                const float fromLevel = lastLevel;
                const float fromShape = lastShape;
                lastLevel = level;
                lastShape = shape;
                float* ramp = oscRamp + i * Fo;
                active[i] = ! (level < levelFloor);
                if (! active[i])
                {
                    std::fill_n (ramp, Fo, 0.0f);
                    continue;
                }
                anyActive = true;
                const float levelStep = (level - fromLevel) * invFo;
                for (int u = 0; u < Fo; ++u)
                    ramp[u] = fromLevel + (float) (u + 1) * levelStep;

                shapeMoves[i] = shape != fromShape;
                if (shapeMoves[i])
                {
                    const float shapeStep = (shape - fromShape) * invFo;
                    float* shapes = oscShapes + i * Fo;
                    for (int u = 0; u < Fo; ++u)
                        shapes[u] = clampf (fromShape + (float) (u + 1) * shapeStep, 0.0f, 1.0f);
                }
                else
                {
                    heldShape[i] = clampf (shape, 0.0f, 1.0f);
                }
            }
        }
        if (! anyActive)
            continue;

        for (int k = 0; k < copies; ++k)
        {
            auto& o = bank[(size_t) j][(size_t) k];
            const float gl = unison ? gainL[k] : WavetableOscillator::singleCopyGain;
            const float gr = unison ? gainR[k] : WavetableOscillator::singleCopyGain;

            // Every sub-sample of the copy first, then ramped and panned in one loop the compiler
            // can vectorise.
            for (int i = 0; i < numSamples; ++i)
            {
                float* ys = copyOut + i * Fo;
                if (! active[i])
                {
                    std::fill_n (ys, Fo, 0.0f);
                    continue;
                }

                o.setFrequency (unison ? WavetableOscillator::unisonFrequency (spreadX[k], ctlDetune[i], ctlFreq[j][i])
                                       : ctlFreq[j][i]);
                o.beginOversampledSample (Fo);
                if (shapeMoves[i])
                {
                    o.renderSubSamples (ys, Fo, oscShapes + i * Fo);
                }
                else
                {
                    o.shape = heldShape[i];
                    o.renderSubSamples (ys, Fo, nullptr);
                }
                o.endOversampledSample();
            }

            const float* ramp = oscRamp;
            const float* ys = copyOut;
            if (mirror)
            {
                for (int u = 0; u < No; ++u)
                    outL[u] += ys[u] * ramp[u] * gl;
            }
            else
            {
                for (int u = 0; u < No; ++u)
                {
                    const float y = ys[u] * ramp[u];
                    outL[u] += y * gl;
                    outR[u] += y * gr;
                }
            }
        }
    }

    // 3. The double-rate Fold/Glass stream comes down to the oversampled rate.
    if (path.foldDoubleRate)
    {
        for (int c = 0; c < C; ++c)
        {
            float* dst = path.foldGroup[(size_t) c].data() + H;
            if (anyFoldWave)
            {
                const float* src = foldSum[c];
                for (int m = 0; m < N; ++m)
                    dst[m] = path.foldStage.decimate (c, src[2 * m], src[2 * m + 1]);
            }
            else
            {
                std::fill_n (dst, N, 0.0f);
            }
        }
        if (! anyFoldWave)
            path.foldStage.reset();
    }

    // 4. Sub oscillator: level fixed, no pan; at level 0 its phases run on without rendering.
    {
        const int w = (int) sub.waveform;
        auto& group = isBlepWave (w) ? path.blepGroup : path.smoothGroup;
        float* outL = group[0].data() + H;
        float* outR = group[1].data() + H;
        const float level = subLevel;

        for (int i = 0; i < numSamples; ++i)
        {
            sub.setFrequency (ctlSubFreq[i]);
            if (level > 0.0f)
            {
                sub.beginOversampledSample (F);
                for (int u = 0; u < F; ++u)
                {
                    const float y = sub.renderSubSample (u) * level;
                    outL[i * F + u] += y;
                    if (! mirror)
                        outR[i * F + u] += y;
                }
                sub.endOversampledSample();
            }
            else
            {
                sub.advanceOversampledWithoutRender();
            }
        }
    }

    // 5. Noise into the smooth group: on the 48 kHz grid when off the reference rate, else host noise upsampled.
    {
        float* outL = path.smoothGroup[0].data() + H;
        float* outR = path.smoothGroup[1].data() + H;

        if (path.offReferenceRate && noiseOnGrid)
        {
            if (noiseLevel <= 0.0f)
            {
                // Re-aligned to the grid clock, so the noise restarts in step with the 48 kHz grid.
                path.noiseRead = (std::int64_t) std::floor (gridNoiseClock);
                path.noiseWritten = 0;
                path.noisePos = 1.0;
                path.gridNoiseUpsampler.reset();
            }
            else
            {
                const int factor = path.gridNoiseFactor;
                const double step = (double) factor * 48000.0 / path.osRate;
                auto& ring = path.noiseRing;
                float up[8];
                for (int o = 0; o < N; ++o)
                {
                    const auto p = (std::int64_t) std::floor (path.noisePos);
                    while (path.noiseWritten <= p + 2)
                    {
                        const float v = path.noiseRead < gridNoiseCount ? gridNoise[path.noiseRead % 256] : 0.0f;
                        const int count = path.gridNoiseUpsampler.process (v * noiseLevel, up);
                        for (int u = 0; u < count; ++u)
                            ring[(size_t) ((path.noiseWritten + u) & 63)] = up[u];
                        path.noiseWritten += factor;
                        path.noiseRead += 1;
                    }
                    const float a = p <= 0 ? 0.0f : ring[(size_t) ((p - 1) & 63)];
                    const float b = ring[(size_t) (p & 63)];
                    const float c = ring[(size_t) ((p + 1) & 63)];
                    const float d = ring[(size_t) ((p + 2) & 63)];
                    const float value = Corvelle::lagrange4 (a, b, c, d, (float) (path.noisePos - (double) p));
                    outL[o] += value;
                    if (! mirror)
                        outR[o] += value;
                    path.noisePos += step;
                }
            }
        }
        else if (noiseLevel > 0.0f)
        {
            float up[8];
            for (int i = 0; i < numSamples; ++i)
            {
                const int count = path.noiseUpsampler.process (ctlNoise[i] * noiseLevel, up);
                for (int u = 0; u < count && u < F; ++u)
                {
                    outL[i * F + u] += up[u];
                    if (! mirror)
                        outR[i * F + u] += up[u];
                }
            }
        }
    }

    // 6. Alignment: the BLEP group through the triangle kernel, every stream on one delay.
    {
        const int D = path.padDelay + path.foldDelay;
        const int taps = path.blepKernelTaps;
        const int centre = path.blepKernelCentre;
        const float* kernel = path.blepKernel.data();
        for (int c = 0; c < C; ++c)
        {
            const float* blep = path.blepGroup[(size_t) c].data();
            const float* smooth = path.smoothGroup[(size_t) c].data();
            const float* fold = path.foldGroup[(size_t) c].data();
            float* mix = osMix[c];
            // Tap by tap over the whole sub-block so the loops vectorise; every sample still sums
            // its terms in the same order.
            std::copy_n (smooth + H - D - centre, N, mix);
            for (int p = 0; p < taps; ++p)
            {
                const float kp = kernel[p];
                const float* from = blep + H - D - p;
                for (int o = 0; o < N; ++o)
                    mix[o] += kp * from[o];
            }
            if (path.foldDoubleRate)
            {
                const float* from = fold + H - path.padDelay - centre;
                for (int o = 0; o < N; ++o)
                    mix[o] += from[o];
            }
        }

        if (N > 0)
            for (int c = 0; c < C; ++c)
            {
                auto keepHistory = [N] (auto& buffer) { std::copy_n (buffer.data() + N, H, buffer.data()); };
                keepHistory (path.blepGroup[(size_t) c]);
                keepHistory (path.smoothGroup[(size_t) c]);
                if (path.foldDoubleRate)
                    keepHistory (path.foldGroup[(size_t) c]);
            }
    }

    // 7. Fold equaliser: once Fold or Glass has been chosen it stays on until the path is reset.
    if (path.foldDoubleRate)
    {
        if (anyFoldWave)
            path.foldEqActive = true;
        if (path.foldEqActive)
            for (int c = 0; c < C; ++c)
            {
                float* mix = osMix[c];
                for (auto& b : path.foldEq)
                {
                    float s1 = b.s1[c], s2 = b.s2[c];
                    for (int o = 0; o < N; ++o)
                    {
                        const float x = mix[o];
                        const float y = b.b0 * x + s1;
                        s1 = b.b1 * x - b.a1 * y + s2;
                        s2 = b.b2 * x - b.a2 * y;
                        mix[o] = y;
                    }
                    b.s1[c] = s1;
                    b.s2[c] = s2;
                }
            }
    }

    // 8. Drive at the oversampled rate.
    {
        const float drive = std::max (filterDrive, 1.0f);
        for (int c = 0; c < C; ++c)
            for (int o = 0; o < N; ++o)
                osMix[c][o] = std::tanh (std::tanh (osMix[c][o]) * drive);
    }

    // 9. Filter and amp per host sample, with the controls delayed as far as the audio is.
    if (filterType == 1)
    {
        const auto& table = *path.ladderTable;
        // The ring holds the last eight outputs of the last stage; the feedback can reach no further.
        int whole = std::max (1, table.loopDelay.whole);
        auto frac = (float) table.loopDelay.frac;
        if (whole >= 8)
        {
            whole = 8;
            frac = 0.0f;
        }
        const int stagesBefore = path.ladderStages;
        const int totalStages = path.decimator.numStages;
        const int ladderChannels = stereo && ! mirror ? 2 : 1;

        // Down to the ladder rate for the whole sub-block first, the ladder per host sample (its
        // coefficients move with the controls), then the rest of the way in one pass: every stage
        // still takes its samples in time order.
        int m = 0;
        for (int ch = 0; ch < ladderChannels; ++ch)
            m = path.decimator.processRange (ch, osMix[ch], N, 0, stagesBefore);
        m = numSamples > 0 ? m / numSamples : 0;

        for (int i = 0; i < numSamples; ++i)
        {
            const float c = delayedControl (ctlCutoff, cutoffRing, i, path.ladderControlDelay);
            const float r = std::min (delayedControl (ctlRes, resRing, i, path.ladderControlDelay), 1.0f);
            Corvelle::RateMatch::LadderTable::Coefs co;
            table.lookup (c, r, filterMode, co);
            const float g = co.g, k = co.k, g1 = 1.0f - co.g;

            for (int ch = 0; ch < ladderChannels; ++ch)
            {
                float* buf = osMix[ch] + i * m;
                auto& lad = path.osLadder[(size_t) ch];
                for (int s = 0; s < m; ++s)
                {
                    const float x = buf[s];
                    float fb = lad.ring[(lad.index - whole + 8) & 7];
                    if (frac != 0.0f)
                        fb = fb * (1.0f - frac) + lad.ring[(lad.index - whole - 1 + 16) & 7] * frac;
                    const float t = std::tanh (k * fb);
                    lad.s[0] = g * (x - t) + g1 * lad.s[0];
                    lad.s[1] = g * lad.s[0] + g1 * lad.s[1];
                    lad.s[2] = g * lad.s[1] + g1 * lad.s[2];
                    lad.s[3] = g * lad.s[2] + g1 * lad.s[3];
                    lad.ring[lad.index] = lad.s[3];
                    lad.index = (lad.index + 1) & 7;
                    buf[s] = co.mix[0] * x + co.mix[1] * lad.s[0] + co.mix[2] * lad.s[1] + co.mix[3] * lad.s[2]
                             + co.mix[4] * lad.s[3];
                }
            }
        }

        for (int ch = 0; ch < ladderChannels; ++ch)
            path.decimator.processRange (ch, osMix[ch], numSamples * m, stagesBefore, totalStages);

        for (int i = 0; i < numSamples; ++i)
        {
            const float a = delayedControl (ctlAmp, ampRing, i, commonLatency);
            left[i] = osMix[0][i] * a;
            right[i] = (ladderChannels == 2 ? osMix[1][i] : osMix[0][i]) * a;
        }
    }
    else
    {
        auto& svf = path.matchedSvf;
        const auto* table = svfTable.get();
        // The whole sub-block comes down in one pass per channel: each stage still takes its samples
        // in time order, so the result is that of one host sample at a time.
        const int stages = path.decimator.numStages;
        path.decimator.processRange (0, osMix[0], N, 0, stages);
        if (stereo && ! mirror)
            path.decimator.processRange (1, osMix[1], N, 0, stages);

        for (int i = 0; i < numSamples; ++i)
        {
            const float xl = osMix[0][i];
            const float xr = stereo && ! mirror ? osMix[1][i] : 0.0f;

            const float c = delayedControl (ctlCutoff, cutoffRing, i, commonLatency);
            const float r = delayedControl (ctlRes, resRing, i, commonLatency);
            svf.updateCoefficients (table, c, r, filterMode);

            const float a = delayedControl (ctlAmp, ampRing, i, commonLatency);
            const float yl = svf.process (0, xl);
            left[i] = yl * a;
            right[i] = (stereo && ! mirror ? svf.process (1, xr) : yl) * a;
        }
    }
}
