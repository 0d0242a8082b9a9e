#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace PresetImport
{
// What one top-level import file may inflate in all, nested archives included: every inflated
// byte is charged, whether or not the entry is used afterwards.
struct InflationBudget
{
    juce::int64 left = 0;
    bool ended = false;
};

// A zip archive read in place from memory (stored and deflated entries; Zip64 end records and
// sizes, as archives of more than 65,535 entries and some tools' archives have them). Our own small
// reader rather than the framework's: it needs each entry's compressed size to cap the
// compression ratio, and it never hands undecoded name bytes to the string class.
class ZipArchive
{
public:
    struct Entry
    {
        juce::String name;          // full entry name, "/" separated
        juce::int64 declaredSize;   // uncompressed size as the archive states it
        juce::int64 compressedSize;
        juce::int64 localHeader;    // offset of the entry's local header
        int method;                 // 0 stored, 8 deflated
        juce::uint32 crc = 0;       // CRC-32 of the uncompressed bytes
    };

    enum class Read
    {
        ok,
        tooLarge,    // more than the limit arrived
        ratioExceeded,
        budgetEnded,
        unreadable,  // damaged (its bytes fail the entry's checksum) or an unsupported compression method
        stopped      // the import run is being stopped (importStopRequested)
    };

    // An entry may inflate to this many times its compressed size (plus ratioSlack); real presets
    // stay far below, a zip bomb is stopped after a few megabytes.
    static constexpr juce::int64 maxRatio = 200;
    static constexpr juce::int64 ratioSlack = 1 << 20;

    // The archive keeps a pointer to the bytes, which must outlive it. Bytes that are not a zip
    // archive give no entries.
    ZipArchive (const void* data, size_t size);

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    // True when the list of entries breaks off before its end: the entries after the break are
    // missing from getEntries().
    bool isListCutShort() const noexcept { return listCutShort; }

    // Reads at most limit + 1 bytes of the entry, charging each inflated byte to the budget. An
    // entry read whole must match its CRC-32: a damaged one would otherwise arrive as a changed or
    // shortened file (the inflater ends quietly at broken data), and be imported as another sound.
    Read read (const Entry& entry, juce::int64 limit, InflationBudget& budget, juce::MemoryBlock& out) const;

private:
    const unsigned char* bytes;
    size_t size;
    std::vector<Entry> entries;
    bool listCutShort = false;

    // Where the central directory starts and where it must end: at the classic end record, or at
    // the Zip64 end record when there is one.
    struct Directory
    {
        size_t start, end;
    };

    void parseCentralDirectory();
    Directory findDirectory (size_t endRecord) const;
    static void readZip64Extra (const unsigned char* extra, size_t length, Entry& entry);
};
} // namespace PresetImport
