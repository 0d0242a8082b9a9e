/*
 * Writes test inputs to disk as fuzzing seeds, one file per distinct content in a folder per
 * fuzzer. The text overload passes its UTF-8 bytes, without a terminating null, to the binary one.
 */
#include "common/FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>

namespace tw::test
{
void saveSeed (const juce::String& fuzzerName, const juce::MemoryBlock& bytes)
{
    const char* root = std::getenv ("TW_FUZZ_SEEDS");
    if (root == nullptr || *root == 0 || ! juce::File::isAbsolutePath (root))
        return;
    const auto folder = juce::File (root).getChildFile (fuzzerName);
    folder.createDirectory();
    // Content-addressed names (FNV-1a) keep repeated runs from piling up copies.
    std::uint64_t h = 1469598103934665603ull;
    // The cast stops bytes from 0x80 up being sign-extended where char is signed.
    for (size_t i = 0; i < bytes.getSize(); ++i)
        h = (h ^ static_cast<std::uint8_t> (bytes[i])) * 1099511628211ull;
    folder.getChildFile (juce::String::toHexString ((juce::int64) h))
        .replaceWithData (bytes.getData(), bytes.getSize());
}

void saveSeed (const juce::String& fuzzerName, const juce::String& text)
{
    saveSeed (fuzzerName, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
}
