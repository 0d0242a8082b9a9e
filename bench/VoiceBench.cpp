// The voices alone in each quality: 16 held notes, each with four oscillators of eight unison copies,
// rendered by the synthesiser as the processor renders them. Reports the real-time factor (seconds
// of audio rendered per second of CPU, higher is cheaper) and the share of one core that playing
// live takes (core_percent = 100 / realtime_x).
//
// "heavy" is the heavy patch on top of "Init": oscillators 1-4 Saw, Pulse, Sine, Triangle at 0.8,
// 0.6, 0.6, 0.6, unison on for all four with 8 copies, detune 34.3 cents (0.02), spread 0.7,
// state-variable low-pass at 2000 Hz, resonance 0.3, drive 1; the others a busier mix of waves,
// shapes, sub, noise, drive and modulation.
#include "engine/ModSequencer.h"
#include "engine/SynthVoice.h"
#include "processor/SynthSound.h"
#include "processor/VoiceModeSynth.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void setUpVoice (SynthVoice& v, int filterType)
{
    const int waves[4] = { 0, 1, 2, 4 }; // Saw, Pulse, Triangle, Supersaw
    for (int k = 0; k < 4; ++k)
    {
        v.setOscWave (k, waves[k]);
        v.setOscShape (k, 0.4f);
        v.oscLevel[(size_t) k] = 0.5f;
        v.oscUnison[(size_t) k] = true;
        v.oscFine[(size_t) k] = 3.0f * (float) k;
    }
    v.unisonVoices = 8;
    v.unisonDetune = 0.02f;
    v.unisonSpread = 0.7f;
    v.subLevel = 0.3f;
    v.noiseLevel = 0.05f;
    v.filterCutoff = 2500.0f;
    v.filterRes = 0.5f;
    v.filterDrive = 2.0f;
    v.filterEnvAmount = 0.3f;
    v.filterType = filterType;
    v.setFilterMode (0);
    v.masterGain = 0.1f;
    v.lfo1.rateHz = 5.0f;
    v.lfo1.depth = 0.2f;
    v.modSlots[0] = { 1, 3, 0.02f }; // a little vibrato through the matrix
    for (auto* env : { &v.ampEnv, &v.filterEnv })
    {
        env->attack = 0.01f;
        env->decay = 0.3f;
        env->sustain = 0.7f;
        env->release = 0.5f;
        env->recalculateRates();
    }
}

void setUpHeavyVoice (SynthVoice& v)
{
    const int waves[4] = { 0, 1, 3, 2 }; // Saw, Pulse, Sine, Triangle
    const float levels[4] = { 0.8f, 0.6f, 0.6f, 0.6f };
    for (int k = 0; k < 4; ++k)
    {
        v.setOscWave (k, waves[k]);
        v.oscLevel[(size_t) k] = levels[k];
        v.oscUnison[(size_t) k] = true;
    }
    v.unisonVoices = 8;
    v.unisonDetune = 0.02f;
    v.unisonSpread = 0.7f;
    v.filterCutoff = 2000.0f;
    v.filterRes = 0.3f;
    v.filterType = 0;
    v.setFilterMode (0);
    v.masterGain = 0.1f;
}

void renderVoices (benchmark::State& state, int filterType, Corvelle::Quality quality, double rate, int numNotes = 16)
{
    const int blockSize = 512;

    VoiceModeSynth synth;
    ModSequencer sequencer;
    for (int i = 0; i < 32; ++i)
        synth.addVoice (new SynthVoice());
    synth.addSound (new SynthSound());
    synth.setCurrentPlaybackSampleRate (rate);
    synth.setOversampledTiming (quality != Corvelle::Quality::ECO);
    for (int i = 0; i < 32; ++i)
    {
        auto* v = synth.getSynthVoice (i);
        v->setQuality (quality);
        v->prepare (rate);
        v->modSequencer = &sequencer;
        if (filterType < 0)
            setUpHeavyVoice (*v);
        else
            setUpVoice (*v, filterType);
    }
    sequencer.prepare (rate, quality != Corvelle::Quality::ECO && std::abs (rate - 48000.0) > 0.5);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer noteOns;
    for (int i = 0; i < numNotes; ++i)
        noteOns.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * i, (juce::uint8) 100), 0);
    buffer.clear();
    synth.renderNextBlock (buffer, noteOns, 0, blockSize);

    const juce::MidiBuffer none;
    const int blocksPerSecond = (int) std::lround (rate / blockSize);
    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            // The parameter push recalculates the envelopes of every sounding voice each block.
            for (int i = 0; i < 32; ++i)
                if (auto* v = synth.getSynthVoice (i); v->isVoiceActive())
                {
                    v->ampEnv.recalculateRates();
                    v->filterEnv.recalculateRates();
                }
            buffer.clear();
            synth.renderNextBlock (buffer, none, 0, blockSize);
            sequencer.advanceBlock (blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }

    int active = 0;
    for (int i = 0; i < 32; ++i)
        active += synth.getSynthVoice (i)->isVoiceActive() ? 1 : 0;
    if (active != numNotes)
        state.SkipWithError ("a note is not sounding");

    const double audioSeconds = (double) blocksPerSecond * blockSize / rate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["core_percent"] = benchmark::Counter (audioSeconds * (double) state.iterations() / 100.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// 16 voices x 4 oscillators x 8 unison copies at 48 kHz, per quality (ECO at the host rate, STANDARD
// at factor 4, STUDIO at factor 8), and at 44.1 kHz where the oversampled paths step on the 48 kHz grid.
BENCHMARK_CAPTURE (renderVoices, heavy_eco_48k, -1, Corvelle::Quality::ECO, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, heavy_standard_48k, -1, Corvelle::Quality::STANDARD, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, heavy_studio_48k, -1, Corvelle::Quality::STUDIO, 48000.0)->Unit (benchmark::kMillisecond);
// The cost per sounding voice stays the same from one voice to sixteen (compare core_percent / notes).
void renderHeavyNotes (benchmark::State& state, Corvelle::Quality quality)
{
    renderVoices (state, -1, quality, 48000.0, (int) state.range (0));
}
BENCHMARK_CAPTURE (renderHeavyNotes, standard_48k, Corvelle::Quality::STANDARD)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderHeavyNotes, studio_48k, Corvelle::Quality::STUDIO)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);

BENCHMARK_CAPTURE (renderVoices, eco_48k_16x4x8_svf, 0, Corvelle::Quality::ECO, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, eco_48k_16x4x8_ladder, 1, Corvelle::Quality::ECO, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, standard_48k_16x4x8_svf, 0, Corvelle::Quality::STANDARD, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, standard_48k_16x4x8_ladder, 1, Corvelle::Quality::STANDARD, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, studio_48k_16x4x8_svf, 0, Corvelle::Quality::STUDIO, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, studio_48k_16x4x8_ladder, 1, Corvelle::Quality::STUDIO, 48000.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, standard_44k_16x4x8_svf, 0, Corvelle::Quality::STANDARD, 44100.0)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoices, studio_44k_16x4x8_svf, 0, Corvelle::Quality::STUDIO, 44100.0)->Unit (benchmark::kMillisecond);
