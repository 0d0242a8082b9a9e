#include "import/ImportFixtures.h"
#include "import/ImportFrontEnd.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>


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

TEST (ImportFrontEnd, ArchivesNestThreeDeep)
{
    const auto three = run ("Outer.zip", nested (2)); // Outer > level1 > level0 > Inner.h2p
    EXPECT_TRUE (three.ok);
    EXPECT_EQ (three.patches.size(), 1u);

    const auto four = run ("Outer.zip", nested (3));
    EXPECT_FALSE (four.ok);
    EXPECT_EQ (four.error, "archive contains no readable presets");

    // The per-thread count is back where it started: a three-deep archive still reads.
    EXPECT_TRUE (run ("Outer.zip", nested (2)).ok);
}

TEST (ImportFrontEnd, EntrySizeLimits)
{
    // huge.h2p declares 70 MiB and is skipped without being inflated; a 70 MiB archive entry is
    // within its 256 MiB limit and is read.
    auto huge = zip ({ { "huge.h2p", diva() } });
    declareSize (huge, 0, 70u << 20);
    EXPECT_EQ (run ("Pack.zip", huge).error, "archive contains no readable presets");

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

    // An entry that declares 1 KiB but inflates past 64 MiB is skipped.
    auto liar = zip ({ { "Pad.h2p", diva (juce::String::repeatedString (" ", 65 << 20)) } });
    declareSize (liar, 0, 1024);
    const auto o = run ("Pack.zip", liar);
    EXPECT_FALSE (o.ok);
    EXPECT_EQ (o.error, "archive contains no readable presets");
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
