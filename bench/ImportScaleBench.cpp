// A whole import of a generated Diva library of 50, 500 and 5,000 presets (and of one archive of
// 10,000): the run's time and the process's peak memory during it (counter peak_MB, the resident
// high-water mark, reset before each run). "Tool" runs the import on the message thread as
// tonewarden-import does; "Window" runs it on its own thread while the message thread turns its
// loop, as the window's import job does. The factory loudness target is measured before, once per
// process.
//   build/bin/tw_bench --benchmark_filter='Import(Library|Archive)'
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // the framework's own loop step
}

namespace
{
// Sound i of the library: oscillator and filter models, cutoff and resonance vary, so that no two
// presets of up to 10,000 are the same sound.
juce::String divaPreset (int i)
{
    return "#AM=Diva\n#Vers=1\n#Endian=little\n#cm=OSC\nModel=" + juce::String (i % 5)
         + "\nTune2=7\nVol1=80\nVol2=60\nVol3=40\nShape1=1\nNoise=10\nOscMix=40\n#cm=VCF1\nModel="
         + juce::String ((i / 5) % 5) + "\nFreq=" + juce::String (30 + (i / 25) % 100) + "\nRes="
         + juce::String ((i / 2500) * 10)
         + "\nKeyScl=50\n#cm=ENV1\nModel=1\nAtk=5\nDec=40\nSus=80\nRel=30\n#cm=ENV2\nAtk=10\nDec=45\nSus=20\nRel=35\n";
}

// The generated libraries, kept for the process and removed with it.
juce::File scratchRoot()
{
    struct Scratch
    {
        juce::TemporaryFile folder { "tw-import-scale" };
        ~Scratch() { folder.getFile().deleteRecursively(); }
    };
    static const Scratch scratch;
    return scratch.folder.getFile();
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

// The same presets in one zip archive, under a folder "Bank".
juce::File archive (int count)
{
    const auto zip = scratchRoot().getChildFile ("library" + juce::String (count) + ".zip");
    if (! zip.existsAsFile())
    {
        juce::ZipFile::Builder builder;
        const auto folder = library (count);
        for (int i = 0; i < count; ++i)
        {
            const auto name = "Preset " + juce::String (i) + ".h2p";
            builder.addFile (folder.getChildFile (name), 6, "Bank/" + name);
        }
        juce::FileOutputStream out (zip);
        builder.writeToStream (out, nullptr);
    }
    return zip;
}

void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

double peakMemoryMb()
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmHWM:")
        {
            double kb = 0.0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore (1 << 10, '\n');
    }
    return 0.0;
}

void turnLoopUntil (const std::atomic<bool>& done)
{
    while (! done.load())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

void importLibrary (benchmark::State& state, bool onOwnThread, bool zipped = false)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const int count = (int) state.range (0);
    const auto in = zipped ? archive (count) : library (count);
    CorvelleAudioProcessor::getImportLoudnessTarget();

    double peak = 0.0;
    int imported = 0;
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
                imported = processor.importPresets ({ in }, {}, out).presetsImported;
                done = true;
            });
            turnLoopUntil (done);
            run.join();
        }
        else
        {
            imported = processor.importPresets ({ in }, {}, out).presetsImported;
        }
        peak = std::max (peak, peakMemoryMb());
        state.PauseTiming();
        out.deleteRecursively();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["imported"] = imported;
}
} // namespace

BENCHMARK_CAPTURE (importLibrary, ImportLibraryTool, false)
    ->Arg (50)->Arg (500)->Arg (5000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (importLibrary, ImportLibraryWindow, true)
    ->Arg (50)->Arg (500)->Arg (5000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
// One archive of 10,000 presets, imported as the window imports it.
BENCHMARK_CAPTURE (importLibrary, ImportArchiveWindow, true, true)
    ->Arg (10000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
