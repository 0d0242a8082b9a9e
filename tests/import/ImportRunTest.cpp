// One import run from chosen files to preset files: what it keeps, drops and counts, where it
// writes, that the sounds come out at the factory loudness, and how it stops.
#include "common/FileSizeLimit.h"
#include "ImportTestKit.h"
#include "import/ImportFixtures.h"
#include "import/ImportGraveyard.h"
#include "import/ImportLines.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using Summary = CorvelleAudioProcessor::ImportSummary;

namespace
{
struct ImportRun : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File in, out;
    CorvelleAudioProcessor processor;

    void SetUp() override
    {
        in = scratch.getFile().getChildFile ("in");
        out = scratch.getFile().getChildFile ("out");
        in.createDirectory();
    }
    void TearDown() override
    {
        importkit::pumpMessages();
        scratch.getFile().deleteRecursively();
    }

    void diva (const juce::String& relativePath, const juce::String& text = importfixture::divaText())
    {
        auto f = in.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
    }

    Summary run (CorvelleAudioProcessor::ImportProgress progress = {})
    {
        return processor.importPresets ({ in }, std::move (progress), out);
    }

    juce::StringArray written() const
    {
        juce::StringArray names;
        for (const auto& f : out.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            names.add (f.getRelativePathFrom (out));
        names.sort (false);
        return names;
    }
};

} // namespace

TEST_F (ImportRun, NothingChosenDoesNothing)
{
    int calls = 0;
    const auto s = processor.importPresets ({}, [&] (float, const juce::String&) { return ++calls > 0; }, out);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (s.filesFound + s.presetsImported + s.filesFailed + s.duplicates + s.placeholders, 0);
    EXPECT_EQ (s.outputFolder, out.getChildFile ("Imported"));
    EXPECT_FALSE (out.exists());
}

TEST_F (ImportRun, PlaceholdersAndRepeatsAreDroppedAndAReimportWritesNothing)
{
    diva ("Bank/01_Init.h2p");  // "Init": a placeholder
    diva ("Bank/1_Init.h2p");   // "1 Init": a sound
    diva ("Bank/--.h2p");       // too short for a separator
    diva ("Bank/---.h2p");      // a separator
    diva ("Bank/Pad.h2p");
    diva ("Other Bank/Pad.h2p"); // the same sound from another bank

    std::vector<std::pair<float, juce::String>> calls;
    const auto first = run ([&] (float f, const juce::String& text)
    {
        calls.emplace_back (f, text);
        return true;
    });
    EXPECT_EQ (first.filesFound, 6);
    EXPECT_EQ (first.placeholders, 2);
    EXPECT_EQ (first.duplicates, 1);
    EXPECT_EQ (first.filesFailed, 0);
    EXPECT_EQ (first.presetsImported, 3);
    EXPECT_EQ (written(), juce::StringArray ({ "Imported/Diva/Bank/--.preset", "Imported/Diva/Bank/1 Init.preset",
                                               "Imported/Diva/Bank/Pad.preset" }));
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.front().first, 0.0f);
    EXPECT_TRUE (calls.front().second.endsWith (".h2p")) << calls.front().second;
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE (calls[i].first, calls[i - 1].first);
    EXPECT_GE (calls.back().first, 0.95f);

    const auto again = run();
    EXPECT_EQ (again.presetsImported, 0);
    EXPECT_EQ (again.alreadyImported, 3); // the three presets written the first time
    EXPECT_EQ (again.duplicates, 1);       // the repeat within the run
    EXPECT_EQ (written().size(), 3);
}

TEST_F (ImportRun, FailedFilesAreCountedAndTheFirstTwelveListed)
{
    for (int i = 1; i <= 13; ++i)
        in.getChildFile ("Broken " + juce::String (i) + ".h2p").replaceWithText ("not a preset");
    const auto s = run();
    EXPECT_EQ (s.filesFound, 13);
    EXPECT_EQ (s.filesFailed, 13);
    ASSERT_EQ (s.failures.size(), 12);
    EXPECT_TRUE (s.failures[0].startsWith ("Broken 1.h2p: ")) << s.failures[0];
    EXPECT_EQ (s.presetsImported, 0);
}

TEST_F (ImportRun, BanksUpTo256MiBAreRead)
{
    const auto exact = in.getChildFile ("exact.sbf"), over = in.getChildFile ("over.sbf");
    ASSERT_TRUE (exact.create() && over.create());
    ASSERT_EQ (truncate (exact.getFullPathName().toRawUTF8(), 268435456), 0); // sparse
    ASSERT_EQ (truncate (over.getFullPathName().toRawUTF8(), 268435457), 0);
    const auto s = run();
    EXPECT_EQ (s.filesFound, 2);
    EXPECT_TRUE (s.failures.contains ("over.sbf: file too large (256 MB)")) << s.failures.joinIntoString ("\n");
    for (const auto& line : s.failures)
    {
        if (line.startsWith ("exact.sbf"))
        {
            EXPECT_FALSE (line.contains ("too large")) << line;
        }
    }
}

TEST_F (ImportRun, AStopAtTheFirstCallLeavesOnlyTheFileCount)
{
    diva ("Bank/Pad.h2p");
    diva ("Bank/Lead.h2p");
    const auto s = run ([] (float, const juce::String&) { return false; });
    EXPECT_EQ (s.filesFound, 2);
    EXPECT_EQ (s.presetsImported + s.filesFailed + s.duplicates + s.placeholders, 0);
    EXPECT_FALSE (s.abortedByShutdown);
    EXPECT_FALSE (out.getChildFile ("Imported").exists());
}

TEST_F (ImportRun, DivaSoundsArriveAtTheFactoryLoudness)
{
    for (int model = 0; model < 5; ++model)
        diva ("Diva Pack/Model " + juce::String (model) + ".h2p", importfixture::divaPreset (model, model, model));
    const auto s = run();
    ASSERT_EQ (s.presetsImported, 5) << s.failures.joinIntoString ("\n");
    const float target = CorvelleAudioProcessor::getImportLoudnessTarget();
    EXPECT_EQ (s.loudnessTarget, target);

    int matched = 0;
    for (const auto& f : out.getChildFile ("Imported/Diva/Diva Pack").findChildFiles (juce::File::findFiles, false, "*.preset"))
    {
        const auto xml = juce::XmlDocument::parse (f);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PARAMETERS");
        const auto gain = xml->getChildByAttribute ("id", "master_gain")->getDoubleAttribute ("value");
        const auto note = xml->getStringAttribute ("importNote");
        const double loudness = importkit::playedLoudness (f);
        // A sound held by its peak or by the gain range stays under the target; the others meet it.
        if (gain > 0.0101 && gain < 0.999 && loudness > target - 3.2)
        {
            EXPECT_NEAR (loudness, target, 1.0) << f.getFileName() << " " << note;
            ++matched;
        }
        else
        {
            EXPECT_LT (loudness, target + 1.0) << f.getFileName();
        }
    }
    EXPECT_GE (matched, 1);
}

TEST_F (ImportRun, AFullDiskIsReportedAndLeavesNoPartialFile)
{
    diva ("Bank/Pad.h2p", importfixture::divaPreset (0, 0, 0));
    diva ("Bank/Lead.h2p", importfixture::divaPreset (1, 1, 1));
    CorvelleAudioProcessor::getImportLoudnessTarget(); // measured before the disk fills

    Summary s;
    {
        const testkit::ScopedFileSizeLimit full (4096);
        s = run();
    }

    EXPECT_EQ (s.presetsImported, 0);
    EXPECT_EQ (s.presetsFailed, 2);
    EXPECT_TRUE (s.failures.isEmpty()) << "every file was read";
    ASSERT_EQ (s.notWritten.size(), 2);
    EXPECT_TRUE (s.notWritten[0].contains ("cannot write")) << s.notWritten[0];
    EXPECT_TRUE (written().isEmpty()) << written().joinIntoString (", ");
}

// What an archive does not import is counted and named in the summary, apart from the files that
// failed: an entry past the size limit, one its reader refuses, and an archive nested too deeply.
TEST_F (ImportRun, EntriesLeftOutOfAnArchiveAreCountedAndNamed)
{
    using namespace importfixture;
    auto deep = zip ({ { "Deep.h2p", bytesOf (divaPreset (2, 2, 2)) } });
    for (int i = 0; i < 3; ++i)
        deep = zip ({ { "level" + juce::String (i) + ".zip", deep } });
    auto pack = zip ({ { "Bank/Lead.h2p", bytesOf (divaPreset (1, 1, 1)) },
                       { "Bank/Huge.h2p", bytesOf (divaText()) },
                       { "Bank/Notes.h2p", bytesOf ("not a preset") },
                       { "Deep.zip", deep } });
    declareSize (pack, 1, 70u << 20);
    in.getChildFile ("Pack.zip").replaceWithData (pack.getData(), pack.getSize());

    const auto s = run();
    EXPECT_EQ (s.filesFound, 1);
    EXPECT_EQ (s.filesFailed, 0);
    EXPECT_TRUE (s.failures.isEmpty()) << s.failures.joinIntoString ("\n");
    EXPECT_EQ (s.presetsImported, 1);
    EXPECT_EQ (s.leftOutCount, 3);
    EXPECT_EQ (s.leftOut, juce::StringArray ({ "Pack.zip/Bank/Huge.h2p: file too large (70 MB)", "Pack.zip/Bank/Notes.h2p: not a Diva preset",
                                               "Pack.zip/Deep.zip/level2.zip/level1.zip: archive nested too deeply" }));
}

// A bank past its limit was counted as one entry left out, whatever it held: the count is in
// presets, as a loose bank and as an archive's entry, and placeholders past the limit are not losses.
TEST_F (ImportRun, ABankPastItsLimitCountsThePresetsItLeavesOut)
{
    std::vector<tw::test::Bytes> records;
    for (int i = 0; i < 1100; ++i)
        records.push_back (tw::test::spireRecord ("Patch " + std::to_string (i), tw::test::spirePlainSound()));
    for (int i = 0; i < 5; ++i)
        records.push_back (tw::test::spireRecord ("Init " + std::to_string (i), tw::test::spirePlainSound()));
    const auto bank = tw::test::toBlock (tw::test::spireBank (records));
    const struct
    {
        const char* file;
        juce::MemoryBlock bytes;
        const char* line;
    } cases[] = { { "Big.sbf", bank, "Big.sbf: Spire bank: only the first 1024 presets read, 76 left out" },
                  { "Banks.zip", importfixture::zip ({ { "Big.sbf", bank, 0 } }),
                    "Banks.zip/Big.sbf: Spire bank: only the first 1024 presets read, 76 left out" } };
    for (const auto& c : cases)
    {
        in.deleteRecursively();
        in.createDirectory();
        in.getChildFile (c.file).replaceWithData (c.bytes.getData(), c.bytes.getSize());
        // Stopped once the presets are read: the counts of what was read stay, nothing is measured.
        const auto s = run ([] (float fraction, const juce::String&) { return fraction < 0.3f; });
        EXPECT_EQ (s.leftOutCount, 76) << c.file;
        EXPECT_EQ (s.leftOutNamed, 1) << c.file;
        EXPECT_EQ (s.leftOut, juce::StringArray ({ c.line })) << c.file;
        EXPECT_EQ (s.filesFailed, 0) << c.file;
    }
}

// The window lists the first twelve lines of each kind; a taker on the run's thread (the command
// line) is handed every one of them, in the order the run names them.
TEST_F (ImportRun, EveryNamedLossReachesTheLineTakerAndTheSummaryKeepsTwelve)
{
    using namespace importfixture;
    for (int i = 0; i < 13; ++i)
        diva ("Broken " + juce::String (i) + ".h2p", "not a preset");
    for (int i = 0; i < 13; ++i)
        diva ("Blocked/Pad " + juce::String (i) + ".h2p", divaPreset (i % 5, (i / 5) % 5, i % 5));
    out.getChildFile ("Imported/Diva/Blocked").getParentDirectory().createDirectory();
    out.getChildFile ("Imported/Diva/Blocked").replaceWithText ("in the way of every preset");
    std::vector<ZipItem> items;
    for (int i = 0; i < 14; ++i)
        items.push_back ({ "Bank/Lost " + juce::String (i) + ".h2p", bytesOf (divaPreset (0, 0, 0)), 0 });
    auto pack = zip (items);
    for (int i = 0; i < 14; ++i)
        damageEntry (pack, i, 30);
    in.getChildFile ("Lost.zip").replaceWithData (pack.getData(), pack.getSize());

    std::map<PresetImport::ImportLine, juce::StringArray> taken;
    const PresetImport::ImportLineTaker take = [&taken] (PresetImport::ImportLine kind, const juce::String& line) { taken[kind].add (line); };
    Summary s;
    {
        const PresetImport::ScopedImportLineTaker taking (take);
        s = run();
    }
    const auto& failed = taken[PresetImport::ImportLine::failed];
    const auto& notWritten = taken[PresetImport::ImportLine::notWritten];
    const auto& leftOut = taken[PresetImport::ImportLine::leftOut];
    EXPECT_EQ (failed.size(), 14); // and the archive with nothing readable
    EXPECT_EQ (s.filesFailed, 14);
    EXPECT_EQ (notWritten.size(), 13);
    EXPECT_EQ (s.presetsFailed, 13);
    EXPECT_EQ (leftOut.size(), 14);
    EXPECT_EQ (s.leftOutCount, 14);
    EXPECT_EQ (s.leftOutNamed, 14);
    EXPECT_TRUE (taken[PresetImport::ImportLine::damaged].isEmpty());
    EXPECT_TRUE (leftOut.contains ("Lost.zip/Bank/Lost 13.h2p: cannot unpack (damaged, or packed in an unsupported way)")) << leftOut.joinIntoString ("\n");
    EXPECT_TRUE (notWritten[12].startsWith ("Pad ")) << notWritten[12];

    // The summary holds the first twelve of each, as they were handed on.
    const std::pair<const juce::StringArray*, const juce::StringArray*> kept[] = { { &s.failures, &failed },
                                                                                   { &s.notWritten, &notWritten },
                                                                                   { &s.leftOut, &leftOut } };
    for (const auto& [listed, all] : kept)
    {
        ASSERT_EQ (listed->size(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ ((*listed)[i], (*all)[i]);
    }
}

TEST_F (ImportRun, AnInstanceClosingMidImportEndsTheRunSafely)
{
    for (int i = 0; i < 12; ++i)
        diva ("Bank/Sound " + juce::String (i) + ".h2p", importfixture::divaPreset (i % 5, (i + 1) % 5, i % 5));
    CorvelleAudioProcessor::getImportLoudnessTarget();

    auto closing = std::make_unique<CorvelleAudioProcessor>();
    std::atomic<bool> measuring { false }, destroying { false };
    Summary s;
    std::thread job ([&]
    {
        s = closing->importPresets ({ in }, [&] (float, const juce::String& text)
        {
            if (text == "loudness" && ! measuring.exchange (true))
            {
                // Hold the run here until the instance is being destroyed.
                while (! destroying.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }
            return true;
        }, out);
    });
    while (! measuring.load())
    {
        // Other instances come and go meanwhile.
        auto other = std::make_unique<CorvelleAudioProcessor>();
        other->prepareToPlay (44100.0, 128);
        importkit::pumpMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    destroying = true;
    closing.reset(); // waits for the run to notice
    job.join();
    importkit::pumpMessages();

    EXPECT_TRUE (s.abortedByShutdown);
    EXPECT_EQ (s.presetsImported, 0);
    EXPECT_EQ (PresetImport::parkedEngineCount(), 0);
}

namespace
{
// The host quits mid-import: the instance goes while its workers measure, the framework shuts down
// and the process exits with whatever private processors are still parked or in flight.
[[noreturn]] void quitMidImport (const juce::File& in, const juce::File& out)
{
    auto instance = std::make_unique<CorvelleAudioProcessor>();
    auto* importing = instance.get();
    std::atomic<bool> measuring { false };
    std::thread job ([&]
    {
        importing->importPresets ({ in }, [&] (float, const juce::String& text)
        {
            if (text == "loudness")
                measuring = true;
            return true;
        }, out);
    });
    while (! measuring.load())
    {
        importkit::pumpMessages(); // the run's processors are built on this thread
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    instance.reset();
    job.join();
    juce::shutdownJuce_GUI();
    in.getParentDirectory().deleteRecursively();  // the fixture's folder: no tear-down runs after exit
    std::exit (0);
}
} // namespace

TEST_F (ImportRun, QuittingMidImportExitsCleanly)
{
    for (int i = 0; i < 12; ++i)
        diva ("Bank/Sound " + juce::String (i) + ".h2p", importfixture::divaPreset (i % 5, (i + 2) % 5, i % 5));
    // A child process of its own (started afresh, not forked from this threaded one) really exits;
    // under the sanitizers any late access or crash at exit shows as a failed status.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (quitMidImport (in, out), ::testing::ExitedWithCode (0), "");
}

TEST (ImportRunRoot, NoPresetsFolderRefusesTheRun)
{
    // An empty or relative CW_PRESET_DIR leaves the library without a presets folder; an import into
    // it would land in "Imported" at the file system's root.
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in");
    in.getChildFile ("Bank").createDirectory();
    in.getChildFile ("Bank/Pad.h2p").replaceWithText (importfixture::divaText());
    // Put back however the test ends (a failed ASSERT returns early): later tests' libraries read it.
    struct RestorePresetDir
    {
        std::optional<std::string> saved;
        ~RestorePresetDir()
        {
            if (saved.has_value())
                setenv ("CW_PRESET_DIR", saved->c_str(), 1);
            else
                unsetenv ("CW_PRESET_DIR");
        }
    };
    const char* before = std::getenv ("CW_PRESET_DIR");
    const RestorePresetDir restore { before != nullptr ? std::optional<std::string> (before) : std::nullopt };
    for (const char* value : { "", "relative/presets" })
    {
        setenv ("CW_PRESET_DIR", value, 1);
        {
            CorvelleAudioProcessor processor; // the first instance builds the shared library afresh
            ASSERT_EQ (processor.presetLibrary->library.getPresetsRoot().getFullPathName(), "") << value;
            int calls = 0;
            const auto s = processor.importPresets ({ in }, [&] (float, const juce::String&) { return ++calls > 0; }, {});
            EXPECT_TRUE (s.refusal.contains ("CW_PRESET_DIR")) << value;
            EXPECT_EQ (calls, 0) << value;
            EXPECT_EQ (s.filesFound + s.presetsImported + s.filesFailed, 0) << value;
            EXPECT_EQ (s.outputFolder, juce::File()) << value;
        }
        importkit::pumpMessages();
    }
}
