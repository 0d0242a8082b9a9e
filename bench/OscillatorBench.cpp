// Cost of the oscillator alone: every wave, one copy and eight-copy unison, at the host rate (ECO)
// and oversampled four times on the 48 kHz grid (STANDARD at 44.1 kHz). Reports the real-time
// factor: seconds of audio per CPU second, for that one oscillator (higher is cheaper).
#include "engine/Unison.h"
#include "engine/WavetableOscillator.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
void oscillator (benchmark::State& state)
{
    const auto wave = (WavetableOscillator::Waveform) state.range (0);
    const int copies = (int) state.range (1);
    const bool oversampled = state.range (2) != 0;
    const double rate = oversampled ? 44100.0 : 48000.0;
    const int factor = oversampled ? 4 : 1;

    std::array<WavetableOscillator, 8> bank;
    std::array<float, 8> left {}, right {};
    for (int k = 0; k < copies; ++k)
    {
        auto& o = bank[(size_t) k];
        o.waveform = wave;
        o.shape = 0.3f;  // off-neutral, so bends and corner corrections are paid for
        o.prepare (rate);
        o.configureForPath (oversampled, rate * factor, rate);
        o.startNote ((float) k / 8.0f, (float) k / 5.0f, true);
        float c = 0.0f, s = 0.0f;
        Unison::pan (k, copies, 0.8f, c, s);
        left[(size_t) k] = c / (2.0f * (float) copies);
        right[(size_t) k] = s / (2.0f * (float) copies);
    }

    const int block = 4800;
    float sumL = 0.0f, sumR = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            const float hz = 220.0f + 0.001f * (float) i;  // a slow glide: the increment changes every sample
            for (int k = 0; k < copies; ++k)
            {
                auto& o = bank[(size_t) k];
                o.setFrequency (Unison::frequency (Unison::position (k, copies), 0.02f, hz));
                if (! oversampled)
                {
                    const float y = o.renderHostSample();
                    sumL += y * left[(size_t) k];
                    sumR += y * right[(size_t) k];
                    continue;
                }
                o.beginOversampledSample (factor);
                for (int j = 0; j < factor; ++j)
                {
                    const float y = o.renderSubSample (j);
                    sumL += y * left[(size_t) k];
                    sumR += y * right[(size_t) k];
                }
                o.endOversampledSample();
            }
        }
        benchmark::DoNotOptimize (sumL);
        benchmark::DoNotOptimize (sumR);
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}

void waveArgs (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "wave", "copies", "os4" });
    for (int os : { 0, 1 })
        for (int copies : { 1, 8 })
            for (int w = 0; w < 8; ++w)
                b->Args ({ w, copies, os });
}
} // namespace

BENCHMARK (oscillator)->Apply (waveArgs)->Unit (benchmark::kMicrosecond);
