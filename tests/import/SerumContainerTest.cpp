/*
 * Builds intact and broken Serum 2 files in memory and checks what the importer makes of them: a
 * patch, a patch with a damage note, or an error. A test encodes a sound as CBOR, has the fixture
 * writer compress and wrap it, and hands the bytes to import(). Refusals are matched by their
 * exact message, so rewording one in the importer means changing it here too.
 * BrokenDownloadIsRecovered also calls readSerumContainer directly, to look into the recovered
 * tree.
 */
#include "common/FuzzSeeds.h"
#include "import/Cbor.h"
#include "import/ImportFixtures.h"
#include "import/SerumContainer.h"
#include "import/SerumFixtures.h"
#include "import/SpireFixtures.h"
#include "processor/UntrustedXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace PresetImport;
using tw::test::Bytes;

namespace
{
// The file name passed on here supplies the patch name when the metadata has no usable one, hence
// the "Base Name" some tests expect. The seed is stored before the import runs; false keeps a file
// out of the seeds.
importfixture::ImportOutcome import (const Bytes& file, bool seed = true)
{
    if (seed)
        tw::test::saveSeed ("SerumFuzzer", tw::test::toBlock (file));
    return importfixture::importBytes ("Base Name.SerumPreset", tw::test::toBlock (file));
}

// A sound of exactly `size` payload bytes: "Env0", then modules "Macro1", "Macro2" ... of 1000 bytes
// each (the last takes the rest) whose one parameter is a long text, so a cut lands inside one.
Bytes paddedSound (size_t size)
{
    // The root's head and Env0 take 20 bytes, or 21 once the map has 24 or more entries.
    // Subtracting 30 covers both, so the last module still gets at least 1000 bytes. For 40960
    // this gives 40 modules. The size must be above 30.
    const int pads = std::max (1, int ((size - 30) / 1000));
    tw::test::CborWriter w;
    w.map (std::uint64_t (pads) + 1);
    w.text ("Env0").map (1).text ("plainParams").map (0);
    for (int k = 1; k <= pads; ++k)
    {
        const auto start = w.out.size();
        const auto end = k < pads ? start + 1000 : size;
        w.text ("Macro" + juce::String (k)).map (1).text ("kParamText");
        // The text's head takes 3 bytes for the lengths used here (256..65535).
        const auto textBytes = end - w.out.size() - 3;
        // Only the text's head is written; the resize below supplies the text itself and brings
        // the module to its exact end.
        w.head (3, textBytes);
        w.out.resize (end, 'x');
    }
    return w.out;
}

// For tests of the container rather than the sound: Env0 alone is enough to import.
Bytes envelopeOnly() { return tw::test::cbor (tw::test::serumSound()); }
}

TEST (SerumContainer, ErrorsNameTheFault)
{
    auto shortFile = tw::test::serumFile (envelopeOnly());
    shortFile.resize (39);
    auto otherMagic = tw::test::serumFile (envelopeOnly());
    otherMagic[0] = 'Y';
    auto hugeJson = tw::test::serumFile (envelopeOnly());
    // The JSON length is stored low byte first from offset 9, so its byte 5 counts in units of
    // 2^40.
    hugeJson[9 + 5] = 1; // 2^40
    auto arrayRoot = tw::test::cbor (juce::Array<juce::var> { 1, 2 });
    auto numberEnv = tw::test::cbor (tw::test::object ({ { "Env0", 3 } }));
    auto noEnv = tw::test::cbor (tw::test::object ({ { "Env1", tw::test::object ({}) } }));
    auto brokenCbor = envelopeOnly();
    brokenCbor.push_back (0); // harmless trailing byte...
    brokenCbor[0] = 0xbf;     // ...but an indefinite map
    const Bytes garbage (4000, 0x55);

    // The cases move inwards through the file: header, declared size, compressed payload, then the
    // decoded tree. The last four are properly compressed with their true size, so only their
    // content can cause the refusal.
    const struct
    {
        const char* what;
        Bytes file;
        const char* error;
    } cases[] = {
        { "39 bytes", shortFile, "not a Serum 2 preset" },
        { "other magic", otherMagic, "not a Serum 2 preset" },
        { "JSON length 2^40", hugeJson, "Serum 2 preset truncated" },
        { "size 0", tw::test::serumFileRaw (tw::test::compress (envelopeOnly()), 0), "Serum 2 preset: bad size" },
        { "size 64 MiB + 1", tw::test::serumFileRaw (tw::test::compress (envelopeOnly()), 67108865), "Serum 2 preset: bad size" },
        { "payload not zstd", tw::test::serumFileRaw (garbage, 4000), "Serum 2 preset damaged (incomplete download?)" },
        { "no payload", tw::test::serumFileRaw ({}, 4000, "{\"presetName\": \"Empty\"}"), "Serum 2 preset damaged (incomplete download?)" },
        { "array root", tw::test::serumFile (arrayRoot), "Serum 2 preset: unreadable data" },
        { "Env0 a number", tw::test::serumFile (numberEnv), "Serum 2 preset: unreadable data" },
        { "no Env0", tw::test::serumFile (noEnv), "Serum 2 preset: unreadable data" },
        { "invalid CBOR", tw::test::serumFile (brokenCbor), "Serum 2 preset: unreadable data" },
    };
    for (const auto& c : cases)
    {
        const auto r = import (c.file);
        EXPECT_FALSE (r.ok) << c.what;
        EXPECT_EQ (r.error, juce::String (c.error)) << c.what;
        EXPECT_TRUE (r.patches.empty()) << c.what;
    }
}

TEST (SerumContainer, ReadsNameSourceAndBank)
{
    const auto r = import (tw::test::serumFile (envelopeOnly(), "{\"presetName\": \"Glass Pad\", \"author\": \"x\"}"));
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_EQ (r.patches.size(), 1u);
    EXPECT_EQ (r.patches[0].name, "Glass Pad");
    EXPECT_EQ (r.patches[0].source, "Serum 2");
    EXPECT_EQ (r.patches[0].bank, "Bank");
    EXPECT_FALSE (r.patches[0].note.contains ("damaged")) << r.patches[0].note;
    EXPECT_EQ (r.patches[0].params.count ("master_gain"), 1u) << "the sound went through the translation";

    // A missing, empty or unreadable name must not cost the user the sound.
    for (const char* metadata : { "{}", "{\"presetName\": \"\"}", "{\"presetName\": ", "not json", "[[[[[[[[[[" })
    {
        const auto unnamed = import (tw::test::serumFile (envelopeOnly(), metadata));
        ASSERT_TRUE (unnamed.ok) << metadata;
        EXPECT_EQ (unnamed.patches[0].name, "Base Name") << metadata;
    }
}

TEST (SerumContainer, DeeplyNestedMetadataIsNotParsed)
{
    // JSON nested far deeper than the parser's recursion could take: the name falls back to the file's.
    const auto deep = juce::String::repeatedString ("[", 2000000);
    const auto r = import (tw::test::serumFile (envelopeOnly(), deep));
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.patches[0].name, "Base Name");
}

TEST (SerumContainer, LargestDeclaredSizeIsAccepted)
{
    // 67108864 is exactly 64 MiB; one byte more is refused in ErrorsNameTheFault. The payload
    // holds 4096 bytes of it, about 0.006 %, which the note shows as 0 %.
    const auto r = import (tw::test::serumFileRaw (tw::test::compress (paddedSound (4096)), 67108864), false);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.patches[0].note.startsWith ("file is damaged - recovered 0 %, missing parts use defaults")) << r.patches[0].note;
}

TEST (SerumContainer, BrokenDownloadIsRecovered)
{
    const auto payload = paddedSound (40960);
    ASSERT_EQ (payload.size(), 40960u);
    // 10240 of 40960 bytes can be decompressed, which is the 25 % in the note.
    const auto r = import (tw::test::serumFileRaw (tw::test::compressedCut (payload, 10240), 40960));
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.patches[0].note.startsWith ("file is damaged - recovered 25 %, missing parts use defaults")) << r.patches[0].note;

    SerumContainer c;
    juce::String error;
    const auto file = tw::test::serumFileRaw (tw::test::compressedCut (payload, 10240), 40960);
    ASSERT_TRUE (readSerumContainer (file.data(), file.size(), c, error));
    EXPECT_TRUE (c.damaged);
    // Macro10 ends at byte 21 + 10 * 1000 = 10021 and Macro11 would end at 11021, past the cut at
    // 10240. With Env0 that leaves 11 members; the half-read module is dropped whole.
    const auto* members = &c.root.getDynamicObject()->getProperties();
    // Modules of 1000 bytes from byte 21 on: ten complete before the cut, the eleventh cut off.
    EXPECT_EQ (members->size(), 11);
    EXPECT_TRUE (child (c.root, "Macro10").isObject());
    EXPECT_FALSE (c.root.hasProperty ("Macro11"));
}

TEST (SerumContainer, ShortPayloadCountsAsDamaged)
{
    const auto payload = paddedSound (8192);
    // The compressed stream is complete here, but it yields only 8192 of the 16384 bytes declared.
    const auto r = import (tw::test::serumFile (payload, "{}", 16384));
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.patches[0].note.startsWith ("file is damaged - recovered 50 %, missing parts use defaults")) << r.patches[0].note;

    // Byte 1000 falls inside Macro1, so only Env0 is whole. The percentage alone does not decide
    // this: LargestDeclaredSizeIsAccepted imports at 0 %.
    const auto tooLittle = import (tw::test::serumFileRaw (tw::test::compressedCut (payload, 1000), 8192));
    EXPECT_FALSE (tooLittle.ok);
    EXPECT_EQ (tooLittle.error, "Serum 2 preset damaged (incomplete download?)");
}

TEST (SerumContainer, HugeDeclaredLengthsFailFast)
{
    // Lengths that claim far more than the payload holds are refused before anything is reserved.
    for (const auto& payload : { tw::test::CborWriter().map (1ull << 62).out, tw::test::CborWriter().array (4000000000ull).out,
                                 tw::test::CborWriter().map (1).text ("Env0").head (3, 2000000000).out })
    {
        // The zeros bring the payload to 2048 bytes, still far below each claimed length. Its
        // declared size is true, so the error is about the data and not about an incomplete
        // download.
        auto padded = payload;
        padded.resize (2048, 0);
        const auto r = import (tw::test::serumFile (padded));
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.error, "Serum 2 preset: unreadable data");
    }
}

TEST (SerumContainer, MillionModSlotsFinish)
{
    // A sound claiming a million modulation slots, close to the 64 MiB payload limit.
    tw::test::CborWriter w;
    const int slots = 1000000;
    w.map (std::uint64_t (slots) + 1);
    w.text ("Env0").map (0);
    for (int i = 0; i < slots; ++i)
        w.text ("ModSlot" + juce::String (i)).map (1).text ("source").array (1).uint (6);
    // Staying within the size limit ensures that the refusal comes from the content and not from
    // the declared size.
    ASSERT_LT (w.out.size(), 67108864u);
    const auto r = import (tw::test::serumFile (w.out), false);
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.error, "Serum 2 preset: too large to read");
}

TEST (SerumContainer, EscapedNamesDecodeToValidText)
{
    // Going through CharPointer_UTF8 matters because a plain juce::String constructor does not
    // read these bytes as UTF-8.
    const auto utf8 = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };
    // The pair d83c, df0a combines as 0x10000 + (0x3c << 10) + 0x30a = 0x1f30a, the wave. The
    // other string is U+FFFD, the replacement character expected for each unpaired half.
    const auto wave = utf8 ("\xf0\x9f\x8c\x8a"), bad = utf8 ("\xef\xbf\xbd");
    const struct
    {
        const char* escaped;
        juce::String name;
    } cases[] = {
        { R"(\ud83c\udf0a Wave)", wave + " Wave" },          // a pair is its character
        { R"(\uD83C\uDF0A)", wave },                          // in capitals too
        { R"(\ud83c)", bad },                                  // a first half alone
        { R"(Lone \ud83c Half)", "Lone " + bad + " Half" },
        { R"(\udf0a\ud83c)", bad + bad },                      // halves in the wrong order
        { R"(\ud83c\u0041)", bad + "A" },                      // a first half before a plain escape
        { R"(\ud83c\ud83c\udf0a)", bad + wave },
        { R"(\\ud83c)", "\\ud83c" },                           // an escaped backslash, then text
        { R"(\u00e9t\u00e9)", utf8 ("\xc3\xa9t\xc3\xa9") },    // escapes of other characters as before
    };
    for (const auto& c : cases)
    {
        const auto r = import (tw::test::serumFile (envelopeOnly(), "{\"presetName\": \"" + juce::String (c.escaped) + "\"}"));
        ASSERT_TRUE (r.ok) << c.escaped;
        ASSERT_EQ (r.patches.size(), 1u);
        EXPECT_EQ (r.patches[0].name, c.name) << c.escaped;
        // A lone half copied straight into the name would be invalid UTF-8, so the bytes are
        // checked as well as the text.
        const char* bytes = r.patches[0].name.toRawUTF8();
        EXPECT_TRUE (Corvelle::isValidUtf8 (bytes, std::strlen (bytes))) << c.escaped;
    }
}
