/*
 * Checks the Spire readers that run before translation: parameter order, single records, banks and
 * JSON text. readBinary and readJson wrap them, gather the outcome in a Read and save each input
 * as a fuzzer seed. Binary input is told apart by its first four bytes: with the magic it is
 * walked as a bank, otherwise it must start with one valid record. Offsets in the tests follow
 * from the layout: 24 name bytes, 253 header bytes, then 722 floats from 277 to 3165.
 */
#include "common/FuzzSeeds.h"
#include "import/SpireBank.h"
#include "import/SpireFixtures.h"
#include "import/SpireJson.h"
#include "import/SpireRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace PresetImport;
using tw::test::Bytes;

namespace
{
// Outcome of one read. presets keeps the order in which they were reported, and is filled apart
// from ok and error, so a test can check that a failed binary read reported nothing.
struct Read
{
    bool ok = false;
    juce::String error;
    std::vector<std::pair<juce::String, SpireValues>> presets;

    juce::StringArray names() const
    {
        juce::StringArray n;
        for (auto& p : presets)
            n.add (p.first);
        return n;
    }
};

// The reader hands over presets one at a time through the callback, and each is stored at once,
// before the final result is known. baseName serves a single record whose own name is blank.
Read readBinary (const Bytes& bytes, const juce::String& baseName = "File")
{
    tw::test::saveSeed ("SpireFuzzer", tw::test::toBlock (bytes));
    Read r;
    r.ok = readSpireBinary (bytes.data(), bytes.size(), baseName,
                            [&] (const juce::String& name, const SpireValues& v) { r.presets.emplace_back (name, v); },
                            r.error);
    return r;
}

// The text holds one preset without a name of its own, stored only on success, so check ok before
// using presets[0].
Read readJson (const juce::String& text)
{
    tw::test::saveSeed ("SpireFuzzer", text);
    Read r;
    SpireValues v;
    r.ok = readSpireJson (text, v, r.error);
    if (r.ok)
        r.presets.emplace_back ("", v);
    return r;
}

// The values are the default fill 0.5, well inside the valid range, so only the name decides what
// happens to these records.
std::vector<Bytes> recordsNamed (std::initializer_list<const char*> names)
{
    std::vector<Bytes> out;
    for (auto* n : names)
        out.push_back (tw::test::spireRecord (n));
    return out;
}
} // namespace

TEST (SpireFormat, RecordOrderHas722DistinctNamesInTheirPlaces)
{
    const auto& order = SpireFormat::parameterOrder();
    // Must hold before the indexed checks below, which reach place 721. A set drops duplicates, so
    // an equal size proves the names distinct.
    ASSERT_EQ (order.size(), 722u);
    EXPECT_EQ (std::set<std::string> (order.begin(), order.end()).size(), 722u);
    // Places at the edges of groups reveal an entry lost or added before them. Oscillator blocks
    // take 19 places each, so four of them end at 25 + 4 * 19 - 1 = 100; the fifteen slots take 10
    // each, from 288 to 437.
    const std::pair<std::size_t, const char*> places[] = {
        { 0, "mode" },          { 7, "x-comp" },        { 20, "eq_hi_lev" },    { 21, "mix_osc1" },
        { 25, "osc1_type" },    { 43, "osc1_mixto" },   { 44, "osc2_type" },    { 100, "osc4_mixto" },
        { 101, "flt1_type" },   { 112, "flt_keytrack" }, { 113, "env1_att" },   { 176, "env4_vel2" },
        { 177, "lfo1_rate" },   { 240, "lfo4_vel2" },   { 241, "shp_mode" },    { 250, "phs_stages" },
        { 258, "chr_delay" },   { 267, "del_timeL" },   { 279, "rev_mode" },    { 288, "slot1_Src1" },
        { 437, "slot15_Trg4" }, { 438, "osc1_mute" },   { 442, "stp1_start1" }, { 522, "stp1_rate" },
        { 530, "stp1_hold1" },  { 546, "stp2_start1" }, { 650, "arp_on" },      { 658, "arp_vel1" },
        { 705, "arp_note16" },  { 706, "shp_mute" },    { 714, "macro1" },      { 721, "mod_wheel" },
    };
    for (auto [i, name] : places)
        EXPECT_EQ (order[i], name) << i;
}

// Value i sits at 277 + 4 * i, so 281 for value 1 and 3161 for value 721. No such offset is a
// multiple of 4, so the bytes cannot be read as an aligned float. They are set by hand here to
// check the byte order apart from setSpireValue.
TEST (SpireRecord, ValuesAreLittleEndianFloatsAtTheirUnalignedOffsets)
{
    auto rec = tw::test::spireRecord ("Lead", {}, 0.25f);
    // Value 1 ("poly") at offset 281 written byte by byte: 0x3f400000 is 0.75.
    rec[281] = 0x00; rec[282] = 0x00; rec[283] = 0x40; rec[284] = 0x3f;
    // The last value ("mod_wheel") ends the record at 3165.
    rec[3161] = 0x00; rec[3162] = 0x00; rec[3163] = 0x80; rec[3164] = 0x3f;
    // Takes no length, so the caller must supply all 3165 bytes.
    const auto map = spireRecordToMap (rec.data());
    EXPECT_EQ (map.size(), 722u);
    EXPECT_EQ (map.at ("poly"), 0.75f);
    EXPECT_EQ (map.at ("mod_wheel"), 1.0f);
    EXPECT_EQ (map.at ("mode"), 0.25f);
    EXPECT_EQ (map.at ("osc3_uden"), 0.25f);
}

// Three stray values among the 722 are forgiven, a fourth is not. The edge case therefore sets
// four values, which would fail if -0.01 and 1.01 counted as outside. Name bytes matter only up to
// the first zero, but the first byte itself must be printable.
TEST (SpireRecord, LooksValidOnlyWithAPrintableNameAndAtMostThreeStrayValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::function<void (Bytes&)> edit;
        bool valid;
    } cases[] = {
        { "plain", [] (Bytes&) {}, true },
        { "three values outside", [] (Bytes& r) { for (int i : { 3, 90, 700 }) tw::test::setSpireValue (r, i, 1.5f); }, true },
        { "four values outside", [] (Bytes& r) { for (int i : { 3, 90, 700, 721 }) tw::test::setSpireValue (r, i, -2.0f); }, false },
        { "four not finite", [nan] (Bytes& r) { for (int i : { 0, 1, 2, 3 }) tw::test::setSpireValue (r, i, nan); }, false },
        { "edges -0.01 and 1.01", [] (Bytes& r) { for (int i : { 0, 1, 2, 3 }) tw::test::setSpireValue (r, i, i % 2 ? -0.01f : 1.01f); }, true },
        { "first byte zero", [] (Bytes& r) { r[0] = 0; }, false },
        { "first byte a control", [] (Bytes& r) { r[0] = 9; }, false },
        { "first byte DEL", [] (Bytes& r) { r[0] = 127; }, false },
        { "control inside the name", [] (Bytes& r) { r[2] = '\n'; }, false },
        { "control after the zero", [] (Bytes& r) { r[4] = 0; r[5] = 1; }, true },
        { "high bytes in the name", [] (Bytes& r) { r[1] = 0xc3; r[2] = 0xa9; r[3] = 0xff; }, true },
    };
    for (auto& c : cases)
    {
        auto r = tw::test::spireRecord ("Pad", {}, 0.5f);
        c.edit (r);
        EXPECT_EQ (spireRecordLooksValid (r.data(), r.size()), c.valid) << c.what;
    }
    const auto r = tw::test::spireRecord ("Pad");
    // One byte short fails however good the content, and a null pointer fails even with a
    // sufficient length.
    EXPECT_FALSE (spireRecordLooksValid (r.data(), r.size() - 1));
    EXPECT_FALSE (spireRecordLooksValid (nullptr, 5000));
}

TEST (SpireRecord, NamesEndAtTheZeroOrTheFieldAndAreTrimmed)
{
    // With 24 letters there is no zero in the field, so reading has to stop at the given length.
    EXPECT_EQ (cString (tw::test::spireRecord ("ABCDEFGHIJKLMNOPQRSTUVWXYZ").data(), 24), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ (cString (tw::test::spireRecord ("  Bass 1 \t").data(), 24), "Bass 1");
    EXPECT_EQ (cString (tw::test::spireRecord ("Caf\xc3\xa9").data(), 24), juce::String::fromUTF8 ("Caf\xc3\xa9"));
    // Not UTF-8: each byte is kept as its Latin-1 letter.
    EXPECT_EQ (cString (tw::test::spireRecord ("Caf\xe9").data(), 24), juce::String::fromUTF8 ("Caf\xc3\xa9"));
}

// The zero filler cannot pass for a record, as a name may not start with a zero byte, so the
// search runs on to the real one. A single record ending exactly with the file, at 600 + 3165 =
// 3765, is enough. The 100-byte tail is too short for a record and ends the walk without an error.
TEST (SpireBank, FindsItsFirstRecordAtTheKnownOffsetsOrBySearch)
{
    struct Case
    {
        const char* what;
        std::size_t offset, records, tail;
        bool ok;
        const char* error;
    } cases[] = {
        { "1033 with a 100-byte tail", 1033, 3, 100, true, "" },
        { "at 9", 9, 2, 0, true, "" },
        { "at 600, two records", 600, 2, 0, true, "" },
        { "at 600, one record ending the file", 600, 1, 0, true, "" },
        { "at 5000 is past the search", 5000, 2, 0, false, "Spire bank: no readable presets" },
    };
    for (auto& c : cases)
    {
        std::vector<Bytes> recs;
        // Each record has its own fill, 0.1, 0.2 or 0.3, so a value shows which record it came
        // from.
        for (std::size_t i = 0; i < c.records; ++i)
            recs.push_back (tw::test::spireRecord ("Sound " + std::to_string (i + 1), {}, 0.1f * float (i + 1)));
        const auto r = readBinary (tw::test::spireBank (recs, c.offset, c.tail), "Bank");
        EXPECT_EQ (r.ok, c.ok) << c.what;
        EXPECT_EQ (r.error, c.error) << c.what;
        if (! c.ok)
            continue;
        ASSERT_EQ (r.presets.size(), c.records) << c.what;
        for (std::size_t i = 0; i < c.records; ++i)
        {
            EXPECT_EQ (r.presets[i].first, "Sound " + juce::String (int (i + 1))) << c.what;
            EXPECT_FLOAT_EQ (r.presets[i].second.at ("mix_osc2"), 0.1f * float (i + 1)) << c.what;
        }
    }
}

// Placeholders are dropped by name and damaged records by content; neither is an error while a
// preset is left.
TEST (SpireBank, SkipsPlaceholderNamesAndInvalidRecords)
{
    auto recs = recordsNamed ({ "Init", "Init Pad", "INIT 12", "init  7 ", "Default", "Defaults", "Keys" });
    // A record with NaN in five values in the middle of the bank is skipped; the walk goes on.
    auto broken = tw::test::spireRecord ("Broken");
    for (int i : { 10, 20, 30, 40, 50 })
        tw::test::setSpireValue (broken, i, std::numeric_limits<float>::quiet_NaN());
    recs.insert (recs.begin() + 3, broken);
    const auto r = readBinary (tw::test::spireBank (recs));
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.names(), juce::StringArray ({ "Init Pad", "Defaults", "Keys" }));
    EXPECT_TRUE (r.error.isEmpty());

    // A placeholder is blank, default, or init alone or followed by spaces and digits, whatever
    // the letter case. Anything more makes it a real name.
    for (auto* placeholder : { "", "default", "Init", "INIT", "init 3", "Init  007" })
        EXPECT_TRUE (isSpirePlaceholderName (placeholder)) << placeholder;
    for (auto* real : { "Init Pad", "Initial", "Defaults", "Init 2b", "Pad Init" })
        EXPECT_FALSE (isSpirePlaceholderName (real)) << real;
}

// The magic decides the wording. With it, "empty" means valid records were found but all were
// placeholders, and "no readable presets" means none was valid. With its zero replaced, the last
// case reads as a record named sbfx that is long enough, and only its values rule it out.
TEST (SpireBinary, ErrorTexts)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* error;
    } cases[] = {
        { "every record a placeholder", tw::test::spireBank (recordsNamed ({ "Init", "Init", "Default" })), "Spire bank: empty" },
        { "bank of only invalid records", tw::test::spireBank ({ Bytes (3165, 0), Bytes (3165, 0) }, 9), "Spire bank: no readable presets" },
        { "bank shorter than 10 bytes", Bytes { 's', 'b', 'f', 0, 1, 2, 3, 4, 5 }, "Spire bank: no readable presets" },
        { "bare magic", Bytes { 's', 'b', 'f', 0 }, "Spire bank: no readable presets" },
        { "empty file", Bytes {}, "not a Spire preset" },
        { "text", Bytes { 'h', 'e', 'l', 'l', 'o' }, "not a Spire preset" },
        { "record cut short", [] { auto b = tw::test::spireRecord ("Pad"); b.pop_back(); return b; }(), "not a Spire preset" },
        { "magic without its zero", [] { auto b = tw::test::spireBank (recordsNamed ({ "Pad" })); b[3] = 'x'; return b; }(), "not a Spire preset" },
    };
    for (auto& c : cases)
    {
        const auto r = readBinary (c.bytes);
        EXPECT_FALSE (r.ok) << c.what;
        EXPECT_EQ (r.error, c.error) << c.what;
        // Nothing may reach the callback before a failure.
        EXPECT_TRUE (r.presets.empty()) << c.what;
    }
}

TEST (SpireBinary, ASingleRecordIsReadByContentAndNamedByItselfOrTheFile)
{
    auto rec = tw::test::spireRecord ("Init");
    rec.resize (rec.size() + 500, 0x11); // bytes after the record are ignored
    auto r = readBinary (rec, "MyFile");
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (r.names(), juce::StringArray ({ "Init" })); // single files are not filtered by name

    // A space is printable, so the record is valid; trimming then empties the name and the file's
    // name steps in.
    r = readBinary (tw::test::spireRecord ("     "), "MyFile");
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (r.names(), juce::StringArray ({ "MyFile" }));

    // A file with the bank magic is a bank whatever its extension.
    r = readBinary (tw::test::spireBank (recordsNamed ({ "Bass", "Lead" })));
    EXPECT_EQ (r.names(), juce::StringArray ({ "Bass", "Lead" }));
}

// Strings count by their leading number, booleans as 1 or 0, and null, lists, objects and other
// text as 0. Numbers too large for a float become infinity, so the result can hold values that are
// not finite. Names are not checked against the record order: 14 keys go in and 14 come out.
TEST (SpireJson, ReadsTheParametersObjectAsNumbers)
{
    const auto r = readJson (R"({"name":"x","parameters":{"osc1_type":0.25,"mix_osc1":"0.5","flag":true,"off":false,
                                 "text":"abc","lead":" 0.75xyz","list":[1,2],"obj":{"a":1},"nothing":null,"int":1,
                                 "huge":1e300,"long":123456789012345678901234567890,"longexp":"1e99999999999",
                                 "neg":"-0.5"}})");
    ASSERT_TRUE (r.ok) << r.error;
    const auto& v = r.presets[0].second;
    const std::pair<const char*, float> expected[] = {
        { "osc1_type", 0.25f }, { "mix_osc1", 0.5f }, { "flag", 1.0f }, { "off", 0.0f }, { "text", 0.0f },
        { "lead", 0.75f },      { "list", 0.0f },     { "obj", 0.0f },  { "nothing", 0.0f }, { "int", 1.0f },
        { "neg", -0.5f },
    };
    for (auto [name, value] : expected)
        EXPECT_EQ (v.at (name), value) << name;
    EXPECT_EQ (v.at ("huge"), std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (v.at ("long"), 1.2345679e29f);
    EXPECT_EQ (v.at ("longexp"), std::numeric_limits<float>::infinity());
    EXPECT_EQ (v.size(), 14u);

    // 0.25 and 0.5 are exact in binary, so the trip through text can be compared for equality.
    const auto fromWriter = readJson (tw::test::spireJson ({ { "osc1_type", 0.25f }, { "mix_osc1", 0.5f } }));
    ASSERT_TRUE (fromWriter.ok);
    EXPECT_EQ (fromWriter.presets[0].second, (SpireValues { { "mix_osc1", 0.5f }, { "osc1_type", 0.25f } }));
    EXPECT_TRUE (readJson (R"({"parameters":{}})").ok);
}

TEST (SpireJson, ErrorTexts)
{
    // A recursive parser would go one call deeper per bracket, so such depth has to be refused
    // before it exhausts the stack.
    const juce::String deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    const std::pair<juce::String, const char*> cases[] = {
        { R"({"name":"x"})", "Spire JSON without parameters" },
        { R"({"parameters":[1,2]})", "Spire JSON without parameters" },
        { R"({"parameters":0.5})", "Spire JSON without parameters" },
        { R"([{"parameters":{}}])", "Spire JSON without parameters" },
        { "not json at all", "Spire JSON without parameters" },
        { R"({"parameters":{"a":1})", "Spire JSON without parameters" },
        { "", "Spire JSON without parameters" },
        { deep, "Spire JSON nested too deeply" },
        // A sign before a non-digit: the parser took the character for a digit worth far more than 9,
        // so 18 digits after it ran past 64 bits.
        { juce::String::fromUTF8 ("{\"parameters\":{\"a\":-\xc3\xae" "000000000008184975}}"), "Spire JSON without parameters" },
        { R"({"parameters":{"a":-x}})", "Spire JSON without parameters" },
        { R"({"parameters":{"a":1,"b":-}})", "Spire JSON without parameters" },
        { R"({"parameters":{"a":)" + juce::String::repeatedString ("{\"b\":", 300) + "1"
              + juce::String::repeatedString ("}", 301) + "}",
          "Spire JSON nested too deeply" },
    };
    // The label is cut to 40 characters because one text is 200000 long.
    for (auto& [text, error] : cases)
    {
        const auto r = readJson (text);
        EXPECT_FALSE (r.ok) << text.substring (0, 40);
        EXPECT_EQ (r.error, error) << text.substring (0, 40);
    }
    // Object members are found by a linear search, so a flood of them is refused before parsing.
    juce::StringArray members;
    for (int i = 0; i < 20001; ++i)
        members.add ("\"k" + juce::String (i) + "\":0.5");
    const auto flood = readJson ("{\"parameters\":{" + members.joinIntoString (",") + "}}");
    EXPECT_EQ (flood.error, "Spire JSON with too many values");
    SpireValues all;
    // The limit on values must leave room for a complete preset, so all 722 names have to pass.
    for (const auto& name : SpireFormat::parameterOrder())
        all[name] = 0.5f;
    const auto full = readJson (tw::test::spireJson (all));
    ASSERT_TRUE (full.ok) << full.error;
    EXPECT_EQ (full.presets[0].second.size(), 722u);

    // A sign before white space and digits is still a number, and a sign inside a string is text.
    const auto signs = readJson (R"({"parameters":{"a":- 0.5,"b":"-x","c":-2e-3}})");
    ASSERT_TRUE (signs.ok) << signs.error;
    // The quoted -x has no leading number, so it gives 0 and not an error as the bare -x does
    // above.
    EXPECT_EQ (signs.presets[0].second, (SpireValues { { "a", -0.5f }, { "b", 0.0f }, { "c", -0.002f } }));

    // Brackets inside strings do not count as nesting.
    EXPECT_TRUE (readJson (R"({"parameters":{"a":")" + juce::String::repeatedString ("[", 1000) + R"("}})").ok);
}
