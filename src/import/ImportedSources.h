#pragma once

// What an import folder already holds, so that a second import of unchanged files renders nothing.
// Every preset an import writes carries the mark of its source: a hash of everything that shapes
// the sound it holds, so that a sound whose mark is found would be written just as it stands: the
// translation's version, the name, bank, size and bytes of the file or archive entry that gave
// the sound (not of the archive around it), what the translation read from the disk for it (which
// Serum 2 tables were found, and their samples), and the sound's place among those the entry gave.
// A run collects the marks of the presets already in its folder once, and keeps no sound whose
// mark is among them. The file's time plays no part: a copied or touched library is the same.
#include "import/ImportStop.h"
#include "import/ScopedThreadValue.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace PresetImport
{
// The root attribute of an imported preset that holds its source mark (16 hex digits).
inline constexpr const char* importSourceAttribute = "importSource";

// What the translators make of a source. Raise it with every change of a translator, of the
// name clean-up or of the gain matching that changes what an imported preset holds: the marks of
// presets written before then no longer match, so a re-import renders their sounds again (a sound
// found identical to its file only takes the new mark; a changed one is written beside it).
inline constexpr int translationVersion = 1;

// A hash of a text and the zero byte that ends it, continuing from basis.
std::uint64_t hashText (const juce::String& text, std::uint64_t basis);

// One source file or archive entry as its sounds' marks name it: the translation's version, its
// name (with extension), its bank and its bytes.
std::uint64_t sourceFileKey (const juce::String& fileName, const juce::String& bank, const juce::MemoryBlock& bytes);

// The key with one more input of the translation folded in: what it is (a table's path) and its
// identity (0 when it was not found).
std::uint64_t withSourceInput (std::uint64_t key, const juce::String& what, std::uint64_t identity);

// While a taker lives, a translation on this thread hands it every input it reads from the disk.
using InputTaker = std::function<void (const juce::String& what, std::uint64_t identity)>;
using ScopedInputTaker = ScopedThreadValue<InputTaker, struct InputTakerSlot>;
void noteSourceInput (const juce::String& what, std::uint64_t identity);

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
