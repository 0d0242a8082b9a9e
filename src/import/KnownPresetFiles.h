#pragma once

// What one run has learned of the preset files where it writes: for each name "base.preset",
// "base 2.preset" ... that it has looked at, whether a file holds it and the fingerprint of that
// file's preset (presetFingerprint), each file read at most once per run. The writer takes it as
// a hint only: a name is taken only where no file is, and a file is counted as holding the same
// preset only after it is read again and compared whole.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <vector>

namespace PresetImport
{
class KnownPresetFiles
{
public:
    struct Name
    {
        enum class State : std::uint8_t
        {
            unknown,
            free,
            file,
            other // a folder or anything else that is not a file
        };
        State state = State::unknown;
        bool fingerprinted = false;
        std::uint64_t fingerprint = 0; // 0: not a preset that could be the same
    };

    // Keeps what it learned of at most maxBases names (a few hundred kB).
    explicit KnownPresetFiles (size_t maxBases = 4096) : mostBases (maxBases) {}

    // The names of base in folder, "base.preset" at index 0 and "base k.preset" at index k - 1.
    std::vector<Name>& namesOf (const juce::File& folder, const juce::String& base)
    {
        auto key = folder.getFullPathName() + "/" + base;
        // A bound without an eviction order: what is forgotten is only read again from the files.
        if (names.size() >= mostBases && names.count (key) == 0)
            names.clear();
        return names[key];
    }

private:
    size_t mostBases;
    std::map<juce::String, std::vector<Name>> names;
};
} // namespace PresetImport
