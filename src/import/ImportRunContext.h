#pragma once

// What an import run takes from its processor once, at its start, so that nothing later reads the
// processor (which may be destroyed while the run finishes).
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace PresetImport
{
struct ImportRunContext
{
    struct Param
    {
        juce::String id;
        float defaultValue = 0.0f;    // plain
        float start = 0.0f, end = 1.0f;
        juce::String defaultText;     // the default as preset files write it
    };

    std::vector<Param> params;        // in the processor's parameter order
    std::map<juce::String, int> index; // id to position in params
    juce::String treeType;            // root tag of preset XML

    static ImportRunContext from (const juce::AudioProcessor& processor, const juce::String& treeType);
    const Param* find (const juce::String& id) const;

    // Every parameter once: the given value clamped to its range when finite, else the default.
    std::map<juce::String, float> completeValues (const std::map<juce::String, float>& given) const;

    // A complete value set as one value per parameter in parameter order, and back: what a run
    // keeps of each sound between its phases, a small fraction of the map.
    std::vector<float> pack (const std::map<juce::String, float>& values) const;
    std::map<juce::String, float> unpack (const std::vector<float>& packed) const;
};

// A value as preset files write it (the framework's shortest round-trip text of the double).
juce::String presetValueText (double value);
} // namespace PresetImport
