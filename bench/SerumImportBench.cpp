// Serum 2 import costs that grow with what a file declares: a sound with thousands of modulation
// slots (each resting offset walks them all), a file claiming a million slots (refused once its
// object cost passes the cap), and matching a wavetable frame against the waveform palette.
#include "BenchSerumFiles.h"
#include "import/SerumImport.h"
#include "import/SerumWavetables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using benchserum::Bytes;
using benchserum::head;
using benchserum::text;

// A root of "Env0", one LFO and `slots` ModSlots routing that LFO to oscillator 0's volume (or,
// `bare`, naming only their source, so a million fit the 64 MiB payload limit).
Bytes soundWithSlots (int slots, bool bare = false)
{
    Bytes cbor;
    head (cbor, 5, std::uint64_t (slots) + 2);
    text (cbor, "Env0");
    head (cbor, 5, 0);
    text (cbor, "LFO0");
    head (cbor, 5, 0);
    for (int i = 0; i < slots; ++i)
    {
        text (cbor, "ModSlot" + juce::String (i));
        head (cbor, 5, bare ? 1 : 4);
        text (cbor, "source");
        head (cbor, 4, 1);
        head (cbor, 0, 6);
        if (bare)
            continue;
        text (cbor, "destModuleTypeString");
        text (cbor, "Oscillator");
        text (cbor, "destModuleID");
        head (cbor, 0, 0);
        text (cbor, "destModuleParamName");
        text (cbor, "kParamVolume");
    }
    return benchserum::serumFile (cbor, "Bench");
}

void importBytes (benchmark::State& state, const Bytes& file)
{
    const juce::MemoryBlock block (file.data(), file.size());
    for (auto _ : state)
    {
        std::vector<PresetImport::Patch> patches;
        juce::String error;
        benchmark::DoNotOptimize (PresetImport::importSerum (block, "Bench", "Bank", patches, error));
    }
}
}

static void BM_SerumImportManySlots (benchmark::State& state)
{
    importBytes (state, soundWithSlots (int (state.range (0))));
}
BENCHMARK (BM_SerumImportManySlots)->Arg (64)->Arg (5000)->Unit (benchmark::kMillisecond);

static void BM_SerumImportMillionSlotsRefused (benchmark::State& state)
{
    importBytes (state, soundWithSlots (1000000, true));
}
BENCHMARK (BM_SerumImportMillionSlotsRefused)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_SerumMatchFrame (benchmark::State& state)
{
    PresetImport::SrFrame frame {};
    for (size_t k = 0; k < frame.size(); ++k)
        frame[k] = std::tanh (3.0 * std::sin (2.0 * juce::MathConstants<double>::pi * double (k) / double (frame.size())));
    PresetImport::srPalette();
    for (auto _ : state)
        benchmark::DoNotOptimize (PresetImport::srMatchFrame (frame));
}
BENCHMARK (BM_SerumMatchFrame)->Unit (benchmark::kMicrosecond);
