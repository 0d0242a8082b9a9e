// The import's loudness phase on 100 patches (the factory presets, some retuned) with one and with
// four workers: seconds per patch, as an import of a large bank spends them.
#include "import/ImportLoudness.h"
#include "import/ImportMatching.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<PresetImport::Job> hundredPatches()
{
    std::vector<PresetImport::Job> jobs;
    const int factory = CorvelleAudioProcessor::getFactoryPresetNames().size();
    for (int i = 0; i < 100; ++i)
    {
        PresetImport::Job job;
        PresetImport::factoryPresetValues (i % factory, job.values);
        job.values["osc1_tune"] = (float) (i / factory) * 7.0f;
        jobs.push_back (std::move (job));
    }
    return jobs;
}

void measureHundredPatches (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const int workers = (int) state.range (0);
    const CorvelleAudioProcessor::ImportShared shared;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto jobs = hundredPatches();
        state.ResumeTiming();
        PresetImport::runLoudnessPhase (jobs, {}, shared, -18.0f, workers);
        benchmark::DoNotOptimize (jobs.data());
    }
    state.counters["s_per_patch"] = benchmark::Counter (100.0 * (double) state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (measureHundredPatches)->Arg (1)->Arg (4)->Iterations (2)->Unit (benchmark::kSecond)->UseRealTime();
