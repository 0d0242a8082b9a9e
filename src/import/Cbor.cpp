#include "import/Cbor.h"

#include "import/ImportText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PresetImport
{
namespace
{
    enum Major
    {
        unsignedInt = 0,
        negativeInt = 1,
        byteString = 2,
        textString = 3,
        array = 4,
        map = 5,
        tag = 6,
        simple = 7
    };

    // Arrays grow as their elements arrive; a declared length only says how many may follow.
    constexpr int initialArrayStorage = 64;

    double halfFloat (std::uint64_t bits)
    {
        const int exponent = int ((bits >> 10) & 0x1f);
        const double fraction = double (bits & 0x3ff);
        double magnitude = 0.0; // infinities and NaN read as zero
        if (exponent == 0)
            magnitude = std::ldexp (fraction, -24);
        else if (exponent < 31)
            magnitude = std::ldexp (1024.0 + fraction, exponent - 25);
        return (bits & 0x8000) != 0 ? -magnitude : magnitude;
    }
}

juce::var Cbor::fail()
{
    ok = false;
    return {};
}

bool Cbor::take (std::uint64_t count, std::uint64_t& value)
{
    if (left() < count)
        return false;
    value = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        value = (value << 8) | data[pos++];
    return true;
}

std::uint64_t Cbor::arg (int info)
{
    if (info < 24)
        return std::uint64_t (info);
    if (info <= 27)
    {
        std::uint64_t value = 0;
        if (take (std::uint64_t (1) << (info - 24), value))
            return value;
    }
    ok = false;
    return 0;
}

juce::var Cbor::readSimple (int info)
{
    std::uint64_t bits = 0;
    switch (info)
    {
        case 20: return false;
        case 21: return true;
        case 22:
        case 23: return {};
        case 25:
            return take (2, bits) ? juce::var (halfFloat (bits)) : fail();
        case 26:
        {
            if (! take (4, bits))
                return fail();
            const auto word = std::uint32_t (bits);
            float f;
            std::memcpy (&f, &word, sizeof f);
            return double (f);
        }
        case 27:
        {
            if (! take (8, bits))
                return fail();
            double d;
            std::memcpy (&d, &bits, sizeof d);
            return d;
        }
        default: return fail();
    }
}

juce::String Cbor::readText (std::uint64_t length)
{
    const auto* start = data + pos;
    pos += length;
    return textFromBytes (start, size_t (length));
}

juce::var Cbor::readArray (std::uint64_t length, int depth)
{
    if (length > left())
        return fail();
    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated (int (std::min<std::uint64_t> (length, initialArrayStorage)));
    for (std::uint64_t i = 0; i < length && ok; ++i)
        elements.add (read (depth + 1));
    return juce::var (std::move (elements));
}

juce::var Cbor::readMap (std::uint64_t length, int depth)
{
    if (length > left() / 2)
        return fail();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    for (std::uint64_t i = 0; i < length && ok; ++i)
    {
        const auto key = read (depth + 1);
        auto value = read (depth + 1);
        if (! ok && tolerant && depth == 0)
            return result; // the member cut off by the damage is dropped
        auto& members = object->getProperties();
        objectWork += std::uint64_t (members.size());
        if (objectWork > maxObjectWork)
            return fail();
        auto name = textOf (key);
        object->setProperty (name.isEmpty() ? juce::String ("_") : name, std::move (value));
    }
    return result;
}

juce::var Cbor::read (int depth)
{
    if (! ok || pos >= size || depth > maxDepth)
        return fail();
    for (;;)
    {
        if (++items > maxItems)
            return fail();
        const int initial = data[pos++];
        const int major = initial >> 5, info = initial & 0x1f;
        if (major == simple)
            return readSimple (info);

        const auto argument = arg (info);
        if (! ok)
            return {};
        switch (major)
        {
            case unsignedInt: return juce::int64 (argument);
            case negativeInt: return juce::int64 (~argument); // -1 - argument
            case byteString:
                if (argument > left())
                    return fail();
                pos += argument;
                return {};
            case textString:
                if (argument > left() || argument > 2147483647u)
                    return fail();
                return readText (argument);
            case array: return readArray (argument, depth);
            case map: return readMap (argument, depth);
            default: break; // a tag: its item follows, one level deeper
        }
        if (depth >= maxDepth || pos >= size)
            return fail();
        ++depth;
    }
}

juce::var child (const juce::var& value, const juce::String& name)
{
    if (auto* object = value.getDynamicObject())
        if (const auto* member = object->getProperties().getVarPointer (name))
            return *member;
    return {};
}

juce::String textOf (const juce::var& value)
{
    if (value.isDouble() && std::isnan (double (value)))
        return "nan";
    return value.toString();
}
} // namespace PresetImport
