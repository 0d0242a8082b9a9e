#pragma once

// Serum 2 wavetables: reading table files, finding them in Serum 2's table folders (with a
// process-wide cache), taking one frame at a table position and matching it to the engine waveform
// whose harmonics are nearest.
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace PresetImport
{
// One wavetable: the first channel's samples, frame after frame. Immutable once built.
struct SrTable
{
    std::vector<float> samples; // all finite
    int frameSize = 2048;       // 64..8192
    std::uint64_t identity = 0; // a hash of the samples and the frame size (tables read from files)

    int frames() const { return int (samples.size() / size_t (frameSize)); }
};
using SrTablePtr = std::shared_ptr<const SrTable>;

// A 16-bit or 24-bit PCM or 32-bit float WAV file of at most 16 MiB holding at least one frame;
// none for anything else. The frame size comes from a "clm " chunk when it gives one.
SrTablePtr srReadWavTable (const juce::File& file);
// The same rules on a file's bytes already in memory.
SrTablePtr srParseWavTable (const void* data, size_t size);

// The table at a path relative to Serum 2's table folders, from the cache or from the first folder
// that holds it; none when no folder does.
SrTablePtr srDiskTable (const juce::String& relativePath);
// Tables held by the cache (at most 64).
int srCachedTableCount();
// Forgets every cached table.
void srClearTableCache();

// The folders searched for tables, in order.
juce::Array<juce::File> srTableFolders();

// The table of a wavetable oscillator module ("WTOsc<i>"): embedded in it, or named by its
// relative path (the default shapes table when empty); none when the path is unsafe or not found.
SrTablePtr srOscillatorTable (const juce::var& wavetableModule);

constexpr int srFrameLength = 2048;
using SrFrame = std::array<double, srFrameLength>;

// The frame at table position p (Serum 2 units 0..256), resampled to 2048 values.
SrFrame srTakeFrame (const SrTable& table, double position);

// Levels of harmonics 1..16 in dB below the strongest, floored at -60.
std::array<float, 16> srHarmonicLevels (const SrFrame& frame);

struct SrPaletteRow
{
    int wave;
    float shape;
    std::array<float, 16> levels;
};
// The harmonic profiles of the engine's eight waveforms at the shapes 0, 0.05 ... 0.5: row r is
// wave r / 11 at shape 0.05 * (r % 11).
const std::array<SrPaletteRow, 88>& srPalette();

// Applies a Serum 2 warp of `type` at `amount` (0..1) to the frame; true when the type is one this
// importer knows (an unknown type leaves the frame as it is).
bool srApplyWarp (const juce::String& type, double amount, SrFrame& frame);

struct SrMatch
{
    int wave;
    float shape;
    float distance;
};
// The engine waveform and shape nearest to the frame; none when the frame is silent.
std::optional<SrMatch> srMatchFrame (const SrFrame& frame);
} // namespace PresetImport
