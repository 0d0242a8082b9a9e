// Cost of the effects rack on a stereo signal at 48 kHz in 512-sample blocks: everything off, the
// default sound (chorus, delay, reverb), ping-pong with a running time cross-fade, and the clean law.
// Reports the real-time factor: seconds of audio per CPU second (higher is cheaper).
#include "effects/FxRack.h"

#include <benchmark/benchmark.h>

namespace
{
void fxRack (benchmark::State& state)
{
    const int variant = (int) state.range (0);
    const double rate = 48000.0;
    const int block = 512;

    FxRack rack;
    auto& s = rack.snapshot;
    s.chorusMix = 0.12f;
    s.chorusRate = 0.45f;
    s.delayMix = 0.16f;
    s.delayTime = 0.3f;
    s.delayFeedback = 0.45f;
    s.reverbMix = 0.24f;
    s.drive = 0.12f;
    s.wet = 0.5f;
    s.width = 0.55f;
    if (variant == 0)
        s.chorusMix = s.delayMix = s.reverbMix = 0.0f;
    if (variant == 2)
    {
        s.pingPong = true;
        s.syncBeatsL = 1.0;
    }
    if (variant == 3)
        s.clean = true;

    rack.prepare (rate, block, 0);
    rack.updateParameters();

    juce::AudioBuffer<float> buffer (2, block);
    juce::Random random (1);
    int blocks = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, 0.25f * (random.nextFloat() - 0.5f));
        if (variant == 2 && ++blocks % 8 == 0)
            s.fineL = s.fineL == 1.0f ? 1.01f : 1.0f; // a time change, so a cross-fade runs often
        rack.updateParameters();
        rack.process (buffer, nullptr);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) block / rate * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (fxRack)->ArgName ("variant")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
