/*
 * Starts the command-line import tool as a separate process and judges it from outside: by exit
 * status, stdout, stderr and the files it leaves. Each test fills its own scratch folder from the
 * fixtures, runs the tool on it and compares the results, so tests share no state. Within a test
 * the order of runs matters, because a later run meets what an earlier one wrote. Parse-only runs
 * write to Diva/<bank> under the output folder, full imports to Imported/Diva/<bank>. Status 1
 * stands for a run that lost something, 2 for a call refused before any import. One test replaces
 * the usual runner with a pseudo-terminal, and another feeds imported presets to the render tool.
 */
#include "import/ImportFixtures.h"

#include "common/AudioMeasure.h"
#include "common/RunTool.h"
#include "common/WavFiles.h"

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace importfixture;

TEST (ImportDriver, ParsesFilesAndFoldersAndWritesTheSoundsFound)
{
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in"), out = scratch.getFile().getChildFile ("out");
    // Creating the deepest folder also creates its missing parents, so this one call makes the
    // scratch folder and "in" as well. The output folder is left for the tool to make.
    in.getChildFile ("Pads").createDirectory();
    in.getChildFile ("Pads/Warm Pad.h2p").replaceWithText (divaText());
    in.getChildFile ("Broken.h2p").replaceWithText ("not a preset");
    const auto pack = zip ({ { "Bank/Lead.h2p", bytesOf (divaText()) } });
    in.getChildFile ("Pack.zip").replaceWithData (pack.getData(), pack.getSize());

    const auto r = runTool ("tonewarden-import", "--parse-only -o '" + out.getFullPathName() + "' '"
                                                     + in.getFullPathName() + "'");
    // One unreadable file is enough for status 1, yet the other sources are still parsed and
    // written. The archive counts as one of the 3 files found, while the 2 sounds are Warm Pad and
    // the Lead inside the archive.
    EXPECT_EQ (r.exitCode, 1) << "a file was not read: " << r.err;
    EXPECT_TRUE (r.out.contains ("files found: 3")) << r.out;
    EXPECT_TRUE (r.out.contains ("Pack.zip: 1 sounds")) << r.out;
    EXPECT_TRUE (r.out.contains ("Broken.h2p: failed: not a Diva preset")) << r.out;
    EXPECT_TRUE (r.out.contains ("Warm Pad [Diva, Pads]")) << r.out;
    EXPECT_TRUE (r.out.contains ("sounds: 2, files failed: 1")) << r.out;

    // The bank folder takes the archive's name, Pack, and not the folder Bank that the entry has
    // inside the zip.
    const auto written = out.getChildFile ("Diva/Pack/Lead.preset");
    ASSERT_TRUE (written.existsAsFile());
    const auto xml = juce::parseXML (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead");
    // A lower bound rather than an exact count: it rejects a preset that has its name but little
    // else, and still passes when more elements are added.
    EXPECT_GE (xml->getNumChildElements(), 64);
}

TEST (ImportDriver, ParseOnlyNeverOverwritesAnEarlierSound)
{
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in"), out = scratch.getFile().getChildFile ("out");
    const auto lead = in.getChildFile ("Pads/Lead.h2p");
    lead.getParentDirectory().createDirectory();
    // The command is the same every time, so runs differ only by what Lead.h2p holds and by what
    // the output folder already contains.
    const auto parse = [&] { return runTool ("tonewarden-import", "--parse-only -o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted()); };
    const auto bank = out.getChildFile ("Diva/Pads");
    // Lists every file in the bank whatever its extension, so a leftover temporary would show up
    // in the comparison. Sorting makes the result independent of the order in which the file
    // system returns names.
    const auto files = [&]
    {
        juce::StringArray names;
        for (const auto& f : bank.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    };

    lead.replaceWithText (divaPreset (0, 0, 0));
    ASSERT_EQ (parse().exitCode, 0);
    // Kept as the reference for the end of the test, where the first file must still have exactly
    // this text.
    const auto first = bank.getChildFile ("Lead.preset").loadFileAsString();
    ASSERT_TRUE (first.contains ("presetName=\"Lead\""));

    // The same sound again finds its file; another sound of the same name goes beside it.
    const auto again = parse();
    // A repeat still counts as a sound and not as a failed write; only the unchanged file list
    // shows that no second copy was made.
    EXPECT_TRUE (again.out.contains ("sounds: 1, files failed: 0, writes failed: 0")) << again.out;
    EXPECT_EQ (files(), juce::StringArray ({ "Lead.preset" }));
    lead.replaceWithText (divaPreset (3, 2, 1));
    ASSERT_EQ (parse().exitCode, 0);
    // The space in "Lead 2.preset" sorts before the dot in "Lead.preset", hence this order.
    EXPECT_EQ (files(), juce::StringArray ({ "Lead 2.preset", "Lead.preset" })); // no temporary file left either
    EXPECT_EQ (bank.getChildFile ("Lead.preset").loadFileAsString(), first);
    EXPECT_NE (bank.getChildFile ("Lead 2.preset").loadFileAsString(), first);
}

TEST (ImportDriver, FailedWritesAreCounted)
{
    // The bank folder's place is taken by a file, so no preset can be written under it.
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("Pads"), out = scratch.getFile().getChildFile ("out");
    in.createDirectory();
    in.getChildFile ("Lead.h2p").replaceWithText (divaText());
    // The two modes put the bank in different places, so each case names the path to obstruct,
    // relative to the output folder, and the summary text that must report the loss.
    const struct
    {
        const char* mode;
        const char* blocked;
        const char* count;
    } cases[] = {
        { "--parse-only", "Diva/Pads", "sounds: 1, files failed: 0, writes failed: 1" },
        { "", "Imported/Diva/Pads", "presets failed: 1" },
    };
    for (const auto& c : cases)
    {
        // Removes the obstacle and any output of the previous case, so each mode meets only its
        // own blocked path.
        out.deleteRecursively();
        // Only the parent becomes a folder. The last part of the path is then written as a plain
        // file, which stops the tool from creating a folder of that name.
        out.getChildFile (c.blocked).getParentDirectory().createDirectory();
        out.getChildFile (c.blocked).replaceWithText ("in the way");
        const auto r = runTool ("tonewarden-import", juce::String (c.mode) + " -o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
        EXPECT_EQ (r.exitCode, 1) << c.mode << r.err;
        EXPECT_TRUE (r.out.contains (c.count)) << c.mode << ": " << r.out;
    }
}

// The exit status says whether everything offered arrived: repeats and placeholders are fine, an
// archive entry past a limit is not, and the output names it with the reason.
TEST (ImportDriver, TheExitStatusSaysWhetherEverySoundArrived)
{
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in"), out = scratch.getFile().getChildFile ("out");
    in.createDirectory();
    const auto write = [&in] (const juce::String& name, const juce::MemoryBlock& bytes)
    { in.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()); };
    // Pad has model numbers of its own and counts as a real sound, unlike the plain fixture text
    // used for Init below.
    write ("Pad.h2p", bytesOf (divaPreset (0, 0, 0)));
    in.getChildFile ("Other").createDirectory();
    write ("Other/Pad.h2p", bytesOf (divaPreset (0, 0, 0))); // the same sound in another bank: a repeat
    write ("Init.h2p", bytesOf (divaText()));                 // a placeholder

    const auto import = [&] (const juce::String& mode)
    { return runTool ("tonewarden-import", mode + " -o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted()); };
    for (const char* mode : { "", "--parse-only" })
    {
        const auto whole = import (mode);
        // Stderr must stay empty here: it is not a terminal, so no progress is drawn, and repeats
        // or placeholders do not earn a warning.
        EXPECT_EQ (whole.exitCode, 0) << mode << whole.out << whole.err;
        EXPECT_TRUE (whole.err.isEmpty()) << whole.err;
    }
    // Again: everything is already there.
    EXPECT_EQ (import ({}).exitCode, 0);

    // Added only after the runs that must exit with 0, since from here on every run over this
    // folder loses an entry.
    auto pack = zip ({ { "Bank/Lead.h2p", bytesOf (divaPreset (1, 1, 1)) }, { "Bank/huge.h2p", bytesOf (divaText()) } });
    // Index 1 is the second entry, huge.h2p. Only its declared size changes, to 70 * 1,048,576 =
    // 73,400,320 bytes, which the tool reports as 70 MB; the text packed in it stays small. Lead
    // remains importable, so the single loss comes from the declared size.
    declareSize (pack, 1, 70u << 20);
    write ("Pack.zip", pack);
    const struct
    {
        const char* mode;
        const char* count;
        const char* line;
    } cases[] = { { "", "entries left out: 1", "left out: Pack.zip/Bank/huge.h2p: file too large (70 MB)" },
                  { "--parse-only", "left out: 1", "  left out: Pack.zip/Bank/huge.h2p: file too large (70 MB)" } };
    for (const auto& c : cases)
    {
        const auto r = import (c.mode);
        EXPECT_EQ (r.exitCode, 1) << c.mode << r.out;
        EXPECT_TRUE (r.out.contains (c.count)) << c.mode << r.out;
        EXPECT_TRUE (r.out.contains (c.line)) << c.mode << r.out;
        EXPECT_TRUE (r.err.startsWith ("tonewarden-import: 1 files, archive entries or presets not imported")) << r.err;
    }

    const auto help = runTool ("tonewarden-import", "--help");
    EXPECT_TRUE (help.out.contains ("exit status: 0 when every sound offered was imported")) << help.out;
}

TEST (ImportDriver, BadCallsFailWithOneLine)
{
    // In turn: no arguments, an option the tool does not know, an option missing its value, and a
    // source without an output folder.
    for (const char* args : { "", "--frobnicate x.h2p", "-o", "x.h2p" })
    {
        const auto r = runTool ("tonewarden-import", args);
        EXPECT_EQ (r.exitCode, 2) << args;
        // Trimming drops the final line break, so any break still found would mean a second line
        // of output.
        EXPECT_EQ (r.err.trim().indexOfChar ('\n'), -1) << args;
        EXPECT_TRUE (r.err.startsWith ("tonewarden-import: ")) << args;
    }
}

// A mistyped folder printed "files found: 0" and exited 0. Every source that does not exist, cannot
// be read or is not one the import reads gets one line, and nothing is imported.
TEST (ImportDriver, SourcesThatCannotBeImportedFromFailWithOneLineEach)
{
    const juce::TemporaryFile scratch;
    const auto dir = scratch.getFile(), out = dir.getChildFile ("out");
    dir.createDirectory();
    dir.getChildFile ("Good.h2p").replaceWithText (divaText());
    dir.getChildFile ("Pack.rar").replaceWithText ("Rar!");
    // A named pipe with an accepted extension. An ordinary open for reading would wait for a
    // writer that never comes, so the tool has to reject it by its file type before trying to read
    // it.
    ASSERT_EQ (mkfifo (dir.getChildFile ("Pipe.h2p").getFullPathName().toRawUTF8(), 0644), 0);
    // The link's target is never created, so the folder lists an entry that cannot be followed. It
    // must be reported as missing, just like a name that is not there at all.
    ASSERT_TRUE (juce::File::createSymbolicLink (dir.getChildFile ("Gone.h2p"), dir.getChildFile ("nowhere.h2p").getFullPathName(), true));
    // Refused to everyone, the superuser too: a write-only kernel setting.
    const juce::File writeOnly ("/proc/sys/vm/drop_caches");
    // Probes the setting instead of assuming it: where the file is absent or can be opened, as may
    // happen in some environments, the Locked case is skipped.
    const bool lockable = writeOnly.exists() && ! juce::FileInputStream (writeOnly).openedOk();
    if (lockable)
    {
        ASSERT_TRUE (juce::File::createSymbolicLink (dir.getChildFile ("Locked.h2p"), writeOnly.getFullPathName(), true));
    }

    const auto notRead = "not a folder or a file the import reads (.h2p, .SerumPreset, .sbf, .spf, .spf2, .zip, .swzip)";
    const struct
    {
        const char* source;
        juce::String reason;
    } cases[] = {
        { "NoSuchFolder", "no such file or folder" },
        { "Missing.h2p", "no such file or folder" },
        { "Gone.h2p", "no such file or folder" },
        { "Pack.rar", notRead },
        { "Pipe.h2p", notRead },
        { "Locked.h2p", "cannot read the file (permission denied)" },
    };
    for (const auto& c : cases)
    {
        if (juce::String (c.source) == "Locked.h2p" && ! lockable)
            continue;
        // The full path is needed because the tool repeats the source as it was given, and the
        // message is compared as a whole.
        const auto source = dir.getChildFile (c.source).getFullPathName();
        for (const char* mode : { "", "--parse-only " })
        {
            // Beside a good source: nothing is imported, not even that one.
            const auto r = runTool ("tonewarden-import", mode + ("-o " + out.getFullPathName().quoted() + " "
                                                                 + dir.getChildFile ("Good.h2p").getFullPathName().quoted() + " " + source.quoted()));
            EXPECT_EQ (r.exitCode, 2) << c.source << " " << mode << r.out;
            // Comparing all of stderr, line break included, also proves that the good source
            // beside it draws no message.
            EXPECT_EQ (r.err, "tonewarden-import: " + source + ": " + c.reason + "\n") << mode;
            EXPECT_TRUE (r.out.isEmpty()) << c.source << " " << mode << r.out;
            // Even the output folder must not appear, so sources are checked before anything is
            // created. This also lets the cases share one path without clearing it in between.
            EXPECT_FALSE (out.exists()) << c.source << " " << mode;
        }
    }
}

// Every loss is named on the command line, not only the first twelve: 13 files that fail and an
// archive of 20 damaged entries give 13 + 1 failed lines and 20 left-out lines.
TEST (ImportDriver, EveryLossIsNamedOnTheCommandLine)
{
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in"), out = scratch.getFile().getChildFile ("out");
    in.createDirectory();
    for (int i = 0; i < 13; ++i)
        in.getChildFile ("Broken " + juce::String (i) + ".h2p").replaceWithText ("not a preset");
    std::vector<ZipItem> items;
    for (int i = 0; i < 20; ++i)
        items.push_back ({ "Bank/Pad " + juce::String (i) + ".h2p", bytesOf (divaPreset (i % 5, 0, 0)), 0 });
    auto pack = zip (items);
    // Every entry is damaged, so the archive yields no sound at all and fails as a file in
    // addition to its 20 left-out entries.
    for (int i = 0; i < 20; ++i)
        damageEntry (pack, i, 40);
    in.getChildFile ("Damaged.zip").replaceWithData (pack.getData(), pack.getSize());

    const auto r = runTool ("tonewarden-import", "-o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
    EXPECT_EQ (r.exitCode, 1);
    juce::StringArray lines;
    // Splitting into lines lets the checks below match complete lines, so a count such as "files
    // failed: 14" cannot be satisfied by part of a longer one.
    lines.addLines (r.out);
    int failed = 0, leftOut = 0;
    for (const auto& line : lines)
    {
        failed += line.startsWith ("failed: ") ? 1 : 0;
        leftOut += line.startsWith ("left out: Damaged.zip/Bank/Pad ") && line.endsWith (": cannot unpack (damaged, or packed in an unsupported way)") ? 1 : 0;
    }
    EXPECT_EQ (failed, 14) << r.out;
    EXPECT_EQ (leftOut, 20) << r.out;
    EXPECT_TRUE (lines.contains ("failed: Damaged.zip: archive contains no readable presets")) << r.out;
    EXPECT_TRUE (lines.contains ("left out: Damaged.zip/Bank/Pad 19.h2p: cannot unpack (damaged, or packed in an unsupported way)")) << r.out;
    EXPECT_TRUE (lines.contains ("entries left out: 20")) << r.out;
    EXPECT_TRUE (lines.contains ("files failed: 14")) << r.out;
    // 34 is the 14 failed files plus the 20 entries: the damaged archive is counted once itself
    // and again through each of its entries.
    EXPECT_EQ (r.err, "tonewarden-import: 34 files, archive entries or presets not imported (named above)\n");
}

namespace
{
// Runs the import tool with its stderr on a terminal 60 columns wide (stdout stays a pipe), as a
// user at a terminal who sends the summary to a file would.
ToolResult runWithTerminalStderr (const juce::StringArray& args)
{
    ToolResult r;
    int master = -1, slave = -1;
    winsize size {};
    size.ws_row = 24;
    size.ws_col = 60;
    int outPipe[2];
    if (openpty (&master, &slave, nullptr, nullptr, &size) != 0 || pipe (outPipe) != 0)
        return r;
    const auto tool = juce::String (TW_BINARY_DIR) + "/bin/tonewarden-import";
    std::vector<std::string> argv { tool.toStdString() };
    for (const auto& a : args)
        argv.push_back (a.toStdString());
    // These pointers lead into the strings of argv, so argv must be complete before they are
    // taken; adding to it later could move the strings and leave the pointers dangling.
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back (a.data());
    // execv finds the end of the argument list by this null.
    pointers.push_back (nullptr);

    // The argument arrays are ready before the fork, so the child has only system calls to make
    // until the tool replaces it.
    const pid_t child = fork();
    if (child == 0)
    {
        // A new session detaches the child from the controlling terminal of whoever runs the
        // tests.
        setsid();
        dup2 (slave, STDERR_FILENO);
        dup2 (outPipe[1], STDOUT_FILENO);
        // The duplicates on stdout and stderr stay open; the originals are closed so that the tool
        // does not inherit spare descriptors.
        close (master);
        close (slave);
        close (outPipe[0]);
        close (outPipe[1]);
        execv (pointers[0], pointers.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and 127 reaches the caller as the exit code.
        _exit (127);
    }
    // The parent has to give up its own copies of the writing ends. While one stayed open, the
    // reads below would never see the end of the stream and the loop would not finish.
    close (slave);
    close (outPipe[1]);
    // Both drained as they come, so neither side ever waits on a full buffer.
    std::string err, out;
    char buffer[4096];
    for (bool errOpen = true, outOpen = true; errOpen || outOpen;)
    {
        // select overwrites the set, so it is rebuilt on each pass. A stream that has ended is
        // left out, since it would count as ready forever and keep the loop spinning.
        fd_set ready;
        FD_ZERO (&ready);
        if (errOpen)
            FD_SET (master, &ready);
        if (outOpen)
            FD_SET (outPipe[0], &ready);
        // The first argument is the highest descriptor plus one, not the number of descriptors.
        if (select (std::max (master, outPipe[0]) + 1, &ready, nullptr, nullptr, nullptr) < 0)
            break;
        if (errOpen && FD_ISSET (master, &ready))
        {
            const auto got = read (master, buffer, sizeof (buffer));
            if (got <= 0)
                errOpen = false; // EIO once the tool has closed its end
            else
                err.append (buffer, (size_t) got);
        }
        if (outOpen && FD_ISSET (outPipe[0], &ready))
        {
            const auto got = read (outPipe[0], buffer, sizeof (buffer));
            if (got <= 0)
                outOpen = false;
            else
                out.append (buffer, (size_t) got);
        }
    }
    close (master);
    close (outPipe[0]);
    int status = 0;
    // Collects the exit status and keeps the child from staying behind as a zombie.
    waitpid (child, &status, 0);
    // A child killed by a signal has no exit status; it gives -1, which no test can mistake for
    // success.
    r.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    // Decoded only once all bytes are together, because a 4096-byte read may end in the middle of
    // a multi-byte character.
    r.out = juce::String::fromUTF8 (out.data(), (int) out.size());
    r.err = juce::String::fromUTF8 (err.data(), (int) err.size());
    return r;
}
} // namespace

// On a terminal the run shows its progress on stderr, one line rewritten in place and never wider
// than the terminal, cleared before the summary; stdout is the same as without a terminal.
TEST (ImportDriver, ATerminalShowsTheProgressOnOneLine)
{
    const juce::TemporaryFile scratch;
    // The name alone is 59 characters, all that a drawn line may take, so a line showing it beside
    // the bar and percentage has to be cut.
    const auto in = scratch.getFile().getChildFile ("A bank with a name longer than the terminal is wide, really");
    in.createDirectory();
    for (int i = 0; i < 3; ++i)
        in.getChildFile ("Sound " + juce::String (i) + ".h2p").replaceWithText (divaPreset (i, i, 0));
    // Separate output folders keep the second run from finding the first run's sounds already in
    // place. The two paths are the only accepted difference in stdout, so both are replaced by OUT
    // before comparing.
    const auto plainOut = scratch.getFile().getChildFile ("plain"), terminalOut = scratch.getFile().getChildFile ("terminal");

    const auto plain = runTool ("tonewarden-import", "-o " + plainOut.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
    const auto shown = runWithTerminalStderr ({ "-o", terminalOut.getFullPathName(), in.getFullPathName() });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    EXPECT_TRUE (plain.err.isEmpty()) << plain.err;
    EXPECT_EQ (shown.out.replace (terminalOut.getFullPathName(), "OUT"), plain.out.replace (plainOut.getFullPathName(), "OUT"));

    // Drawn lines: "\r", a bar, the percentage and the run's text; none wider than 59 columns.
    EXPECT_FALSE (shown.err.containsChar ('\n')) << shown.err;
    juce::StringArray drawn;
    drawn.addTokens (shown.err, "\r", {});
    // With false, strings made of spaces are kept and only truly empty ones go. The blank line
    // that clears the progress must survive, as the last check reads it.
    drawn.removeEmptyStrings (false);
    ASSERT_GE (drawn.size(), 3) << shown.err;
    int withText = 0;
    for (const auto& line : drawn)
    {
        // One column less than the 60 of the terminal. A line that fills the full width may wrap,
        // and "\r" would then return to the start of the wrong row.
        EXPECT_LE (line.length(), 59) << line;
        if (line.trim().isEmpty())
            continue;
        EXPECT_TRUE (line.startsWith ("[")) << line;
        EXPECT_TRUE (line.contains ("%")) << line;
        // Counts lines naming a sound or the loudness step, so a bar that moves without saying
        // what it is working on fails the check below.
        withText += line.contains ("Sound ") || line.contains ("loudness") ? 1 : 0;
    }
    EXPECT_GE (withText, 2) << shown.err;
    // The final "\r" puts the cursor back in the first column, so whatever is printed next starts
    // at the left edge over blanks.
    EXPECT_TRUE (shown.err.endsWith ("\r")) << "cleared before the summary";
    EXPECT_TRUE (drawn[drawn.size() - 1].trim().isEmpty()) << drawn[drawn.size() - 1];
}

TEST (ImportDriver, DivaPresetsOfEveryModelImportAndPlay)
{
    // One preset per oscillator model and filter model, imported by the driver (translated,
    // matched in loudness, written), then played by the render tool as a host would.
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("Diva Pack"), out = scratch.getFile().getChildFile ("out");
    in.createDirectory();
    // The same number goes into all three arguments, so five files cover the values 0 to 4 of each
    // without trying all 125 combinations.
    for (int model = 0; model < 5; ++model)
        in.getChildFile ("Model " + juce::String (model) + ".h2p").replaceWithText (divaPreset (model, model, model));

    const auto r = runTool ("tonewarden-import", "-o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("files found: 5")) << r.out;
    EXPECT_TRUE (r.out.contains ("presets imported: 5")) << r.out;
    EXPECT_TRUE (r.out.contains ("files failed: 0")) << r.out;

    for (int model = 0; model < 5; ++model)
    {
        SCOPED_TRACE (model);
        const auto preset = out.getChildFile ("Imported/Diva/Diva Pack/Model " + juce::String (model) + ".preset");
        ASSERT_TRUE (preset.existsAsFile());
        // The same file serves every model. The assertion on the render's exit code ends the test
        // on failure, so the previous model's audio is not measured by mistake.
        const auto wavFile = scratch.getFile().getChildFile ("render.wav");
        const auto render = runTool ("tonewarden-render", "--quality eco --tail 0.5 -p " + preset.getFullPathName().quoted()
                                                              + " --out " + wavFile.getFullPathName().quoted());
        ASSERT_EQ (render.exitCode, 0) << render.err;

        const auto audio = tw::test::readWavFile (wavFile);
        ASSERT_GT (audio.getNumSamples(), 0);
        EXPECT_TRUE (measure::allFinite (audio));
        // Level and peak are taken from the first channel only. The lower limit catches a silent
        // translation, the upper one a sound that runs away.
        const double level = measure::toDb (measure::rms (audio.getReadPointer (0), audio.getNumSamples()));
        EXPECT_GT (level, -45.0) << "model " << model << " should be audible";
        EXPECT_LE (measure::peak (audio.getReadPointer (0), audio.getNumSamples()), 4.0);
    }
}

// Two imports of different sounds with the same names into one folder at once: every sound either
// of them reports written is on disk, beside its namesake of the other run.
TEST (ImportDriver, TwoImportsIntoOneFolderAtOnceKeepEverySound)
{
    const juce::TemporaryFile scratch;
    const auto out = scratch.getFile().getChildFile ("out");
    constexpr int sounds = 200;
    juce::File inputs[2];
    for (int run = 0; run < 2; ++run)
    {
        inputs[run] = scratch.getFile().getChildFile ("in" + juce::String (run)).getChildFile ("Bank");
        ASSERT_TRUE (inputs[run].createDirectory());
        // The first argument sets the two runs apart. The others repeat every 25 sounds: 7 and 32
        // both give 2 and 1, so equal settings recur in a bank under different names, and each
        // must still be written.
        for (int i = 0; i < sounds; ++i)
            inputs[run].getChildFile ("Sound " + juce::String (i) + ".h2p").replaceWithText (divaPreset (run, i % 5, (i / 5) % 5));
    }
    ToolResult results[2];
    {
        std::thread runs[2];
        // run is captured by value because the loop changes it while the threads start. Each
        // thread writes only its own element of results, and both are joined before anything is
        // read, so no lock is needed.
        for (int run = 0; run < 2; ++run)
            runs[run] = std::thread ([&, run]
            {
                results[run] = runTool ("tonewarden-import", "--parse-only -o " + out.getFullPathName().quoted() + " " + inputs[run].getFullPathName().quoted());
            });
        for (auto& t : runs)
            t.join();
    }
    for (const auto& r : results)
    {
        ASSERT_EQ (r.exitCode, 0) << r.err;
        EXPECT_TRUE (r.out.contains ("sounds: 200, files failed: 0, writes failed: 0")) << r.out.getLastCharacters (300);
    }
    const auto bank = out.getChildFile ("Diva/Bank");
    // Exactly 400 files: 200 names, each once plain and once with " 2".
    EXPECT_EQ (bank.getNumberOfChildFiles (juce::File::findFiles), 2 * sounds); // no temporary stays either
    int pairs = 0;
    for (int i = 0; i < sounds; ++i)
    {
        const auto name = "Sound " + juce::String (i);
        // A missing file loads as an empty string and so fails the name check. Both files must
        // carry the unnumbered name inside, as the " 2" belongs to the file name alone. Which run
        // got the plain name is left open; the contents only have to differ, which shows that
        // neither run replaced the other's sound.
        const auto one = bank.getChildFile (name + ".preset").loadFileAsString();
        const auto two = bank.getChildFile (name + " 2.preset").loadFileAsString();
        pairs += one.contains ("presetName=\"" + name + "\"") && two.contains ("presetName=\"" + name + "\"") && one != two ? 1 : 0;
    }
    EXPECT_EQ (pairs, sounds);
}
