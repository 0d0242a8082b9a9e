#pragma once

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
    float levelFloor = 1.0e-5f;
    const float* level = nullptr;  // per sample
    const float* shape = nullptr;  // per sample, 0..1
    const float* hz = nullptr;     // per sample, before detune
    const float* detune = nullptr; // per sample
    float* out = nullptr;          // numSamples rows of Lanes::width values: the wave of each copy
};

// False (and nothing done) for a waveform without a vector form.
bool hasEcoKernel (int waveform) noexcept;
void renderEco (Lanes& lanes, const EcoBlock& block) noexcept;

// x = tanh (tanh (x) * drive), in place: the drive stage.
void drive (float* x, int n, float drive) noexcept;
} // namespace VoiceSimd
