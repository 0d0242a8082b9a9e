// The import from the window: the report's text, a run started from the menu that ends with its
// report, and the endings a person or a host may force on it: Cancel, the window closing, and the
// instance itself being destroyed while the run is still inside it.
#include "EditorProbe.h"
#include "common/FileSizeLimit.h"
#include "common/MessagePump.h"
#include "common/SmallFileSystem.h"
#include "editor/ImportJob.h"
#include "editor/ImportReport.h"
#include "editor/WindowDialogs.h"

#include <gtest/gtest.h>

using Summary = CorvelleAudioProcessor::ImportSummary;

namespace
{
// Text without a line break comes back whole.
juce::String firstLine (const juce::String& text)
{
    return text.upToFirstOccurrenceOf ("\n", false, false);
}

// Each test gets a folder of six presets and a processor of its own, with the dialogs replaced by
// functions: the file chooser answers with that folder, and messages land in reports. Tests wait
// for reports to fill, because the import finishes while messages are being pumped.
struct ImportCommand : ::testing::Test
{
    // Only the unique path is used: it becomes a folder, not a file, which is why TearDown deletes
    // it recursively.
    juce::TemporaryFile scratch;
    juce::File in;
    juce::StringArray reports;
    std::unique_ptr<CorvelleAudioProcessor> p = makeProcessor();

    void SetUp() override
    {
        in = scratch.getFile().getChildFile ("Diva bank");
        in.createDirectory();
        // Freq runs from 40 to 90 and Res from 0 to 25, so no two files hold the same sound and
        // none is dropped as a duplicate.
        for (int i = 0; i < 6; ++i)
            in.getChildFile ("Sound " + juce::String (i + 1) + ".h2p")
                .replaceWithText ("#AM=Diva\n#Vers=1\n#Endian=little\n#cm=VCF1\nFreq=" + juce::String (40 + 10 * i) + "\nRes="
                                  + juce::String (5 * i) + "\n");
        // Answers with the folder itself, not with its files, so the import has to search it. The
        // functions capture this fixture and must be removed before it goes.
        WindowDialogs::seams().files = [this] (const WindowDialogs::FileRequest&) { return juce::Array<juce::File> { in }; };
        WindowDialogs::seams().inform = [this] (const juce::String& title, const juce::String& text) {
            EXPECT_EQ (title, "Preset Import");
            reports.add (text);
        };
        WindowDialogs::seams().showProgressWindows = false;
    }

    void TearDown() override
    {
        // Comes first because a run still under way may yet call the functions above; they are
        // only taken away once no job is left.
        testkit::pumpMessagesUntil ([] { return ImportJob::liveJobs() == 0; }, 60000);
        WindowDialogs::seams() = {};
        // The presets folder lies outside the scratch folder, and its path is asked of the
        // processor, so this has to happen before the processor is reset.
        p->presetLibrary->library.getPresetsRoot().getChildFile ("Imported").deleteRecursively();
        p.reset();
        // Lets messages posted during the destruction be delivered before the next test starts.
        testkit::pumpMessages (20);
        scratch.getFile().deleteRecursively();
    }

    // Counts what the library lists at this moment. The list may be updated after the report has
    // arrived, so tests poll this rather than read it once.
    int importedEntries() const
    {
        int imported = 0;
        for (const auto& e : p->presetLibrary->library.entries)
            imported += e.kind == PresetLibrary::importedKind ? 1 : 0;
        return imported;
    }
};
} // namespace

TEST (ImportReport, SummarisesCountsSkipsFailuresAndApproximations)
{
    Summary s;
    s.filesFound = 3;
    s.filesFailed = 1;
    s.presetsImported = 40;
    s.duplicates = 2;
    s.placeholders = 1;
    s.failures.add ("Broken.h2p: not a Diva preset");
    // The list is ordered by count, and equal counts alphabetically, so "a note" comes before "b
    // note". Five lines are shown, which drops "e", and the note about damage is left out although
    // its 9 is the highest count.
    s.noteCounts = { { "quieter than the target (master gain at maximum)", 3 }, { "b note", 7 }, { "a note", 7 }, { "c", 1 },
                     { "d", 1 },  { "e", 1 }, { "file is damaged: truncated", 9 } };
    const auto text = importReportText (s, false);
    // Built from UTF-8 bytes because a juce::String made from a plain literal expects ASCII.
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    EXPECT_EQ (firstLine (text), "40 presets imported from 2 of 3 files.");
    EXPECT_TRUE (text.contains ("\nSkipped: 2 duplicates" + dot + "1 placeholder (separators, empty INIT slots)\n\n")) << text;
    EXPECT_TRUE (text.contains ("\n\nNot readable (1):\nBroken.h2p: not a Diva preset\n\n")) << text;
    EXPECT_TRUE (text.contains ("\n\nMost frequent approximations:\nA note" + dot + "7\nB note" + dot + "7\nQuieter than the target (master gain at maximum)"
                                + dot + "3\nC" + dot + "1\nD" + dot + "1\n\n")) << text;
    EXPECT_FALSE (text.contains ("E" + dot));
    EXPECT_FALSE (text.contains ("damaged: truncated"));
    EXPECT_TRUE (text.endsWith ("each preset lists its approximations in the browser."));

    Summary many;
    many.filesFound = 2000;
    // 2000 - 13 = 1,987 readable files. Only 12 of the 13 failures are named below, so the report
    // has to end that block with "and 1 more".
    many.filesFailed = 13;
    many.presetsImported = 1500;
    many.damagedCount = 1;
    many.damagedPresets.add ("Pad: file is damaged");
    for (int i = 0; i < 12; ++i)
        many.failures.add ("F" + juce::String (i) + ".h2p: unreadable");
    const auto big = importReportText (many, true);
    EXPECT_EQ (firstLine (big), "1,500 presets imported from 1,987 of 2,000 files (cancelled).");
    EXPECT_TRUE (big.contains ("F11.h2p: unreadable\nand 1 more\n\n")) << big;
    EXPECT_TRUE (big.contains ("\n\nRecovered from damaged files (missing parts use defaults, 1):\nPad: file is damaged\n\n")) << big;
    // With no duplicates, placeholders or earlier imports, the line is absent rather than showing
    // zeros.
    EXPECT_FALSE (big.contains ("Skipped"));

    Summary again;
    again.filesFound = 2;
    again.alreadyImported = 1200;
    // A single duplicate takes the singular, where the first summary had "2 duplicates".
    again.duplicates = 1;
    EXPECT_TRUE (importReportText (again, false).contains ("\nSkipped: 1,200 already imported" + dot + "1 duplicate\n\n"));
    EXPECT_EQ (importStatusText (many), "Import finished: 1,500 presets");
}

TEST (ImportReport, NamesWhatWasNotWrittenAndWhatWasLeftOut)
{
    Summary s;
    s.filesFound = 2;
    s.filesFailed = 1;
    s.presetsImported = 256;
    s.failures.add ("Broken.h2p: not a Diva preset");
    // The total is counted apart from the named lines: 12 are named, so 3744 - 12 = 3,732 remain
    // for "more".
    s.presetsFailed = 3744;
    for (int i = 0; i < 12; ++i)
        s.notWritten.add ("Bass " + juce::String (i) + ": cannot write the file (disk full?)");
    s.leftOutCount = 2;
    // Equal to the number of lines listed, so no "more" line follows.
    s.leftOutNamed = 2;
    s.leftOut.add ("Pack.zip/Bank/huge.h2p: file too large (70 MB)");
    s.leftOut.add ("Pack.zip/Bank/bad.h2p: not a Diva preset");
    const auto text = importReportText (s, false);
    EXPECT_EQ (firstLine (text), "256 presets imported from 1 of 2 files.");
    EXPECT_TRUE (text.contains ("\n\nNot readable (1):\nBroken.h2p: not a Diva preset\n\nNot written (3,744):\nBass 0: cannot write the file (disk full?)\n"))
        << text;
    EXPECT_TRUE (text.contains ("Bass 11: cannot write the file (disk full?)\nand 3,732 more\n\nLeft out of archives and banks (2):\n"
                                "Pack.zip/Bank/huge.h2p: file too large (70 MB)\nPack.zip/Bank/bad.h2p: not a Diva preset\n\n"))
        << text;
    EXPECT_EQ (importStatusText (s), "Import finished: 256 presets, 3,744 not written, 2 left out");

    // The left-out count is in presets: a bank cut at its limit is one line for all it left out,
    // and "more" counts the lines the window does not show.
    Summary bank;
    bank.filesFound = 1;
    bank.presetsImported = 1024;
    bank.leftOutCount = 83789 + 20;
    // 21 lines exist but the list holds only 1 + 11 = 12, hence "and 9 more", while the heading
    // shows the preset total 83789 + 20 = 83,809.
    bank.leftOutNamed = 21;
    bank.leftOut.add ("Huge.zip/Big.sbf: Spire bank: only the first 1024 presets read, 83789 left out");
    for (int i = 0; i < 11; ++i)
        bank.leftOut.add ("Huge.zip/Bank/" + juce::String (i) + ".h2p: cannot unpack (damaged, or packed in an unsupported way)");
    const auto banked = importReportText (bank, false);
    EXPECT_TRUE (banked.contains ("\n\nLeft out of archives and banks (83,809):\nHuge.zip/Big.sbf: ")) << banked;
    EXPECT_TRUE (banked.contains ("Huge.zip/Bank/10.h2p: cannot unpack (damaged, or packed in an unsupported way)\nand 9 more\n\n")) << banked;
    EXPECT_EQ (importStatusText (bank), "Import finished: 1,024 presets, 83,809 left out");

    // Nothing lost: neither block, and the status as before.
    Summary whole;
    whole.filesFound = whole.presetsImported = 1;
    EXPECT_FALSE (importReportText (whole, false).contains ("Not written"));
    EXPECT_FALSE (importReportText (whole, false).contains ("Left out"));
    EXPECT_EQ (importStatusText (whole), "Import finished: 1 presets");
}

TEST (ImportReport, ARefusedRunSaysWhyAndNothingElse)
{
    Summary s;
    // With a refusal set, the report is a single sentence without any counts, and the status no
    // longer speaks of a finished import.
    s.refusal = "no presets folder: CW_PRESET_DIR must be an absolute path";
    EXPECT_EQ (importReportText (s, false), "Nothing imported: no presets folder: CW_PRESET_DIR must be an absolute path.");
    EXPECT_EQ (importStatusText (s), "Import not started");
}

TEST_F (ImportCommand, AnImportFromTheMenuEndsWithItsReportAndTheNewPresetsListed)
{
    auto editor = openEditor (*p);
    // Item 23 is the import command, sent through the same handler that a choice in the menu
    // reaches.
    EditorProbe::menuResult (*editor, 23);
    ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return reports.size() == 1; }, 120000));
    EXPECT_EQ (firstLine (reports[0]), "6 presets imported from 6 of 6 files.") << reports[0];
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Import finished: 6 presets");
    // The report and the library's list are separate results, so the listing gets a wait of its
    // own.
    EXPECT_TRUE (testkit::pumpMessagesUntil ([this] { return importedEntries() == 6; }, 20000));
}

TEST_F (ImportCommand, AZipEntryOverALimitIsNamedInTheReport)
{
    // A 65 MiB preset entry (stored, as a large file would be) beside a preset that imports.
    const auto big = scratch.getFile().getChildFile ("big.h2p");
    {
        // The inner block closes the stream, so all bytes are on disk before the archive is built
        // from the file.
        juce::FileOutputStream out (big);
        out.writeRepeatedByte (' ', (size_t) 65 << 20);
    }
    const auto lead = scratch.getFile().getChildFile ("Lead.h2p");
    lead.replaceWithText ("#AM=Diva\n#cm=VCF1\nFreq=90\nRes=70\n");
    juce::ZipFile::Builder builder;
    // Level 6 compresses this entry, while level 0 stores the next one at its full size. Both
    // files are read when the archive is written, so they must exist until then.
    builder.addFile (lead, 6, "Bank/Lead.h2p");
    builder.addFile (big, 0, "Bank/Huge.h2p");
    {
        juce::FileOutputStream out (in.getChildFile ("Pack.zip"));
        builder.writeToStream (out, nullptr);
    }
    // Its bytes are in the archive by now, and the file itself lay outside the folder being
    // imported.
    big.deleteFile();

    auto editor = openEditor (*p);
    EditorProbe::menuResult (*editor, 23);
    ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return reports.size() == 1; }, 120000));
    // The archive counts as one file beside the six. Its Lead preset is the seventh import, and
    // the oversized entry is reported as left out without making the archive a failed file.
    EXPECT_EQ (firstLine (reports[0]), "7 presets imported from 7 of 7 files.") << reports[0];
    EXPECT_TRUE (reports[0].contains ("\n\nLeft out of archives and banks (1):\nPack.zip/Bank/Huge.h2p: file too large (65 MB)\n\n"))
        << reports[0];
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Import finished: 7 presets, 1 left out");
}

// The preset folder on a small file system that fills during the import: the report counts the
// presets that were not written and says why. A real file system of 64 KB where the test may mount
// one (as root); elsewhere a file size limit fails every write as a full disk does.
TEST_F (ImportCommand, APresetFolderThatFillsUpIsReportedInTheWindow)
{
    // Adds 34 files to the six from SetUp, 40 in all, which is the total that the counts below
    // must add up to.
    for (int i = 6; i < 40; ++i)
        in.getChildFile ("Sound " + juce::String (i + 1) + ".h2p")
            .replaceWithText ("#AM=Diva\n#Vers=1\n#Endian=little\n#cm=VCF1\nFreq=" + juce::String (40 + 2 * i) + "\nRes="
                              + juce::String (i) + "\n#cm=ENV1\nAtk=" + juce::String (i) + "\n");
    CorvelleAudioProcessor::getImportLoudnessTarget(); // measured before the folder fills

    const auto imported = p->presetLibrary->library.getPresetsRoot().getChildFile ("Imported");
    // 64 << 10 is 65,536 bytes for the whole folder. Being a local, it is released at the end of
    // the test body, before TearDown deletes the folder.
    testkit::SmallFileSystem small (imported, 64 << 10);
    std::unique_ptr<testkit::ScopedFileSizeLimit> limit;
    // Without the mount, a limit of 4096 bytes per file makes the writes fail instead.
    if (! small.isMounted())
        limit = std::make_unique<testkit::ScopedFileSizeLimit> (4096);

    auto editor = openEditor (*p);
    EditorProbe::menuResult (*editor, 23);
    ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return reports.size() == 1; }, 180000));
    // Lifted as soon as the report is in, so the limit no longer applies to files written
    // afterwards.
    limit.reset();
    const auto& report = reports[0];

    const int written = firstLine (report).upToFirstOccurrenceOf (" ", false, false).getIntValue();
    // Cuts out the number between the heading and its closing bracket. If the block is missing
    // this is empty and reads as 0, and the check for at least 1 fails.
    const auto notWritten = report.fromFirstOccurrenceOf ("\n\nNot written (", false, false).upToFirstOccurrenceOf ("):", false, false);
    // No preset may vanish: each of the 40 was either written or counted as not written.
    EXPECT_EQ (written + notWritten.getIntValue(), 40) << report;
    EXPECT_GE (notWritten.getIntValue(), 1) << report;
    // Under the file size limit even the first write may fail, so a minimum is asked for only on
    // the real small file system.
    if (small.isMounted())
    {
        EXPECT_GE (written, 1) << "the folder fills during the import: " << report;
    }
    // The second cut skips the rest of the heading line, so the text starts at the first preset
    // named.
    const auto firstNotWritten = report.fromFirstOccurrenceOf ("\n\nNot written (", false, false).fromFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (firstLine (firstNotWritten).startsWith ("Sound ")) << report;
    EXPECT_TRUE (firstLine (firstNotWritten).contains (": cannot ")) << "each line says why: " << report;
    EXPECT_EQ (EditorProbe::statusMessage (*editor),
               "Import finished: " + juce::String (written) + " presets, " + notWritten + " not written");
}

TEST_F (ImportCommand, ClosingTheWindowMidImportStillReportsAndTheNextWindowSeesThePresets)
{
    auto editor = openEditor (*p);
    EditorProbe::startImport (*editor);
    // Waits until the job exists, so the window closes during a run and not before one.
    ASSERT_TRUE (testkit::pumpMessagesUntil ([] { return ImportJob::liveJobs() == 1; }, 5000));
    editor.reset();
    ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return reports.size() == 1; }, 120000));
    EXPECT_TRUE (firstLine (reports[0]).startsWith ("6 presets imported")) << reports[0];
    // No window was open when the run ended: the library was asked all the same.
    EXPECT_TRUE (testkit::pumpMessagesUntil ([this] { return importedEntries() == 6; }, 20000));
    // Opening another window must neither lose the presets nor list them twice.
    auto next = openEditor (*p);
    EXPECT_EQ (importedEntries(), 6);
}

TEST_F (ImportCommand, CancelReturnsAtOnceAndTheReportSaysCancelled)
{
    std::atomic<bool> cancelled { false };
    // Launched directly with its own completion function, so the test sees the cancelled flag
    // itself; the window and the message function play no part.
    auto* job = ImportJob::launch (*p, { in }, [&] (const Summary& s, bool wasCancelled) {
        cancelled = wasCancelled;
        reports.add (importReportText (s, wasCancelled));
    });
    // Progress above zero shows that the run is under way, so the cancel lands in the middle of
    // work.
    ASSERT_TRUE (testkit::pumpMessagesUntil ([job] { return job->getProgress() > 0.0f; }, 60000));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    job->cancel();
    // Cancelling may only ask the run to stop. Waiting for it here would block the message thread,
    // so the call gets 50 ms, while the report may take much longer.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 50.0);
    ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return reports.size() == 1; }, 60000));
    EXPECT_TRUE (cancelled.load());
    EXPECT_TRUE (firstLine (reports[0]).endsWith ("(cancelled).")) << reports[0];
}

// Under AddressSanitizer this shows any use of the processor after it has gone.
TEST_F (ImportCommand, DestroyingTheProcessorMidImportIsCleanEveryTime)
{
    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE (round);
        auto doomed = makeProcessor();
        std::atomic<int> completions { 0 };
        ImportJob::launch (*doomed, { in }, [&] (const Summary&, bool) { completions.fetch_add (1); });
        // The pause grows from 0 to 75 ms over the six rounds, so the processor is destroyed at
        // different stages of the run.
        testkit::pumpMessages (round * 15);
        doomed.reset();  // waits until the run has left the instance
        // The completion function refers to a counter local to this round, so no job may outlive
        // it.
        ASSERT_TRUE (testkit::pumpMessagesUntil ([] { return ImportJob::liveJobs() == 0; }, 60000));
        // Zero is allowed, since the processor may go before the run has finished; two would mean
        // that one run reported twice.
        EXPECT_LE (completions.load(), 1);
    }
}
