#pragma once

#include "engine/Quality.h"

#include <juce_audio_basics/juce_audio_basics.h>

// What tonewarden-preset-table measures of one factory preset: the preset plays notes 48 and 55
// at velocity 100, never released, the way the preset import hears a sound.
struct PresetRenderSettings
{
    Corvelle::Quality quality = Corvelle::Quality::ECO;
    double sampleRate = 48000.0;
    int blockSize = 512;
    double seconds = 4.0;
};

struct PresetMeasurement
{
    juce::String name;
    juce::String voiceMode;      // "Poly", "Mono" or "Legato"
    double integratedLufs = -70.0;
    double maxMomentaryLufs = -70.0;  // loudest 400 ms window
    double truePeakDb = -300.0;       // limiter off
    double samplePeakDb = -300.0;
    double centroidHz = 0.0;          // amplitude-weighted mean frequency of the long-term spectrum
    bool finite = true;
};

// Renders factory preset `index` in a processor of its own and measures it. With a folder given,
// the render is also written there as a 32-bit float WAV named after the preset.
PresetMeasurement measureFactoryPreset (int index, const PresetRenderSettings& settings,
                                        const juce::File& wavFolder = {});

// Renders factory preset `index` and returns the audio (stereo), for callers that measure it themselves.
juce::AudioBuffer<float> renderFactoryPreset (int index, const PresetRenderSettings& settings);

// Amplitude-weighted mean frequency of the summed magnitude spectra of both channels.
double spectralCentroid (const juce::AudioBuffer<float>& audio, double sampleRate);
