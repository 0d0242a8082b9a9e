#include "import/SpireBank.h"

#include "import/LeftOutCount.h"
#include "import/SpireRecord.h"

#include <algorithm>

namespace PresetImport
{
namespace
{
    constexpr std::size_t recordSize = SpireFormat::recordSize;
    constexpr std::size_t searchLimit = 4096;
    // Real banks hold a few hundred presets; a file at the size limit could hold 85,000, each to be
    // measured and written. The walk stops here and says so.
    constexpr int maxBankPresets = 1024;

    bool validAt (const std::uint8_t* bytes, std::size_t size, std::size_t offset)
    {
        return offset < size && spireRecordLooksValid (bytes + offset, size - offset);
    }

    bool hasBankMagic (const std::uint8_t* bytes, std::size_t size)
    {
        return size >= 4 && bytes[0] == 's' && bytes[1] == 'b' && bytes[2] == 'f' && bytes[3] == 0;
    }

    // Offset of the first record of a bank; 0 when there is none (a bank's records never start at 0).
    std::size_t firstRecord (const std::uint8_t* bytes, std::size_t size)
    {
        if (size >= 1034 && validAt (bytes, size, 1033))
            return 1033;
        if (size < 10)
            return 0;
        if (validAt (bytes, size, 9))
            return 9;
        // Unknown header length: a valid record that either ends the file or is followed by another.
        for (std::size_t k = 9; k < std::min (size, searchLimit); ++k)
            if (validAt (bytes, size, k) && (k + recordSize == size || validAt (bytes, size, k + recordSize)))
                return k;
        return 0;
    }

    bool readBank (const std::uint8_t* bytes, std::size_t size, const SpirePresetSink& sink, juce::String& error)
    {
        const auto first = firstRecord (bytes, size);
        if (first == 0)
        {
            error = "Spire bank: no readable presets";
            return false;
        }
        int accepted = 0, leftOut = 0;
        for (auto p = first; p + recordSize <= size; p += recordSize)
        {
            if (! validAt (bytes, size, p))
                continue;
            const auto name = cString (bytes + p, int (SpireFormat::nameSize));
            if (isSpirePlaceholderName (name))
                continue;
            // Past the limit the presets are only counted, so the loss is told in presets.
            if (accepted == maxBankPresets)
                ++leftOut;
            else
            {
                sink (name, spireRecordToMap (bytes + p));
                ++accepted;
            }
        }
        if (leftOut > 0)
        {
            error = "Spire bank: only the first " + juce::String (maxBankPresets) + " presets read, "
                    + juce::String (leftOut) + " left out";
            countLeftOut (leftOut);
        }
        if (accepted == 0)
        {
            error = "Spire bank: empty";
            return false;
        }
        return true;
    }
}

bool isSpirePlaceholderName (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    if (lower.isEmpty() || lower == "default")
        return true;
    if (! lower.startsWith ("init"))
        return false;
    const auto rest = lower.substring (4).trim();
    return rest.isEmpty() || rest.containsOnly ("0123456789");
}

bool readSpireBinary (const std::uint8_t* bytes, std::size_t size, const juce::String& baseName,
                      const SpirePresetSink& sink, juce::String& error)
{
    if (bytes == nullptr)
        size = 0;
    if (hasBankMagic (bytes, size))
        return readBank (bytes, size, sink, error);

    if (validAt (bytes, size, 0))
    {
        auto name = cString (bytes, int (SpireFormat::nameSize));
        sink (name.isEmpty() ? baseName : name, spireRecordToMap (bytes));
        return true;
    }
    error = "not a Spire preset";
    return false;
}
}
