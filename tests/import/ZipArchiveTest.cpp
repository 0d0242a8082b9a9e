#include "import/ImportFixtures.h"
#include "import/ZipArchive.h"
#include "import/ZipWriter.h"

#include <gtest/gtest.h>

#include <limits>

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

namespace
{
// Three entries, stored and deflated, as each kind of Zip64 writer lays them out.
juce::MemoryBlock threeEntries (ZipWriter::Zip64 mode)
{
    ZipWriter writer (mode);
    writer.add ("Bank/A.h2p", bytesOf ("first preset"));
    writer.add ("Bank/B.h2p", bytesOf (juce::String::repeatedString ("second preset ", 40)), true);
    writer.add ("C.sbf", zeros (5000), true);
    return writer.finish();
}

const std::vector<juce::MemoryBlock> threeEntriesContents = { bytesOf ("first preset"),
                                                             bytesOf (juce::String::repeatedString ("second preset ", 40)),
                                                             zeros (5000) };

// Where the first directory record of an archive from threeEntries starts, and its Zip64 extra's data.
size_t firstRecord (const juce::MemoryBlock& archive) { return (size_t) get64 (archive, zip64Layout (archive).zip64End + 48); }
size_t firstZip64Data (const juce::MemoryBlock& archive) { return firstRecord (archive) + 46 + 10 + 9 + 4; }
} // namespace

// Zip64 archives as `zip -fz`, Python's zipfile past 65,535 entries and other writers make them:
// every entry with its real sizes, read whole, and the list never called cut short.
TEST (ZipArchive, Zip64ArchivesReadWhole)
{
    for (const auto mode : { ZipWriter::Zip64::likeZipFz, ZipWriter::Zip64::everyField })
    {
        SCOPED_TRACE ((int) mode);
        const auto bytes = threeEntries (mode);
        const ZipArchive archive (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (archive.isListCutShort());
        const auto& entries = archive.getEntries();
        ASSERT_EQ (entries.size(), 3u);
        EXPECT_EQ (entries[2].name, "C.sbf");
        EXPECT_LT (entries[2].compressedSize, 200);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (entries[i].declaredSize, (juce::int64) threeEntriesContents[i].getSize()) << i;
            InflationBudget budget { 1 << 20, false };
            juce::MemoryBlock out;
            EXPECT_EQ (archive.read (entries[i], 1 << 20, budget, out), ZipArchive::Read::ok) << i;
            EXPECT_EQ (out, threeEntriesContents[i]) << i;
        }
    }
}

TEST (ZipArchive, MoreThan65535EntriesAreListedWholeAndACutListIsSeen)
{
    ZipWriter writer;
    for (int i = 0; i < 66000; ++i)
        writer.add ("Filler/" + juce::String (i) + ".txt", {});
    for (int i = 0; i < 10; ++i)
        writer.add ("Bank/Preset " + juce::String (i) + ".h2p", bytesOf (divaText()));
    auto bytes = writer.finish();
    {
        const ZipArchive archive (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (archive.isListCutShort());
        ASSERT_EQ (archive.getEntries().size(), 66010u);
        EXPECT_EQ (archive.getEntries().back().name, "Bank/Preset 9.h2p");
        InflationBudget budget { 1 << 20, false };
        juce::MemoryBlock out;
        EXPECT_EQ (archive.read (archive.getEntries().back(), 1 << 20, budget, out), ZipArchive::Read::ok);
        EXPECT_EQ (out, bytesOf (divaText()));
    }

    // A damaged record in the middle: the entries behind it are really missing, and that is said.
    size_t at = firstRecord (bytes);
    for (int i = 0; i < 40000; ++i)
        at += 46 + (size_t) (juce::uint8) bytes[at + 28] + ((size_t) (juce::uint8) bytes[at + 29] << 8);
    put32 (bytes, at, 0x12345678);
    const ZipArchive cut (bytes.getData(), bytes.getSize());
    EXPECT_TRUE (cut.isListCutShort());
    EXPECT_EQ (cut.getEntries().size(), 40000u);
}

// Zip64 records that lie: no claimed count, size or offset becomes a read past the archive or an
// allocation of its own; what cannot be found is a list cut short, and an entry that claims more
// than any file holds is refused, never read as negative.
TEST (ZipArchive, LyingZip64RecordsStayBounded)
{
    constexpr auto huge = std::numeric_limits<juce::uint64>::max();
    const struct
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> edit;
        size_t entries;
        bool cutShort;
    } cases[] = {
        { "counts and directory size of 2^64 - 1", [] (juce::MemoryBlock& b) {
              const auto z = zip64Layout (b).zip64End;
              put64 (b, z + 24, huge), put64 (b, z + 32, huge), put64 (b, z + 40, huge);
          }, 3, false },
        { "directory offset past the end", [] (juce::MemoryBlock& b) { put64 (b, zip64Layout (b).zip64End + 48, (juce::uint64) 1 << 62); }, 0, true },
        { "directory offset of 2^64 - 1", [] (juce::MemoryBlock& b) { put64 (b, zip64Layout (b).zip64End + 48, huge); }, 0, true },
        { "directory offset inside a local header", [] (juce::MemoryBlock& b) { put64 (b, zip64Layout (b).zip64End + 48, 4); }, 0, true },
        { "locator pointing at itself", [] (juce::MemoryBlock& b) { const auto l = zip64Layout (b).locator; put64 (b, l + 8, l); }, 0, true },
        { "locator pointing past the end", [] (juce::MemoryBlock& b) { put64 (b, zip64Layout (b).locator + 8, huge); }, 0, true },
        { "locator pointing at the first entry", [] (juce::MemoryBlock& b) { put64 (b, zip64Layout (b).locator + 8, 0); }, 0, true },
        { "locator pointing into the end record", [] (juce::MemoryBlock& b) { const auto l = zip64Layout (b).locator; put64 (b, l + 8, l - 20); }, 0, true },
    };
    for (const auto& c : cases)
    {
        auto bytes = threeEntries (ZipWriter::Zip64::everyField);
        c.edit (bytes);
        seedImportData ("fixture.zip", bytes);
        const ZipArchive archive (bytes.getData(), bytes.getSize());
        EXPECT_EQ (archive.getEntries().size(), c.entries) << c.what;
        EXPECT_EQ (archive.isListCutShort(), c.cutShort) << c.what;
    }

    // One entry's Zip64 extra claims 2^64 - 1 bytes, an offset past the end, or is too short to hold
    // the fields its 32-bit ones send the reader to.
    const struct
    {
        const char* what;
        size_t at; // from the first entry's Zip64 data
        int width;
        juce::uint64 value;
        juce::int64 declared;
        ZipArchive::Read read; // the front end refuses the first by its declared size before reading
    } entryCases[] = {
        { "size of 2^64 - 1", 0, 8, huge, std::numeric_limits<juce::int64>::max(), ZipArchive::Read::ok },
        { "offset past the end", 16, 8, huge, 12, ZipArchive::Read::unreadable },
        { "extra too short for the offset", (size_t) -2, 2, 16, 12, ZipArchive::Read::unreadable },
        { "extra too short for any field", (size_t) -2, 2, 4, 0xffffffff, ZipArchive::Read::unreadable },
    };
    for (const auto& c : entryCases)
    {
        auto bytes = threeEntries (ZipWriter::Zip64::everyField);
        const auto data = firstZip64Data (bytes);
        if (c.width == 8)
            put64 (bytes, data + c.at, c.value);
        else
            put16 (bytes, data + c.at, (juce::uint32) c.value);
        seedImportData ("fixture.zip", bytes);
        const ZipArchive archive (bytes.getData(), bytes.getSize());
        ASSERT_EQ (archive.getEntries().size(), 3u) << c.what;
        EXPECT_FALSE (archive.isListCutShort()) << c.what;
        const auto& entry = archive.getEntries()[0];
        EXPECT_EQ (entry.declaredSize, c.declared) << c.what;
        EXPECT_GE (entry.compressedSize, 0) << c.what;
        EXPECT_GE (entry.localHeader, 0) << c.what;
        InflationBudget budget { 1 << 20, false };
        juce::MemoryBlock out;
        EXPECT_EQ (archive.read (entry, 1 << 20, budget, out), c.read) << c.what;
        EXPECT_LE (out.getSize(), (size_t) 12) << c.what;
        EXPECT_EQ (archive.getEntries()[1].declaredSize, (juce::int64) threeEntriesContents[1].getSize()) << c.what;
    }
}
