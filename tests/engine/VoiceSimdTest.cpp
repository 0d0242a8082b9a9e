// The voice's SIMD kernels on every instruction set compiled in that this machine runs, against the
// plain computations they stand for: the same floats, bit for bit, whatever the vector width.
#include "engine/VoiceSimd.h"
#include "engine/WavetableOscillator.h"

#include <hwy/targets.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using Osc = WavetableOscillator;

// Runs body once per instruction set, then gives the choice back to the CPU.
template <class Body>
void forEachTarget (Body&& body)
{
    // Covers the targets that are both compiled in and supported by this CPU. Overriding Highway's
    // supported set makes its dynamic dispatch choose the given target for the kernels called in
    // body.
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        SCOPED_TRACE (hwy::TargetName (target));
        hwy::SetSupportedTargetsForTest (target);
        body();
    }
    hwy::SetSupportedTargetsForTest (0);
}

// Copies the representation instead of casting pointers, which would break the aliasing rules.
// Comparing bits also tells 0.0f from -0.0f, which compare equal as floats.
std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

float floatOf (std::uint32_t b)
{
    float x;
    std::memcpy (&x, &b, sizeof x);
    return x;
}

// Counts the places where two runs differ in any bit (NaN matches NaN).
int mismatches (const std::vector<float>& a, const std::vector<float>& b)
{
    // The length comes from a, so b must be at least as long. NaNs are matched by kind, since
    // their payload bits may differ between instruction sets.
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += (bitsOf (a[i]) != bitsOf (b[i]) && ! (std::isnan (a[i]) && std::isnan (b[i]))) ? 1 : 0;
    return n;
}

// The reference for the drive: computed in double, then rounded once to float.
float tanhRounded (float x) { return (float) std::tanh ((double) x); }

// Inputs across the drive's whole range: a dense sweep of float bit patterns from 2^-20 to 12 on both
// signs, and the edges (zeros, subnormals, the 2^-12 and 9.5 seams, huge values, infinities, NaN).
std::vector<float> driveInputs()
{
    std::vector<float> x;
    const std::uint32_t from = bitsOf (std::ldexp (1.0f, -20)), to = bitsOf (12.0f);
    // Positive floats sort in the same order as their bit patterns, so a constant step in bits
    // spreads the inputs evenly over the octaves. Each octave holds 2^23 patterns, which gives
    // about 3630 values at this step, each taken with both signs.
    for (std::uint32_t b = from; b < to; b += 2311)
        x.insert (x.end(), { floatOf (b), -floatOf (b) });
    const float inf = std::numeric_limits<float>::infinity();
    const float edge = std::ldexp (1.0f, -12);
    for (float v : { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, std::nextafter (edge, 0.0f), edge, std::nextafter (edge, 1.0f),
                     9.0f, 9.02f, 9.49f, 9.5f, 9.51f, 20.0f, 1.0e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN() })
        x.push_back (v);
    x.push_back (0.25f); // an odd length leaves a tail shorter than any vector
    return x;
}


// The kernel's mixing against the voice's loop: ramped, panned and added, with and without the
// right channel; rows not rendered stay as they were.
void expectMixedAsTheVoiceMixes (VoiceSimd::SubSampleBlock block, const std::vector<float>& waves)
{
    // The block arrives by value, so the ramp, gain and output fields set below leave the caller's
    // block unchanged. waves holds the unmixed sub-samples, F per row, one row after another.
    const int F = block.subSamples, rows = block.numSamples;
    std::vector<float> from ((size_t) rows), step ((size_t) rows);
    std::vector<float> start ((size_t) (rows * F));
    for (int i = 0; i < rows; ++i)
    {
        from[(size_t) i] = 0.013f * (float) i;
        // Every third row keeps a constant level and the others rise by 0.0071 over their F
        // sub-samples. With F = 4, row 1 goes from 0.013 to 0.0201 in steps of 0.001775.
        step[(size_t) i] = (i % 3 == 0 ? 0.0f : 0.0071f) / (float) F;
    }
    // The outputs start with a signal in them, so a kernel that overwrote instead of adding would
    // differ.
    for (size_t u = 0; u < start.size(); ++u)
        start[u] = 0.25f * std::sin (0.7f * (float) u);
    block.rampFrom = from.data();
    block.rampStep = step.data();
    block.gainL = 0.35355338f;
    block.gainR = 0.118f;
    for (const bool mirror : { true, false })
    {
        SCOPED_TRACE (mirror ? "left only" : "both channels");
        auto expectedL = start, expectedR = start;
        for (int i = 0; i < rows; ++i)
            for (int u = 0; block.render[i] && u < F; ++u)
            {
                const size_t at = (size_t) (i * F + u);
                const float ramp = from[(size_t) i] + (float) (u + 1) * step[(size_t) i];
                // With mirror set only the left side is expected to change, so the right must come
                // back exactly as it started. Both branches multiply wave by ramp first and then
                // by the gain, because another grouping could round differently and fail the bit
                // comparison.
                if (mirror)
                {
                    expectedL[at] += waves[at] * ramp * block.gainL;
                    continue;
                }
                const float y = waves[at] * ramp;
                expectedL[at] += y * block.gainL;
                expectedR[at] += y * block.gainR;
            }
        block.mirror = mirror;
        forEachTarget ([&]
        {
            // Mixing adds in place, so each target needs fresh copies of the starting content.
            auto left = start, right = start;
            block.outL = left.data();
            block.outR = right.data();
            VoiceSimd::renderSubSamples (block);
            EXPECT_EQ (mismatches (left, expectedL), 0);
            EXPECT_EQ (mismatches (right, expectedR), 0);
        });
    }
}
} // namespace

TEST (VoiceSimd, DriveIsDoubleTanhRoundedToFloatOnEveryInstructionSet)
{
    const auto input = driveInputs();
    for (const float drive : { 1.0f, 1.8f, 6.5f })
    {
        std::vector<float> expected (input.size());
        // The first tanh is rounded to float before the multiplication by drive, and the kernel
        // must round at the same points. For an infinite input the first stage gives 1, so a drive
        // of 1.8 ends at tanh(1.8), about 0.947.
        for (size_t i = 0; i < input.size(); ++i)
            expected[i] = tanhRounded (tanhRounded (input[i]) * drive);
        forEachTarget ([&]
        {
            auto y = input;
            VoiceSimd::drive (y.data(), (int) y.size(), drive);
            EXPECT_EQ (mismatches (y, expected), 0) << "drive " << drive;
        });
    }
}

TEST (VoiceSimd, SubSampleKernelRendersAsTheOscillator)
{
    // Saw, Pulse and Supersaw at the reference rate and on the 48 kHz grid, neutral and kinked
    // shapes, the pitch from standstill to the top, every factor.
    struct Setup
    {
        double rate;
        int factor;
    };
    const Setup setups[] = { { 48000.0, 4 }, { 48000.0, 8 }, { 44100.0, 8 }, { 96000.0, 2 }, { 192000.0, 1 } };
    const float shapes[] = { 0.5f, 0.0f, 0.31f, 0.93f, 1.0f };
    for (const auto& s : setups)
        for (const auto w : { Osc::Saw, Osc::Pulse, Osc::Supersaw })
        {
            SCOPED_TRACE (testing::Message() << "wave " << (int) w << " rate " << s.rate << " factor " << s.factor);
            // One oscillator runs through all rows as consecutive host samples, so its phases
            // carry over from row to row.
            Osc o;
            o.waveform = w;
            o.prepare (s.rate);
            o.configureForPath (true, s.rate * s.factor, s.rate);
            o.startNote (0.37f, 0.81f, false);

            const int F = s.factor, rows = VoiceSimd::SubSampleBlock::maxRows;
            VoiceSimd::SubSampleBlock block;
            block.waveform = (int) w;
            block.numSamples = rows;
            block.subSamples = F;
            std::vector<float> expected ((size_t) (rows * F), 0.0f), rendered = expected;
            for (int i = 0; i < rows; ++i)
            {
                // The test for 5 comes first, so row 35 stands still although it is also a
                // multiple of 7. Row 7 gets 30000 Hz, and row 1 about 64.5 Hz.
                const float hz = i % 5 == 0 ? 0.0f : i % 7 == 0 ? 30000.0f : 55.0f * std::exp2 (0.23f * (float) i);
                o.setFrequency (hz);
                o.beginOversampledSample (F);
                o.shape = shapes[i % 5];
                // Rows 3, 14, 25 and so on are skipped. Their expected values stay 0, so a kernel
                // that wrote to them would be caught.
                block.render[i] = i % 11 != 3; // some rows left as they are
                // The row's inputs are taken after beginOversampledSample has set up the step for
                // the new pitch, and before the oscillator renders, so both sides start from the
                // same state.
                block.start[i] = o.stepPhase;
                block.start2[i] = o.stepPhase2;
                block.sub[i] = o.subIncrement;
                block.shape[i] = o.shape;
                if (block.render[i])
                    o.renderSubSamples (expected.data() + i * F, F, nullptr);
                o.endOversampledSample();
            }
            forEachTarget ([&]
            {
                // Cleared for each target, otherwise a kernel that wrote nothing would pass on the
                // output of the target before it.
                std::fill (rendered.begin(), rendered.end(), 0.0f);
                block.out = rendered.data();
                VoiceSimd::renderSubSamples (block);
                EXPECT_EQ (mismatches (rendered, expected), 0);
            });
            expectMixedAsTheVoiceMixes (block, expected);
        }
}

TEST (VoiceSimd, AlignSumsEverySampleInOrder)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    // The sum reaches back to blep[o - p], at most 14 samples before the start with 15 taps, so 16
    // samples of history keep those reads inside the vector.
    constexpr int history = 16, most = 256;
    std::vector<float> smooth (most), blep (history + most), fold (most), kernel (15);
    for (auto* v : { &smooth, &blep, &fold, &kernel })
        for (auto& x : *v)
            x = value (random);

    for (int taps = 1; taps <= 15; taps += 2)
        for (const int length : { 0, 1, 7, 9, 31, 250, most })
            for (const bool withFold : { false, true })
            {
                SCOPED_TRACE (testing::Message() << taps << " taps, " << length << " samples, fold " << withFold);
                VoiceSimd::AlignBlock a;
                a.smooth = smooth.data();
                a.blep = blep.data() + history;
                a.fold = withFold ? fold.data() : nullptr;
                a.kernel = kernel.data();
                a.taps = taps;
                a.length = length;
                std::vector<float> expected ((size_t) length), out ((size_t) length);
                for (int o = 0; o < length; ++o)
                {
                    // Float addition depends on order, so the kernel has to add in this one to
                    // match bit for bit: the smooth part, the taps from p = 0 upwards, then the
                    // fold.
                    float sum = a.smooth[o];
                    for (int p = 0; p < taps; ++p)
                        sum += a.kernel[p] * a.blep[o - p];
                    expected[(size_t) o] = withFold ? sum + a.fold[o] : sum;
                }
                forEachTarget ([&]
                {
                    a.out = out.data();
                    VoiceSimd::align (a);
                    EXPECT_EQ (mismatches (out, expected), 0);
                });
            }
}
