// tonewarden-import: runs the plug-in's preset import on files and folders from the command line, for
// tests, fuzzing follow-ups and batch checks: the sounds are translated, matched in loudness and
// written under DIR/Imported, and the run's summary is printed. --parse-only reads the files
// through the import front end alone and prints what it found.
#include "ProgressLine.h"
#include "SourceCheck.h"
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"
#include "import/ImportFrontEnd.h"
#include "import/ImportLines.h"
#include "import/ImportPresetFile.h"
#include "import/LeftOutCount.h"
#include "library/FolderTree.h"
#include "library/Utf8Text.h"
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: tonewarden-import [options] -o DIR FILE|FOLDER...\n"
    "  -o, --out DIR      import into DIR/Imported/<source>/<bank>/ and print the summary\n"
    "  --parse-only       only read every supported file and print the sounds found; with -o, also\n"
    "                     write each sound's translated parameters as DIR/<source>/<bank>/<name>.preset\n"
    "                     (beside an earlier file of that name as <name> 2.preset, never over it)\n"
    "  -v, --values       with --parse-only: print every translated parameter\n"
    "On a terminal, the run's progress is shown on stderr, on one line rewritten in place.\n"
    "exit status: 0 when every sound offered was imported, found already imported, repeated within\n"
    "  the run or dropped as a placeholder; 1 when a file, an archive entry or a preset was not imported\n"
    "  for any other reason (each is named in the output); 2 for a bad command line (a file or folder\n"
    "  that does not exist, cannot be read or is not one the import reads) or a run that could not start\n";

// What the command line asked for. inputs and inputNames are filled together, so the same index in
// both means the same argument. An out equal to juce::File() means that no -o was given.
struct Options
{
    juce::Array<juce::File> inputs;
    juce::StringArray inputNames; // as given, for messages
    juce::File out;
    bool values = false;
    bool parseOnly = false;
};

// Returns 2, the status for a bad command line or a run that could not start, so that callers can
// pass the result straight on as the exit status.
int fail (const juce::String& message)
{
    std::cerr << "tonewarden-import: " << message << "\n";
    return 2;
}

// One line for each source that cannot be imported from; true when every source can.
bool checkSources (const Options& o)
{
    // The loop goes on after an unusable source, so one run names all of them.
    bool usable = true;
    for (int i = 0; i < o.inputs.size(); ++i)
        if (const auto reason = whyNotAnImportSource (o.inputs[i]); reason.isNotEmpty())
        {
            fail (o.inputNames[i] + ": " + reason);
            usable = false;
        }
    return usable;
}

// Options and inputs may come in any order, and a repeated -o replaces the earlier folder. On
// false, error holds the reason and o may be partly filled.
bool parseArguments (const juce::StringArray& args, Options& o, juce::String& error)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (a == "--parse-only")
            o.parseOnly = true;
        else if (a == "-v" || a == "--values")
            o.values = true;
        else if (a == "-o" || a == "--out")
        {
            // The increment consumes the option's value, so whatever follows -o is taken as the
            // folder, even text that starts with a dash. The comma expression sets the error and
            // returns false in one statement.
            if (++i >= args.size())
                return (error = "missing folder after " + a), false;
            // A relative path is resolved against the working directory; an absolute one is kept
            // as it is.
            o.out = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }
        else if (a.startsWith ("-"))
            return (error = "unknown option " + a), false;
        else
        {
            o.inputs.add (juce::File::getCurrentWorkingDirectory().getChildFile (a));
            o.inputNames.add (a);
        }
    }
    if (o.inputs.isEmpty())
        return (error = "no files or folders given"), false;
    // --parse-only can do without a destination, as it then just prints.
    if (! o.parseOnly && o.out == juce::File())
        return (error = "no destination folder given (-o DIR)"), false;
    return true;
}

// The translated parameters alone, as a preset the render tool plays. An earlier sound of the same
// name stays: this one goes beside it ("name 2.preset"), unless that file already holds this text.
bool writeRaw (const PresetImport::Patch& patch, const juce::File& root, juce::String& reason)
{
    juce::XmlElement xml ("PARAMETERS");
    xml.setAttribute ("presetName", Utf8Text::printable (patch.name));
    if (patch.note.isNotEmpty())
        xml.setAttribute ("importNote", Utf8Text::printable (patch.note));
    for (const auto& [id, value] : patch.params)
    {
        // The parent element owns the new child, so the pointer must not be deleted here.
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    const auto folder = root.getChildFile (PresetImport::safeFileName (patch.source))
                            .getChildFile (PresetImport::safeFileName (patch.bank));
    makeFolderTree (folder); // a folder that cannot be made shows as a failed write
    // Built once and used both for the comparison and for the write, so an unchanged sound matches
    // its earlier file exactly.
    const auto text = xml.toString();
    const auto holdsText = [&text] (const juce::File& file)
    {
        // Comparing the byte count first avoids loading a file whose length already differs.
        return file.getSize() == (juce::int64) text.getNumBytesAsUTF8() && file.loadFileAsString() == text;
    };
    // Any outcome but failed counts as success, and reason is meant for the caller's message when
    // it did fail.
    juce::File written;
    return PresetImport::writePresetText (folder, PresetImport::safeFileName (patch.name), text, holdsText, written, reason)
        != PresetImport::PresetWrite::failed;
}

void printPatch (const PresetImport::Patch& patch, bool values)
{
    std::cout << "  " << patch.name << " [" << patch.source << ", " << patch.bank << "] "
              << (int) patch.params.size() << " parameters";
    if (patch.note.isNotEmpty())
        std::cout << "; notes: " << patch.note;
    std::cout << "\n";
    // Values are printed with six decimals, so 0.5 appears as 0.500000.
    if (values)
        for (const auto& [id, value] : patch.params)
            std::cout << "    " << id << " = " << juce::String (value, 6) << "\n";
}

// What was offered and not imported for a reason of its own (not a repeat, not a placeholder).
int notImported (int count)
{
    // Turns a count into the exit status: 0 stays 0, anything else gives 1. The message says
    // "named above", so callers must have printed each item before they call this.
    if (count == 0)
        return 0;
    std::cerr << "tonewarden-import: " << count << " files, archive entries or presets not imported (named above)\n";
    return 1;
}

// Reads the files one after another without creating a processor. A file that fails is counted and
// the loop goes on to the next.
int parseOnly (const Options& o)
{
    const auto files = PresetImport::collectFiles (o.inputs);
    std::cout << "files found: " << files.size() << "\n";
    // leftOut counts presets while named counts reports: one entry that stands for 12 presets adds
    // 12 to the first and 1 to the second.
    int sounds = 0, failed = 0, writesFailed = 0, leftOut = 0, named = 0;
    // Serves two sides: the import code while noting is in scope, and the loop below, which calls
    // it directly for a file read only in part.
    const PresetImport::LeftOutTaker note = [&leftOut, &named] (const PresetImport::LeftOut& entry)
    {
        leftOut += entry.presets;
        ++named;
        std::cout << "  left out: " << entry.path << ": " << entry.reason << "\n";
    };
    const PresetImport::ScopedLeftOutTaker noting (note);
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        juce::String error;
        std::vector<PresetImport::Patch> patches;
        // If named has not moved after the import, no entry reported itself and the file's own
        // error still has to be noted. If it has moved, noting the error as well would count the
        // same loss twice.
        const int namedBefore = named;
        // Declared outside the inner braces because it is read after the counting scope has
        // closed. If it is still 0 for a file read in part, the file counts as 1, so the loss
        // still reaches the exit status.
        int presetsLeftOut = 0;
        bool ok = PresetImport::readImportFile (file, bytes, error);
        {
            int* const counting = &presetsLeftOut;
            const PresetImport::ScopedLeftOutCount counted (counting);
            // A file that could not be read is not parsed, so error keeps the reason from the
            // read.
            ok = ok && PresetImport::importData (file.getFileName(), bytes, PresetImport::bankFor (file), patches, error);
        }
        if (! ok)
        {
            ++failed;
            std::cout << file.getFileName() << ": failed: " << error << "\n";
            continue;
        }
        std::cout << file.getFileName() << ": " << (int) patches.size() << " sounds\n";
        // A file read only in part (a bank past its limit); an archive's entries have said it themselves.
        if (error.isNotEmpty() && named == namedBefore)
            note ({ file.getFileName(), error, juce::jmax (1, presetsLeftOut) });
        for (const auto& patch : patches)
        {
            printPatch (patch, o.values);
            juce::String reason;
            // Without -o the condition stops at its first half and nothing is written. A failed
            // write is counted and the remaining sounds are still handled.
            if (o.out != juce::File() && ! writeRaw (patch, o.out, reason))
            {
                ++writesFailed;
                std::cout << "  cannot write " << patch.name << ": " << reason << "\n";
            }
        }
        // Counts the sounds parsed, including those whose write failed.
        sounds += (int) patches.size();
    }
    std::cout << "sounds: " << sounds << ", files failed: " << failed;
    if (o.out != juce::File())
        std::cout << ", writes failed: " << writesFailed;
    std::cout << ", left out: " << leftOut << "\n";
    // One failed file, no failed writes and two presets left out make 3, so the exit status is 1.
    return notImported (failed + writesFailed + leftOut);
}

// Every file, entry and preset not imported is named as the run names it, however many there are
// (the window lists the first twelve of each kind); the progress line steps aside for each.
const char* linePrefix (PresetImport::ImportLine kind)
{
    // With no default case, a compiler can warn when a kind is added without a prefix; the return
    // after the switch covers a value outside the enum.
    switch (kind)
    {
        case PresetImport::ImportLine::failed: return "failed: ";
        case PresetImport::ImportLine::notWritten: return "not written: ";
        case PresetImport::ImportLine::leftOut: return "left out: ";
        case PresetImport::ImportLine::damaged: return "damaged: ";
    }
    return "";
}

// Runs the plug-in's own import and prints each problem as it is reported, then the totals.
// Messages go to stdout and the progress line to stderr, so redirected output stays free of the
// bar.
int importRun (const Options& o)
{
    CorvelleAudioProcessor processor;
    ProgressLine progressLine;
    const PresetImport::ImportLineTaker print = [&progressLine] (PresetImport::ImportLine kind, const juce::String& line)
    {
        // The bar has no line break after it, so it must be wiped first or the message would start
        // in the middle of it. The flush gets the message out before the bar is drawn again on the
        // other stream.
        progressLine.clear();
        std::cout << linePrefix (kind) << line << "\n" << std::flush;
    };
    CorvelleAudioProcessor::ImportProgress progress;
    // Otherwise progress stays an empty function. update() returns true on every path, so this
    // callback does not ask the import to stop.
    if (progressLine.isShown())
        progress = [&progressLine] (float fraction, const juce::String& text) { return progressLine.update (fraction, text); };

    // Declared outside the braces so that the totals outlive the scope in which lines are printed.
    CorvelleAudioProcessor::ImportSummary s;
    {
        const PresetImport::ScopedImportLineTaker printing (print);
        s = processor.importPresets (o.inputs, progress, o.out);
    }
    // Wipes the last bar before the summary or the refusal is printed.
    progressLine.clear();
    // A refused run ends with status 2 and prints no totals.
    if (s.refusal.isNotEmpty())
        return fail ("nothing imported: " + s.refusal);
    std::cout << "files found: " << s.filesFound << "\n"
              << "presets imported: " << s.presetsImported << "\n"
              << "presets failed: " << s.presetsFailed << "\n"
              << "files failed: " << s.filesFailed << "\n"
              << "already imported: " << s.alreadyImported << "\n"
              << "entries left out: " << s.leftOutCount << "\n"
              << "duplicates: " << s.duplicates << "\n"
              << "placeholders: " << s.placeholders << "\n";
    for (const auto& [note, count] : s.noteCounts)
        std::cout << "note: " << note << " (" << count << ")\n";
    // With nothing imported there is no sound that the target was applied to, so the line is
    // dropped.
    if (s.presetsImported > 0)
        std::cout << "loudness target: " << juce::String (s.loudnessTarget, 1) << " LUFS\n";
    std::cout << "written to: " << s.outputFolder.getFullPathName() << "\n";
    // Repeats, sounds already imported and placeholders are not in the sum, so a run that meets
    // nothing else still ends with 0.
    return notImported (s.filesFailed + s.presetsFailed + s.leftOutCount);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    // Starts at 1 to skip the program's name. Decoding as UTF-8 keeps file names with non-ASCII
    // characters intact.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // Looked for before parsing, so help is printed with status 0 even beside an unknown option or
    // with no inputs.
    if (args.contains ("-h") || args.contains ("--help"))
    {
        std::cout << usage;
        return 0;
    }
    Options options;
    juce::String error;
    if (! parseArguments (args, options, error))
        return fail (error);

    // checkSources() has already printed a line for each bad source, so the status is returned
    // without another message.
    if (! checkSources (options))
        return 2;

    // Must outlive the processor that importRun() creates; that one is destroyed when importRun()
    // returns, before this goes out of scope.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    return options.parseOnly ? parseOnly (options) : importRun (options);
}
