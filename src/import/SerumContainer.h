#pragma once

#include <juce_core/juce_core.h>

namespace PresetImport
{
// A Serum 2 preset file as read: the name from its metadata and the decoded module tree. A damaged
// file whose payload still yields a usable tree is read as far as it goes.
struct SerumContainer
{
    juce::String presetName; // empty when the metadata names none
    juce::var root;
    bool damaged = false;
    int recoveredPercent = 100; // share of the declared payload that was recovered
};

// Reads the header, the metadata and the zstd-compressed CBOR payload. False with a short text for
// the user when the file is not a Serum 2 preset or nothing usable can be recovered. What it
// decompressed goes to the thread's decode meter (DecodeMeter.h), whatever the outcome.
bool readSerumContainer (const void* data, size_t size, SerumContainer& out, juce::String& error);
} // namespace PresetImport
