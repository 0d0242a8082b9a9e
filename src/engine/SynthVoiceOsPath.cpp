// The oversampled render path of SynthVoice (STANDARD and STUDIO): oscillators, sub and noise at
// the oversampled rate, mixed, driven and brought down through the path's halfband decimator with
// the ladder running inside the decimation, or the matched state-variable filter at the host rate.
// Everything is arranged to sound as a render at the 48 kHz reference would.
#include "engine/Clamp.h"
#include "engine/Lagrange.h"
#include "engine/SilenceFloor.h"
#include "engine/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
using Corvelle::levelFloor;
constexpr int H = OversampledPath::historySize;

using Corvelle::clampf;

// Saw, Pulse, Triangle, Supersaw and Hollow carry polyBLEP steps and are smoothed by the kernel;
// Sine, Fold, Glass and anything unknown are smooth already.
inline bool isBlepWave (int w) noexcept
{
    return w == WavetableOscillator::Saw || w == WavetableOscillator::Pulse || w == WavetableOscillator::Triangle
           || w == WavetableOscillator::Supersaw || w == WavetableOscillator::Hollow;
}

inline bool isFoldWave (int w) noexcept { return w == WavetableOscillator::Fold || w == WavetableOscillator::Glass; }

// from + (u + 1) step for u < n; the usual counts have loops of their own that vectorise.
template <int N>
void rampFixed (float* out, float from, float step) noexcept
{
    for (int u = 0; u < N; ++u)
        out[u] = from + (float) (u + 1) * step;
}

void rampInto (float* out, int n, float from, float step) noexcept
{
    switch (n)
    {
        case 4:  rampFixed<4> (out, from, step); return;
        case 8:  rampFixed<8> (out, from, step); return;
        case 16: rampFixed<16> (out, from, step); return;
        default:
            for (int u = 0; u < n; ++u)
                out[u] = from + (float) (u + 1) * step;
    }
}
} // namespace

float SynthVoice::delayedControl (const float* now, const float* ring, int i, int delay) const noexcept
{
    if (i >= delay)
        return now[i - delay];
    const int back = std::min (delay - i, ringSize);
    return ring[(ringPos - back + ringSize) % ringSize];
}

void SynthVoice::renderOsPath (OversampledPath& path, Bank& bank, WavetableOscillator& sub, int numSamples,
                               int numChannels, float* left, float* right) noexcept
{
    auto b = beginOsBlock (path, numSamples, numChannels);
    renderOscillatorsOs (b, bank);
    foldDownDoubleRate (b);
    renderSubOs (b, sub);
    renderNoiseOs (b);
    alignStreams (b);
    applyFoldEq (b);
    applyDriveOs (b);
    if (filterType == 1)
        filterLadderOs (b, left, right);
    else
        filterSvfOs (b, left, right);
}

// 1. Set-up: unison gains once per sub-block, the one-channel shortcut decided, the current part of
// the groups cleared.
SynthVoice::OsBlock SynthVoice::beginOsBlock (OversampledPath& path, int numSamples, int numChannels) noexcept
{
    const int F = path.osFactor;
    OsBlock b { path, F, numSamples, F * numSamples, numChannels >= 2, true, 1, {}, false };
    const int n = unisonVoices;
    b.unison.set (n, unisonSpread, 2.0f * (float) n);

    // A sub-block without a panned unison copy puts the same samples into both channels: while that
    // has held since the last reset, only the left channel is computed and the right one copies it.
    bool centred = centredShortcut;
    for (int j = 0; j < numOscs && centred; ++j)
        if (oscUnison[(size_t) j])
            centred = b.unison.centred();
    if (! centred)
        path.copyLeftStatesToRight();
    b.mirror = path.rightMirrorsLeft;
    b.channels = b.mirror ? 1 : 2;

    for (int c = 0; c < b.channels; ++c)
    {
        std::fill_n (path.blepGroup[(size_t) c].data() + H, b.length, 0.0f);
        std::fill_n (path.smoothGroup[(size_t) c].data() + H, b.length, 0.0f);
    }
    return b;
}

// 2. Oscillators, each copy stepped Fo sub-samples per host sample with level and shape ramped.
void SynthVoice::renderOscillatorsOs (OsBlock& b, Bank& bank) noexcept
{
    auto& path = b.path;
    for (int j = 0; j < numOscs; ++j)
    {
        const int w = (int) oscWave[(size_t) j];
        int Fo = b.factor;
        float* outL;
        float* outR;
        if (path.foldDoubleRate && isFoldWave (w))
        {
            Fo = 2 * b.factor;
            if (! b.anyFoldWave)
                for (int c = 0; c < b.channels; ++c)
                    std::fill_n (foldSum[c], 2 * b.length, 0.0f);
            b.anyFoldWave = true;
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
        for (int i = 0; i < b.numSamples && ! audible; ++i)
            audible = ! (ctl.level[j][i] < levelFloor);
        if (! audible)
            continue;

        OscRamp ramp;
        prepareOscRamp (b, j, Fo, ramp);
        if (! ramp.anyActive)
            continue;

        const int copies = oscUnison[(size_t) j] ? unisonVoices : 1;
        if (copies > 1 && canRenderCopiesTogether (bank[(size_t) j], copies, b.numSamples, ramp))
        {
            expandOscRamp (b, Fo, ramp);
            renderCopiesOs (b, bank[(size_t) j], j, Fo, ramp, outL, outR);
            continue;
        }
        renderEachCopyOs (b, bank[(size_t) j], j, copies, Fo, ramp, outL, outR);
    }
}

// The copies one at a time: in one run with the mixing in the kernel where they can, else with the
// level ramp written out once for all of them.
void SynthVoice::renderEachCopyOs (const OsBlock& b, Bank::value_type& copies, int osc, int count, int Fo,
                                   const OscRamp& r, float* outL, float* outR) noexcept
{
    bool expanded = false;
    for (int k = 0; k < count; ++k)
    {
        auto& o = copies[(size_t) k];
        if (renderCopyRunOs (b, o, osc, k, Fo, r, outL, outR))
            continue;
        if (! expanded)
            expandOscRamp (b, Fo, r);
        expanded = true;
        renderCopyOs (b, o, osc, k, Fo, r, outL, outR);
    }
}

// Level ramp and shapes are the same for every copy of the oscillator: computed once. A host sample
// whose level is below the floor renders nothing.
void SynthVoice::prepareOscRamp (const OsBlock& b, int osc, int Fo, OscRamp& r) noexcept
{
    const float invFo = 1.0f / (float) Fo;
    float lastLevel = prevLevel[(size_t) osc];
    float lastShape = prevShape[(size_t) osc];
    for (int i = 0; i < b.numSamples; ++i)
    {
        const float level = ctl.level[osc][i];
        const float shape = ctl.shape[osc][i];
        const float fromLevel = lastLevel;
        const float fromShape = lastShape;
        lastLevel = level;
        lastShape = shape;
        r.active[i] = ! (level < levelFloor);
        if (! r.active[i])
        {
            r.allActiveAndHeld = false;
            continue;
        }
        r.anyActive = true;
        r.from[i] = fromLevel;
        r.step[i] = (level - fromLevel) * invFo;

        r.shapeMoves[i] = shape != fromShape;
        if (r.shapeMoves[i])
        {
            r.allActiveAndHeld = false;
            const float shapeStep = (shape - fromShape) * invFo;
            float* shapes = oscShapes + i * Fo;
            for (int u = 0; u < Fo; ++u)
                shapes[u] = clampf (fromShape + (float) (u + 1) * shapeStep, 0.0f, 1.0f);
        }
        else
        {
            r.heldShape[i] = clampf (shape, 0.0f, 1.0f);
        }
    }
}

// The level ramp of every sub-sample (zero where the host sample is silent), for the copies that
// do not mix in the kernel.
void SynthVoice::expandOscRamp (const OsBlock& b, int Fo, const OscRamp& r) noexcept
{
    for (int i = 0; i < b.numSamples; ++i)
    {
        float* ramp = oscRamp + i * Fo;
        if (r.active[i])
            rampInto (ramp, Fo, r.from[i], r.step[i]);
        else
            std::fill_n (ramp, Fo, 0.0f);
    }
}

void SynthVoice::copyGains (const OsBlock& b, int osc, int k, float& left, float& right) const noexcept
{
    const bool unison = oscUnison[(size_t) osc];
    left = unison ? b.unison.left[k] : WavetableOscillator::singleCopyGain;
    right = unison ? b.unison.right[k] : WavetableOscillator::singleCopyGain;
}

// A copy with a SIMD kernel for its wave, whose sub-block is all active at held shapes off the
// 48 kHz grid, steps through the sub-block in one run and is rendered, ramped and panned in one
// kernel call.
bool SynthVoice::renderCopyRunOs (const OsBlock& b, WavetableOscillator& o, int osc, int k, int Fo,
                                  const OscRamp& r, float* outL, float* outR) noexcept
{
    if (! (r.allActiveAndHeld && o.gridRatio <= 0.0 && ! o.freshStart && ! o.triangleResync && b.numSamples > 0
           && VoiceSimd::hasSubSampleKernel ((int) o.waveform) && o.kinkCorrection && o.detunedSecondBlep))
        return false;

    const float* hz = ctl.freq[osc];
    if (oscUnison[(size_t) osc])
    {
        for (int i = 0; i < b.numSamples; ++i)
            copyHz[i] = Unison::frequency (b.unison.x[k], ctl.detune[i], ctl.freq[osc][i]);
        hz = copyHz;
    }
    auto& steps = copySteps;
    o.stepOversampledRun (hz, b.numSamples, Fo, steps.start, steps.start2, steps.sub);
    for (int i = 0; i < b.numSamples; ++i)
    {
        steps.render[i] = true;
        steps.shape[i] = r.heldShape[i];
    }
    o.shape = r.heldShape[b.numSamples - 1];
    steps.waveform = (int) o.waveform;
    steps.numSamples = b.numSamples;
    steps.subSamples = Fo;
    steps.rampFrom = r.from;
    steps.rampStep = r.step;
    copyGains (b, osc, k, steps.gainL, steps.gainR);
    steps.mirror = b.mirror;
    steps.outL = outL;
    steps.outR = outR;
    VoiceSimd::renderSubSamples (steps);
    return true;
}

// Host sample by host sample: those at a held shape, past the copy's first sub-sample, go to the
// SIMD kernel when the wave has one; the rest render here.
void SynthVoice::renderCopyStepsOs (const OsBlock& b, WavetableOscillator& o, int osc, int k, int Fo,
                                    const OscRamp& r) noexcept
{
    const bool unison = oscUnison[(size_t) osc];
    auto& steps = copySteps;
    const bool kernel = VoiceSimd::hasSubSampleKernel ((int) o.waveform) && o.kinkCorrection && o.detunedSecondBlep;
    bool anyKernel = false;
    for (int i = 0; i < b.numSamples; ++i)
    {
        float* ys = copyOut + i * Fo;
        steps.render[i] = false;
        if (! r.active[i])
        {
            std::fill_n (ys, Fo, 0.0f);
            continue;
        }

        o.setFrequency (unison ? Unison::frequency (b.unison.x[k], ctl.detune[i], ctl.freq[osc][i]) : ctl.freq[osc][i]);
        o.beginOversampledSample (Fo);
        if (kernel && ! r.shapeMoves[i] && ! o.freshStart && ! o.triangleResync)
        {
            // What renderSubSamples leaves behind, the sub-samples themselves aside.
            steps.render[i] = anyKernel = true;
            steps.start[i] = o.stepPhase;
            steps.start2[i] = o.stepPhase2;
            steps.sub[i] = o.subIncrement;
            steps.shape[i] = o.shape = r.heldShape[i];
            o.increment = o.subIncrement;
            o.subIndex = (float) Fo;
        }
        else if (r.shapeMoves[i])
        {
            o.renderSubSamples (ys, Fo, oscShapes + i * Fo);
        }
        else
        {
            o.shape = r.heldShape[i];
            o.renderSubSamples (ys, Fo, nullptr);
        }
        o.endOversampledSample();
    }
    if (anyKernel)
    {
        steps.waveform = (int) o.waveform;
        steps.numSamples = b.numSamples;
        steps.subSamples = Fo;
        steps.out = copyOut;
        steps.outL = steps.outR = nullptr;
        VoiceSimd::renderSubSamples (steps);
    }
}

// One copy: every sub-sample first, then ramped and panned in one loop the compiler can vectorise.
void SynthVoice::renderCopyOs (const OsBlock& b, WavetableOscillator& o, int osc, int k, int Fo,
                               const OscRamp& r, float* outL, float* outR) noexcept
{
    float gl, gr;
    copyGains (b, osc, k, gl, gr);
    renderCopyStepsOs (b, o, osc, k, Fo, r);

    const int No = b.numSamples * Fo;
    const float* ramp = oscRamp;
    const float* ys = copyOut;
    if (b.mirror)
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

// The copies of a unison oscillator go through the SIMD kernel unless a copy seeds its Triangle on
// this sub-block (a fresh start or a resync) or a balanced Triangle is shaped (its gain follows the
// pitch copy by copy).
bool SynthVoice::canRenderCopiesTogether (const Bank::value_type& copies, int n, int numSamples,
                                          const OscRamp& r) const noexcept
{
    const auto& first = copies[0];
    if (! VoiceSimd::hasOsKernel ((int) first.waveform) || ! first.kinkCorrection || ! first.detunedSecondBlep)
        return false;
    for (int k = 0; k < n; ++k)
        if (copies[(size_t) k].freshStart || copies[(size_t) k].triangleResync)
            return false;
    if (first.waveform == WavetableOscillator::Triangle && first.balancedTriangle)
        for (int i = 0; i < numSamples; ++i)
            if (r.active[i] && (r.shapeMoves[i] || r.heldShape[i] != 0.5f))
                return false;
    return true;
}

// All copies of one oscillator: their phases stepped host sample by host sample exactly as one copy
// is, then every sub-sample of every copy rendered side by side in SIMD lanes and mixed.
void SynthVoice::renderCopiesOs (const OsBlock& b, Bank::value_type& copies, int osc, int Fo, const OscRamp& r,
                                 float* outL, float* outR) noexcept
{
    const int n = unisonVoices;
    constexpr int W = VoiceSimd::Lanes::width;
    float lastShape = copies[0].shape;
    for (int i = 0; i < b.numSamples; ++i)
    {
        if (! r.active[i])
            continue;
        float* shapes = osShapeRun + i * Fo;
        if (r.shapeMoves[i])
            std::copy_n (oscShapes + i * Fo, Fo, shapes);
        else
            std::fill_n (shapes, Fo, r.heldShape[i]);
        lastShape = shapes[Fo - 1];
    }

    // On the 48 kHz grid the copies step host sample by host sample as one copy does; off it the
    // kernel steps them itself.
    const bool onGrid = copies[0].gridRatio > 0.0;
    for (int k = 0; k < n; ++k)
    {
        auto& o = copies[(size_t) k];
        if (onGrid)
            stepCopyOnGrid (b, o, osc, k, Fo, r);
        else
        {
            osLanes.phase[k] = o.phase;
            osLanes.phase2[k] = o.phase2;
            osLanes.frequency[k] = o.frequency;
            osLanes.increment[k] = o.increment;
            osLanes.position[k] = b.unison.x[k];
        }
        osIntegrator[k] = o.integrator;
        osGainL[k] = b.unison.left[k];
        osGainR[k] = b.unison.right[k];
    }
    for (int k = n; k < W; ++k)
        osIntegrator[k] = osGainL[k] = osGainR[k] = 0.0f;

    VoiceSimd::OsBlock block;
    block.waveform = (int) copies[0].waveform;
    block.copies = n;
    block.numSamples = b.numSamples;
    block.subSamples = Fo;
    block.mirror = b.mirror;
    block.leak = copies[0].leak;
    block.active = r.active;
    block.shape = osShapeRun;
    block.ramp = oscRamp;
    block.gainL = osGainL;
    block.gainR = osGainR;
    block.steps = onGrid ? &osSteps : nullptr;
    block.lanes = &osLanes;
    block.hz = ctl.freq[osc];
    block.detune = ctl.detune;
    block.hostRate = (float) copies[0].sampleRate;
    block.integrator = osIntegrator;
    block.outL = outL;
    block.outR = outR;
    VoiceSimd::renderOs (block);

    bool any = false;
    for (int i = 0; i < b.numSamples; ++i)
        any = any || r.active[i];
    for (int k = 0; k < n; ++k)
    {
        auto& o = copies[(size_t) k];
        o.integrator = osIntegrator[k];
        if (! any)
            continue;
        o.shape = lastShape;
        if (! onGrid)
        {
            o.phase = osLanes.phase[k];
            o.phase2 = osLanes.phase2[k];
            o.frequency = osLanes.frequency[k];
            o.increment = osLanes.increment[k];
        }
    }
}

// One copy's steps on the 48 kHz grid for every active host sample of the sub-block.
void SynthVoice::stepCopyOnGrid (const OsBlock& b, WavetableOscillator& o, int osc, int k, int Fo,
                                 const OscRamp& r) noexcept
{
    constexpr int W = VoiceSimd::Lanes::width;
    const float x = b.unison.x[k];
    for (int i = 0; i < b.numSamples; ++i)
    {
        if (! r.active[i])
            continue;
        o.setFrequency (Unison::frequency (x, ctl.detune[i], ctl.freq[osc][i]));
        o.beginOversampledSample (Fo);
        osSteps.phase[i * W + k] = o.stepPhase;
        osSteps.phase2[i * W + k] = o.stepPhase2;
        osSteps.sub[i * W + k] = o.subIncrement;
        o.endOversampledSample();
        o.increment = o.subIncrement; // as the sub-samples leave it on the grid
    }
}

// 3. The double-rate Fold/Glass stream comes down to the oversampled rate.
void SynthVoice::foldDownDoubleRate (OsBlock& b) noexcept
{
    auto& path = b.path;
    if (! path.foldDoubleRate)
        return;

    for (int c = 0; c < b.channels; ++c)
    {
        float* dst = path.foldGroup[(size_t) c].data() + H;
        if (b.anyFoldWave)
        {
            const float* src = foldSum[c];
            for (int m = 0; m < b.length; ++m)
                dst[m] = path.foldStage.decimate (c, src[2 * m], src[2 * m + 1]);
        }
        else
        {
            std::fill_n (dst, b.length, 0.0f);
        }
    }
    if (! b.anyFoldWave)
        path.foldStage.reset();
}

// 4. Sub oscillator: level fixed, no pan; at level 0 its phases run on without rendering.
void SynthVoice::renderSubOs (OsBlock& b, WavetableOscillator& sub) noexcept
{
    const int F = b.factor;
    const int w = (int) sub.waveform;
    auto& group = isBlepWave (w) ? b.path.blepGroup : b.path.smoothGroup;
    float* outL = group[0].data() + H;
    float* outR = group[1].data() + H;
    const float level = subLevel;

    if (! (level > 0.0f))
    {
        sub.advanceOversampledRunWithoutRender (ctl.subFreq, b.numSamples);
        return;
    }
    for (int i = 0; i < b.numSamples; ++i)
    {
        sub.setFrequency (ctl.subFreq[i]);
        sub.beginOversampledSample (F);
        for (int u = 0; u < F; ++u)
        {
            const float y = sub.renderSubSample (u) * level;
            outL[i * F + u] += y;
            if (! b.mirror)
                outR[i * F + u] += y;
        }
        sub.endOversampledSample();
    }
}

// 5. Noise into the smooth group: on the 48 kHz grid when off the reference rate, else host noise upsampled.
void SynthVoice::renderNoiseOs (OsBlock& b) noexcept
{
    auto& path = b.path;
    float* outL = path.smoothGroup[0].data() + H;
    float* outR = path.smoothGroup[1].data() + H;

    if (path.offReferenceRate && noiseOnGrid)
    {
        if (noiseLevel <= 0.0f)
            // Re-aligned to the grid clock, so the noise restarts in step with the 48 kHz grid.
            path.restartGridNoise ((std::int64_t) std::floor (gridNoiseClock));
        else
            renderGridNoiseOs (b, outL, outR);
    }
    else if (noiseLevel > 0.0f)
    {
        const int F = b.factor;
        float up[8];
        for (int i = 0; i < b.numSamples; ++i)
        {
            const int count = path.noiseUpsampler.process (ctl.noise[i] * noiseLevel, up);
            for (int u = 0; u < count && u < F; ++u)
            {
                outL[i * F + u] += up[u];
                if (! b.mirror)
                    outR[i * F + u] += up[u];
            }
        }
    }
}

// The 48 kHz grid noise, upsampled and read at the oversampled rate through a Lagrange interpolator.
void SynthVoice::renderGridNoiseOs (OsBlock& b, float* outL, float* outR) noexcept
{
    auto& path = b.path;
    const int factor = path.gridNoiseFactor;
    const double step = (double) factor * 48000.0 / path.osRate;
    auto& ring = path.noiseRing;
    float up[8];
    for (int o = 0; o < b.length; ++o)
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
        const float b0 = ring[(size_t) (p & 63)];
        const float c = ring[(size_t) ((p + 1) & 63)];
        const float d = ring[(size_t) ((p + 2) & 63)];
        const float value = Corvelle::lagrange4 (a, b0, c, d, (float) (path.noisePos - (double) p));
        outL[o] += value;
        if (! b.mirror)
            outR[o] += value;
        path.noisePos += step;
    }
}

// 6. Alignment: the BLEP group through the triangle kernel, every stream on one delay.
void SynthVoice::alignStreams (OsBlock& b) noexcept
{
    auto& path = b.path;
    const int N = b.length;
    const int D = path.padDelay + path.foldDelay;
    const int centre = path.blepKernelCentre;
    for (int c = 0; c < b.channels; ++c)
    {
        VoiceSimd::AlignBlock a;
        a.smooth = path.smoothGroup[(size_t) c].data() + H - D - centre;
        a.blep = path.blepGroup[(size_t) c].data() + H - D;
        a.fold = path.foldDoubleRate ? path.foldGroup[(size_t) c].data() + H - path.padDelay - centre : nullptr;
        a.kernel = path.blepKernel.data();
        a.taps = path.blepKernelTaps;
        a.length = N;
        a.out = osMix[c];
        VoiceSimd::align (a);
    }

    if (N > 0)
        for (int c = 0; c < b.channels; ++c)
        {
            auto keepHistory = [N] (auto& buffer) { std::copy_n (buffer.data() + N, H, buffer.data()); };
            keepHistory (path.blepGroup[(size_t) c]);
            keepHistory (path.smoothGroup[(size_t) c]);
            if (path.foldDoubleRate)
                keepHistory (path.foldGroup[(size_t) c]);
        }
}

// 7. Fold equaliser: once Fold or Glass has been chosen it stays on until the path is reset.
void SynthVoice::applyFoldEq (OsBlock& b) noexcept
{
    auto& path = b.path;
    if (! path.foldDoubleRate)
        return;
    if (b.anyFoldWave)
        path.foldEqActive = true;
    if (path.foldEqActive)
        for (int c = 0; c < b.channels; ++c)
            for (auto& section : path.foldEq)
                section.process (c, osMix[c], b.length);
}

// 8. Drive at the oversampled rate.
void SynthVoice::applyDriveOs (OsBlock& b) noexcept
{
    const float drive = std::max (filterDrive, 1.0f);
    for (int c = 0; c < b.channels; ++c)
        VoiceSimd::drive (osMix[c], b.length, drive);
}

// 9a. Ladder inside the decimation, amp per host sample, with the controls delayed as far as the
// audio is.
void SynthVoice::filterLadderOs (OsBlock& b, float* left, float* right) noexcept
{
    auto& path = b.path;
    const int numSamples = b.numSamples;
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
    const int ladderChannels = b.stereo && ! b.mirror ? 2 : 1;

    // Down to the ladder rate for the whole sub-block first, the ladder per host sample (its
    // coefficients move with the controls), then the rest of the way in one pass: every stage
    // still takes its samples in time order.
    int m = 0;
    for (int ch = 0; ch < ladderChannels; ++ch)
        m = path.decimator.processRange (ch, osMix[ch], b.length, 0, stagesBefore);
    m = numSamples > 0 ? m / numSamples : 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const float c = delayedControl (ctl.cutoff, cutoffRing, i, path.ladderControlDelay);
        const float r = std::min (delayedControl (ctl.res, resRing, i, path.ladderControlDelay), 1.0f);
        Corvelle::RateMatch::LadderTable::Coefs co;
        table.lookup (c, r, filterMode, co);
        for (int ch = 0; ch < ladderChannels; ++ch)
            path.ladder.process (ch, osMix[ch] + i * m, m, co, whole, frac);
    }

    for (int ch = 0; ch < ladderChannels; ++ch)
        path.decimator.processRange (ch, osMix[ch], numSamples * m, stagesBefore, totalStages);

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = delayedControl (ctl.amp, ampRing, i, latency);
        left[i] = osMix[0][i] * a;
        right[i] = (ladderChannels == 2 ? osMix[1][i] : osMix[0][i]) * a;
    }
}

// 9b. Decimation, then the matched state-variable filter and amp per host sample.
void SynthVoice::filterSvfOs (OsBlock& b, float* left, float* right) noexcept
{
    auto& path = b.path;
    auto& svf = path.matchedSvf;
    const auto* table = svfTable.get();
    const bool both = b.stereo && ! b.mirror;
    // The whole sub-block comes down in one pass per channel: each stage still takes its samples
    // in time order, so the result is that of one host sample at a time.
    const int stages = path.decimator.numStages;
    path.decimator.processRange (0, osMix[0], b.length, 0, stages);
    if (both)
        path.decimator.processRange (1, osMix[1], b.length, 0, stages);

    for (int i = 0; i < b.numSamples; ++i)
    {
        const float xl = osMix[0][i];
        const float xr = both ? osMix[1][i] : 0.0f;

        const float c = delayedControl (ctl.cutoff, cutoffRing, i, latency);
        const float r = delayedControl (ctl.res, resRing, i, latency);
        svf.updateCoefficients (table, c, r, filterMode);

        const float a = delayedControl (ctl.amp, ampRing, i, latency);
        const float yl = svf.process (0, xl);
        left[i] = yl * a;
        right[i] = (both ? svf.process (1, xr) : yl) * a;
    }
}
