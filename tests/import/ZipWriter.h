#pragma once

// The tests' own zip writer, for the records the framework's writer never makes: sizes in Zip64
// extra fields with 0xffffffff in the 32-bit ones (as Info-ZIP's `zip -fz` writes them), and the
// Zip64 end record and locator, which every writer must add past 65,535 entries.
#include <juce_core/juce_core.h>

namespace importfixture
{
class ZipWriter
{
public:
    enum class Zip64
    {
        whenNeeded, // end records only past 65,535 entries, the classic count then 0xffff (Python's zipfile)
        likeZipFz,  // every entry's sizes in Zip64 extras, the directory's offset only in the Zip64 end record
        everyField  // as likeZipFz, and the directory's sizes and each entry's offset in Zip64 fields too
    };

    explicit ZipWriter (Zip64 mode = Zip64::whenNeeded) : zip64 (mode) {}

    // Adds an entry, stored or deflated (raw deflate, method 8).
    void add (const juce::String& name, const juce::MemoryBlock& bytes, bool deflate = false);
    // The archive; also left as a seed for the import front end's fuzz target.
    juce::MemoryBlock finish();

private:
    const Zip64 zip64;
    juce::MemoryOutputStream data, directory;
    juce::int64 entries = 0;
};

// Where a Zip64 archive's end records lie (no archive comment): the classic end record ends the
// archive, the locator stands just before it and names the Zip64 end record.
struct Zip64Layout
{
    size_t zip64End, locator, end;
};
Zip64Layout zip64Layout (const juce::MemoryBlock& archive);

void put16 (juce::MemoryBlock& b, size_t at, juce::uint32 v);
void put32 (juce::MemoryBlock& b, size_t at, juce::uint32 v);
void put64 (juce::MemoryBlock& b, size_t at, juce::uint64 v);
juce::uint64 get64 (const juce::MemoryBlock& b, size_t at);
} // namespace importfixture
