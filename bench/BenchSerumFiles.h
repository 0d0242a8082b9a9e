#pragma once

// Serum 2 preset files for the benchmarks, written byte by byte: the CBOR heads and texts of a
// sound, and the container around its zstd-compressed payload.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace benchserum
{
using Bytes = std::vector<std::uint8_t>;

// A CBOR item head: major type and argument.
void head (Bytes& out, int major, std::uint64_t argument);
void text (Bytes& out, const juce::String& s);
void float32 (Bytes& out, float value);

// The container: "XferJson", the metadata naming the preset, and the payload compressed.
Bytes serumFile (const Bytes& cbor, const juce::String& presetName);

// A sound whose first `oscillators` oscillators (1 to 3) each play an embedded table of 256 frames
// of 2048 samples, as drawn tables are stored: frames morph through eight shapes of their own, so
// the tables of two seeds differ. About 2.6 MB of payload per table.
Bytes presetWithTables (const juce::String& presetName, int seed, int oscillators);
} // namespace benchserum
