#pragma once

// How the import measures a sound: the render plan of one measurement and the factory target.
#include "import/PrivateEngines.h"
#include "processor/PluginProcessor.h"

#include <map>
#include <optional>
#include <vector>

namespace PresetImport
{
// What one measurement rendered, for checking the render plan.
struct LoudnessRenderTrace
{
    double seconds = 0.0;   // render length
    int blocks = 0;         // blocks of 512 samples
    float ampAttack = 0.0f; // the amplifier attack the private processor played, in seconds
    bool keepAudio = false; // set before the call to receive the render itself
    juce::AudioBuffer<float> audio;
};

// CorvelleAudioProcessor::measureLoudness, telling what it rendered when trace is given.
CorvelleAudioProcessor::LoudnessMeasurement measureLoudness (const std::map<juce::String, float>& values,
                                                            double seconds, bool twoNotes,
                                                            LoudnessRenderTrace* trace = nullptr);

// The same, or nothing when stopped() turned true before the render was through.
std::optional<CorvelleAudioProcessor::LoudnessMeasurement> measureLoudnessUnlessStopped (
    const std::map<juce::String, float>& values, double seconds, bool twoNotes, const StopCheck& stopped,
    LoudnessRenderTrace* trace = nullptr);

// Render length: seconds when above 0, else the attack plus 0.6 s, kept within 0.6 to 2.6 s.
double loudnessRenderSeconds (double seconds, double attack) noexcept;

// The values of factory preset index, completed as a loaded preset is; false when there is none,
// or when stopped() turned true first.
bool factoryPresetValues (int index, std::map<juce::String, float>& values, const StopCheck& stopped = {});

// CorvelleAudioProcessor::getImportLoudnessTarget, computed once per process; false when stopped()
// turned true first (asked between renders and between the blocks of each).
bool importLoudnessTarget (const StopCheck& stopped, float& target);

// The target from the factory measurements: their median, or -18 LUFS when there are none.
float medianLoudnessTarget (std::vector<float> loudness);
} // namespace PresetImport
