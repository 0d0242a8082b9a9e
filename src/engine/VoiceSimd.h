#pragma once

#include "engine/SilenceFloor.h"

// SIMD kernels of the voice, compiled for several instruction sets and chosen at run time for the
// CPU at hand (one binary for every machine).
namespace VoiceSimd
{
// The copies of one unison oscillator side by side: lane k holds copy k. Wide enough for the
// widest vectors; lanes past the copy count are padding.
struct Lanes
{
    static constexpr int width = 16;
    alignas (64) float phase[width] {};
    alignas (64) float phase2[width] {};
    alignas (64) float integrator[width] {};
    alignas (64) float frequency[width] {};
    alignas (64) float increment[width] {};
    alignas (64) float position[width] {}; // unison position -1..1
};

// One sub-block of the host-rate (ECO) oscillator copies, exactly as WavetableOscillator's
// setFrequency, renderHostSample and advanceHostRate would run them per copy, for the waves that
// have a vector form (Saw, Pulse, Triangle, Sine, Supersaw). A sample whose level is below
// `levelFloor` leaves every copy where it is and writes nothing.
struct EcoBlock
{
    int waveform = 0;
    int copies = 1;
    int numSamples = 0;
    float hostRate = 44100.0f; // the copies' sample rate as float
    float leak = 0.995f;       // Triangle leak
    float levelFloor = Corvelle::levelFloor;
    const float* level = nullptr;  // per sample
    const float* shape = nullptr;  // per sample, 0..1
    const float* hz = nullptr;     // per sample, before detune
    const float* detune = nullptr; // per sample
    float* out = nullptr;          // numSamples rows of Lanes::width values: the wave of each copy
};

// False (and nothing done) for a waveform without a vector form.
bool hasEcoKernel (int waveform) noexcept;
void renderEco (Lanes& lanes, const EcoBlock& block) noexcept;

// The start of every host sample of one oversampled sub-block, copy by copy: phases and the phase
// advance per sub-sample, as WavetableOscillator::beginOversampledSample leaves them. Row i, lane k.
struct OsSteps
{
    static constexpr int maxRows = 32;
    alignas (64) float phase[maxRows * Lanes::width] {};
    alignas (64) float phase2[maxRows * Lanes::width] {};
    alignas (64) float sub[maxRows * Lanes::width] {};
};

// One oversampled sub-block of an oscillator's copies (Saw, Pulse, Triangle, Sine, Supersaw), every
// copy in its own lane, as WavetableOscillator::renderSubSamples would render them with kink
// corrections and the detuned second residual; the Triangle is the plain one (shape 0.5 or not
// balanced). Each sub-sample's copies are scaled by the level ramp and the copies' gains and added
// to outL (and outR unless `mirror`).
struct OsBlock
{
    int waveform = 0;
    int copies = 1;
    int numSamples = 0;           // host samples
    int subSamples = 1;           // per host sample
    bool mirror = false;          // only the left sum
    float leak = 0.995f;          // Triangle leak
    const bool* active = nullptr; // per host sample: false leaves it out
    const float* shape = nullptr; // per sub-sample, 0..1
    const float* ramp = nullptr;  // per sub-sample
    const float* gainL = nullptr; // per copy, Lanes::width values (zero past the copies)
    const float* gainR = nullptr;
    // Where every host sample starts: `steps`, filled beforehand (phases on the 48 kHz grid), or,
    // when it is null, stepped here from the lanes' phases at the host rate, with the frequency
    // hz (1 + position detune) and the increments recomputed only when the pitch moves.
    const OsSteps* steps = nullptr;
    Lanes* lanes = nullptr;
    const float* hz = nullptr;     // per host sample, before detune
    const float* detune = nullptr; // per host sample
    float hostRate = 48000.0f;     // the copies' sample rate as float
    float* integrator = nullptr;  // per copy, Lanes::width values
    float* outL = nullptr;        // per sub-sample
    float* outR = nullptr;
};

bool hasOsKernel (int waveform) noexcept;
void renderOs (const OsBlock& block) noexcept;

// One copy's sub-samples of a sub-block, the sub-samples of each host sample side by side in SIMD
// lanes, exactly as WavetableOscillator::renderSubSamples renders them with kink corrections and
// the detuned second residual at a held shape. Only for the waves whose sub-samples do not depend
// on each other or on the C library (Saw, Pulse, Supersaw).
struct SubSampleBlock
{
    static constexpr int maxRows = OsSteps::maxRows;
    int waveform = 0;
    int numSamples = 0;         // host samples
    int subSamples = 1;         // per host sample
    bool render[maxRows] {};    // false: the host sample's sub-samples are left as they are
    float start[maxRows] {};    // phases at the start of the host sample
    float start2[maxRows] {};
    float sub[maxRows] {};      // phase advance per sub-sample
    float shape[maxRows] {};    // held through the host sample, 0..1
    float* out = nullptr;       // per sub-sample
    // When outL is set, the sub-samples are mixed instead of written to `out`: scaled by the level
    // ramp rampFrom[i] + (u + 1) rampStep[i] and by the gains and added to outL (and outR unless
    // `mirror`), rounded as the voice's own mixing loop rounds them.
    const float* rampFrom = nullptr; // per host sample
    const float* rampStep = nullptr;
    float gainL = 0.0f;
    float gainR = 0.0f;
    bool mirror = false;
    float* outL = nullptr;           // per sub-sample
    float* outR = nullptr;
};

bool hasSubSampleKernel (int waveform) noexcept;
void renderSubSamples (const SubSampleBlock& block) noexcept;

// The oversampled path's streams on one delay: out[o] = smooth[o] + kernel[0] blep[o]
// + kernel[1] blep[o - 1] + ... + kernel[taps - 1] blep[o - taps + 1] (+ fold[o]), summed in that
// order for every sample, so the result does not depend on the vector width.
struct AlignBlock
{
    const float* smooth = nullptr;
    const float* blep = nullptr;   // readable from blep[-(taps - 1)] on
    const float* fold = nullptr;   // null: no double-rate stream
    const float* kernel = nullptr; // taps values
    int taps = 1;
    int length = 0;
    float* out = nullptr;
};

void align (const AlignBlock& block) noexcept;

// x = tanh (tanh (x) * drive), in place: the drive stage (VoiceDrive.cpp), each tanh that of double
// precision rounded to float.
void drive (float* x, int n, float drive) noexcept;
} // namespace VoiceSimd
