// A whole import of a generated Diva library of 50, 500 and 5,000 presets (and of one archive of
// 10,000): the run's time and the process's peak memory during it (counter peak_MB, the resident
// high-water mark, reset before each run). "Tool" runs the import on the message thread as
// tonewarden-import does; "Window" runs it on its own thread while the message loop turns, as the
// window's import job does. The factory loudness target is measured before, once per process.
//   build/bin/tw_bench --benchmark_filter='Import(Library|Archive)'
// A second import of the same unchanged library, beside the first in one process, and the marks of
// 70,000 imported presets read as a re-import reads its folder:
//   build/bin/tw_bench --benchmark_filter='Reimport|ImportedMarks'
// A re-import of 10,000 and 70,000 presets that the output folder already holds, without the first
// import's hours of rendering: what the run holds per preset (bytes_per_preset).
//   build/bin/tw_bench --benchmark_filter=ImportAlreadyImported
// Libraries of the size a musician brings, each one zip, every preset expected to be written
// (counters imported and left_out): 70,000 distinct Diva presets, and 500 Serum 2 presets with
// three embedded 256-frame wavetables each. They take many minutes and run only when asked for:
//   TW_BENCH_LARGE=1 build/bin/tw_bench --benchmark_filter=ImportLargeArchive
// TW_BENCH_SCRATCH=DIR keeps the generated libraries in DIR, for a run of tonewarden-import on them.
#include "BenchMemory.h"
#include "BenchSerumFiles.h"
#include "import/ImportFrontEnd.h"
#include "import/ImportedSources.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // the framework's own loop step
}

namespace
{
// Sound i of the library: oscillator and filter models, cutoff, resonance and the attack vary, so
// that no two presets of up to 100,000 are the same sound.
juce::String divaPreset (int i)
{
    return "#AM=Diva\n#Vers=1\n#Endian=little\n#cm=OSC\nModel=" + juce::String (i % 5)
         + "\nTune2=7\nVol1=80\nVol2=60\nVol3=40\nShape1=1\nNoise=10\nOscMix=40\n#cm=VCF1\nModel="
         + juce::String ((i / 5) % 5) + "\nFreq=" + juce::String (30 + (i / 25) % 100) + "\nRes="
         + juce::String (((i / 2500) % 10) * 10)
         + "\nKeyScl=50\n#cm=ENV1\nModel=1\nAtk=" + juce::String (5 + i / 25000)
         + "\nDec=40\nSus=80\nRel=30\n#cm=ENV2\nAtk=10\nDec=45\nSus=20\nRel=35\n";
}

// The generated libraries, kept for the process and removed with it (or kept in TW_BENCH_SCRATCH).
juce::File scratchRoot()
{
    struct Scratch
    {
        juce::String kept = juce::SystemStats::getEnvironmentVariable ("TW_BENCH_SCRATCH", {});
        juce::TemporaryFile folder { "tw-import-scale" };
        juce::File root() const { return kept.isNotEmpty() ? juce::File (kept) : folder.getFile(); }
        ~Scratch()
        {
            if (kept.isEmpty())
                folder.getFile().deleteRecursively();
        }
    };
    static const Scratch scratch;
    scratch.root().createDirectory();
    return scratch.root();
}

juce::File library (int count)
{
    const auto folder = scratchRoot().getChildFile ("library" + juce::String (count));
    if (! folder.isDirectory())
    {
        folder.createDirectory();
        for (int i = 0; i < count; ++i)
            folder.getChildFile ("Preset " + juce::String (i) + ".h2p").replaceWithText (divaPreset (i));
    }
    return folder;
}

// One zip of `count` entries, written from memory once: entry i's path, bytes and compression level.
struct ZipEntry
{
    juce::String path;
    juce::MemoryBlock bytes;
    int level = 6;
};

juce::File zipOnce (const juce::String& fileName, int count, const std::function<ZipEntry (int)>& entry)
{
    const auto zip = scratchRoot().getChildFile (fileName);
    if (! zip.existsAsFile())
    {
        juce::ZipFile::Builder builder;
        for (int i = 0; i < count; ++i)
        {
            auto e = entry (i);
            builder.addEntry (new juce::MemoryInputStream (std::move (e.bytes)), e.level, e.path, juce::Time::getCurrentTime());
        }
        juce::FileOutputStream out (zip);
        builder.writeToStream (out, nullptr);
    }
    return zip;
}

// The library's presets in one zip archive, under a folder "Bank".
juce::File divaArchive (int count)
{
    return zipOnce ("diva" + juce::String (count) + ".zip", count, [] (int i) -> ZipEntry
    {
        const auto text = divaPreset (i);
        return { "Bank/Preset " + juce::String (i) + ".h2p", juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()) };
    });
}

// `count` Serum 2 presets, each with three oscillators playing embedded 256-frame tables, in one zip.
juce::File serumArchive (int count)
{
    return zipOnce ("serum" + juce::String (count) + ".zip", count, [] (int i) -> ZipEntry
    {
        const auto file = benchserum::presetWithTables ("Table Sound " + juce::String (i), i, 3);
        return { "Tables/Table Sound " + juce::String (i) + ".SerumPreset", juce::MemoryBlock (file.data(), file.size()), 0 };
    });
}

using benchmemory::peakMemoryMb;
using benchmemory::resetPeakMemory;

void turnLoopUntil (const std::atomic<bool>& done)
{
    while (! done.load())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

enum class Input
{
    folder,
    divaZip,
    serumZip
};

juce::File input (Input kind, int count)
{
    switch (kind)
    {
        case Input::folder: return library (count);
        case Input::divaZip: return divaArchive (count);
        case Input::serumZip: return serumArchive (count);
    }
    return {};
}

void importLibrary (benchmark::State& state, bool onOwnThread, Input kind = Input::folder)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const int count = (int) state.range (0);
    const auto in = input (kind, count);
    CorvelleAudioProcessor::getImportLoudnessTarget();

    double peak = 0.0;
    int imported = 0, leftOut = 0;
    for (auto _ : state)
    {
        const auto out = scratchRoot().getChildFile ("out");
        CorvelleAudioProcessor processor;
        resetPeakMemory();
        if (onOwnThread)
        {
            std::atomic<bool> done { false };
            std::thread run ([&]
            {
                const auto summary = processor.importPresets ({ in }, {}, out);
                imported = summary.presetsImported;
                leftOut = summary.leftOutCount + summary.presetsFailed + summary.filesFailed;
                done = true;
            });
            turnLoopUntil (done);
            run.join();
        }
        else
        {
            const auto summary = processor.importPresets ({ in }, {}, out);
            imported = summary.presetsImported;
            leftOut = summary.leftOutCount + summary.presetsFailed + summary.filesFailed;
        }
        peak = std::max (peak, peakMemoryMb());
        state.PauseTiming();
        out.deleteRecursively();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["imported"] = imported;
    state.counters["left_out"] = leftOut;
}
} // namespace

BENCHMARK_CAPTURE (importLibrary, ImportLibraryTool, false)
    ->Arg (50)->Arg (500)->Arg (5000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (importLibrary, ImportLibraryWindow, true)
    ->Arg (50)->Arg (500)->Arg (5000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
// One archive of 10,000 presets, imported as the window imports it.
BENCHMARK_CAPTURE (importLibrary, ImportArchiveWindow, true, Input::divaZip)
    ->Arg (10000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

namespace
{
double secondsSince (double startMs) { return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0; }

// The benchmark's time is the second import's; first_s is the first import's, share the ratio.
void reimportLibrary (benchmark::State& state, bool zipped)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const int count = (int) state.range (0);
    const auto in = zipped ? divaArchive (count) : library (count);
    CorvelleAudioProcessor::getImportLoudnessTarget();
    const auto out = scratchRoot().getChildFile ("reimport");
    out.deleteRecursively();
    CorvelleAudioProcessor processor;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto first = processor.importPresets ({ in }, {}, out);
    const double firstSeconds = secondsSince (start);

    double againSeconds = 0.0;
    CorvelleAudioProcessor::ImportSummary again;
    for (auto _ : state)
    {
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        again = processor.importPresets ({ in }, {}, out);
        againSeconds = secondsSince (t0);
    }
    state.counters["first_s"] = firstSeconds;
    state.counters["share"] = againSeconds / firstSeconds;
    state.counters["imported"] = first.presetsImported;
    state.counters["already"] = again.alreadyImported;
    state.counters["written_again"] = again.presetsImported;
    out.deleteRecursively();
}

// An imported preset's document at its usual size (about 5.8 kB: the name, notes, the mark and one
// value per parameter).
juce::String markedPreset (int i, const juce::String& mark)
{
    juce::String text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS presetName=\"Preset " << i
         << "\" importNote=\"high-pass lowered below the low-pass; quiet translation: source levels raised\"\r\n"
         << "            importSource=\"" << mark << "\">\r\n";
    for (int p = 0; p < 150; ++p)
        text << "  <PARAM id=\"parameter_" << p << "\" value=\"0.4999999999\"/>\r\n";
    return text << "</PARAMETERS>\r\n";
}

void collectImportedMarks (benchmark::State& state)
{
    const int count = (int) state.range (0);
    const auto folder = scratchRoot().getChildFile ("marked" + juce::String (count));
    if (! folder.isDirectory())
        for (int i = 0; i < count; ++i)
        {
            const auto bank = folder.getChildFile ("Diva").getChildFile ("Bank " + juce::String (i / 1000));
            if (i % 1000 == 0)
                bank.createDirectory();
            bank.getChildFile ("Preset " + juce::String (i) + ".preset")
                .replaceWithText (markedPreset (i, PresetImport::sourceMark (PresetImport::sourceFileKey ("Bank.zip", "Bank", {}), i)));
        }

    PresetImport::ImportedSources sources;
    resetPeakMemory();
    for (auto _ : state)
        sources.collect (folder);
    state.counters["marks"] = (double) sources.size();
    state.counters["peak_MB"] = peakMemoryMb();
}

// The folder a first import of library(count) leaves, without its renders: each sound's preset with
// the mark the import's own front end gives the sound.
juce::File markedImportOf (const juce::File& in, int count)
{
    const auto out = scratchRoot().getChildFile ("marked-import" + juce::String (count));
    if (out.isDirectory())
        return out;
    const auto bank = out.getChildFile ("Imported/Diva").getChildFile (in.getFileName());
    bank.createDirectory();
    for (int i = 0; i < count; ++i)
    {
        const auto file = in.getChildFile ("Preset " + juce::String (i) + ".h2p");
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        std::vector<PresetImport::Patch> patches;
        juce::String error;
        if (PresetImport::importData (file.getFileName(), bytes, in.getFileName(), patches, error))
            bank.getChildFile (file.getFileNameWithoutExtension() + ".preset").replaceWithText (markedPreset (i, patches.front().sourceMark));
    }
    return out;
}

// A re-import of a library whose every sound is already imported, as tonewarden-import runs it.
// Counters: the run's peak above what the process held before it (run_MB) and that per preset.
void reimportMarked (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const int count = (int) state.range (0);
    const auto in = library (count);
    const auto out = markedImportOf (in, count);
    CorvelleAudioProcessor processor;
    CorvelleAudioProcessor::ImportSummary summary;
    double runMb = 0.0;
    for (auto _ : state)
    {
        const double before = benchmemory::residentMemoryMb();
        resetPeakMemory();
        summary = processor.importPresets ({ in }, {}, out);
        runMb = std::max (runMb, peakMemoryMb() - before);
    }
    state.counters["already"] = summary.alreadyImported;
    state.counters["written"] = summary.presetsImported;
    state.counters["run_MB"] = runMb;
    state.counters["bytes_per_preset"] = runMb * 1024.0 * 1024.0 / (double) count;
}
} // namespace

BENCHMARK_CAPTURE (reimportLibrary, ReimportLibrary, false)->Arg (2000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (reimportLibrary, ReimportArchive, true)->Arg (2000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
// The page cache holds the files (they were just written), as after a first import.
BENCHMARK (collectImportedMarks)->Name ("ImportedMarksOf70000Presets")->Arg (70000)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (reimportMarked)->Name ("ImportAlreadyImported")->Arg (10000)->Arg (70000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();

// Whole libraries in one archive each, imported as tonewarden-import does; registered only with
// TW_BENCH_LARGE=1, so that a plain run of every benchmark does not take an hour.
static const bool largeArchives = []
{
    if (juce::SystemStats::getEnvironmentVariable ("TW_BENCH_LARGE", {}) != "1")
        return false;
    benchmark::RegisterBenchmark ("ImportLargeArchiveDiva", [] (benchmark::State& s) { importLibrary (s, false, Input::divaZip); })
        ->Arg (70000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
    benchmark::RegisterBenchmark ("ImportLargeArchiveSerum", [] (benchmark::State& s) { importLibrary (s, false, Input::serumZip); })
        ->Arg (500)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
    return true;
}();
