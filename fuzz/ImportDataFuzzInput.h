#pragma once

// How the front-end fuzzer reads its input: the first byte picks the file name (and so the
// reader), the rest are the file's bytes. The import tests write their fixtures in this form.
#include <juce_core/juce_core.h>

#include <array>

namespace importfuzz
{
inline const std::array<const char*, 8> fileNames { "fuzz.zip", "fuzz.swzip", "fuzz.h2p", "fuzz.sbf",
                                                    "fuzz.spf", "fuzz.spf2", "fuzz.SerumPreset", "fuzz.txt" };

inline juce::MemoryBlock encode (const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    const auto ext = fileName.fromLastOccurrenceOf (".", true, false).toLowerCase();
    juce::uint8 selector = (juce::uint8) (fileNames.size() - 1);
    for (size_t i = 0; i < fileNames.size(); ++i)
        if (juce::String (fileNames[i]).fromLastOccurrenceOf (".", true, false).toLowerCase() == ext)
            selector = (juce::uint8) i;
    juce::MemoryBlock out (&selector, 1);
    out.append (bytes.getData(), bytes.getSize());
    return out;
}

inline const char* fileNameFor (juce::uint8 selector)
{
    return fileNames[selector % fileNames.size()];
}
} // namespace importfuzz
