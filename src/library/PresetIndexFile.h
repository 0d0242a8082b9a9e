#pragma once

#include "library/PresetLibrary.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A reader over loaded bytes: every read checks what is left first, and a failed read leaves the
// position where it was.
struct SafeReader
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;

    size_t remaining() const noexcept { return size - pos; }
    // The text up to the next zero byte: at most maxBytes of well-formed UTF-8.
    bool readString (juce::String& out, size_t maxBytes);
    bool readBytes (void* out, size_t n);
    bool readU32 (uint32_t& out);
    bool readU64 (uint64_t& out);
    bool readI64 (int64_t& out);
};

// "PresetIndex.bin": the last scan's file entries (id, name, size, modification time, fingerprint,
// flags) so that the next start shows them at once and reads only changed files. Little-endian:
// "CWPL", version 3, the presets root, payload length and FNV-1a-64, payload (count, records).
// A file that fails any check is ignored whole and written afresh.
namespace PresetIndexFile
{
constexpr const char* fileName = "PresetIndex.bin";
constexpr uint32_t version = 3;
constexpr size_t maxRootBytes = 4096, maxIdBytes = 1024, maxNameBytes = 512;
constexpr size_t minRecordBytes = 31;
constexpr int64_t maxFileBytes = int64_t (256) << 20;

// FNV-1a over the bytes; a hash of earlier bytes as `basis` continues it over these.
uint64_t fnv1a64 (const uint8_t* data, size_t size, uint64_t basis = 14695981039346656037ull) noexcept;

// The records of an index made for this presets root, as user entries (kind 1, category 10);
// false, with `out` empty, when any check fails.
bool decode (const void* data, size_t size, const juce::String& rootPath, std::vector<PresetLibrary::Entry>& out);

// True when decode would accept the entry's record.
bool isStorable (const PresetLibrary::Entry& e);

// The index bytes for these file entries; records the reader would refuse are left out (the scan
// finds those files again).
juce::MemoryBlock encode (const juce::String& rootPath, const std::vector<PresetLibrary::Entry>& files);
}
