// Renders through the whole processor as a host would and reports the real-time factor:
// seconds of audio rendered per second of CPU (higher is cheaper).
#include "OfflineHost.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void renderChord (benchmark::State& state, Corvelle::Quality quality, double rate)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto& p = dynamic_cast<CorvelleAudioProcessor&> (*plugin);
    p.qualityLevel.store (quality);

    OfflineHost::Settings s;
    s.sampleRate = rate;
    s.blockSize = 512;
    s.offline = false;  // a live host: STANDARD stays STANDARD
    OfflineHost host (p, s);
    host.prepare();

    std::vector<TimedMidi> notes;
    for (int key : { 48, 55, 60, 63, 67, 70, 72, 75 })
        notes.push_back ({ 0, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) });
    host.render (notes, 512);

    const int seconds = 1;
    for (auto _ : state)
    {
        auto out = host.render ({}, (juce::int64) (rate * seconds));
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    state.counters["realtime_x"] = benchmark::Counter ((double) seconds * (double) state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK_CAPTURE (renderChord, eco_48k, Corvelle::Quality::ECO, 48000.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (renderChord, standard_48k, Corvelle::Quality::STANDARD, 48000.0)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (renderChord, studio_48k, Corvelle::Quality::STUDIO, 48000.0)->Unit (benchmark::kMillisecond)->UseRealTime();


