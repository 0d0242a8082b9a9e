// The whole plug-in at 48 kHz in a live host, as % of one core (CPU time over audio time; lower is
// cheaper): the heavy patch, "Init" playing a 16-note chord pattern, and an instance idling after
// its tail, each in ECO, STANDARD and STUDIO. Instruction counts: bench/cost/callgrind-cost.sh.
#include "cost/CostScenarios.h"

#include <benchmark/benchmark.h>

namespace
{
void pluginCost (benchmark::State& state, CostScenarios::Scenario scenario, Corvelle::Quality quality)
{
    CostScenarios::Run run (scenario, quality);
    const double seconds = 2.0;
    for (auto _ : state)
        run.render (seconds);
    // CPU seconds per 100 seconds of audio.
    state.counters["core_pct"] = benchmark::Counter (seconds / 100.0,
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}

using S = CostScenarios::Scenario;
using Q = Corvelle::Quality;
} // namespace

BENCHMARK_CAPTURE (pluginCost, heavy_eco, S::heavy, Q::ECO)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, heavy_standard, S::heavy, Q::STANDARD)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, heavy_studio, S::heavy, Q::STUDIO)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, init_eco, S::initChords, Q::ECO)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, init_standard, S::initChords, Q::STANDARD)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, init_studio, S::initChords, Q::STUDIO)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, idle_eco, S::idleAfterTail, Q::ECO)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, idle_standard, S::idleAfterTail, Q::STANDARD)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (pluginCost, idle_studio, S::idleAfterTail, Q::STUDIO)->Unit (benchmark::kMillisecond);
