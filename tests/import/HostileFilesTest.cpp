// Small files built to cost as much as possible: each must import, or be refused with a reason
// that says why, after work that grows with its size and never with its square.
#include "common/FuzzSeeds.h"
#include "import/Cbor.h"
#include "import/DecodeMeter.h"
#include "import/ImportFixtures.h"
#include "import/ImportNames.h"
#include "import/SerumContainer.h"
#include "import/SerumFixtures.h"
#include "import/SerumTranslation.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PresetImport;
using tw::test::Bytes;
using tw::test::CborWriter;

namespace
{
using importfixture::ImportOutcome;

ImportOutcome importFile (const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    importfixture::seedImportData (fileName, bytes);
    return importfixture::importBytes (fileName, bytes);
}

ImportOutcome importSerum (const Bytes& payload, const juce::String& metadata = "{\"presetName\": \"Test Sound\"}")
{
    const auto file = tw::test::serumFile (payload, metadata);
    tw::test::saveSeed ("SerumFuzzer", tw::test::toBlock (file));
    return importFile ("Hostile.SerumPreset", tw::test::toBlock (file));
}

// A root whose first member is the "Env0" module the reader asks for; the caller writes the
// remaining `more` members.
CborWriter soundWith (std::uint64_t more)
{
    CborWriter w;
    w.map (more + 1).text ("Env0").map (1).text ("plainParams").map (1).text ("kParamAttack").number (0.01);
    return w;
}

// An effects rack of `count` reverbs, each wetter than the one before.
juce::var reverbRack (int count)
{
    juce::Array<juce::var> elements;
    for (int i = 0; i < count; ++i)
        elements.add (tw::test::object ({ { "FXReverb", tw::test::serumModule ({ { "kParamWet", 10 + i }, { "kParamSize", 50 } }) } }));
    return tw::test::object ({ { "FX", elements } });
}

juce::var soundWithSlotsAndRack (int slots, int rack)
{
    auto root = tw::test::serumSound ({ { "Macro1", tw::test::serumModule ({ { "kParamValue", 50 } }) },
                                        { "FXRack0", reverbRack (rack) } });
    for (int i = 0; i < slots; ++i)
        root.getDynamicObject()->setProperty ("ModSlot" + juce::String (i),
                                              tw::test::modSlot (26, "FXReverb", i % 40, "kParamWet", i % 3 == 0 ? -0.1 : 0.1));
    return root;
}
} // namespace

TEST (HostileFiles, ManyModulationSlotsAndALongRackTranslateInOnePass)
{
    // 9,900 slots aimed at a rack of 2,000 effects: the rack is read as far as the engine can use
    // it, and each resting offset reads only the slots aimed at its own parameter.
    const auto hostile = importSerum (tw::test::cbor (soundWithSlotsAndRack (9900, 2000)));
    ASSERT_TRUE (hostile.ok) << hostile.error;
    EXPECT_TRUE (hostile.patches[0].note.contains ("effects after the first 32 of the rack not read")) << hostile.patches[0].note;

    const auto head = importSerum (tw::test::cbor (soundWithSlotsAndRack (9900, 32)));
    ASSERT_TRUE (head.ok) << head.error;
    EXPECT_FALSE (head.patches[0].note.contains ("of the rack not read"));
    EXPECT_EQ (hostile.patches[0].params, head.patches[0].params) << "the effects after the head change nothing";
    EXPECT_GT (hostile.patches[0].params.at ("fx_reverb"), 0.0f);

    // The grouped look-up sums the same slots in the same order as a walk of the whole list.
    const auto tree = soundWithSlotsAndRack (2000, 0);
    Patch patch;
    Builder builder (patch);
    serum::Translation t (tree, builder);
    t.list = srParseModulation (tree);
    ASSERT_EQ (t.list.size(), 2000u);
    for (const auto& [type, index, parameter] : { std::tuple { "FXReverb", 0, "kParamWet" }, std::tuple { "FXReverb", 39, "kParamWet" },
                                                  std::tuple { "FXReverb", -1, "kParamWet" }, std::tuple { "FXReverb", 7, "kParamSize" },
                                                  std::tuple { "Oscillator", 0, "kParamWet" } })
        EXPECT_EQ (t.resting (type, index, parameter), srResting (tree, t.list, type, index, parameter)) << type << index << parameter;
}

TEST (HostileFiles, DistinctMemberNamesAreBounded)
{
    // Names the translation never reads are checked and dropped, so a sound full of them imports.
    const int names = 20000;
    auto junk = soundWith (1);
    junk.text ("Oscillator0").map (names);
    for (int i = 0; i < names; ++i)
        junk.text ("junk" + juce::String (i)).map (0);
    const auto dropped = importSerum (junk.out);
    EXPECT_TRUE (dropped.ok) << dropped.error;

    // Names it might read become the framework's process-wide identifiers: past a bound the sound
    // is refused, and the refusal names its size.
    auto params = soundWith (1);
    params.text ("Oscillator0").map (1).text ("plainParams").map (names);
    for (int i = 0; i < names; ++i)
        params.text ("kParam" + juce::String (i)).uint (1);
    const auto refused = importSerum (params.out);
    EXPECT_FALSE (refused.ok);
    EXPECT_EQ (refused.error, "Serum 2 preset: too large to read");

    // The bound holds for the decoder on its own, however the names are spread over one-member maps.
    CborWriter spread;
    spread.array (std::uint64_t (names));
    for (int i = 0; i < names; ++i)
        spread.map (1).uint (std::uint64_t (i)).simple (22);
    Cbor cbor;
    cbor.data = spread.out.data();
    cbor.size = spread.out.size();
    cbor.read (0);
    EXPECT_FALSE (cbor.ok);
    EXPECT_TRUE (cbor.tooLarge);
    EXPECT_LT (cbor.pos, spread.out.size());
}

TEST (HostileFiles, MillionsOfEmptyMapsAreRefusedOrSkipped)
{
    // A few KB that decompress to four million empty maps: kept where the translation reads them
    // (the rack), they pass the memory the tree may take and the sound is refused for its size;
    // under a name it never reads they are checked without being built.
    const std::uint64_t maps = 4000000;
    for (const bool read : { true, false })
    {
        auto w = soundWith (1);
        if (read)
            w.text ("FXRack0").map (1).text ("FX");
        else
            w.text ("Unread");
        w.array (maps);
        w.out.resize (w.out.size() + maps, 0xa0);
        const auto file = tw::test::serumFile (w.out);
        ASSERT_LT (file.size(), 8192u);
        const auto r = importFile ("Maps.SerumPreset", tw::test::toBlock (file));
        if (read)
        {
            EXPECT_FALSE (r.ok);
            EXPECT_EQ (r.error, "Serum 2 preset: too large to read");
        }
        else
            EXPECT_TRUE (r.ok) << r.error;
    }
}

TEST (HostileFiles, LongTextsAreCutWhereTheyBecomeNamesAndNotes)
{
    const auto longName = juce::String::repeatedString ("Pad ", 250000);
    auto w = soundWith (1);
    w.text ("Oscillator0").map (1).text ("plainParams").map (2).text ("kParamType").text ("kOsc_" + longName);
    w.text ("kParamVolume").number (1);
    const auto r = importSerum (w.out, "{\"presetName\": \"" + longName + "\"}");
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (cleanImportName (r.patches[0].name), juce::String::repeatedString ("Pad ", 64));
    EXPECT_LT (r.patches[0].note.length(), 1000) << "the oscillator type's text is cut in its note";
    EXPECT_TRUE (r.patches[0].note.contains ("Pad Pad")) << r.patches[0].note;
}

TEST (HostileFiles, NonFiniteValuesBecomeText)
{
    const struct
    {
        juce::var value;
        const char* text;
    } cases[] = { { std::nan (""), "nan" }, { HUGE_VAL, "inf" }, { -HUGE_VAL, "-inf" }, { 2.5, "2.5" }, { juce::int64 (7), "7" },
                  { "Saw.wav", "Saw.wav" } };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.value), juce::String (c.text));

    // A wavetable path stored as a not-a-number double is a path that names no file.
    auto w = soundWith (1);
    w.text ("Oscillator0").map (2).text ("plainParams").map (1).text ("kParamVolume").number (1);
    w.text ("WTOsc0").map (1).text ("relativePathToWT").number (std::nan (""));
    const auto r = importSerum (w.out);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_TRUE (r.patches[0].note.contains ("wavetable file not found (saw)")) << r.patches[0].note;
}

TEST (HostileFiles, ArchiveChargesWhatEachEntryExpandsTo)
{
    // A 3 KB preset that declares a 32 MiB payload (a byte string the decoder passes over), 80
    // times in one zip: each copy decompresses its whole payload, filler the translation never
    // reads, so the archive's budget takes it, and reading stops after about 1 GiB of it. The
    // copies left out are named with the reason.
    auto w = soundWith (1);
    w.text ("Padding").head (2, 32u << 20);
    w.out.resize (w.out.size() + (32u << 20), 0);
    const auto one = tw::test::serumFile (w.out);
    ASSERT_LT (one.size(), 8192u);
    const auto archive = importfixture::repeatOnlyEntry (importfixture::zip ({ { "Big.SerumPreset", tw::test::toBlock (one), 0 } }), 80);
    const auto r = importFile ("Many.zip", archive);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_LE (r.patches.size(), 32u);
    EXPECT_GE (r.patches.size(), 28u);
    ASSERT_EQ ((size_t) r.leftOut.size(), 80 - r.patches.size());
    for (const auto& line : r.leftOut)
        EXPECT_EQ (line, "Many.zip/Big.SerumPreset: archive unpacks to more than 1 GB");
}

TEST (HostileFiles, ASerumPayloadsFillerIsMeteredAndItsTablesAreNot)
{
    // What the archive budget charges a Serum 2 preset: its decoded payload, and of that the
    // bytes passed over unread. A table the translation reads is the sound, not filler.
    CborWriter tables;
    tables.map (2).text ("Env0").map (0).text ("Oscillator0").map (1).text ("WTOsc0").map (1).text ("embeddedWTData").array (2048 * 64);
    for (int i = 0; i < 2048 * 64; ++i)
        tables.single (float (std::sin (i * 0.01)));
    auto filler = soundWith (2);
    filler.text ("Padding").head (2, 1u << 20);
    filler.out.resize (filler.out.size() + (1u << 20), 0);
    filler.text ("Unread").array (1000);
    for (int i = 0; i < 1000; ++i)
        filler.uint (1000);

    for (const auto& [payload, fill] : { std::pair { tables.out, false }, std::pair { filler.out, true } })
    {
        DecodeMeter meter;
        DecodeMeter* const measuring = &meter;
        const ScopedDecodeMeter metered (measuring);
        ASSERT_TRUE (importSerum (payload).ok);
        EXPECT_EQ (meter.decoded, (juce::int64) payload.size());
        if (fill)
            EXPECT_EQ (meter.passedOver, (juce::int64) (1u << 20) + 5 + 3 + 1000 * 3) << "the byte string and its head, the unread array and its items";
        else
            EXPECT_EQ (meter.passedOver, 0);
    }
}

TEST (HostileFiles, LargeSpireBankIsReadUpToItsCap)
{
    std::vector<Bytes> records;
    for (int i = 0; i < 1100; ++i)
        records.push_back (tw::test::spireRecord ("Patch " + std::to_string (i), tw::test::spirePlainSound()));
    const auto bank = tw::test::toBlock (tw::test::spireBank (records));
    const auto r = importFile ("Big.sbf", bank);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.error, "Spire bank: only the first 1024 presets read, 76 left out");
    ASSERT_EQ (r.patches.size(), 1024u);
    EXPECT_EQ (r.patches.back().name, "Patch 1023");

    // Inside an archive, the bank's cap is named as that entry's, and counts the presets it left out.
    const auto zipped = importFile ("Banks.zip", importfixture::zip ({ { "Big.sbf", bank, 0 } }));
    ASSERT_TRUE (zipped.ok) << zipped.leftOut.joinIntoString ("\n");
    EXPECT_EQ (zipped.patches.size(), 1024u);
    EXPECT_EQ (zipped.leftOut, juce::StringArray ({ "Banks.zip/Big.sbf: Spire bank: only the first 1024 presets read, 76 left out" }));
    EXPECT_EQ (zipped.leftOutPresets, 76);
}

TEST (HostileFiles, MetadataFloodedWithMembersGivesTheFileName)
{
    // Only the name is read from the metadata; a hundred thousand members there are refused
    // before parsing, and the sound takes the file's name as for metadata that does not parse.
    std::string members; // appended in place: the framework's strings copy on every append
    for (int i = 0; i < 100000; ++i)
        members += ", \"m" + std::to_string (i) + "\": 1";
    const auto flooded = importSerum (tw::test::cbor (tw::test::serumSound()), "{\"presetName\": \"Lead\"" + juce::String (members) + "}");
    ASSERT_TRUE (flooded.ok) << flooded.error;
    EXPECT_EQ (flooded.patches[0].name, "Hostile");

    const auto fewer = importSerum (tw::test::cbor (tw::test::serumSound()), "{\"presetName\": \"Lead\", \"author\": \"A\"}");
    ASSERT_TRUE (fewer.ok) << fewer.error;
    EXPECT_EQ (fewer.patches[0].name, "Lead");
}
