#include "import/ZipArchive.h"

#include "import/ImportStop.h"
#include "import/ImportText.h"

#include <algorithm>
#include <array>
#include <limits>

namespace PresetImport
{
namespace
{
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 zip64EndSignature = 0x06064b50;
constexpr juce::uint32 zip64LocatorSignature = 0x07064b50;
constexpr juce::uint32 directorySignature = 0x02014b50;
constexpr juce::uint32 localSignature = 0x04034b50;
constexpr juce::uint16 zip64ExtraId = 0x0001;
// A 32-bit field holding this says that the real value is in the entry's Zip64 extra field.
constexpr juce::uint32 inZip64Extra = 0xffffffffu;
constexpr size_t zip64EndSize = 56;   // without its extensible data
constexpr size_t zip64LocatorSize = 20;

juce::uint32 u16 (const unsigned char* p) noexcept { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }
juce::uint32 u32 (const unsigned char* p) noexcept { return u16 (p) | (u16 (p + 2) << 16); }
juce::uint64 u64 (const unsigned char* p) noexcept { return u32 (p) | ((juce::uint64) u32 (p + 4) << 32); }

// Sizes and offsets as the entry list holds them: a 64-bit field may claim more than any archive
// holds, and must not turn negative on the way.
juce::int64 clamped (juce::uint64 v) noexcept
{
    return (juce::int64) std::min<juce::uint64> (v, (juce::uint64) std::numeric_limits<juce::int64>::max());
}

// The zip format's CRC-32 (reflected, polynomial 0xEDB88320).
juce::uint32 crc32 (const void* data, size_t size) noexcept
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    juce::uint32 c = 0xffffffffu;
    for (const auto* p = static_cast<const unsigned char*> (data); size-- > 0; ++p)
        c = table[(c ^ *p) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}
} // namespace

ZipArchive::ZipArchive (const void* data, size_t numBytes)
    : bytes (static_cast<const unsigned char*> (data)), size (numBytes)
{
    parseCentralDirectory();
}

void ZipArchive::parseCentralDirectory()
{
    if (bytes == nullptr || size < 22)
        return;

    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    size_t end = size - 22;
    const size_t lowest = end > 65535 ? end - 65535 : 0;
    while (u32 (bytes + end) != endOfDirectorySignature)
    {
        if (end == lowest)
            return;
        --end;
    }

    // The record count is only 16 bits, and a Zip64 count may claim anything; the directory is read
    // record by record up to its end instead, so an archive with more entries than that still lists
    // them all, and no count decides what is allocated.
    const auto directory = findDirectory (end);
    size_t pos = directory.start;
    while (pos <= directory.end && directory.end - pos >= 46 && u32 (bytes + pos) == directorySignature)
    {
        const size_t nameLength = u16 (bytes + pos + 28);
        const size_t extraLength = u16 (bytes + pos + 30);
        const size_t recordLength = 46 + nameLength + extraLength + u16 (bytes + pos + 32);
        if (directory.end - pos < recordLength)
            break;
        Entry entry { textFromBytes (bytes + pos + 46, nameLength), (juce::int64) u32 (bytes + pos + 24),
                      (juce::int64) u32 (bytes + pos + 20), (juce::int64) u32 (bytes + pos + 42),
                      (int) u16 (bytes + pos + 10), u32 (bytes + pos + 16) };
        readZip64Extra (bytes + pos + 46 + nameLength, extraLength, entry);
        entries.push_back (std::move (entry));
        pos += recordLength;
    }
    listCutShort = pos != directory.end;
}

ZipArchive::Directory ZipArchive::findDirectory (size_t end) const
{
    const Directory classic { u32 (bytes + end + 16), end };
    if (end < zip64LocatorSize || u32 (bytes + end - zip64LocatorSize) != zip64LocatorSignature)
        return classic;

    // A Zip64 archive: its end record, found through the locator just before the classic one, holds
    // the directory's 64-bit offset, and the directory ends where that record begins. A locator that
    // points anywhere else (past the end, at itself, into the record it closes) leaves the classic
    // record alone, whose list of a real Zip64 archive then breaks off at the Zip64 record: the
    // archive is damaged, and says so.
    const size_t locator = end - zip64LocatorSize;
    const auto record = u64 (bytes + locator + 8);
    if (record > locator || locator - record < zip64EndSize || u32 (bytes + record) != zip64EndSignature)
        return classic;
    // A directory said to start past its own end holds no entries.
    const auto start = std::min<juce::uint64> (u64 (bytes + record + 48), record + 1);
    return { (size_t) start, (size_t) record };
}

// The entry's 32-bit sizes and offset that say "in the Zip64 extra field" are taken from it, in the
// field's order; a value the field does not hold stays as the 32-bit one (which reads as too large
// or past the end: the entry is then refused, never misread).
void ZipArchive::readZip64Extra (const unsigned char* extra, size_t length, Entry& entry)
{
    while (length >= 4)
    {
        const auto id = u16 (extra);
        const size_t dataLength = std::min<size_t> (u16 (extra + 2), length - 4);
        if (id == zip64ExtraId)
        {
            const auto* p = extra + 4;
            size_t left = dataLength;
            for (auto* field : { &entry.declaredSize, &entry.compressedSize, &entry.localHeader })
                if (*field == (juce::int64) inZip64Extra && left >= 8)
                {
                    *field = clamped (u64 (p));
                    p += 8;
                    left -= 8;
                }
            return;
        }
        extra += 4 + dataLength;
        length -= 4 + dataLength;
    }
}

ZipArchive::Read ZipArchive::read (const Entry& entry, juce::int64 limit, InflationBudget& budget,
                                   juce::MemoryBlock& out) const
{
    out.reset();
    if ((juce::uint64) entry.localHeader > (juce::uint64) size)
        return Read::unreadable;
    const auto header = (size_t) entry.localHeader;
    if (size - header < 30 || u32 (bytes + header) != localSignature)
        return Read::unreadable;
    const size_t start = header + 30 + u16 (bytes + header + 26) + u16 (bytes + header + 28);
    if (start > size || (juce::uint64) (size - start) < (juce::uint64) entry.compressedSize)
        return Read::unreadable;
    const auto* data = bytes + start;
    const auto compressed = (size_t) entry.compressedSize;

    if (entry.method == 0)
    {
        if ((juce::int64) compressed > limit)
            return Read::tooLarge;
        budget.left -= (juce::int64) compressed;
        if (budget.left < 0)
        {
            budget.ended = true;
            return Read::budgetEnded;
        }
        out.append (data, compressed);
        return crc32 (data, compressed) == entry.crc ? Read::ok : Read::unreadable;
    }
    if (entry.method != 8)
        return Read::unreadable;

    juce::GZIPDecompressorInputStream inflater (new juce::MemoryInputStream (data, compressed, false), true,
                                                juce::GZIPDecompressorInputStream::deflateFormat);
    const auto ratioCap = juce::jmax ((juce::int64) compressed * maxRatio, ratioSlack);
    size_t produced = 0;
    for (;;)
    {
        // The buffer doubles as it fills, so a large entry costs no repeated copying.
        if (out.getSize() - produced < 65536)
            out.setSize (juce::jmax (out.getSize() * 2, produced + 65536));
        if (importStopRequested())
            return Read::stopped;
        const int got = inflater.read (static_cast<char*> (out.getData()) + produced, 65536);
        if (got <= 0)
            break;
        produced += (size_t) got;
        budget.left -= got;
        if (budget.left < 0)
        {
            budget.ended = true;
            return Read::budgetEnded;
        }
        if ((juce::int64) produced > limit)
            return Read::tooLarge;
        if ((juce::int64) produced > ratioCap)
            return Read::ratioExceeded;
    }
    out.setSize (produced);
    return crc32 (out.getData(), produced) == entry.crc ? Read::ok : Read::unreadable;
}
} // namespace PresetImport
