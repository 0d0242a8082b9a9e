// CPU cost of each reverb type at 48 kHz, as a real-time factor: seconds of stereo audio the
// reverb stage processes per second of CPU (higher is cheaper). The input is continuous noise,
// so the studio rooms never go idle.
#include "effects/ReverbStage.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
void reverbType (benchmark::State& state, int type, bool mod)
{
    const double rate = 48000.0;
    const int block = 512;
    ReverbStage stage;
    stage.prepare (rate, 4096);
    ReverbStage::Settings s;
    s.type = type;
    s.mix = 0.4f;
    s.size = 0.7f;
    s.damp = 0.4f;
    s.mod = mod;
    stage.update (s, false, true);

    const int n = (int) rate;
    juce::AudioBuffer<float> input (2, n), work (2, n);
    std::mt19937 gen (3);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            input.setSample (c, i, dist (gen));

    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        for (int start = 0; start < n; start += block)
        {
            stage.update (s, false, false);
            const int len = std::min (block, n - start);
            stage.process (work.getWritePointer (0, start), work.getWritePointer (1, start), len);
        }
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (reverbType, classic, 0, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (reverbType, club, 1, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (reverbType, room, 2, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (reverbType, studio, 3, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (reverbType, arena, 4, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (reverbType, concert, 5, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (reverbType, concert_mod, 5, true)->Unit (benchmark::kMillisecond);
