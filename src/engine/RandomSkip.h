#pragma once

#include <juce_core/juce_core.h>

namespace Corvelle
{
// Moves a juce::Random on by `draws` values, exactly as that many nextInt() or nextFloat() calls
// would (each of them steps the framework's 48-bit linear congruential generator once), without
// forming the values: a silent noise source keeps its place in its sequence for next to nothing.
inline void skipRandomDraws (juce::Random& random, int draws) noexcept
{
    auto seed = (juce::uint64) random.getSeed();
    for (int i = 0; i < draws; ++i)
        seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
    random.setSeed ((juce::int64) seed);
}
} // namespace Corvelle
