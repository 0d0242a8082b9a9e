// A halfband stage run over blocks (the lane kernels where the CPU has them) gives what the same
// stage gives sample by sample, to the bit: every coefficient count, block lengths around the
// kernels' limits, states carried across blocks and channels, and every instruction set the
// machine offers.
#include "engine/HalfbandDesign.h"
#include "engine/HalfbandStage.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <random>
#include <vector>

using namespace Corvelle;

namespace
{
// Block lengths (outputs) in the order they are run: short ones run sample by sample, long ones
// cross the kernels' chunks, odd ones leave pipelines part-filled.
const std::vector<int> blockLengths { 8, 1, 9, 37, 3, 128, 129, 300, 8, 64 };

std::vector<float> noise (size_t n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> v (n);
    for (auto& x : v)
        x = u (gen);
    return v;
}

HalfbandStage designedStage (int numCoefs)
{
    double coefs[HalfbandDesign::maxCoefs] {};
    HalfbandDesign::design (coefs, numCoefs, 0.1);
    HalfbandStage s;
    s.setCoefficients (coefs, numCoefs);
    return s;
}

void expectSameStates (const HalfbandStage& a, const HalfbandStage& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < HalfbandStage::maxCoefs; ++i)
        {
            ASSERT_EQ (a.xMem[ch][i], b.xMem[ch][i]) << "channel " << ch << " section " << i;
            ASSERT_EQ (a.yMem[ch][i], b.yMem[ch][i]) << "channel " << ch << " section " << i;
        }
}

// Runs check (blocks, samples, channel, length, seed) for every block length on both channels of
// two stages of numCoefs sections, then compares the stages' states.
template <class Check>
void overBlocks (int numCoefs, unsigned seed, const Check& check)
{
    auto blocks = designedStage (numCoefs);
    auto samples = designedStage (numCoefs);
    for (int length : blockLengths)
        for (int ch = 0; ch < 2; ++ch)
            check (blocks, samples, ch, length, seed++);
    expectSameStates (blocks, samples);
}

void checkDecimation (int numCoefs)
{
    overBlocks (numCoefs, 1, [] (HalfbandStage& blocks, HalfbandStage& samples, int ch, int length, unsigned seed)
    {
        const auto in = noise ((size_t) (2 * length + 1), seed);
        auto buffer = in;
        ASSERT_EQ (blocks.decimate (ch, buffer.data(), (int) buffer.size()), length);
        for (int j = 0; j < length; ++j)
            ASSERT_EQ (buffer[(size_t) j], samples.decimate (ch, in[(size_t) (2 * j)], in[(size_t) (2 * j + 1)]))
                << "length " << length << " output " << j;
    });
}

void checkInterpolation (int numCoefs)
{
    overBlocks (numCoefs, 100, [] (HalfbandStage& blocks, HalfbandStage& samples, int ch, int length, unsigned seed)
    {
        const auto in = noise ((size_t) length, seed);
        std::vector<float> out ((size_t) (2 * length));
        ASSERT_EQ (blocks.interpolate (ch, in.data(), out.data(), length), 2 * length);
        for (int j = 0; j < length; ++j)
        {
            float a = 0, b = 0;
            samples.interpolate (ch, in[(size_t) j], a, b);
            ASSERT_EQ (out[(size_t) (2 * j)], a) << "length " << length << " input " << j;
            ASSERT_EQ (out[(size_t) (2 * j + 1)], b) << "length " << length << " input " << j;
        }
    });
}
} // namespace

TEST (HalfbandStageBlocks, MatchSampleBySampleOnEveryInstructionSet)
{
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        SCOPED_TRACE (hwy::TargetName (target));
        hwy::SetSupportedTargetsForTest (target);
        for (int n = 0; n <= HalfbandStage::maxCoefs; ++n)
        {
            SCOPED_TRACE (n);
            checkDecimation (n);
            checkInterpolation (n);
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}

// Silence stays exact zeros through the lanes (no stray value from an unused lane).
TEST (HalfbandStageBlocks, SilenceStaysExactZero)
{
    for (int n : { 3, 8, 9, 16 })
    {
        auto s = designedStage (n);
        std::vector<float> buffer (512, 0.0f), out (512, 1.0f);
        s.decimate (0, buffer.data(), 512);
        s.interpolate (1, buffer.data(), out.data(), 256);
        for (int j = 0; j < 256; ++j)
        {
            ASSERT_EQ (buffer[(size_t) j], 0.0f);
            ASSERT_EQ (out[(size_t) j], 0.0f);
        }
    }
}
