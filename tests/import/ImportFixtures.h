#pragma once

// Fixture writers for the import tests: zip archives built with the framework's zip writer, a few
// surgical edits of the archives' directories, and Diva preset texts. Every fixture is also left
// as a fuzzing seed for the reader that takes it.
#include "import/ImportPatch.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace importfixture
{
struct ZipItem
{
    juce::String name;
    juce::MemoryBlock bytes;
    int compressionLevel = 6; // 0 stores
};

juce::MemoryBlock zip (const std::vector<ZipItem>& items);

// The archive's only entry, repeated `times` times (same name and data).
juce::MemoryBlock repeatOnlyEntry (const juce::MemoryBlock& oneEntryZip, int times);
// The archive's first entry repeated `times` times, followed by its other entries once each.
juce::MemoryBlock repeatFirstEntry (const juce::MemoryBlock& archive, int times);

// Rewrites the uncompressed size that the central directory declares for entry `index`.
void declareSize (juce::MemoryBlock& zipBytes, int index, juce::uint32 size);
// Flips the lowest bit of one byte of the index-th entry's stored data, `at` bytes from its start
// (from its end when `at` is negative); its checksum then no longer matches.
void damageEntry (juce::MemoryBlock& zipBytes, int index, int at);

juce::MemoryBlock bytesOf (const juce::String& text);
juce::MemoryBlock zeros (size_t size);
juce::MemoryBlock noise (size_t size, juce::int64 seed = 1);

// A Diva preset: the header lines, then the given body (sections and key=value lines).
juce::String divaText (const juce::String& body = {});

// A complete Diva preset that reads every key the translation knows: oscillator model 0..4, filter
// model 0..4, and an effect module chosen by `effect` (Chorus, Phaser, Rotary, Plate, Delay).
juce::String divaPreset (int oscModel, int filterModel, int effect);

// What the import front end made of one file: whether it was read, its error text and the sounds.
struct ImportOutcome
{
    bool ok = false;
    juce::String error;
    std::vector<PresetImport::Patch> patches;
    juce::StringArray leftOut; // "path: reason" of every archive entry left out
    int leftOutPresets = 0;    // what those lines stand for: a bank read in part counts its presets
};

// One file's bytes through the import front end (PresetImport::importData) into `bank`.
ImportOutcome importBytes (const juce::String& fileName, const juce::MemoryBlock& bytes, const juce::String& bank = "Bank");

// Hands a file as the front-end fuzzer sees it to its seed folder.
void seedImportData (const juce::String& fileName, const juce::MemoryBlock& bytes);
} // namespace importfixture
