#pragma once

// Times of the framework's millisecond counter (32 bits, wrapping about every 49.7 days). A
// transient text stores when it expires; comparing through the signed difference keeps that
// right across the wrap, where a plain "now >= expiry" would clear it at once or never.
#include <juce_core/juce_core.h>

namespace Expiry
{
inline juce::uint32 after (juce::uint32 now, int durationMs) noexcept
{
    return now + (juce::uint32) durationMs;
}

inline bool reached (juce::uint32 now, juce::uint32 expiry) noexcept
{
    return (juce::int32) (now - expiry) >= 0;
}
} // namespace Expiry
