// The import's writer choosing names: 1,001 different sounds all named "Pad" in one bank folder (the
// last two find no free name past "Pad 999.preset" and are counted as not written) beside 1,000
// sounds of 1,000 names, written one after another as a run's writing phase writes them, into an
// empty folder.
// Rendering is left out: it costs the same per sound in both. Counters: written, not_written,
// peak_MB (the process's resident high-water mark, reset before the run), and the run's CPU time in
// the writer's own code (user_s) and in the kernel (sys_s: creating, flushing and moving each file,
// which varies with the file system's state and load far more than the writer's own work). The
// writer's own work is counted exactly in instructions by callgrind:
//   build/bin/tw_bench --benchmark_filter=ImportNaming
//   valgrind --tool=callgrind --toggle-collect='PresetImport::writeImportedPreset*' build/bin/tw_bench --benchmark_filter=ImportNamingDistinct
#include "BenchMemory.h"
#include "import/ImportPresetFile.h"
#include "import/ImportRunContext.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace
{
using benchmemory::peakMemoryMb;
using benchmemory::resetPeakMemory;

double seconds (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; }

void writeNamed (benchmark::State& state, bool sameName)
{
    const juce::ScopedJuceInitialiser_GUI juceInit;
    const int count = (int) state.range (0);
    CorvelleAudioProcessor processor;
    const auto context = PresetImport::ImportRunContext::from (processor, "PARAMETERS");
    std::vector<PresetImport::Job> jobs ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        auto& job = jobs[(size_t) i];
        job.patch.name = sameName ? juce::String ("Pad") : "Pad " + juce::String (i);
        job.patch.source = "Diva";
        job.patch.bank = "Bank";
        job.values = context.completeValues ({ { "filter_cutoff", 100.0f + (float) i } });
    }
    const juce::TemporaryFile scratch ("tw-import-naming");
    int written = 0, notWritten = 0;
    double userSeconds = 0.0, systemSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scratch.getFile().deleteRecursively();
        written = notWritten = 0;
        resetPeakMemory();
        state.ResumeTiming();
        rusage before {}, after {};
        getrusage (RUSAGE_THREAD, &before);
        PresetImport::KnownPresetFiles known; // what one run learns
        for (const auto& job : jobs)
        {
            juce::File file;
            juce::String reason;
            const auto result = PresetImport::writeImportedPreset (job, scratch.getFile(), context, known, file, reason);
            written += result == PresetImport::PresetWrite::written ? 1 : 0;
            notWritten += result == PresetImport::PresetWrite::failed ? 1 : 0;
        }
        getrusage (RUSAGE_THREAD, &after);
        userSeconds += seconds (after.ru_utime) - seconds (before.ru_utime);
        systemSeconds += seconds (after.ru_stime) - seconds (before.ru_stime);
    }
    state.counters["written"] = written;
    state.counters["not_written"] = notWritten;
    state.counters["peak_MB"] = peakMemoryMb();
    state.counters["user_s"] = userSeconds / (double) state.iterations();
    state.counters["sys_s"] = systemSeconds / (double) state.iterations();
    scratch.getFile().deleteRecursively();
}
} // namespace

BENCHMARK_CAPTURE (writeNamed, ImportNamingSame, true)->Arg (1001)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (writeNamed, ImportNamingDistinct, false)->Arg (1000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
