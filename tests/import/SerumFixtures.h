#pragma once
// Writers of Serum 2 files for the tests: a small CBOR encoder and the preset container around it.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tw::test
{
using Bytes = std::vector<std::uint8_t>;

// CBOR items appended one after another; containers are written as their head followed by the
// items the caller appends.
class CborWriter
{
public:
    CborWriter& head (int major, std::uint64_t argument);
    CborWriter& uint (std::uint64_t v) { return head (0, v); }
    CborWriter& negative (std::uint64_t argument) { return head (1, argument); }
    CborWriter& integer (std::int64_t v) { return v < 0 ? negative (std::uint64_t (-(v + 1))) : uint (std::uint64_t (v)); }
    CborWriter& bytes (const Bytes& b);
    CborWriter& text (const juce::String& s);
    CborWriter& array (std::uint64_t n) { return head (4, n); }
    CborWriter& map (std::uint64_t n) { return head (5, n); }
    CborWriter& tag (std::uint64_t n) { return head (6, n); }
    CborWriter& simple (int value) { return raw ({ std::uint8_t (0xe0 | value) }); }
    CborWriter& half (std::uint16_t bits) { return raw ({ 0xf9, std::uint8_t (bits >> 8), std::uint8_t (bits) }); }
    CborWriter& single (float f);
    CborWriter& number (double d);
    CborWriter& raw (std::initializer_list<std::uint8_t> b);
    // Objects as maps, arrays, integers, doubles, booleans, text, void as null.
    CborWriter& value (const juce::var& v);

    Bytes out;
};

Bytes cbor (const juce::var& v);

// A module with these plain parameters, and further members of its own.
juce::var serumModule (std::initializer_list<std::pair<const char*, juce::var>> params,
                       std::initializer_list<std::pair<const char*, juce::var>> members = {});

// An object with these members, in this order.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members);

// The smallest sound the reader takes: a root with an "Env0" module; `extra` members follow it.
juce::var serumSound (std::initializer_list<std::pair<const char*, juce::var>> extra = {});

// A ModSlot module routing `source` to a destination.
juce::var modSlot (juce::var source, const char* destType, int destId, const char* param, double amount, bool bipolar = false);

// The container: magic, the metadata JSON and the compressed payload. `declared` overrides the
// decompressed size in the header (0 keeps the payload's own size).
Bytes serumFile (const Bytes& payload, const juce::String& metadata = "{\"presetName\": \"Test Sound\"}",
                 std::uint64_t declared = 0);
// The container around bytes that are taken as the compressed payload as they are.
Bytes serumFileRaw (const Bytes& compressed, std::uint32_t declared, const juce::String& metadata = "{}");
// A payload compressed with a block boundary after `flushAt` bytes, cut right after that block:
// a download broken off there.
Bytes compressedCut (const Bytes& payload, size_t flushAt);
Bytes compress (const Bytes& payload);

// A wavetable file: `samples` per channel interleaved as given (channels values per sample frame),
// written as `bits`-bit PCM (16, 24, 32) or, with `formatTag` 3, 32-bit float; `extensible` wraps the
// tag in the extensible format; `clm` adds a "clm " chunk with that text.
struct WavLayout
{
    std::vector<float> samples;
    int channels = 1;
    int bits = 16;
    int formatTag = 1;
    bool extensible = false;
    juce::String clm {};
    bool withFormat = true;
};
Bytes wavFile (const WavLayout& layout);

// One cycle of a sine, or frames of constant level (frame f at (f + 1) / 10).
std::vector<float> sineCycle (int length = 2048);
std::vector<float> constantFrames (int frames, int frameSize);
}
