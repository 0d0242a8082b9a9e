// Cost of building the per-rate filter tables (once per rate for the whole process, at preparation) and the
// throughput of the halfband stages and the matched state-variable filter, as real-time factors: seconds of
// host-rate audio per second.
#include "engine/HalfbandDecimator.h"
#include "engine/HalfbandInterpolator.h"
#include "engine/MatchedSvfT.h"
#include "engine/RateMatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void buildSvf (benchmark::State& state, double rate)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (Corvelle::RateMatch::buildSvfTable (rate));
}

void buildLadder (benchmark::State& state, double rate)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (Corvelle::RateMatch::buildLadderTable (rate));
}

void buildTone (benchmark::State& state, double rate)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (Corvelle::RateMatch::buildToneTable (rate));
}

std::vector<float> testSignal (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.5f * std::sin (0.0123f * (float) i) + 0.25f * std::sin (0.31f * (float) i);
    return x;
}

// Two channels decimated from factor x 44.1 kHz in sub-blocks of 32 host samples, as the voice runs them.
void decimate (benchmark::State& state, int factor)
{
    const double host = 44100;
    Corvelle::HalfbandDecimator d;
    d.prepare (host, factor);
    const int block = 32;
    const auto in = testSignal (block * factor);
    float out[2][block];
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                out[ch][i] = d.process (ch, in.data() + i * factor);
        benchmark::DoNotOptimize (out);
    }
    state.counters["realtime_x"] = benchmark::Counter (block / host * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// One channel raised from 44.1 kHz by factor.
void interpolate (benchmark::State& state, int factor)
{
    const double host = 44100;
    Corvelle::HalfbandInterpolator up;
    up.prepare (host, factor);
    const int block = 32;
    const auto in = testSignal (block);
    std::vector<float> out ((size_t) (block * factor));
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
            up.process (in[(size_t) i], out.data() + i * factor);
        benchmark::DoNotOptimize (out.data());
    }
    state.counters["realtime_x"] = benchmark::Counter (block / host * (double) state.iterations(), benchmark::Counter::kIsRate);
}

// Two channels of the matched filter at 44.1 kHz with the cutoff moving every sample (a full table update each time).
void matchedSvf (benchmark::State& state, bool sweeping)
{
    const double host = 44100;
    const auto table = Corvelle::RateMatch::svfTable (host);
    Corvelle::MatchedSvfT<float> f;
    f.reset();
    const int block = 32;
    const auto in = testSignal (block);
    float out[2][block];
    float cutoff = 200.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            if (sweeping)
                cutoff = cutoff > 15000.0f ? 200.0f : cutoff * 1.001f;
            f.updateCoefficients (table.get(), cutoff, 0.9f, 0);
            out[0][i] = f.process (0, in[(size_t) i]);
            out[1][i] = f.process (1, in[(size_t) i]);
        }
        benchmark::DoNotOptimize (out);
    }
    state.counters["realtime_x"] = benchmark::Counter (block / host * (double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (buildSvf, at_44k1, 44100.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (buildSvf, at_96k, 96000.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (buildLadder, at_44k1, 44100.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (buildLadder, at_96k, 96000.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (buildTone, at_44k1, 44100.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (buildTone, at_96k, 96000.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (decimate, stereo_x2, 2);
BENCHMARK_CAPTURE (decimate, stereo_x4, 4);
BENCHMARK_CAPTURE (decimate, stereo_x8, 8);
BENCHMARK_CAPTURE (interpolate, mono_x4, 4);
BENCHMARK_CAPTURE (interpolate, mono_x8, 8);
BENCHMARK_CAPTURE (matchedSvf, stereo_steady, false);
BENCHMARK_CAPTURE (matchedSvf, stereo_sweeping, true);
