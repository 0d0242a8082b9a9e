#include "import/ImportFixtures.h"
#include "import/ZipArchive.h"

#include <gtest/gtest.h>

using namespace PresetImport;
using namespace importfixture;

TEST (ZipArchive, EntriesNamesAndSizes)
{
    auto bytes = zip ({ { "Bank/A.h2p", bytesOf ("hello"), 0 }, { "Deep/er/B.sbf", zeros (1000), 9 } });
    declareSize (bytes, 1, 7);
    const ZipArchive archive (bytes.getData(), bytes.getSize());
    const auto& entries = archive.getEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, "Bank/A.h2p");
    EXPECT_EQ (entries[0].declaredSize, 5);
    EXPECT_EQ (entries[0].method, 0);
    EXPECT_EQ (entries[1].declaredSize, 7);
    EXPECT_EQ (entries[1].method, 8);

    InflationBudget budget { 1 << 20, false };
    juce::MemoryBlock out;
    EXPECT_EQ (archive.read (entries[1], 1000, budget, out), ZipArchive::Read::ok);
    EXPECT_EQ (out, zeros (1000));                        // the real size, not the declared one
    EXPECT_EQ (budget.left, (1 << 20) - 1000);           // every inflated byte is charged
    EXPECT_EQ (archive.read (entries[1], 999, budget, out), ZipArchive::Read::tooLarge);
    EXPECT_EQ (archive.read (entries[0], 4, budget, out), ZipArchive::Read::tooLarge);
}

TEST (ZipArchive, InflationStopsAtTheRatioCapAndAtTheBudget)
{
    const auto bytes = zip ({ { "bomb.sbf", zeros (64u << 20), 9 } });
    const ZipArchive archive (bytes.getData(), bytes.getSize());
    const auto& entry = archive.getEntries().at (0);
    const auto cap = juce::jmax (entry.compressedSize * ZipArchive::maxRatio, ZipArchive::ratioSlack);
    ASSERT_LT (cap, (juce::int64) (64u << 20));

    juce::MemoryBlock out;
    InflationBudget budget { (juce::int64) 1 << 30, false };
    EXPECT_EQ (archive.read (entry, 256 << 20, budget, out), ZipArchive::Read::ratioExceeded);
    const auto charged = ((juce::int64) 1 << 30) - budget.left;
    EXPECT_GT (charged, cap);
    EXPECT_LE (charged, cap + 65536); // one chunk past the cap at most
    EXPECT_FALSE (budget.ended);

    InflationBudget small { 1 << 20, false };
    EXPECT_EQ (archive.read (entry, 256 << 20, small, out), ZipArchive::Read::budgetEnded);
    EXPECT_TRUE (small.ended);
    EXPECT_GE (small.left, -65536);
}

TEST (ZipArchive, DamagedArchivesGiveNoEntriesOrUnreadableOnes)
{
    const auto good = zip ({ { "A.h2p", bytesOf ("some text that deflates"), 6 } });
    for (size_t cut : { (size_t) 0, (size_t) 10, good.getSize() / 2, good.getSize() - 1 })
    {
        const ZipArchive archive (good.getData(), cut);
        EXPECT_TRUE (archive.getEntries().empty()) << cut;
    }

    // The directory says the entry starts past the end, or its data is garbage.
    auto badOffset = good;
    const ZipArchive original (good.getData(), good.getSize());
    const auto directory = (size_t) (good.getSize() - 22 - 46 - 5);
    static_cast<char*> (badOffset.getData())[directory + 42] = 0x7f;
    const ZipArchive moved (badOffset.getData(), badOffset.getSize());
    ASSERT_EQ (moved.getEntries().size(), 1u);
    InflationBudget budget { 1 << 20, false };
    juce::MemoryBlock out;
    EXPECT_EQ (moved.read (moved.getEntries()[0], 1000, budget, out), ZipArchive::Read::unreadable);

    auto garbage = good;
    for (size_t i = 30 + 5; i < 40; ++i)
        static_cast<char*> (garbage.getData())[i] ^= 0x5a;
    const ZipArchive scrambled (garbage.getData(), garbage.getSize());
    ASSERT_EQ (scrambled.getEntries().size(), 1u);
    const auto result = scrambled.read (scrambled.getEntries()[0], 1000, budget, out);
    EXPECT_TRUE (result == ZipArchive::Read::ok || result == ZipArchive::Read::unreadable);
    EXPECT_LE (out.getSize(), (size_t) 1001);
}
