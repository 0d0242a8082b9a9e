#pragma once

#include <juce_core/juce_core.h>

namespace Corvelle
{
// Moves a juce::Random on by `draws` values, exactly as that many nextInt() or nextFloat() calls
// would (each of them steps the framework's 48-bit linear congruential generator once), without
// forming the values: a silent noise source keeps its place in its sequence for next to nothing.
inline void skipRandomDraws (juce::Random& random, int draws) noexcept
{
    // One step is s -> a s + c; 2^k steps combine into one such step, found by squaring, so the
    // jump costs a few products per bit of `draws`. Sums and products mod 2^64 reduce to mod 2^48.
    juce::uint64 stepMul = 0x5deece66dULL, stepAdd = 11, jumpMul = 1, jumpAdd = 0;
    for (auto left = (juce::uint32) juce::jmax (draws, 0); left != 0; left >>= 1)
    {
        if ((left & 1) != 0)
        {
            jumpMul *= stepMul;
            jumpAdd = jumpAdd * stepMul + stepAdd;
        }
        stepAdd *= stepMul + 1;
        stepMul *= stepMul;
    }
    const auto seed = (juce::uint64) random.getSeed();
    random.setSeed ((juce::int64) ((jumpMul * seed + jumpAdd) & 0xffffffffffffULL));
}
} // namespace Corvelle
