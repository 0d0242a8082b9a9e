// The import's writer choosing names: 1,001 different sounds all named "Pad" in one bank folder (the
// last two find no free name past "Pad 999.preset" and are counted as not written) beside 1,000
// sounds of 1,000 names, written one after another as a run's writing phase writes them, into an
// empty folder.
// Rendering is left out: it costs the same per sound in both. Counters: written, not_written and
// peak_MB (the process's resident high-water mark, reset before the run).
//   build/bin/tw_bench --benchmark_filter=ImportNaming
#include "BenchMemory.h"
#include "import/ImportPresetFile.h"
#include "import/ImportRunContext.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using benchmemory::peakMemoryMb;
using benchmemory::resetPeakMemory;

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
    for (auto _ : state)
    {
        state.PauseTiming();
        scratch.getFile().deleteRecursively();
        written = notWritten = 0;
        resetPeakMemory();
        state.ResumeTiming();
        PresetImport::KnownPresetFiles known; // what one run learns
        for (const auto& job : jobs)
        {
            juce::File file;
            juce::String reason;
            const auto result = PresetImport::writeImportedPreset (job, scratch.getFile(), context, known, file, reason);
            written += result == PresetImport::PresetWrite::written ? 1 : 0;
            notWritten += result == PresetImport::PresetWrite::failed ? 1 : 0;
        }
    }
    state.counters["written"] = written;
    state.counters["not_written"] = notWritten;
    state.counters["peak_MB"] = peakMemoryMb();
    scratch.getFile().deleteRecursively();
}
} // namespace

BENCHMARK_CAPTURE (writeNamed, ImportNamingSame, true)->Arg (1001)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE (writeNamed, ImportNamingDistinct, false)->Arg (1000)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
