#pragma once

// The texts of the status bar and the indicators that need no window: tests reach them directly.
#include <juce_core/juce_core.h>

namespace StatusTexts
{
// The separator of the status line's facts: two blanks, a middle dot, two blanks.
juce::String separator();

// "1 voice", "0 voices", "12 voices".
juce::String voiceCount (int voices);

// The library's part of the status line, from its scan state: "Indexing 1,234 / 5,000" while a
// scan has counted its files, "Checking library" before that, "N presets" once a result is in,
// else nothing.
struct LibraryState
{
    bool scanning = false;
    bool hasScanCounters = false;
    int parsed = 0, toParse = 0;
    bool resultApplied = false;
    int presets = 0;  // entries less the init patches
};
juce::String library (const LibraryState& state);

// The facts: voices, library, version.
juce::String info (int voices, const LibraryState& state);

// The loudness caption: "−14.2 LUFS · TP −1.0", with " OVER" when the true peak is above 0.
juce::String loudnessCaption (float shortTermLufs, float truePeakDb);

// Quality names: "ECO", "STANDARD", "STUDIO"; anything but 1 and 2 is ECO.
juce::String qualityName (int quality);
int normalisedQuality (int quality);

// The oversampling factor (1, 2, 4 or 8) that brings the rate to at least target Hz.
int oversamplingFactor (double rate, double target);

// A sample rate in kHz: "48", "44.1".
juce::String kilohertz (double rate);

// The quality button's tooltip; rate 0 before the host prepared the plug-in.
juce::String qualityTooltip (int requested, int effective, double rate, int latencySamples);

// What a reverb type sounds like, by its index.
juce::String reverbTypeDescription (int index);
} // namespace StatusTexts
