#pragma once

// One sound of an import run that survived parsing: its cleaned patch, its complete value set and
// what its measurement found.
#include "import/ImportPatch.h"

#include <map>

namespace PresetImport
{
struct Job
{
    Patch patch;                          // its note grows during measurement and gain matching
    std::map<juce::String, float> values; // every parameter, plain, clamped to its range
    float loudness = -120.0f;             // LUFS
    float peak = 0.0f;                    // linear sample peak
    bool ok = false;
    juce::String sourceMark {};           // where the sound came from (ImportedSources), kept in its preset
};
} // namespace PresetImport
