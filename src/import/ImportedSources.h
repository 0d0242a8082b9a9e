#pragma once

// What an import folder already holds, so that a second import of unchanged files renders nothing.
// Every preset an import writes carries the mark of its source: a hash of the source file's name,
// bank, size and bytes and of the sound's place among the sounds the file gave. A run collects the
// marks of the presets already in its folder once, and keeps no sound whose mark is among them.
// The file's time plays no part: a copied or touched library with the same bytes is the same.
#include "import/ImportStop.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace PresetImport
{
// The root attribute of an imported preset that holds its source mark (16 hex digits).
inline constexpr const char* importSourceAttribute = "importSource";

// One source file as its sounds' marks name it: its name (with extension), its bank and its bytes.
std::uint64_t sourceFileKey (const juce::String& fileName, const juce::String& bank, const juce::MemoryBlock& bytes);

// The mark of the index-th sound (from 0, placeholders and repeats counted) the file gave.
juce::String sourceMark (std::uint64_t fileKey, int index);

class ImportedSources
{
public:
    // Reads the marks of the ".preset" files in the folder's tree: the start of each file only, one
    // 8-byte mark per preset. Stops early, keeping what it found, once stop() turns true; presets past
    // maxPresets are not read (a sound of theirs is then rendered and found identical by the writer).
    void collect (const juce::File& folder, const StopCheck& stop = {});

    bool contains (const juce::String& mark) const;
    size_t size() const { return marks.size(); }

    static constexpr size_t maxPresets = 2000000;

private:
    std::vector<std::uint64_t> marks; // sorted
};
} // namespace PresetImport
