#pragma once

#include "engine/DspConstants.h"
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

// The voice's sound source: eight analytic waveforms computed sample by sample from a phase in
// [0, 1), with no stored tables. Steps are smoothed with polyBLEP residuals, slope changes with
// BLAMP residuals, and the triangle is a leaky integral of a band-limited square.
//
// A plain aggregate: the voice, the parameter push and the render paths write the fields directly.
// Everything here runs on the audio thread without allocation (the choice table is built once,
// thread-safely, on first use).
//
// How a voice drives one copy
// ---------------------------
// Preparation (SynthVoice::prepare), every live copy and the sub:  osc.prepare (hostRate);
// Path set-up (SynthVoice::configureBank), every copy and the sub:
//     osc.configureForPath (oversampled, osRate, hostRate);
//     oversampled = the path is STANDARD or STUDIO; osRate = that path's OsPath::osRate (ignored for ECO).
// Full note start, every live copy:  osc.startNote (r1, r2, true)  for a unison copy started at random
//     phases; osc.startNote (0.0f, 0.0f, false) for every other copy and for the sub oscillator.
// Waveform choice, SynthVoice::setOscWave (int osc, int choice):
//     const auto w = WavetableOscillator::waveformForChoice (choice);
//     oscWave[osc] = w;  then  waveform = w  for all eight copies of oscillator osc in both banks
//     (nothing else is touched: a Triangle chosen mid-note continues from its integrator).
// Shape from the parameter push: write osc.shape directly.
//
// ECO (host rate), one host sample:
//     osc.shape = shape;  osc.setFrequency (hz);  const float y = osc.renderHostSample();
// Oversampled, one host sample of Fo sub-samples (steps on the 48 kHz grid when gridRatio > 0):
//     osc.setFrequency (hz);  osc.beginOversampledSample (Fo);
//     for (int j = 0; j < Fo; ++j) { osc.shape = rampedShape (j + 1); y[j] = osc.renderSubSample (j); }
//     osc.endOversampledSample();
// Oversampled sub oscillator at sub level 0 (its phases run on, nothing is rendered):
//     osc.setFrequency (hz);  osc.advanceOversampledWithoutRender();
// A copy whose oscillator level is below Corvelle::levelFloor for a host sample is not called at all for it.
//
// Unison copy k of n (n = unisonVoices when the oscillator's unison is on, else 1), see Unison:
//     x = Unison::position (k, n);  hz = Unison::frequency (x, ctlDetune, ctlFreq);
//     Unison::pan (k, n, unisonSpread, c, s);  gains c / (2n) left and s / (2n) right;
//     an oscillator without unison renders copy 0 at ctlFreq (clamped by setFrequency) with
//     singleCopyGain on both sides.
class WavetableOscillator
{
public:
    enum Waveform : int
    {
        Saw = 0,
        Pulse = 1,
        Triangle = 2,
        Sine = 3,
        Supersaw = 4,
        Fold = 5,
        Glass = 6,
        Hollow = 7
    };

    double sampleRate = 44100.0;       // host rate, at least 1
    float frequency = 440.0f;          // Hz, 0..20000
    float phase = 0.0f;                // [0, 1)
    float phase2 = 0.0f;               // [0, 1), runs at 1.0073 times the main rate; Supersaw only
    float increment = 440.0f / 44100.0f;  // per rendered sample, 0..0.49
    float shape = 0.5f;                // 0..1, 0.5 neutral
    float integrator = 0.0f;           // Triangle state, within -1.2..1.2
    Waveform waveform = Saw;
    bool freshStart = false;           // started at a random phase: seed the Triangle on the first sample
    float hostStep = 0.0f;             // oversampled: phase advance per host sample
    float stepPhase = 0.0f;            // oversampled: phases at the start of the host sample
    float stepPhase2 = 0.0f;
    float subIncrement = 0.0f;         // oversampled: phase advance per sub-sample
    float subIndex = 0.0f;             // oversampled: sub-samples rendered in this host sample
    float leak = 0.995f;               // Triangle leak per rendered sample
    double leakDouble = 0.995;
    bool detunedSecondBlep = false;    // Supersaw's second residual follows its own increment
    bool kinkCorrection = false;       // BLAMP corrections of Saw, Sine and Hollow
    bool balancedTriangle = false;     // zero-mean Triangle levels with gain normalisation
    bool triangleResync = false;       // oversampled: re-seed a balanced Triangle at the next sub-sample
    float gainWidth = -1.0f;           // key of the cached triangleGain
    float gainIncrement = -1.0f;
    float gainLeak = -1.0f;
    float triangleGain = 1.0f;
    double gridRatio = 0.0;            // 48000 / host rate while phases step on the 48 kHz grid; 0 = off
    double gridPos = 0.0;              // position of the host sample after the last grid tick, in ticks
    float gridIncrement = 0.0f;        // phase advance per 48 kHz tick
    float tickPhase = 0.0f;            // phases at the last grid tick
    float tickPhase2 = 0.0f;
    float prevGridIncrement = 0.0f;
    bool hasPrevGridIncrement = false;

    static constexpr float secondPhaseRatio = 1.0073f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float maxIncrement = 0.49f;
    static constexpr float singleCopyGain = 0.35355338f;  // per side, an oscillator without unison

    //==============================================================================================
    // Rendering at the current phases; advances no phase.
    float renderSample() noexcept;

    // The Triangle integrator's value at the current phase had the current frequency and shape
    // played for ever; 0 when the increment is not positive.
    float triangleSteadyState() const noexcept;

    float sawKinkCorrection() const noexcept;
    float sineKinkCorrection() const noexcept;
    // Signed sum of the Hollow wave's twelve clip-corner residuals; writes the slope scale.
    float hollowKinkSum (float amount, float& scale) const noexcept;

    //==============================================================================================
    // Set-up, per copy.
    void prepare (double hostRate) noexcept;
    void configureForPath (bool oversampled, double oversampledRate, double hostRate) noexcept;
    void startNote (float startPhase, float startPhase2, bool randomStart) noexcept;

    // frequency = hz clamped to 0..20000; increment = frequency / sampleRate clamped to 0..0.49.
    void setFrequency (float hz) noexcept;

    // ECO: fresh-start rule, renderSample, host-rate phase advance.
    float renderHostSample() noexcept;
    void advanceHostRate() noexcept;

    // Oversampled stepping (on the 48 kHz grid when gridRatio > 0).
    void beginOversampledSample (int subSamples) noexcept;
    float renderSubSample (int j) noexcept;
    // Sub-samples 0..count-1 of the current host sample into out, as renderSubSample would give them;
    // shapes, when not null, holds the shape of each sub-sample (else the shape stays).
    void renderSubSamples (float* out, int count, const float* shapes) noexcept;
    void endOversampledSample() noexcept;
    void advanceOversampledWithoutRender() noexcept;

    // Off the 48 kHz grid (gridRatio 0), `count` host samples whose sub-samples a SIMD kernel renders
    // at a held shape: for each, the phases at its start and the advance per sub-sample, with the
    // copy left as setFrequency (hz[i]), beginOversampledSample, renderSubSamples and
    // endOversampledSample leave it (the shape aside). Not for a copy that still seeds its Triangle.
    void stepOversampledRun (const float* hz, int count, int subSamples, float* start, float* start2, float* sub) noexcept;
    // setFrequency (hz[i]) and advanceOversampledWithoutRender for `count` host samples.
    void advanceOversampledRunWithoutRender (const float* hz, int count) noexcept;

    //==============================================================================================
    // The waveform of a wave parameter choice (an index into Corvelle::waveNames(), the
    // choice list of osc1_wave .. osc4_wave): negative gives the first, too large the last.
    static Waveform waveformForChoice (int choice);

private:
    // Caches of values that only change with their inputs (kept across notes, like the gain).
    double logLeakKey = -1.0;          // leakDouble the cached logarithm belongs to
    double negLogLeak = 0.0;           // -ln (leakDouble)
    float hollowAmountKey = -1.0f;     // Hollow amount the cached corner values belong to
    float hollowCorner = 0.0f;         // asin (0.3 / amount)
    float hollowSlope = 0.0f;          // sqrt (1 - (0.3 / amount)^2) * amount * 10 pi
    float incrementKey = -1.0f;        // frequency the cached increments belong to
    double incrementRateKey = 0.0;     // and the sample rate
    float hostIncrementCache = 0.0f;   // frequency / sampleRate, clamped
    float gridIncrementCache = 0.0f;   // frequency / 48000, clamped

    // The increments change only with the pitch: the divisions run when it moves.
    void updateIncrements() noexcept
    {
        if (frequency == incrementKey && sampleRate == incrementRateKey)
            return;
        incrementKey = frequency;
        incrementRateKey = sampleRate;
        hostIncrementCache = std::clamp (frequency / (float) sampleRate, 0.0f, maxIncrement);
        gridIncrementCache = std::clamp (frequency / 48000.0f, 0.0f, maxIncrement);
    }

    static constexpr float twoPi = Corvelle::twoPiF;
    static constexpr float pi = Corvelle::piF;
    static constexpr float tenPi = (float) (10.0 * Corvelle::pi);
    static constexpr float integratorLimit = 1.2f;

    static float polyBlep (float t, float dt) noexcept;
    static float wrapDistance (float d) noexcept;
    static float wrapUnit (float x) noexcept;
    static float clampIntegrator (float x) noexcept;
    static float bendPoint (float s) noexcept { return 0.64f * s + 0.18f; }
    static float bend (float t, float k) noexcept;
    static float triangleWidth (float s) noexcept { return 0.6f * s + 0.2f; }
    static float plainTriangleSlope (float t, float dt, float w) noexcept;

    float blamp (float d) const noexcept;
    template <int W> float renderAs() noexcept;
    template <int W> void renderSubSamplesAs (float* __restrict out, int count, const float* __restrict shapes) noexcept;
    void updateTriangleGain (float width) noexcept;
    void computeTriangleGain (float width) noexcept;
    void updateHollowCorner (float amount) noexcept;
    float hollowCornerSum (float amount, float& scale) noexcept;
    float hollowCornersAt (float corner) const noexcept;
    void seedIntegratorIfTriangle() noexcept;
    void seedTriangleOnFirstSubSample() noexcept;
    void advanceGridTicks() noexcept;
};

//==================================================================================================
// The per-sample work is called from the render paths in other translation units for every copy
// and every (sub-)sample, so it lives here where it can be inlined.

inline float WavetableOscillator::polyBlep (float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;
    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

inline float WavetableOscillator::wrapDistance (float d) noexcept
{
    if (d > 0.5f)
        return d - 1.0f;
    if (d < -0.5f)
        return d + 1.0f;
    return d;
}

inline float WavetableOscillator::wrapUnit (float x) noexcept
{
    while (x >= 1.0f)
        x -= 1.0f;
    return x;
}

inline float WavetableOscillator::clampIntegrator (float x) noexcept
{
    return std::clamp (x, -integratorLimit, integratorLimit);
}

inline float WavetableOscillator::bend (float t, float k) noexcept
{
    return t < k ? 0.5f * t / k : 0.5f + 0.5f * (t - k) / (1.0f - k);
}

inline float WavetableOscillator::plainTriangleSlope (float t, float dt, float w) noexcept
{
    float v = t < w ? 1.0f : -1.0f;
    if (dt > 0.0f)
    {
        float t2 = t - w;
        if (t2 < 0.0f)
            t2 += 1.0f;
        v += polyBlep (t, dt) - polyBlep (t2, dt);
    }
    return v;
}

inline float WavetableOscillator::blamp (float d) const noexcept
{
    const float dt = increment;
    if (dt <= 0.0f)
        return 0.0f;
    // Outside the residual's reach the quotient below is at least 1: skip the division.
    const float distance = std::abs (wrapDistance (d));
    if (distance >= dt)
        return 0.0f;
    const float a = distance / dt;
    if (a >= 1.0f)
        return 0.0f;
    const float r = 1.0f - a;
    return r * r * r * (1.0f / 6.0f);
}

inline float WavetableOscillator::sawKinkCorrection() const noexcept
{
    const float k = bendPoint (shape);
    const float dt = increment;
    const float change = 1.0f / (1.0f - k) - 1.0f / k;
    return change * dt * blamp (phase - k) - change * dt * blamp (phase);
}

inline float WavetableOscillator::sineKinkCorrection() const noexcept
{
    const float k = bendPoint (shape);
    const float dt = increment;
    return (pi / k - pi / (1.0f - k)) * dt * (blamp (phase - k) + blamp (phase));
}

inline void WavetableOscillator::updateTriangleGain (float width) noexcept
{
    if (width == gainWidth && increment == gainIncrement && leak == gainLeak)
        return;
    computeTriangleGain (width);
}

inline float WavetableOscillator::hollowCornerSum (float amount, float& scale) noexcept
{
    // As hollowKinkSum, with the corner angle and slope cached per amount.
    if (amount != hollowAmountKey)
        updateHollowCorner (amount);
    scale = hollowSlope * increment;
    if (increment <= 0.0f)
        return 0.0f;
    return hollowCornersAt (hollowCorner);
}

inline float WavetableOscillator::hollowCornersAt (float c) const noexcept
{
    // The six clipped humps' corners: rising ones add, falling ones subtract.
    const float toPhase = 1.0f / tenPi;
    const float t = phase;
    float positive = 0.0f, negative = 0.0f;
    for (int hump = 0; hump < 3; ++hump)
    {
        const float base = 2.0f * pi * (float) hump;  // 0, 2pi, 4pi
        positive += blamp (t - (base + c) * toPhase);
        positive += blamp (t - (base + pi - c) * toPhase);
        negative += blamp (t - (base + 5.0f * pi + c) * toPhase);
        negative += blamp (t - (base + 6.0f * pi - c) * toPhase);
    }
    return negative - positive;
}

template <int W>
forcedinline float WavetableOscillator::renderAs() noexcept
{
    const float t = phase;
    const float dt = increment;
    const float s = shape;

    if constexpr (W == Saw)
    {
        const float u = bend (t, bendPoint (s));
        float y = 2.0f * u - 1.0f - polyBlep (t, dt);
        if (kinkCorrection && s != 0.5f)
            y += sawKinkCorrection();
        return y;
    }
    else if constexpr (W == Pulse)
    {
        const float w = 0.84f * s + 0.08f;
        float y = t < w ? 1.0f : -1.0f;
        if (dt > 0.0f)
        {
            float t2 = t - w;
            if (t2 < 0.0f)
                t2 += 1.0f;
            y += polyBlep (t, dt) - polyBlep (t2, dt);
        }
        return y;
    }
    else if constexpr (W == Triangle)
    {
        const float w = triangleWidth (s);
        if (balancedTriangle && s != 0.5f)
        {
            const float a = 0.5f / w;
            const float b = 0.5f / (1.0f - w);
            float v = t < w ? a : -b;
            if (dt > 0.0f)
            {
                const float c = (a + b) * 0.5f;
                float t2 = t - w;
                if (t2 < 0.0f)
                    t2 += 1.0f;
                v += c * polyBlep (t, dt) - c * polyBlep (t2, dt);
            }
            integrator = clampIntegrator (integrator + 2.0f * dt * v) * leak;
            updateTriangleGain (w);
            return integrator * 1.8f * triangleGain;
        }
        integrator = clampIntegrator (integrator + 2.0f * dt * plainTriangleSlope (t, dt, w)) * leak;
        return integrator * 1.8f;
    }
    else if constexpr (W == Sine)
    {
        const float k = bendPoint (s);
        float y = std::sin (twoPi * bend (t, k));
        if (kinkCorrection && s != 0.5f)
            y += sineKinkCorrection();
        return y;
    }
    else if constexpr (W == Supersaw)
    {
        const float dt2 = detunedSecondBlep ? secondPhaseRatio * dt : dt;
        const float a = 2.0f * t - 1.0f - polyBlep (t, dt);
        const float b = 2.0f * phase2 - 1.0f - polyBlep (phase2, dt2);
        return (a * 0.6f + b * (0.5f * s + 0.5f)) * 0.85f;
    }
    else if constexpr (W == Fold)
    {
        return std::sin (std::sin (twoPi * t) * (6.5f * s + 1.0f));
    }
    else if constexpr (W == Glass)
    {
        return std::sin (twoPi * t + (2.6f * s + 0.4f) * std::sin (twoPi * t * (4.0f * s + 2.0f)));
    }
    else if constexpr (W == Hollow)
    {
        float q = t < 0.5f ? 1.0f : -1.0f;
        if (dt > 0.0f)
        {
            float t2 = t - 0.5f;
            if (t2 < 0.0f)
                t2 += 1.0f;
            q += polyBlep (t, dt) - polyBlep (t2, dt);
        }
        const float m = 0.45f * s + 0.1f;
        float y = std::clamp (0.7f * q + m * std::sin (tenPi * t), -1.0f, 1.0f);
        if (kinkCorrection && m > 0.3f)
        {
            float scale = 0.0f;
            const float sum = hollowCornerSum (m, scale);
            y += sum * scale;
        }
        return y;
    }
    else
    {
        return 0.0f;
    }
}

inline float WavetableOscillator::renderSample() noexcept
{
    switch (waveform)
    {
        case Saw:      return renderAs<Saw>();
        case Pulse:    return renderAs<Pulse>();
        case Triangle: return renderAs<Triangle>();
        case Sine:     return renderAs<Sine>();
        case Supersaw: return renderAs<Supersaw>();
        case Fold:     return renderAs<Fold>();
        case Glass:    return renderAs<Glass>();
        case Hollow:   return renderAs<Hollow>();
        default:       return 0.0f;
    }
}

inline void WavetableOscillator::setFrequency (float hz) noexcept
{
    // Written so that a NaN reads as 0 Hz rather than poisoning the phase.
    frequency = hz > 0.0f ? std::min (hz, maxFrequency) : 0.0f;
    updateIncrements();
    increment = hostIncrementCache;
}

inline float WavetableOscillator::renderHostSample() noexcept
{
    if (freshStart)
    {
        freshStart = false;
        seedIntegratorIfTriangle();
    }
    const float y = renderSample();
    advanceHostRate();
    return y;
}

inline void WavetableOscillator::advanceHostRate() noexcept
{
    phase = wrapUnit (phase + increment);
    phase2 = wrapUnit (phase2 + secondPhaseRatio * increment);
}

inline void WavetableOscillator::beginOversampledSample (int subSamples) noexcept
{
    updateIncrements();
    increment = hostIncrementCache;
    float start = phase, start2 = phase2;
    if (gridRatio > 0.0)
    {
        gridIncrement = gridIncrementCache;
        hostStep = (float) (gridRatio * gridIncrement);
        tickPhase = phase;
        tickPhase2 = phase2;
        // Interpolate between grid ticks: the host sample lies gridPos ticks past the last one.
        auto fractional = [] (double x)
        {
            x -= std::floor (x);
            const auto f = (float) x;
            return (f >= 1.0f || f < 0.0f) ? 0.0f : f;
        };
        start = fractional ((double) phase + gridPos * gridIncrement);
        start2 = fractional ((double) phase2 + (double) secondPhaseRatio * gridPos * gridIncrement);
    }
    else
    {
        hostStep = increment;
    }
    stepPhase = start;
    stepPhase2 = start2;
    subIncrement = hostStep * (1.0f / (float) std::max (subSamples, 1));
    subIndex = 0.0f;
}

inline float WavetableOscillator::renderSubSample (int j) noexcept
{
    const float offset = (float) j * subIncrement;
    phase = wrapUnit (stepPhase + offset);
    phase2 = wrapUnit (stepPhase2 + secondPhaseRatio * offset);
    subIndex = (float) (j + 1);
    increment = subIncrement;  // the residuals span one oversampled sample

    if (freshStart || triangleResync)
        seedTriangleOnFirstSubSample();
    return renderSample();
}

template <int W>
inline void WavetableOscillator::renderSubSamplesAs (float* __restrict out, int count, const float* __restrict shapes) noexcept
{
    int j = 0;
    if (count > 0 && (freshStart || triangleResync))
    {
        // The first sub-sample may seed the Triangle: the general route.
        if (shapes != nullptr)
            shape = shapes[0];
        out[0] = renderSubSample (0);
        j = 1;
    }

    // The same steps as renderSubSample, with the waveform chosen once for the whole run.
    const float start = stepPhase, start2 = stepPhase2, sub = subIncrement;
    increment = sub;  // the residuals span one oversampled sample
    if (shapes != nullptr)
    {
        for (; j < count; ++j)
        {
            const float offset = (float) j * sub;
            phase = wrapUnit (start + offset);
            phase2 = wrapUnit (start2 + secondPhaseRatio * offset);
            shape = shapes[j];
            out[j] = renderAs<W>();
        }
    }
    else
    {
        for (; j < count; ++j)
        {
            const float offset = (float) j * sub;
            phase = wrapUnit (start + offset);
            phase2 = wrapUnit (start2 + secondPhaseRatio * offset);
            out[j] = renderAs<W>();
        }
    }
    subIndex = (float) count;
}

inline void WavetableOscillator::renderSubSamples (float* out, int count, const float* shapes) noexcept
{
    switch (waveform)
    {
        case Saw:      renderSubSamplesAs<Saw> (out, count, shapes); break;
        case Pulse:    renderSubSamplesAs<Pulse> (out, count, shapes); break;
        case Triangle: renderSubSamplesAs<Triangle> (out, count, shapes); break;
        case Sine:     renderSubSamplesAs<Sine> (out, count, shapes); break;
        case Supersaw: renderSubSamplesAs<Supersaw> (out, count, shapes); break;
        case Fold:     renderSubSamplesAs<Fold> (out, count, shapes); break;
        case Glass:    renderSubSamplesAs<Glass> (out, count, shapes); break;
        case Hollow:   renderSubSamplesAs<Hollow> (out, count, shapes); break;
        default:       renderSubSamplesAs<-1> (out, count, shapes); break;
    }
}

inline void WavetableOscillator::endOversampledSample() noexcept
{
    if (gridRatio > 0.0)
    {
        phase = tickPhase;
        phase2 = tickPhase2;
        advanceGridTicks();
    }
    else
    {
        increment = hostStep;
        phase = wrapUnit (stepPhase + hostStep);
        phase2 = wrapUnit (stepPhase2 + secondPhaseRatio * hostStep);
    }
}

inline void WavetableOscillator::stepOversampledRun (const float* hz, int count, int subSamples, float* start,
                                                     float* start2, float* sub) noexcept
{
    if (count <= 0)
        return;
    const float perSub = 1.0f / (float) std::max (subSamples, 1);
    float p = phase, p2 = phase2;
    for (int i = 0; i < count; ++i)
    {
        const float h = hz[i];
        frequency = h > 0.0f ? std::min (h, maxFrequency) : 0.0f;
        updateIncrements();
        const float step = hostIncrementCache;
        start[i] = p;
        start2[i] = p2;
        sub[i] = step * perSub;
        p = wrapUnit (p + step);
        p2 = wrapUnit (p2 + secondPhaseRatio * step);
    }
    phase = p;
    phase2 = p2;
    increment = hostStep = hostIncrementCache;
    stepPhase = start[count - 1];
    stepPhase2 = start2[count - 1];
    subIncrement = sub[count - 1];
    subIndex = (float) subSamples;
}

inline void WavetableOscillator::advanceOversampledRunWithoutRender (const float* hz, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        setFrequency (hz[i]);
        if (gridRatio > 0.0)
        {
            advanceOversampledWithoutRender();
            continue;
        }
        advanceHostRate();
    }
}
