// A stop reaches every long step of an import: Cancel or a closing instance ends the folder walk,
// a large file read, an archive's entries, an entry's inflation, the factory target's renders and
// each measurement, instead of waiting for them to run out.
#include "ImportTestKit.h"
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"
#include "import/ImportFixtures.h"
#include "import/ImportFrontEnd.h"
#include "import/ImportStop.h"
#include "import/ZipArchive.h"

#include <gtest/gtest.h>

namespace
{
// A stop that answers true from its `after`th question on, and counts the questions.
struct CountedStop
{
    explicit CountedStop (int after) : limit (after) {}
    int limit;
    int asked = 0;
    PresetImport::StopCheck check = [this] { return ++asked >= limit; };
};

struct ImportStop : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File folder;

    void SetUp() override
    {
        folder = scratch.getFile();
        folder.createDirectory();
    }
    void TearDown() override
    {
        importkit::pumpMessages();
        folder.deleteRecursively();
    }

    // folders x files empty Diva presets, as a large tree holds them.
    void tree (int folders, int files)
    {
        for (int d = 0; d < folders; ++d)
        {
            const auto sub = folder.getChildFile ("f" + juce::String (d));
            sub.createDirectory();
            for (int f = 0; f < files; ++f)
                sub.getChildFile ("p" + juce::String (f) + ".h2p").create();
        }
    }

    // An archive of `count` copies of one Diva preset.
    static juce::MemoryBlock divaArchive (int count)
    {
        const auto preset = importfixture::bytesOf (importfixture::divaPreset (1, 1, 0));
        std::vector<importfixture::ZipItem> items;
        for (int i = 0; i < count; ++i)
            items.push_back ({ "Bank/P" + juce::String (i) + ".h2p", preset });
        return importfixture::zip (items);
    }
};
} // namespace

TEST_F (ImportStop, FolderWalkEndsAtTheStop)
{
    tree (20, 30);
    const juce::Array<juce::File> selection { folder };
    EXPECT_EQ (PresetImport::collectFiles (selection).size(), 600);

    CountedStop stop (40);
    const PresetImport::ScopedImportStop scoped (stop.check);
    const auto found = PresetImport::collectFiles (selection);
    EXPECT_LT (found.size(), 40);
    EXPECT_EQ (stop.asked, 40); // nothing walked after the stop
}

TEST_F (ImportStop, LargeFileReadEndsAtTheStop)
{
    const auto bank = folder.getChildFile ("big.sbf");
    bank.replaceWithData (importfixture::zeros ((size_t) 24 << 20).getData(), (size_t) 24 << 20);
    juce::MemoryBlock bytes;
    juce::String error;
    ASSERT_TRUE (PresetImport::readImportFile (bank, bytes, error));
    EXPECT_EQ (bytes.getSize(), (size_t) 24 << 20);

    CountedStop stop (1);
    const PresetImport::ScopedImportStop scoped (stop.check);
    EXPECT_FALSE (PresetImport::readImportFile (bank, bytes, error));
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_EQ (stop.asked, 1); // one step of the read, not the whole file
}

TEST_F (ImportStop, InflationEndsAtTheStop)
{
    const auto archive = importfixture::zip ({ { "big.sbf", importfixture::noise ((size_t) 4 << 20) } });
    const PresetImport::ZipArchive zip (archive.getData(), archive.getSize());
    ASSERT_EQ (zip.getEntries().size(), 1u);
    juce::MemoryBlock out;
    PresetImport::InflationBudget budget { (juce::int64) 1 << 30, false };
    EXPECT_EQ (zip.read (zip.getEntries()[0], 256 << 20, budget, out), PresetImport::ZipArchive::Read::ok);

    CountedStop stop (3);
    const PresetImport::ScopedImportStop scoped (stop.check);
    EXPECT_EQ (zip.read (zip.getEntries()[0], 256 << 20, budget, out), PresetImport::ZipArchive::Read::stopped);
    EXPECT_EQ (stop.asked, 3);
}

TEST_F (ImportStop, ArchiveEntriesEndAtTheStop)
{
    const auto archive = divaArchive (300);
    std::vector<PresetImport::Patch> all, some;
    juce::String error;
    ASSERT_TRUE (PresetImport::importData ("Bank.zip", archive, "Bank", all, error));
    EXPECT_EQ (all.size(), 300u);

    CountedStop stop (50);
    const PresetImport::ScopedImportStop scoped (stop.check);
    PresetImport::importData ("Bank.zip", archive, "Bank", some, error);
    EXPECT_LT (some.size(), 50u);
    EXPECT_LE (stop.asked, 51); // the entry being inflated at the stop ends too, and nothing after it

}

// A stop arriving during a 6 s render ends it at the next block: the render is not sat out.
TEST_F (ImportStop, MeasurementEndsAtTheStop)
{
    CountedStop stop (10);
    const auto m = PresetImport::measureLoudnessUnlessStopped ({}, 6.0, false, stop.check);
    EXPECT_FALSE (m.has_value());
    EXPECT_EQ (stop.asked, 10);
    importkit::pumpMessages();
}

// The factory target costs 72 renders; a stop during them leaves at once (when this process has not
// measured the target already, in which case there is nothing to stop).
TEST_F (ImportStop, FactoryTargetEndsAtTheStop)
{
    CountedStop stop (30);
    float target = 0.0f;
    if (! PresetImport::importLoudnessTarget (stop.check, target))
    {
        EXPECT_EQ (stop.asked, 30);
    }
    importkit::pumpMessages();
}

// Cancel pressed while the run reads an archive of thousands of presets: the progress callback is
// asked again while the archive is read, and its refusal ends the archive then, with nothing written.
TEST_F (ImportStop, CancelDuringALargeArchiveEndsTheRunPromptly)
{
    const auto zip = folder.getChildFile ("Big.zip");
    const auto archive = divaArchive (3000);
    zip.replaceWithData (archive.getData(), archive.getSize());

    CorvelleAudioProcessor processor;
    juce::StringArray asked;
    auto cancelled = std::chrono::steady_clock::time_point::max();
    const auto summary = processor.importPresets (
        { zip },
        [&] (float, const juce::String& text)
        {
            asked.add (text);
            if (asked.size() == 1)
                return true;
            cancelled = std::min (cancelled, std::chrono::steady_clock::now());
            return false;
        },
        folder.getChildFile ("out"));
    const auto left = std::chrono::steady_clock::now();

    ASSERT_GE (asked.size(), 2);
    EXPECT_EQ (asked[1], "Big.zip"); // asked again while the archive was being read
    EXPECT_EQ (asked.size(), 2);
    EXPECT_EQ (summary.presetsImported, 0);
    EXPECT_EQ (summary.filesFailed, 0);
    EXPECT_FALSE (folder.getChildFile ("out").exists());
    EXPECT_LT (std::chrono::duration<double> (left - cancelled).count(), 1.0);
}
