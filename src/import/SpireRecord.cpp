/*
 * Checks and decodes fixed-size binary preset records. The validity check tests pointer and length
 * before touching the bytes; the map and value reads make no such test, so their callers must hold
 * a whole record. Values keep their stored bits, and unusable ones are replaced later by spV.
 */
#include "import/SpireRecord.h"

#include "import/ImportText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PresetImport
{
namespace
{
    bool isControl (std::uint8_t b) { return b < 32 || b == 127; }

    float valueAt (const std::uint8_t* record, std::size_t index)
    {
        // Little-endian and unaligned in the record: assemble the bits byte by byte.
        const auto* p = record + SpireFormat::valuesOffset + 4 * index;
        const std::uint32_t bits = std::uint32_t (p[0]) | (std::uint32_t (p[1]) << 8) | (std::uint32_t (p[2]) << 16)
                                   | (std::uint32_t (p[3]) << 24);
        float v;
        std::memcpy (&v, &bits, sizeof v);
        return v;
    }

    bool plausible (float v) { return std::isfinite (v) && v >= -0.01f && v <= 1.01f; }
}

bool spireRecordLooksValid (const std::uint8_t* bytes, std::uint64_t length)
{
    if (bytes == nullptr || length < SpireFormat::recordSize)
        return false;
    if (bytes[0] == 0 || isControl (bytes[0]))
        return false;
    // A name may fill the field without a zero byte. Bytes from 128 up pass, so non-ASCII names
    // are accepted.
    for (std::size_t i = 1; i < SpireFormat::nameSize && bytes[i] != 0; ++i)
        if (isControl (bytes[i]))
            return false;

    std::size_t implausible = 0;
    // The values run to the record's last byte: 277 + 4 * 722 = 3165. The fourth implausible one
    // rejects the record.
    for (std::size_t i = 0; i < SpireFormat::valueCount; ++i)
        if (! plausible (valueAt (bytes, i)) && ++implausible > 3)
            return false;
    return true;
}

juce::String cString (const std::uint8_t* bytes, int maxLength)
{
    return textFromBytes (bytes, size_t (std::max (maxLength, 0))).trim();
}

SpireValues spireRecordToMap (const std::uint8_t* bytes)
{
    SpireValues values;
    const auto& names = SpireFormat::parameterOrder();
    for (std::size_t i = 0; i < names.size(); ++i)
        values.emplace (names[i], valueAt (bytes, i));
    return values;
}
}
