#pragma once

#include <juce_core/juce_core.h>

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
// A copy whose oscillator level is below silenceLevel for a host sample is not called at all for it.
//
// Unison copy k of n (n = unisonVoices when the oscillator's unison is on, else 1):
//     x = unisonPosition (k, n);  hz = unisonFrequency (x, ctlDetune, ctlFreq);
//     unisonPan (k, n, unisonSpread, c, s);  gains c / (2n) left and s / (2n) right;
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
    static constexpr float silenceLevel = 1.0e-5f;    // below this level a copy is skipped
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
    void endOversampledSample() noexcept;
    void advanceOversampledWithoutRender() noexcept;

    //==============================================================================================
    // The waveform of a wave parameter choice (an index into ParameterNames::waveNames(), the
    // choice list of osc1_wave .. osc4_wave): negative gives the first, too large the last.
    static Waveform waveformForChoice (int choice);

    // Unison copy k of n: position -1..+1 (0 for a single copy), pan angle cos/sin, detuned frequency.
    static float unisonPosition (int k, int n) noexcept;
    static void unisonPan (int k, int n, float spread, float& cosTheta, float& sinTheta) noexcept;
    static float unisonFrequency (float position, float detune, float hz) noexcept;

private:
    float blamp (float d) const noexcept;
    void updateTriangleGain (float width) noexcept;
    void seedIntegratorIfTriangle() noexcept;
    void advanceGridTicks() noexcept;
};
