#pragma once

// What reading one preset decoded beyond its own bytes, for the budgets of the archive walk that
// handed the preset on: a Serum 2 file decompresses a payload many times its size.
#include "import/ScopedThreadValue.h"

#include <juce_core/juce_core.h>

namespace PresetImport
{
struct DecodeMeter
{
    juce::int64 decoded = 0;    // payload bytes decompressed
    juce::int64 passedOver = 0; // of those, bytes checked and skipped: members the translation never reads
};

// While it lives, readers on this thread add what they decode to the meter it was given.
using ScopedDecodeMeter = ScopedThreadValue<DecodeMeter*, struct DecodeMeterSlot>;

inline void meterDecoded (juce::int64 decoded, juce::int64 passedOver)
{
    if (const auto* meter = ScopedDecodeMeter::current(); meter != nullptr && *meter != nullptr)
    {
        (*meter)->decoded += decoded;
        (*meter)->passedOver += passedOver;
    }
}
} // namespace PresetImport
