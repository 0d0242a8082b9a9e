/*
 * Decodes CBOR bytes into a juce::var tree by recursive descent over one shared read position.
 * readItem takes an initial byte and its argument, and hands arrays and maps to readers that call
 * back into it one level deeper. A failure clears ok, which ends the loops and makes further reads
 * fail, so a result counts only together with that flag. Items that are not to be stored are still
 * parsed, because that is the only way to find where the next one starts. Running budgets for
 * items, memory, containers, names and map work bound what an input can cost.
 */
#include "import/Cbor.h"

#include "import/ImportText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PresetImport
{
namespace
{
    // The values equal the top three bits of an item's initial byte, so they must not be
    // renumbered.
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

    // Estimated memory of what the decoded tree keeps: a value slot, a member (name and value
    // slot), an object, an array, and the heap block of a text beyond its characters.
    constexpr std::uint64_t valueCost = 16;
    constexpr std::uint64_t memberCost = 24;
    constexpr std::uint64_t objectCost = 96;
    constexpr std::uint64_t arrayCost = 64;
    constexpr std::uint64_t textCost = 32;

    // Exponent 0 holds the subnormals, in steps of 2^-24. Otherwise the implicit leading bit is
    // the added 1024: 0x3c00 has exponent 15 and fraction 0, giving 1024 * 2^-10 = 1.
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

// Clears ok like any failure, but tooLarge lets a limit be told apart from malformed data.
juce::var Cbor::refuse()
{
    tooLarge = true;
    return fail();
}

bool Cbor::charge (std::uint64_t bytes)
{
    keptBytes += bytes;
    if (keptBytes <= maxKeptBytes)
        return true;
    refuse();
    return false;
}

bool Cbor::chargeContainer (std::uint64_t bytes)
{
    if (++keptContainers <= maxKeptContainers)
        return charge (bytes);
    refuse();
    return false;
}

// A name seen before costs nothing, so many maps repeating the same members use up the limit only
// once.
bool Cbor::admitKey (const juce::String& key)
{
    if (keys.count (key) != 0)
        return true;
    if (keys.size() >= maxDistinctKeys)
    {
        refuse();
        return false;
    }
    keys.insert (key);
    return true;
}

// Big-endian: bytes 01 02 give 258. When too few bytes are left, nothing is consumed.
bool Cbor::take (std::uint64_t count, std::uint64_t& value)
{
    if (left() < count)
        return false;
    value = 0;
    for (std::uint64_t i = 0; i < count; ++i)
        value = (value << 8) | data[pos++];
    return true;
}

// Below 24 the info is the value itself; 24 to 27 announce 1, 2, 4 or 8 bytes, so 25 reads 1 << 1
// = 2. The rest fail, including 31, which marks indefinite lengths.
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
        // Null and undefined both become a void var with ok still set, so a void result alone does
        // not mean failure.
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

juce::var Cbor::readArray (std::uint64_t length, int depth, bool store)
{
    // Each element takes at least one byte, so a longer length cannot be met and is rejected
    // before any work.
    if (length > left())
        return fail();
    if (! store)
    {
        for (std::uint64_t i = 0; i < length && ok; ++i)
            readItem (depth + 1, false);
        return {};
    }
    if (! chargeContainer (arrayCost))
        return {};
    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated (int (std::min<std::uint64_t> (length, initialArrayStorage)));
    for (std::uint64_t i = 0; i < length && ok; ++i)
        elements.add (readItem (depth + 1, true));
    return juce::var (std::move (elements));
}

// The number 5 names "5"; empty text, null and byte strings all end up as "_". The key is charged
// as a stored value even if its member is then skipped.
juce::String Cbor::readKey (int depth)
{
    // Keys are read as text or numbers; a container as a key is checked and then names nothing.
    const bool container = pos < size && (data[pos] >> 5 == array || data[pos] >> 5 == map);
    const auto key = readItem (depth + 1, ! container);
    auto name = container ? juce::String() : textOf (key);
    return name.isEmpty() ? juce::String ("_") : name;
}

juce::var Cbor::readMap (std::uint64_t length, int depth, bool store)
{
    // A member needs at least two bytes: 7 bytes left allow 3 members. Halving the remainder
    // avoids overflow from doubling a huge length.
    if (length > left() / 2)
        return fail();
    juce::DynamicObject::Ptr object;
    juce::var result;
    if (store && chargeContainer (objectCost))
    {
        object = new juce::DynamicObject();
        result = juce::var (object.get());
    }
    for (std::uint64_t i = 0; i < length && ok; ++i)
    {
        if (++objectWork > maxObjectWork)
            return refuse();
        const auto name = readKey (depth);
        const bool kept = object != nullptr && ok && (keep == nullptr || keep (name));
        const auto start = pos;
        auto value = readItem (depth + 1, kept);
        if (object != nullptr && ! kept)
            passedOver += pos - start;
        // Only a map at depth 0 keeps its earlier members; damage further down costs the whole
        // top-level member around it. ok stays false.
        if (! ok && tolerant && depth == 0)
            return result; // the member cut off by the damage is dropped
        if (! kept)
            continue;
        const bool admitted = admitKey (name) && charge (memberCost);
        // Setting a property searches the existing ones linearly, so their number is added as
        // work: four distinct members cost 0 + 1 + 2 + 3, plus one each, 10 in all.
        objectWork += std::uint64_t (object->getProperties().size());
        if (objectWork > maxObjectWork)
            return refuse();
        if (admitted)
            object->setProperty (name, std::move (value));
    }
    return result;
}

juce::var Cbor::read (int depth)
{
    return readItem (depth, true);
}

juce::var Cbor::readItem (int depth, bool store)
{
    if (! ok || pos >= size || depth > maxDepth)
        return fail();
    for (;;)
    {
        // Counted inside the loop, so each tag in a chain uses up the item budget too.
        if (++items > maxItems)
            return refuse();
        const int initial = data[pos++];
        const int major = initial >> 5, info = initial & 0x1f;
        if (major == simple)
        {
            auto value = readSimple (info);
            return store && charge (valueCost) ? value : juce::var();
        }

        const auto argument = arg (info);
        if (! ok)
            return {};
        switch (major)
        {
            case unsignedInt: return store && charge (valueCost) ? juce::var (juce::int64 (argument)) : juce::var();
            case negativeInt: return store && charge (valueCost) ? juce::var (juce::int64 (~argument)) : juce::var(); // -1 - argument
            case byteString:
                if (argument > left())
                    return fail();
                pos += argument;
                // Counted only when stored: inside a skipped member, readMap already adds the
                // whole span.
                if (store)
                    passedOver += argument;
                return {};
            case textString:
            {
                if (argument > left() || argument > 2147483647u)
                    return fail();
                const auto* start = data + pos;
                pos += argument;
                // Five bytes of text cost 16 + 32 + 5 = 53, empty text just 16. The position has
                // already moved on, so skipped text is passed correctly.
                if (! store || ! charge (valueCost + (argument > 0 ? textCost + argument : 0)))
                    return {};
                return textFromBytes (start, size_t (argument));
            }
            case array: return readArray (argument, depth, store);
            case map: return readMap (argument, depth, store);
            default: break; // a tag: its item follows, one level deeper
        }
        // The tag number is discarded. Looping instead of recursing repeats the entry checks here
        // for the tagged item.
        if (depth >= maxDepth || pos >= size)
            return fail();
        ++depth;
    }
}

// A value that is no object and an absent name both give void, so lookups can be chained
// unchecked.
juce::var child (const juce::var& value, const juce::String& name)
{
    if (auto* object = value.getDynamicObject())
        if (const auto* member = object->getProperties().getVarPointer (name))
            return *member;
    return {};
}

// Non-finite doubles get fixed spellings here instead of relying on the library's number
// formatting.
juce::String textOf (const juce::var& value)
{
    if (value.isDouble())
    {
        const double d = value;
        if (std::isnan (d))
            return "nan";
        if (std::isinf (d))
            return d > 0 ? "inf" : "-inf";
    }
    return value.toString();
}
} // namespace PresetImport
