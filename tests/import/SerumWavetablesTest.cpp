/*
 * Checks how an oscillator's wavetable is found, read, cached and matched to the engine's waves.
 * The tests write small WAV files, or put samples into a module, and follow them to a table, from
 * the table to one frame of 2048 values, and from the frame to its harmonic levels and the nearest
 * palette row. srReadWavTable works straight from a file, while srDiskTable and srOscillatorTable
 * use a cache shared by the whole process. Tests that fill this cache clear it before they start
 * and again at the end, because the checks count all its entries.
 */
#include "common/FuzzSeeds.h"
#include "import/SerumFixtures.h"
#include "import/SerumWavetables.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using namespace PresetImport;
using tw::test::WavLayout;

namespace
{
// Calls that leave out the name write to the same path, so a returned file holds its bytes until
// the next such call. Read it before calling again.
juce::File tempWav (const tw::test::Bytes& bytes, const juce::String& name = "table.wav")
{
    // One folder per test process: ctest runs the cases in parallel, and a shared path lets one
    // case read the table another has just written.
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("serum-tables-" + juce::Uuid().toString());
    const auto file = folder.getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

// Bypasses the cache. Repeated calls rewrite one path, and a cached result would hide the new
// bytes.
SrTablePtr read (const WavLayout& layout) { return srReadWavTable (tempWav (tw::test::wavFile (layout))); }

// Serum 2's table folder in the test's home folder.
juce::File homeTables()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile ("Library/Audio/Presets/Xfer Records/Serum 2 Presets/Tables");
}
juce::File documentTables()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Xfer/Serum 2 Presets/Tables");
}

// Puts a table below one of the table folders and makes the pack's folders on the way, as the file
// cannot be written into a folder that does not exist.
void writeTable (const juce::File& file, const WavLayout& layout)
{
    file.getParentDirectory().createDirectory();
    const auto bytes = tw::test::wavFile (layout);
    file.replaceWithData (bytes.data(), bytes.size());
}

juce::var wavetableModule (const juce::String& path) { return tw::test::object ({ { "relativePathToWT", path } }); }

// Samples exactly one cycle and leaves out the end point, which is the start of the next. This
// keeps a sine in a single harmonic, with nothing leaking into its neighbours. As f is a plain
// function pointer, it takes lambdas without captures.
SrFrame frameOf (double (*f) (double))
{
    SrFrame frame {};
    for (size_t k = 0; k < frame.size(); ++k)
        frame[k] = f (2.0 * juce::MathConstants<double>::pi * double (k) / double (frame.size()));
    return frame;
}
}

TEST (SerumWavetables, FramesAndPositions)
{
    const auto table = read ({ tw::test::constantFrames (4, 2048) });
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frameSize, 2048);
    EXPECT_EQ (table->frames(), 4);
    // Positions run from 0 to 256 across the table, so 64 lands in the second of four frames, and
    // positions outside are held at the first or last frame. Frame n is filled with (n + 1) / 10,
    // so a single value tells which frame was taken.
    const struct
    {
        double position;
        int frame;
    } cases[] = { { 0, 0 }, { -5, 0 }, { 64, 1 }, { 255.9, 3 }, { 256, 3 }, { 1000, 3 } };
    for (const auto& c : cases)
        EXPECT_NEAR (srTakeFrame (*table, c.position)[100], (c.frame + 1) / 10.0, 1e-4) << c.position;

    // Resampling a smaller frame to 2048 values interpolates and wraps to the frame's start.
    SrTable ramp { { 0.0f, 1.0f, 2.0f, 3.0f }, 4 };
    // Four samples stretched over 2048 values lie 512 apart, so index 256 is halfway between 0 and
    // 1. Index 2047 falls at 3.998046875, between the last sample 3 and the first sample 0, which
    // gives about 0.00586.
    const auto f = srTakeFrame (ramp, 0);
    EXPECT_DOUBLE_EQ (f[256], 0.5);
    EXPECT_DOUBLE_EQ (f[2047], 3.0 * (1.0 - 0.998046875) + 0.0 * 0.998046875 + 0.0) << "the last value leans to the first sample";
}

TEST (SerumWavetables, FrameSizeFromTheClmChunk)
{
    const struct
    {
        const char* text;
        // The size follows the opening mark, and a blank and a plus sign may stand before it.
        // Sizes such as 32 and 10000, a negative one, another mark or no number at all leave the
        // usual 2048.
        int frameSize;
    } cases[] = { { "<!>4096 01000000 wavetable", 4096 }, { "<!> +4096", 4096 }, { "<!>10000", 2048 }, { "<!>32", 2048 },
                  { "<?>4096", 2048 },                    { "<!>", 2048 },        { "<!>-4096", 2048 } };
    for (const auto& c : cases)
    {
        // The 8192 samples make two frames of 4096 or four of 2048, so either size divides them
        // without a rest.
        WavLayout layout { tw::test::constantFrames (4, 2048) };
        layout.clm = c.text;
        const auto table = read (layout);
        ASSERT_NE (table, nullptr) << c.text;
        EXPECT_EQ (table->frameSize, c.frameSize) << c.text;
        tw::test::saveSeed ("SerumFuzzer", tw::test::toBlock (tw::test::wavFile (layout)));
    }
}

TEST (SerumWavetables, SampleFormats)
{
    // Interleaved pairs, left first. The 4096 numbers must shrink to 2048, and the two sides
    // differ so that a right channel (-0.5) or a mix (-0.125) would show in the value.
    std::vector<float> stereo;
    for (int k = 0; k < 2048; ++k)
        stereo.insert (stereo.end(), { 0.25f, -0.5f });
    for (int bits : { 16, 24 })
    {
        WavLayout layout { stereo, 2, bits };
        const auto table = read (layout);
        ASSERT_NE (table, nullptr) << bits;
        ASSERT_EQ (table->samples.size(), 2048u) << bits;
        EXPECT_NEAR (table->samples[7], 0.25f, 1e-4) << "left channel only, " << bits << " bits";
    }

    // Format 3 is IEEE float in a WAV file, which unlike integer samples can carry infinity and
    // NaN. The four values are then padded to 2048, as less than one frame is refused.
    WavLayout floats { { 0.5f, std::numeric_limits<float>::infinity(), -0.25f, std::nanf ("") }, 1, 32, 3 };
    floats.samples.resize (2048, 0.125f);
    // An extensible WAV header names the real format in a sub-format field, so the reader has to
    // look there to learn that these are floats.
    floats.extensible = true;
    const auto f = read (floats);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f->samples[0], 0.5f);
    EXPECT_EQ (f->samples[1], 0.0f) << "infinity stored as 0";
    EXPECT_EQ (f->samples[2], -0.25f);
    EXPECT_EQ (f->samples[3], 0.0f);

    WavLayout noFormat { tw::test::sineCycle() };
    noFormat.withFormat = false;
    EXPECT_NE (read (noFormat), nullptr) << "no format chunk reads as 16-bit mono";

    const std::vector<float> cycle = tw::test::sineCycle();
    EXPECT_EQ (read ({ cycle, 1, 8 }), nullptr) << "8-bit";
    EXPECT_EQ (read ({ cycle, 1, 32 }), nullptr) << "32-bit integer";
    EXPECT_EQ (read ({ std::vector<float> (1000, 0.5f) }), nullptr) << "less than one frame";
}

TEST (SerumWavetables, DamagedFilesAreAbsent)
{
    auto bytes = tw::test::wavFile ({ tw::test::sineCycle() });
    tw::test::saveSeed ("SerumFuzzer", tw::test::toBlock (bytes));
    auto cut = bytes;
    cut.resize (bytes.size() - 10);
    EXPECT_EQ (srReadWavTable (tempWav (cut)), nullptr) << "data chunk beyond the end";
    auto huge = bytes;
    // A chunk's size is little-endian and follows its four-letter name, so the byte at offset 7 is
    // the highest. 0x7f there claims more than two billion bytes, which the file cannot hold.
    for (size_t i = 0; i + 4 < huge.size(); ++i)
        if (std::memcmp (&huge[i], "data", 4) == 0)
            huge[i + 7] = 0x7f;
    EXPECT_EQ (srReadWavTable (tempWav (huge)), nullptr);
    auto notRiff = bytes;
    notRiff[0] = 'X';
    EXPECT_EQ (srReadWavTable (tempWav (notRiff)), nullptr);
    EXPECT_EQ (srReadWavTable (tempWav ({ 'R', 'I', 'F', 'F' })), nullptr);
    EXPECT_EQ (srReadWavTable (juce::File()), nullptr);
    // The zeros are added after a valid file whose chunk sizes stay as they were, so it is the
    // total size that gets it refused.
    auto oversized = tempWav (bytes, "big.wav");
    oversized.appendData (std::vector<char> (16777216, 0).data(), 16777216);
    EXPECT_EQ (srReadWavTable (oversized), nullptr) << "above 16 MiB";
    oversized.deleteFile();
}

TEST (SerumWavetables, TablesFoundInTheTableFoldersAndCached)
{
    srClearTableCache();
    // The two copies differ in length, one frame at home and two in the documents folder, so the
    // frame count tells which one was read.
    writeTable (homeTables().getChildFile ("Pack/Sub/Saw.wav"), { tw::test::constantFrames (1, 2048) });
    writeTable (documentTables().getChildFile ("Pack/Sub/Saw.wav"), { tw::test::constantFrames (2, 2048) });

    // Backslashes are turned into slashes and leading ones dropped. The cache goes by the result,
    // since the plain spelling further down gets the same table.
    const auto table = srOscillatorTable (wavetableModule ("\\\\Pack\\Sub\\Saw.wav"));
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frames(), 1) << "the home folder is searched before the documents folder";
    EXPECT_EQ (srCachedTableCount(), 1);

    // With the home copy gone, a new read would find the two-frame copy in the documents folder.
    // An equal pointer therefore has to come from the cache.
    homeTables().getChildFile ("Pack/Sub/Saw.wav").deleteFile();
    EXPECT_EQ (srOscillatorTable (wavetableModule ("Pack/Sub/Saw.wav")), table) << "the cached table, no file read";

    // Some of these paths, if followed, lead back to the Saw table, which is still cached and
    // still in the documents folder. Null shows that they are refused and not resolved.
    for (const char* path : { "../Tables/Pack/Sub/Saw.wav", "~/Pack/Sub/Saw.wav", "C:Pack/Sub/Saw.wav", "Pack/../Pack/Sub/Saw.wav", "///", "" })
        EXPECT_EQ (srOscillatorTable (wavetableModule (path)), nullptr) << path;
    EXPECT_EQ (srDiskTable ("Pack/Missing.wav"), nullptr);

    // A full cache empties before it stores the next table.
    for (int i = 0; srCachedTableCount() < 64; ++i)
    {
        writeTable (documentTables().getChildFile ("Many/" + juce::String (i) + ".wav"), { tw::test::sineCycle() });
        // The Saw table already takes one place, so the loop stores 63 more. The assertion also
        // ends the test when a lookup fails, as the count would then stop growing and the loop
        // would not finish.
        ASSERT_NE (srDiskTable ("Many/" + juce::String (i) + ".wav"), nullptr);
    }
    writeTable (documentTables().getChildFile ("Many/last.wav"), { tw::test::sineCycle() });
    ASSERT_NE (srDiskTable ("Many/last.wav"), nullptr);
    EXPECT_EQ (srCachedTableCount(), 1);
    srClearTableCache();
}

TEST (SerumWavetables, EmbeddedTables)
{
    juce::Array<juce::var> values;
    // Two frames, the first at 0.5 and the second at -0.5, with an infinity at index 3 that must
    // come out as 0.
    for (int k = 0; k < 4096; ++k)
        values.add (k == 3 ? juce::var (std::numeric_limits<double>::infinity()) : juce::var (k < 2048 ? 0.5 : -0.5));
    // Embedded samples are used ahead of the path, which would be refused by itself.
    const auto table = srOscillatorTable (tw::test::object ({ { "embeddedWTData", values }, { "relativePathToWT", "../x" } }));
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frames(), 2);
    EXPECT_EQ (table->samples[3], 0.0f);
    EXPECT_EQ (srCachedTableCount(), 0) << "embedded tables are never cached";

    values.resize (2047);
    EXPECT_EQ (srOscillatorTable (tw::test::object ({ { "embeddedWTData", values } })), nullptr)
        << "too short: the default table, which is not installed here";
}

TEST (SerumWavetables, FramesMatchTheEnginesWaves)
{
    EXPECT_FALSE (srMatchFrame (SrFrame {}).has_value()) << "silence";

    const auto sineFrame = frameOf ([] (double x) { return std::sin (x); });
    const auto sine = srMatchFrame (sineFrame);
    ASSERT_TRUE (sine.has_value());
    // Palette rows come in groups of 11 per wave, so wave 3 at shape 0.5 is row 3 * 11 + 10 = 43.
    // The sine has -60 dB at the third harmonic where the row has -34.3, and as nothing else
    // differs the distance is that gap, 25.7.
    EXPECT_EQ (sine->wave, 3);
    EXPECT_FLOAT_EQ (sine->shape, 0.5f);
    EXPECT_NEAR (sine->distance, 25.7f, 0.05f) << "a pure sine against row 43, whose third harmonic is -34.3 dB";
    const auto levels = srHarmonicLevels (sineFrame);
    // Levels are in dB relative to the strongest harmonic, and a harmonic that is absent gets the
    // floor of -60.
    EXPECT_EQ (levels[0], 0.0f);
    EXPECT_EQ (levels[1], -60.0f);

    // Odd harmonics at 1 / h build a square wave. Its third lies at 20 * log10 (1 / 3) = -9.5 dB,
    // as in row 21, which is wave 1 at shape 0.5.
    const auto square = srMatchFrame (frameOf ([] (double x)
                                               {
                                                   double s = 0;
                                                   for (int h = 1; h <= 31; h += 2)
                                                       s += std::sin (h * x) / h;
                                                   return s;
                                               }));
    ASSERT_TRUE (square.has_value());
    EXPECT_EQ (square->wave, 1);
    EXPECT_FLOAT_EQ (square->shape, 0.5f);
    EXPECT_NEAR (square->distance, 0.25f, 0.1f);
}

// Every row but the Supersaw's at shape 0 (row 44, a profile measured on a sounding note) is
// computed from the engine's own waveforms; the known rows hold within a tenth of a dB.
TEST (SerumWavetables, PaletteMeetsTheKnownRows)
{
    const struct
    {
        // The strongest harmonic, at 0 dB, need not be the first: row 63 peaks at the third and
        // has its fundamental at -12.8.
        int row;
        std::array<float, 16> levels;
    } known[] = {
        { 0, { 0, -4.0f, -6.3f, -8.6f, -11.0f, -13.2f, -14.8f, -15.6f, -16.3f, -17.1f, -18.2f, -19.3f, -20.0f, -20.4f, -20.8f, -21.4f } },
        { 10, { 0, -6.3f, -9.9f, -12.4f, -14.4f, -16.0f, -17.3f, -18.5f, -19.5f, -20.4f, -21.3f, -22.0f, -22.7f, -23.4f, -24.0f, -24.5f } },
        { 21, { 0, -60, -9.5f, -60, -14.0f, -60, -16.9f, -60, -19.1f, -60, -20.9f, -60, -22.3f, -60, -23.6f, -60 } },
        { 43, { 0, -60, -34.3f, -60, -60, -60, -60, -60, -60, -60, -60, -60, -60, -60, -60, -60 } },
        { 44, { 0, -1.6f, -5.3f, -8.9f, -10.9f, -12.3f, -13.7f, -14.8f, -15.8f, -16.8f, -17.6f, -18.4f, -19.1f, -19.7f, -20.3f, -20.9f } },
        { 55, { 0, -60, -24.8f, -60, -51.3f, -60, -60, -60, -60, -60, -60, -60, -60, -60, -60, -60 } },
        { 63, { -12.8f, -60, 0, -60, -13.5f, -60, -32.8f, -60, -35.8f, -60, -41.3f, -60, -51.6f, -60, -60, -60 } },
        { 77, { 0, -60, -9.5f, -60, -10.4f, -60, -16.9f, -60, -19.1f, -60, -20.8f, -60, -22.3f, -60, -23.5f, -60 } },
    };
    const auto& palette = srPalette();
    // The 88 rows are 8 waves with 11 shapes each, from 0 to 0.5 in steps of 0.05. Row 63, for
    // example, is wave 5 at shape 0.4.
    for (int r = 0; r < 88; ++r)
    {
        EXPECT_EQ (palette[size_t (r)].wave, r / 11);
        EXPECT_FLOAT_EQ (palette[size_t (r)].shape, 0.05f * float (r % 11));
    }
    for (const auto& k : known)
        for (size_t h = 0; h < 16; ++h)
            EXPECT_NEAR (palette[size_t (k.row)].levels[h], k.levels[h], 0.1001f) << "row " << k.row << " harmonic " << h + 1;
}

TEST (SerumWavetables, ImportsOnSeveralThreadsShareTheCache)
{
    // Imports of several instances look tables up at once: every lookup finds its table, whichever
    // thread read it or emptied the full cache meanwhile.
    srClearTableCache();
    // 80 tables are more than the 64 the cache holds, so it empties while the threads are running,
    // and a table in use must survive that. The frame count identifies a table roughly: number 5
    // has 1 + 5 % 3 = 3 frames.
    for (int i = 0; i < 80; ++i)
        writeTable (documentTables().getChildFile ("Shared/" + juce::String (i) + ".wav"), { tw::test::constantFrames (1 + i % 3, 2048) });
    std::vector<std::thread> threads;
    // The threads only count, and the results are checked once they have all been joined. The
    // counters are atomic because all four threads add to them.
    std::atomic<int> found { 0 }, wrong { 0 };
    // t is captured by value because the loop goes on changing it. The counters are captured by
    // reference, which holds because the threads are joined before the test returns.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([t, &found, &wrong]
                              {
                                  for (int round = 0; round < 3; ++round)
                                      for (int i = 0; i < 80; ++i)
                                      {
                                          // 7 and 80 share no factor, so each round visits all 80
                                          // tables once, out of numerical order. The 13 shifts the
                                          // start per thread, so thread 1 begins at table 13 and
                                          // the threads mix cached and new tables.
                                          const int n = (i * 7 + t * 13) % 80;
                                          const auto table = srDiskTable ("Shared/" + juce::String (n) + ".wav");
                                          if (table == nullptr || table->frames() != 1 + n % 3)
                                              ++wrong;
                                          else
                                              ++found;
                                          if (n == 5)
                                              srMatchFrame (srTakeFrame (*table, 0));
                                      }
                              });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (found.load(), 4 * 3 * 80);
    // How many tables remain depends on how the threads interleaved, so the limit is what can be
    // checked here.
    EXPECT_LE (srCachedTableCount(), 64);
    srClearTableCache();
}
