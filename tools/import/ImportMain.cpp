// tonewarden-import: runs the plug-in's preset import on files and folders from the command line, for
// tests, fuzzing follow-ups and batch checks: the sounds are translated, matched in loudness and
// written under DIR/Imported, and the run's summary is printed. --parse-only reads the files
// through the import front end alone and prints what it found.
#include "import/FileSelection.h"
#include "import/ImportFileReader.h"
#include "import/ImportFrontEnd.h"
#include "import/ImportPresetFile.h"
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
    "exit status: 0 when every sound offered was imported, found already imported, repeated within\n"
    "  the run or dropped as a placeholder; 1 when a file, an archive entry or a preset was not imported\n"
    "  for any other reason (each is named in the output); 2 for a bad command line or a run that could\n"
    "  not start\n";

struct Options
{
    juce::Array<juce::File> inputs;
    juce::File out;
    bool values = false;
    bool parseOnly = false;
};

int fail (const juce::String& message)
{
    std::cerr << "tonewarden-import: " << message << "\n";
    return 2;
}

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
            if (++i >= args.size())
                return (error = "missing folder after " + a), false;
            o.out = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }
        else if (a.startsWith ("-"))
            return (error = "unknown option " + a), false;
        else
            o.inputs.add (juce::File::getCurrentWorkingDirectory().getChildFile (a));
    }
    if (o.inputs.isEmpty())
        return (error = "no files or folders given"), false;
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
        auto* param = xml.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    const auto folder = root.getChildFile (PresetImport::safeFileName (patch.source))
                            .getChildFile (PresetImport::safeFileName (patch.bank));
    folder.createDirectory(); // a folder that cannot be made shows as a failed write
    const auto text = xml.toString();
    const auto holdsText = [&text] (const juce::File& file)
    {
        return file.getSize() == (juce::int64) text.getNumBytesAsUTF8() && file.loadFileAsString() == text;
    };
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
    if (values)
        for (const auto& [id, value] : patch.params)
            std::cout << "    " << id << " = " << juce::String (value, 6) << "\n";
}

// What was offered and not imported for a reason of its own (not a repeat, not a placeholder).
int notImported (int count)
{
    if (count == 0)
        return 0;
    std::cerr << "tonewarden-import: " << count << " files, archive entries or presets not imported (named above)\n";
    return 1;
}

int parseOnly (const Options& o)
{
    const auto files = PresetImport::collectFiles (o.inputs);
    std::cout << "files found: " << files.size() << "\n";
    int sounds = 0, failed = 0, writesFailed = 0, leftOut = 0;
    const PresetImport::LeftOutTaker note = [&leftOut] (const PresetImport::LeftOut& entry)
    {
        ++leftOut;
        std::cout << "  left out: " << entry.path << ": " << entry.reason << "\n";
    };
    const PresetImport::ScopedLeftOutTaker noting (note);
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        juce::String error;
        std::vector<PresetImport::Patch> patches;
        const bool ok = PresetImport::readImportFile (file, bytes, error)
                     && PresetImport::importData (file.getFileName(), bytes, PresetImport::bankFor (file), patches, error);
        if (! ok)
        {
            ++failed;
            std::cout << file.getFileName() << ": failed: " << error << "\n";
            continue;
        }
        std::cout << file.getFileName() << ": " << (int) patches.size() << " sounds\n";
        for (const auto& patch : patches)
        {
            printPatch (patch, o.values);
            juce::String reason;
            if (o.out != juce::File() && ! writeRaw (patch, o.out, reason))
            {
                ++writesFailed;
                std::cout << "  cannot write " << patch.name << ": " << reason << "\n";
            }
        }
        sounds += (int) patches.size();
    }
    std::cout << "sounds: " << sounds << ", files failed: " << failed;
    if (o.out != juce::File())
        std::cout << ", writes failed: " << writesFailed;
    std::cout << ", left out: " << leftOut << "\n";
    return notImported (failed + writesFailed + leftOut);
}
int importRun (const Options& o)
{
    CorvelleAudioProcessor processor;
    const auto s = processor.importPresets (o.inputs, {}, o.out);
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
    for (const auto& line : s.failures)
        std::cout << "failed: " << line << "\n";
    for (const auto& line : s.notWritten)
        std::cout << "not written: " << line << "\n";
    for (const auto& line : s.leftOut)
        std::cout << "left out: " << line << "\n";
    for (const auto& line : s.damagedPresets)
        std::cout << "damaged: " << line << "\n";
    for (const auto& [note, count] : s.noteCounts)
        std::cout << "note: " << note << " (" << count << ")\n";
    if (s.presetsImported > 0)
        std::cout << "loudness target: " << juce::String (s.loudnessTarget, 1) << " LUFS\n";
    std::cout << "written to: " << s.outputFolder.getFullPathName() << "\n";
    return notImported (s.filesFailed + s.presetsFailed + s.leftOutCount);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    if (args.contains ("-h") || args.contains ("--help"))
    {
        std::cout << usage;
        return 0;
    }
    Options options;
    juce::String error;
    if (! parseArguments (args, options, error))
        return fail (error);

    const juce::ScopedJuceInitialiser_GUI juceInit;
    return options.parseOnly ? parseOnly (options) : importRun (options);
}
