#pragma once
#include "import/SpireFormat.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace PresetImport
{
// True when `length` bytes from `bytes` hold a whole record with a printable name and at most three
// values that are not finite or lie outside -0.01..1.01.
bool spireRecordLooksValid (const std::uint8_t* bytes, std::uint64_t length);

// The record's name: the name field up to its first zero byte (at most `maxLength` bytes), trimmed.
juce::String cString (const std::uint8_t* bytes, int maxLength);

// All 722 values of a whole record, as stored.
SpireValues spireRecordToMap (const std::uint8_t* bytes);
}
