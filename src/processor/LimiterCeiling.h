#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace Corvelle
{
// The limiter ceiling as stored and applied: -6.0..0.0 dBTP in steps of 0.1 (halves away from
// zero); a value that is not finite gives the default -1.0.
inline float roundLimiterCeiling (double dB)
{
    if (! std::isfinite (dB))
        return -1.0f;
    const float rounded = (float) std::round (dB * 10.0) / 10.0f;
    return std::clamp (rounded, -6.0f, 0.0f);
}

// The ceiling as the state stores it: one digit after the point, never "-0.0" (a ceiling of
// -0.04 is the 0.0 it rounds to).
inline juce::String limiterCeilingText (float dB)
{
    if (! std::isfinite (dB))
        dB = -1.0f;
    const float rounded = (float) std::round ((double) dB * 10.0) / 10.0f + 0.0f;
    return juce::String (rounded, 1);
}
} // namespace Corvelle
