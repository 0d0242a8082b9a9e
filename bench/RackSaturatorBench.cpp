// Cost of the rack's colour stage (drive, fold and tone) on a stereo signal at 48 kHz in 512-sample
// blocks, per quality: ECO at the host rate, STANDARD oversampled 4x, STUDIO 8x. The "both" runs
// compute the coloured and the clean curve together, as while the clean switch ramps.
// Reports the real-time factor: seconds of audio per CPU second (higher is cheaper).
#include "effects/ColourStage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void colourStage (benchmark::State& state, int quality, bool bothCurves)
{
    const double rate = 48000.0;
    const int block = 512;

    ColourStage stage;
    stage.prepare (rate, block, quality);
    ColourStage::Settings s;
    s.drive = 0.5f;
    s.fold = 0.3f;
    s.tone = 0.5f;
    s.clean = bothCurves;
    stage.updateTone (s.tone);
    // A clean mix held between the laws keeps both curves running.
    const float cleanMix = bothCurves ? 0.5f : 0.0f;
    const float cleanStep = bothCurves ? 0.0f : (float) (1.0 / (0.02 * rate));

    std::vector<float> left ((size_t) block), right ((size_t) block), dryL ((size_t) block), dryR ((size_t) block);
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = 0.5f * (random.nextFloat() - 0.5f);
            right[(size_t) i] = 0.5f * (random.nextFloat() - 0.5f);
        }
        float* io[2] { left.data(), right.data() };
        float* dry[2] { dryL.data(), dryR.data() };
        stage.process (io, 2, block, nullptr, 0, 0, dry, false, s, cleanMix, cleanStep);
        stage.finishSubBlock (block);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (dryL.data());
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (colourStage, eco_48k, 0, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (colourStage, standard_48k, 1, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (colourStage, studio_48k, 2, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (colourStage, standard_48k_both_curves, 1, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (colourStage, studio_48k_both_curves, 2, true)->Unit (benchmark::kMicrosecond);
