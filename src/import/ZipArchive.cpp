#include "import/ZipArchive.h"

#include "import/ImportStop.h"
#include "import/ImportText.h"

#include <array>

namespace PresetImport
{
namespace
{
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 directorySignature = 0x02014b50;
constexpr juce::uint32 localSignature = 0x04034b50;

juce::uint32 u16 (const unsigned char* p) noexcept { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }
juce::uint32 u32 (const unsigned char* p) noexcept { return u16 (p) | (u16 (p + 2) << 16); }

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

    // The record count is only 16 bits; the directory is read record by record up to the end
    // record instead, so an archive with more entries than that still lists them all.
    size_t pos = u32 (bytes + end + 16);
    while (pos <= end && end - pos >= 46 && u32 (bytes + pos) == directorySignature)
    {
        const size_t nameLength = u16 (bytes + pos + 28);
        const size_t recordLength = 46 + nameLength + u16 (bytes + pos + 30) + u16 (bytes + pos + 32);
        if (end - pos < recordLength)
            break;
        entries.push_back ({ textFromBytes (bytes + pos + 46, nameLength), (juce::int64) u32 (bytes + pos + 24),
                             (juce::int64) u32 (bytes + pos + 20), (juce::int64) u32 (bytes + pos + 42),
                             (int) u16 (bytes + pos + 10), u32 (bytes + pos + 16) });
        pos += recordLength;
    }
    listCutShort = pos != end;
}

ZipArchive::Read ZipArchive::read (const Entry& entry, juce::int64 limit, InflationBudget& budget,
                                   juce::MemoryBlock& out) const
{
    out.reset();
    const auto header = (size_t) entry.localHeader;
    if (header > size || size - header < 30 || u32 (bytes + header) != localSignature)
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
