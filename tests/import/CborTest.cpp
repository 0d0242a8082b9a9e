/*
 * Builds CBOR documents, mostly with CborWriter, runs the preset decoder over them and checks the
 * juce::var tree, the ok flag and the position where reading stopped. Some tests cover values,
 * skipped byte strings, malformed input and what survives a failure; the others cover the bounds
 * on depth, items, member work and kept containers. The large documents are shaped to stay under
 * the bounds they are not about, so moving one bound can change which of them a test meets.
 */
#include "common/FuzzSeeds.h"
#include "import/Cbor.h"
#include "import/SerumFixtures.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PresetImport;
using tw::test::Bytes;
using tw::test::CborWriter;

namespace
{
struct Decoded
{
    juce::var value;
    bool ok;
    std::uint64_t pos;
};

// Reads one item starting at depth 0. The decoder is handed a bare pointer, so bytes must live
// until read() returns, as a temporary argument does; ok and pos are taken only after that call.
Decoded decode (const Bytes& bytes, bool tolerant = false)
{
    Cbor c;
    c.data = bytes.data();
    c.size = bytes.size();
    c.tolerant = tolerant;
    auto v = c.read (0);
    return { v, c.ok, c.pos };
}

// Each array holds the next and the innermost is empty, so the deepest one sits at depth levels -
// 1 and each head takes one byte: nestedArrays (3) is 0x81 0x81 0x80.
Bytes nestedArrays (int levels)
{
    CborWriter w;
    for (int i = 0; i < levels; ++i)
        w.array (i + 1 < levels ? 1 : 0);
    return w.out;
}
}

TEST (Cbor, ItemsBecomeValues)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        // The type counts as well as the value: integers are expected as int64, which turns 2^64 -
        // 1 into -1, and floats of all three widths as double. For half -2.5, 0xc100 has the sign
        // set, exponent 16 - 15 = 1 and fraction 256/1024, giving -1.25 * 2.
        juce::var expected;
    } cases[] = {
        { "unsigned", CborWriter().uint (500).out, juce::int64 (500) },
        { "largest unsigned keeps its bits", CborWriter().uint (~0ull).out, juce::int64 (-1) },
        { "negative 9 is -10", CborWriter().negative (9).out, juce::int64 (-10) },
        { "text", CborWriter().text (juce::CharPointer_UTF8 ("Gr\xc3\xbcn")).out, juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbcn")) },
        { "false", CborWriter().simple (20).out, false },
        { "true", CborWriter().simple (21).out, true },
        { "null", CborWriter().simple (22).out, juce::var() },
        { "undefined", CborWriter().simple (23).out, juce::var() },
        { "half 1.0", CborWriter().half (0x3c00).out, 1.0 },
        { "smallest half", CborWriter().half (0x0001).out, std::ldexp (1.0, -24) },
        { "half infinity", CborWriter().half (0x7c00).out, 0.0 },
        { "half NaN", CborWriter().half (0x7e00).out, 0.0 },
        { "half -2.5", CborWriter().half (0xc100).out, -2.5 },
        { "single", CborWriter().single (0.15625f).out, 0.15625 },
        { "double", CborWriter().number (-1.0e300).out, -1.0e300 },
        { "tagged map", CborWriter().tag (55799).map (1).text ("a").uint (1).out, tw::test::object ({ { "a", juce::int64 (1) } }) },
        { "integer key", CborWriter().map (1).uint (7).text ("x").out, tw::test::object ({ { "7", "x" } }) },
        { "empty key", CborWriter().map (1).text ("").uint (2).out, tw::test::object ({ { "_", juce::int64 (2) } }) },
        { "repeated key", CborWriter().map (2).text ("k").uint (1).text ("k").uint (2).out, tw::test::object ({ { "k", juce::int64 (2) } }) },
    };
    for (const auto& c : cases)
    {
        tw::test::saveSeed ("SerumFuzzer", tw::test::toBlock (c.bytes));
        const auto d = decode (c.bytes);
        EXPECT_TRUE (d.ok) << c.what;
        // A head or payload read at the wrong width might still give a plausible value, but
        // reading would not end on the last byte.
        EXPECT_EQ (d.pos, c.bytes.size()) << c.what;
        // Two vars holding objects are equal only when they hold the same object, so maps built
        // separately are compared by their JSON text.
        EXPECT_TRUE (d.value.equalsWithSameType (c.expected) || (c.expected.isObject() && juce::JSON::toString (d.value) == juce::JSON::toString (c.expected)))
            << c.what << ": " << juce::JSON::toString (d.value);
    }
    // 0.0 compares equal to -0.0, so the table above could not tell the sign apart.
    EXPECT_TRUE (std::signbit (double (decode (CborWriter().half (0xfc00).out).value))) << "minus infinity is -0";
}

// The skipped bytes leave a void element in their place, so the elements after them keep their
// index.
TEST (Cbor, ByteStringsAreSkipped)
{
    const auto d = decode (CborWriter().array (2).bytes ({ 1, 2, 3 }).text ("after").out);
    ASSERT_TRUE (d.ok);
    ASSERT_EQ (d.value.size(), 2);
    EXPECT_TRUE (d.value[0].isVoid());
    EXPECT_EQ (d.value[1].toString(), "after");
}

// The top three bits of a first byte are the type and the low five its length information: 0xbf is
// a map with 31, the indefinite form, which CBOR allows but this decoder refuses. Declared sizes
// can lie far beyond the input, up to 2^63 elements. The map of 2 needs four items, while only
// three bytes follow its head.
TEST (Cbor, MalformedItemsFail)
{
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "empty", {} },
        { "indefinite map", { 0xbf, 0x61, 'a', 0x01, 0xff } },
        { "indefinite array", { 0x9f, 0x01, 0xff } },
        { "break", { 0xff } },
        { "one-byte simple value", { 0xf8, 0x20 } },
        { "simple value 0", { 0xe0 } },
        { "reserved additional information", { 0x1c } },
        { "argument cut short", { 0x1a, 0x00, 0x01 } },
        { "half cut short", { 0xf9, 0x3c } },
        { "double cut short", { 0xfb, 0, 0, 0 } },
        { "text longer than the data", CborWriter().head (3, 10).raw ({ 'a' }).out },
        { "bytes longer than the data", CborWriter().head (2, 1ull << 40).out },
        { "array longer than the data", CborWriter().array (3).uint (1).uint (2).out },
        { "array of 2^63 elements", CborWriter().array (1ull << 63).out },
        { "map longer than half the data", CborWriter().map (2).uint (1).uint (2).uint (3).out },
        { "tag with nothing after it", CborWriter().tag (1).out },
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE (decode (c.bytes).ok) << c.what;
        tw::test::saveSeed ("SerumFuzzer", tw::test::toBlock (c.bytes));
    }
}

TEST (Cbor, NestingIsBounded)
{
    EXPECT_TRUE (decode (nestedArrays (65)).ok);
    EXPECT_FALSE (decode (nestedArrays (66)).ok);

    // 64 arrays put the tag at depth 64, where an empty array still passes; a tag needs an item
    // beneath it and fails there.
    CborWriter tags;
    for (int i = 0; i < 64; ++i)
        tags.array (1);
    tags.tag (1).uint (5);
    EXPECT_FALSE (decode (tags.out).ok) << "a tag at depth 64";

    // Far deeper than the stack would take if the decoder recursed without a limit.
    const auto deep = decode (nestedArrays (1000000));
    EXPECT_FALSE (deep.ok);
    // With one byte per level, a small pos shows that reading gave up near the depth limit and did
    // not walk the million heads.
    EXPECT_LT (deep.pos, 100u);
}

TEST (Cbor, FailedContainersKeepWhatWasRead)
{
    const auto array = decode (CborWriter().array (3).uint (1).uint (2).raw ({ 0xff }).out);
    EXPECT_FALSE (array.ok);
    ASSERT_EQ (array.value.size(), 3) << "the failed element is still appended";
    EXPECT_EQ (int (array.value[1]), 2);

    // Three members are announced: a is whole, the array of b lacks its second element, and the
    // third member is absent.
    const auto cutMap = CborWriter().map (3).text ("a").uint (1).text ("b").array (2).uint (2).out;
    const auto strict = decode (cutMap);
    EXPECT_FALSE (strict.ok);
    EXPECT_TRUE (strict.value.hasProperty ("b")) << "a failed member is still set";

    const auto tolerant = decode (cutMap, true);
    EXPECT_TRUE (tolerant.value.hasProperty ("a"));
    EXPECT_FALSE (tolerant.value.hasProperty ("b")) << "the root drops the member cut off by the damage";
}

TEST (Cbor, ItemCountIsBounded)
{
    // 8388608 items pass; one more fails. An array of 8388607 nulls plus its own head.
    CborWriter w;
    w.array (8388607);
    // Each 0xf6 is a complete null, appended directly to avoid millions of writer calls. Nulls
    // also keep clear of the separate bound on maps and arrays.
    w.out.resize (w.out.size() + 8388607, 0xf6);
    EXPECT_TRUE (decode (w.out).ok);
    w.out[0] = 0x9a; // widen the head to four bytes and add one more element
    w.out.insert (w.out.begin() + 1, { 0x00, 0x80, 0x00, 0x00 });
    w.out.push_back (0xf6);
    EXPECT_FALSE (decode (w.out).ok);
}

TEST (Cbor, ObjectsOfVeryManyMembersFail)
{
    // Each member stored costs a scan of those already there: a map of a million distinct keys is
    // refused once that work passes its cap, instead of taking hours.
    CborWriter w;
    // Storing n members takes about n * n / 2 comparisons: some 12.5 million for the 5000 below,
    // but 5 * 10^11 for a million. Keys, values and the map itself make 2000001 items, under the
    // 8388608 allowed, so the item bound is not what stops this one.
    const std::uint64_t members = 1000000;
    w.map (members);
    for (std::uint64_t i = 0; i < members; ++i)
        w.uint (i).simple (22);
    const auto d = decode (w.out);
    EXPECT_FALSE (d.ok);
    EXPECT_LT (d.pos, w.out.size() / 10);

    CborWriter fine;
    fine.map (5000);
    for (int i = 0; i < 5000; ++i)
        fine.uint (std::uint64_t (i)).uint (1);
    EXPECT_TRUE (decode (fine.out).ok) << "objects far larger than any preset holds are read";
}

// Names match by case, and a parent that is not an object gives void, so a lookup through a
// missing parent needs no check in between.
TEST (Cbor, ChildFindsExactMembers)
{
    const auto root = tw::test::object ({ { "Env0", 1 } });
    EXPECT_EQ (int (child (root, "Env0")), 1);
    EXPECT_TRUE (child (root, "env0").isVoid());
    EXPECT_TRUE (child (juce::var (5), "Env0").isVoid());
    EXPECT_TRUE (child (juce::var(), "Env0").isVoid());
}

TEST (Cbor, KeptContainersAreBounded)
{
    // Empty maps and arrays cost a byte each in the document but an allocation each in the tree:
    // the tree holds at most 262144 of them, and a document of more is refused for its size.
    for (const int head : { 4, 5 })
        for (const auto& [count, fits] : { std::pair { 262143, true }, std::pair { 262144, false } })
        {
            // The outer array counts too: 262143 + 1 = 262144 still fits, 262144 + 1 does not. The
            // shift puts the type in the top three bits: 4 gives 0x80, an empty array, and 5 gives
            // 0xa0, an empty map.
            CborWriter w;
            w.array (std::uint64_t (count));
            w.out.resize (w.out.size() + size_t (count), std::uint8_t (head << 5));
            // The decoder is used directly because decode() does not hand back tooLarge, the flag
            // that marks a refusal for size.
            Cbor c;
            c.data = w.out.data();
            c.size = w.out.size();
            c.read (0);
            EXPECT_EQ (c.ok, fits) << head << " " << count;
            EXPECT_EQ (c.tooLarge, ! fits) << head << " " << count;
        }
}
