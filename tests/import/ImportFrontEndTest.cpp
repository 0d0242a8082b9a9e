#include "import/ImportFixtures.h"
#include "import/ImportFrontEnd.h"
#include "import/SerumFixtures.h"
#include "import/SpireFixtures.h"
#include "import/ZipArchive.h"
#include "import/ZipWriter.h"

#include <gtest/gtest.h>

#include <random>

using namespace PresetImport;
using namespace importfixture;

namespace
{
ImportOutcome run (const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    return importBytes (fileName, bytes, "Pack");
}

juce::MemoryBlock diva (const juce::String& body = {})
{
    return bytesOf (divaText (body));
}

// A zip holding one Diva preset, wrapped in `levels` further zips.
juce::MemoryBlock nested (int levels)
{
    auto bytes = zip ({ { "Inner.h2p", diva() } });
    for (int i = 0; i < levels; ++i)
        bytes = zip ({ { "level" + juce::String (i) + ".zip", bytes } });
    return bytes;
}
} // namespace

TEST (ImportFrontEnd, ReadersByExtension)
{
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool ok;
        const char* error;
    } cases[] = {
        { "Pad.TXT", diva(), false, "unsupported file type" },
        { "Readme", diva(), false, "unsupported file type" },
        { "Pad.H2P", diva(), true, "" },
        { "Pad.h2p", bytesOf ("just text"), false, "not a Diva preset" },
        { "Pad.SerumPreset", diva(), false, "not a Serum 2 preset" },
        { "Bank.sbf", diva(), false, "not a Spire preset" },
        { "Lead.spf2", diva(), false, "Spire JSON without parameters" },
        { "Lead.spf2", bytesOf (tw::test::spireJson ({ { "mix_osc1", 0.5f } })), true, "" },
        { "Bank.spf", tw::test::toBlock (tw::test::spireBank ({ tw::test::spireRecord ("Keys") })), true, "" },
        { "Single.sbf", tw::test::toBlock (tw::test::spireRecord ("Keys")), true, "" },
    };
    for (const auto& c : cases)
    {
        const auto o = run (c.name, c.bytes);
        EXPECT_EQ (o.ok, c.ok) << c.name;
        EXPECT_EQ (o.error, c.error) << c.name;
        EXPECT_EQ (o.patches.size(), c.ok ? 1u : 0u) << c.name;
    }
    const auto named = run ("My.Great.Pad.h2p", diva());
    ASSERT_EQ (named.patches.size(), 1u);
    EXPECT_EQ (named.patches[0].name, "My.Great.Pad");
    EXPECT_EQ (named.patches[0].bank, "Pack");
    EXPECT_EQ (named.patches[0].source, "Diva");
}

TEST (ImportFrontEnd, ArchiveEntriesAndTheirMessages)
{
    const auto good = run ("Pack.zip", zip ({ { "Bank/A.h2p", diva() },
                                              { "__MACOSX/Bank/._A.h2p", diva() },
                                              { "readme.txt", bytesOf ("hello") },
                                              { "Bank/", {} } }));
    EXPECT_TRUE (good.ok);
    EXPECT_TRUE (good.error.isEmpty());
    ASSERT_EQ (good.patches.size(), 1u);
    EXPECT_EQ (good.patches[0].name, "A");
    EXPECT_EQ (good.patches[0].bank, "Pack");

    const auto readme = run ("Pack.swzip", zip ({ { "readme.txt", bytesOf ("hello") } }));
    EXPECT_FALSE (readme.ok);
    EXPECT_EQ (readme.error, "archive contains no readable presets");

    // An entry's own failure stays inside: the user sees the archive's text or, with one good
    // entry, nothing.
    const auto mixed = run ("Pack.zip", zip ({ { "bad.h2p", bytesOf ("nothing") }, { "good.h2p", diva() } }));
    EXPECT_TRUE (mixed.ok);
    EXPECT_TRUE (mixed.error.isEmpty());
    // It is still named, with its reader's reason, to whoever collects what was left out.
    EXPECT_EQ (mixed.leftOut, juce::StringArray ({ "Pack.zip/bad.h2p: not a Diva preset" }));

    // Found by fuzzing: an entry of no bytes at all.
    const auto empty = run ("Pack.zip", zip ({ { "empty.h2p", {} }, { "empty.spf2", {}, 0 } }));
    EXPECT_FALSE (empty.ok);
    EXPECT_EQ (empty.error, "archive contains no readable presets");
    EXPECT_EQ (run ("Empty.h2p", {}).error, "not a Diva preset");

    for (const char* junk : { "", "PK\x05\x06", "not a zip at all" })
    {
        const auto o = run ("Junk.zip", bytesOf (junk));
        EXPECT_FALSE (o.ok);
        EXPECT_EQ (o.error, "archive contains no readable presets");
    }
}

TEST (ImportFrontEnd, AnArchiveEntryWhoseBytesFailItsChecksumIsLeftOutNotImported)
{
    // A changed byte of a stored entry, or damaged data near the end of a deflated one, inflated
    // quietly into another sound or a shortened file and was imported without a word.
    const auto padded = divaPreset (1, 2, 0) + juce::String::repeatedString ("#cm=Unused\nValue=1\n", 200);
    const struct
    {
        const char* what;
        int level;
        int at; // from the data's end when negative
    } cases[] = { { "stored, a value's digit", 0, 60 },
                  { "stored, the last byte", 0, -1 },
                  { "deflated, near the end", 6, -12 },
                  { "deflated, in the middle", 6, 40 } };
    for (const auto& c : cases)
    {
        auto pack = zip ({ { "Bank/Damaged.h2p", bytesOf (padded), c.level }, { "Bank/Good.h2p", diva(), c.level } });
        damageEntry (pack, 0, c.at);

        const ZipArchive damaged (pack.getData(), pack.getSize());
        InflationBudget budget { 1 << 20, false };
        juce::MemoryBlock out;
        EXPECT_EQ (damaged.read (damaged.getEntries()[0], 1 << 20, budget, out), ZipArchive::Read::unreadable) << c.what;
        EXPECT_EQ (damaged.read (damaged.getEntries()[1], 1 << 20, budget, out), ZipArchive::Read::ok) << c.what;
        EXPECT_EQ (out, diva()) << c.what;

        const auto o = run ("Pack.zip", pack);
        EXPECT_TRUE (o.ok) << c.what;
        ASSERT_EQ (o.patches.size(), 1u) << c.what;
        EXPECT_EQ (o.patches[0].name, "Good");
        EXPECT_EQ (o.leftOut, juce::StringArray ({ "Pack.zip/Bank/Damaged.h2p: cannot unpack (damaged, or packed in an unsupported way)" }))
            << c.what;
    }
}

TEST (ImportFrontEnd, AnArchiveWhoseListOfEntriesBreaksOffSaysSo)
{
    // The second of three directory records is damaged: the first entry is read, and the archive
    // is named for the entries that cannot be found.
    auto pack = zip ({ { "A.h2p", diva() }, { "B.h2p", diva() }, { "C.h2p", diva() } });
    const ZipArchive whole (pack.getData(), pack.getSize());
    ASSERT_FALSE (whole.isListCutShort());
    const auto* bytes = static_cast<const juce::uint8*> (pack.getData());
    size_t second = 0;
    for (size_t at = 0, found = 0; at + 4 < pack.getSize(); ++at)
        if (bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == 1 && bytes[at + 3] == 2 && ++found == 2)
            second = at;
    ASSERT_GT (second, 0u);
    static_cast<char*> (pack.getData())[second + 2] = 9;

    const ZipArchive cut (pack.getData(), pack.getSize());
    EXPECT_TRUE (cut.isListCutShort());
    EXPECT_EQ (cut.getEntries().size(), 1u);
    const auto o = run ("Pack.zip", pack);
    EXPECT_TRUE (o.ok);
    EXPECT_EQ (o.patches.size(), 1u);
    EXPECT_EQ (o.leftOut, juce::StringArray ({ "Pack.zip: list of entries damaged: the entries after the first 1 cannot be found" }));
}

// Archives with Zip64 records were called damaged, and a forced one gave nothing: every preset of
// them arrives, and nothing is left out.
TEST (ImportFrontEnd, Zip64ArchivesImportEveryPreset)
{
    ZipWriter forced (ZipWriter::Zip64::likeZipFz);
    for (int i = 0; i < 3; ++i)
        forced.add ("Bank/Pad " + juce::String (i) + ".h2p", bytesOf (divaPreset (i, i, i)), i > 0);

    ZipWriter many; // past 65,535 entries, where every writer adds the Zip64 end records
    for (int i = 0; i < 66000; ++i)
        many.add ("Docs/" + juce::String (i) + ".txt", {});
    for (int i = 0; i < 10; ++i)
        many.add ("Bank/Lead " + juce::String (i) + ".h2p", bytesOf (divaPreset (i % 5, (i + 1) % 5, i % 5)));

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        size_t presets;
    } cases[] = { { "as zip -fz writes it", forced.finish(), 3 }, { "66,010 entries", many.finish(), 10 } };
    for (const auto& c : cases)
    {
        const auto o = run ("Pack.zip", c.bytes);
        EXPECT_TRUE (o.ok) << c.what << ": " << o.error;
        EXPECT_EQ (o.patches.size(), c.presets) << c.what;
        EXPECT_TRUE (o.leftOut.isEmpty()) << c.what << ": " << o.leftOut.joinIntoString ("\n");
    }
}

TEST (ImportFrontEnd, ArchivesNestThreeDeep)
{
    const auto three = run ("Outer.zip", nested (2)); // Outer > level1 > level0 > Inner.h2p
    EXPECT_TRUE (three.ok);
    EXPECT_EQ (three.patches.size(), 1u);

    const auto four = run ("Outer.zip", nested (3));
    EXPECT_FALSE (four.ok);
    EXPECT_EQ (four.error, "archive contains no readable presets");
    // Named once, where it was refused; the archives around it add no lines of their own.
    EXPECT_EQ (four.leftOut, juce::StringArray ({ "Outer.zip/level2.zip/level1.zip/level0.zip: archive nested too deeply" }));

    // The per-thread count is back where it started: a three-deep archive still reads.
    EXPECT_TRUE (run ("Outer.zip", nested (2)).ok);
}

TEST (ImportFrontEnd, EntrySizeLimits)
{
    // huge.h2p declares 70 MiB and is skipped without being inflated; a 70 MiB archive entry is
    // within its 256 MiB limit and is read.
    auto huge = zip ({ { "huge.h2p", diva() } });
    declareSize (huge, 0, 70u << 20);
    const auto skipped = run ("Pack.zip", huge);
    EXPECT_EQ (skipped.error, "archive contains no readable presets");
    EXPECT_EQ (skipped.leftOut, juce::StringArray ({ "Pack.zip/huge.h2p: file too large (70 MB)" }));

    const auto inner = zip ({ { "padding.bin", noise (70u << 20), 0 }, { "Inside.h2p", diva() } });
    ASSERT_GT (inner.getSize(), (size_t) (70u << 20));
    const auto big = run ("Pack.zip", zip ({ { "big.zip", inner, 0 } }));
    EXPECT_TRUE (big.ok);
    ASSERT_EQ (big.patches.size(), 1u);
    EXPECT_EQ (big.patches[0].name, "Inside");
}

TEST (ImportFrontEnd, FalseDeclaredSizes)
{
    // A small honest-looking entry that declares less than it holds is still read when it fits.
    auto understated = zip ({ { "Pad.h2p", diva (juce::String::repeatedString ("// padding\n", 2000)) } });
    declareSize (understated, 0, 10);
    EXPECT_TRUE (run ("Pack.zip", understated).ok);

    // An entry that declares 1 KiB but inflates past 64 MiB is skipped (spaces inflate past the
    // ratio cap first).
    auto liar = zip ({ { "Pad.h2p", diva (juce::String::repeatedString (" ", 65 << 20)) } });
    declareSize (liar, 0, 1024);
    const auto o = run ("Pack.zip", liar);
    EXPECT_FALSE (o.ok);
    EXPECT_EQ (o.error, "archive contains no readable presets");
    EXPECT_EQ (o.leftOut, juce::StringArray ({ "Pack.zip/Pad.h2p: unpacks to more than 200 times its packed size" }));

    // Noise does not deflate: an entry of 65 MiB of it that declares 1 KiB is stopped by the size limit.
    auto noisy = zip ({ { "Bank.h2p", noise (65u << 20), 0 } });
    declareSize (noisy, 0, 1024);
    EXPECT_EQ (run ("Pack.zip", noisy).leftOut, juce::StringArray ({ "Pack.zip/Bank.h2p: file too large (more than 64 MB)" }));
}

TEST (ImportFrontEnd, ZipBombStopsWithinTheBudget)
{
    // 16 archives of 16 entries of 64 MiB zeros each, every size declared as 1 KiB: 16 GiB if
    // inflated. The ratio cap stops each entry early and one budget for the whole file ends the
    // walk after 1 GiB (how much one read may inflate is shown with the zip reader itself).
    auto bomb = repeatOnlyEntry (zip ({ { "z.sbf", zeros (64u << 20), 9 } }), 16);
    for (int i = 0; i < 16; ++i)
        declareSize (bomb, i, 1024);
    auto outer = repeatOnlyEntry (zip ({ { "bomb.zip", bomb, 0 } }), 16);
    seedImportData ("bomb.zip", outer);
    ASSERT_LT (outer.getSize(), (size_t) (20u << 20));

    const auto o = run ("Bomb.zip", outer);
    EXPECT_FALSE (o.ok);
    EXPECT_EQ (o.error, "archive contains no readable presets");
    // Every entry is named: those inflated past the ratio cap, then, once the budget is spent, the
    // rest (inner archives that are no longer opened count once each).
    ASSERT_GE (o.leftOut.size(), 16);
    EXPECT_EQ (o.leftOut[0], "Bomb.zip/bomb.zip/z.sbf: unpacks to more than 200 times its packed size");
    EXPECT_EQ (o.leftOut[o.leftOut.size() - 1], "Bomb.zip/bomb.zip: archive unpacks to more than 1 GB");

    // The budget belongs to one top-level file: the next file starts afresh.
    EXPECT_TRUE (run ("Outer.zip", nested (2)).ok);
}

TEST (ImportFrontEnd, TooManyPresetsStopsTheWalk)
{
    // More entries than the directory's 16-bit count can say: the walk reads them all and stops
    // at the 100001st supported one.
    const auto many = repeatOnlyEntry (zip ({ { "p.sbf", bytesOf ("x"), 0 } }), 100001);
    const auto o = run ("Many.zip", many);
    EXPECT_FALSE (o.ok);
    EXPECT_EQ (o.error, "archive has too many presets");
    // The first 100,000 were read (and refused by their reader); the one past the limit is named for the limit.
    ASSERT_EQ (o.leftOut.size(), 100001);
    EXPECT_EQ (o.leftOut[100000], "Many.zip/p.sbf: archive has more than 100,000 presets");
    EXPECT_EQ (o.leftOut[0], "Many.zip/p.sbf: not a Spire preset");
}

// A run takes an archive's sounds entry by entry (so that thousands are never held at once): the
// taker sees the list after each entry that was read, nested archives included, and an archive of
// which nothing is read hands nothing over (its sounds would be dropped with the failed file).
TEST (ImportFrontEnd, ArchiveSoundsAreHandedOverEntryByEntry)
{
    std::vector<size_t> handed;
    const PatchTaker take = [&] (std::vector<Patch>& sounds)
    {
        handed.push_back (sounds.size());
        sounds.clear();
    };
    const ScopedPatchTaker taking (take);

    const auto bad = bytesOf ("not a preset");
    auto o = run ("Bank.zip", zip ({ { "A.h2p", diva() }, { "bad.h2p", bad }, { "In.zip", zip ({ { "B.h2p", diva() } }) },
                                    { "C.h2p", diva() } }));
    EXPECT_TRUE (o.ok);
    EXPECT_TRUE (o.patches.empty());
    EXPECT_EQ (handed, (std::vector<size_t> { 1, 1, 0, 1 })); // B, handed by the inner archive first

    handed.clear();
    o = run ("Bad.zip", zip ({ { "bad.h2p", bad }, { "In.zip", zip ({ { "bad2.h2p", bad } }) } }));
    EXPECT_FALSE (o.ok);
    EXPECT_TRUE (handed.empty());
}

namespace
{
// A Serum 2 sound whose first `oscillators` oscillators play embedded tables of `frames` frames of
// 2048 samples, shaped by the seed.
tw::test::Bytes serumWithTables (const juce::String& name, int seed, int oscillators, int frames)
{
    tw::test::CborWriter w;
    w.map (std::uint64_t (1 + oscillators)).text ("Env0").map (1).text ("plainParams").map (1).text ("kParamAttack").number (0.01);
    for (int i = 0; i < oscillators; ++i)
    {
        w.text ("Oscillator" + juce::String (i)).map (2).text ("plainParams").map (2);
        w.text ("kParamEnable").number (1).text ("kParamVolume").number (0.5 + 0.1 * i);
        w.text ("WTOsc" + juce::String (i)).map (1).text ("embeddedWTData").array (std::uint64_t (frames) * 2048);
        for (int f = 0; f < frames; ++f)
            for (int n = 0; n < 2048; ++n)
                w.single (float (std::sin (juce::MathConstants<double>::twoPi * n / 2048.0 * (1 + (seed + i + f / 32) % 7))));
    }
    return tw::test::serumFile (w.out, "{\"presetName\": \"" + name + "\"}");
}

// How many sounds an archive walk hands on, taking them as a run does (so that none are held).
struct Walked
{
    size_t sounds = 0;
    juce::StringArray leftOut;
    bool ok = false;
};

Walked walkArchive (const juce::String& name, const juce::MemoryBlock& bytes)
{
    Walked w;
    const PatchTaker take = [&w] (std::vector<Patch>& sounds)
    {
        w.sounds += sounds.size();
        sounds.clear();
    };
    const ScopedPatchTaker taking (take);
    const auto o = run (name, bytes);
    w.sounds += o.patches.size();
    w.leftOut = o.leftOut;
    w.ok = o.ok;
    return w;
}
} // namespace

// Libraries of the size musicians bring arrive whole: the budgets count what the entries hold and
// what their readers decode, not a least cost per entry or a declared payload.
TEST (ImportFrontEnd, AHundredThousandSmallEntriesAllReachTheirReaders)
{
    // 99,990 entries of a small preset's size that no reader takes, then 10 presets: every entry is
    // handed on (the others are named with their reader's reason, none with a budget) and the last
    // ten arrive.
    std::vector<ZipItem> items { { "Bank/Notes.h2p", bytesOf (juce::String::repeatedString ("not a preset ", 40)) } };
    for (int i = 0; i < 10; ++i)
        items.push_back ({ "Bank/Real " + juce::String (i) + ".h2p", diva ("#cm=VCF1\nFreq=" + juce::String (40 + i) + "\n") });
    const auto w = walkArchive ("Large.zip", repeatFirstEntry (zip (items), 99990));
    EXPECT_TRUE (w.ok);
    EXPECT_EQ (w.sounds, 10u);
    ASSERT_EQ (w.leftOut.size(), 99990);
    EXPECT_EQ (w.leftOut[99989], "Large.zip/Bank/Notes.h2p: not a Diva preset");
}

TEST (ImportFrontEnd, SerumPresetsWithThreeFullTablesArrive)
{
    // Three tables of 256 frames: about 8 MB of payload per preset, 1.6 GB for a pack of 200 (which
    // a charge of each declared payload against 1 GB cut to about 130; the benchmarks import 500).
    const auto preset = tw::test::toBlock (serumWithTables ("Wide Table", 1, 3, 256));
    const auto tables = walkArchive ("Tables.zip", repeatOnlyEntry (zip ({ { "Tables/Wide Table.SerumPreset", preset, 0 } }), 200));
    EXPECT_TRUE (tables.ok);
    EXPECT_EQ (tables.sounds, 200u);
    EXPECT_TRUE (tables.leftOut.isEmpty()) << tables.leftOut[0];
}

// Over seeded random archives of real presets (Diva texts, Serum 2 sounds with and without tables,
// Spire records, a nested archive, now and then a damaged entry), the walk hands on exactly what
// reading each entry alone gives, in order, and names exactly the entries that fail alone.
TEST (ImportFrontEnd, ArchiveWalkMatchesEachEntryReadAlone)
{
    for (int seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE (seed);
        std::mt19937 random ((unsigned) seed);
        std::vector<ZipItem> items, inner;
        std::vector<std::pair<juce::String, juce::MemoryBlock>> leaves; // in walk order, with their paths
        const auto entry = [&] (int i) -> ZipItem
        {
            const auto kind = random() % 5;
            const auto name = "Bank/Sound " + juce::String (i);
            if (kind == 0)
                return { name + ".SerumPreset", tw::test::toBlock (serumWithTables ("S" + juce::String (i), i, int (random() % 4), 1 + int (random() % 8))), 0 };
            if (kind == 1)
                return { name + ".sbf", tw::test::toBlock (tw::test::spireRecord ("Spire " + std::to_string (i))), 6 };
            if (kind == 2 && random() % 3 == 0)
                return { name + ".h2p", bytesOf ("damaged " + juce::String (i)), 6 };
            return { name + ".h2p", diva ("#cm=VCF1\nFreq=" + juce::String (int (random() % 150)) + "\nRes=" + juce::String (int (random() % 100)) + "\n"), 6 };
        };
        const int count = 8 + int (random() % 12);
        for (int i = 0; i < count; ++i)
        {
            items.push_back (entry (i));
            leaves.push_back ({ "Pack.zip/" + items.back().name, items.back().bytes });
        }
        for (int i = 0; i < 4; ++i)
        {
            inner.push_back (entry (100 + i));
            leaves.push_back ({ "Pack.zip/Inner.zip/" + inner.back().name, inner.back().bytes });
        }
        items.push_back ({ "Inner.zip", zip (inner), 0 });

        std::vector<Patch> expected;
        juce::StringArray expectedLeftOut;
        for (const auto& [path, bytes] : leaves)
        {
            const auto alone = run (path.fromLastOccurrenceOf ("/", false, false), bytes);
            expected.insert (expected.end(), alone.patches.begin(), alone.patches.end());
            if (! alone.ok)
                expectedLeftOut.add (path + ": " + alone.error);
        }

        const auto walked = run ("Pack.zip", zip (items));
        EXPECT_EQ (walked.leftOut, expectedLeftOut);
        ASSERT_EQ (walked.patches.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (walked.patches[i].name, expected[i].name);
            EXPECT_EQ (walked.patches[i].params, expected[i].params) << expected[i].name;
            EXPECT_EQ (walked.patches[i].note, expected[i].note) << expected[i].name;
        }
    }
}
