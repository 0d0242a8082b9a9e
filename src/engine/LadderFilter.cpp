/*
 * Derives the Eco ladder's coefficients from cutoff and resonance, and lets one Matched ladder
 * take over another's state.
 */
#include "engine/LadderFilter.h"

#include <algorithm>
#include <iterator>

namespace LadderFilter
{
void Eco::reset() noexcept
{
    for (auto& channel : state)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
}

void Eco::setCoefficients (float cutoff, float resonance) noexcept
{
    // prepare() sets both keys to -1, so a new rate gets past this test.
    if (cutoff == keyCutoff && resonance == keyResonance)
        return;
    keyCutoff = cutoff;
    keyResonance = resonance;
    const float fc = (float) std::clamp ((double) std::max (20.0f, cutoff) / rate, 0.0, 0.49);
    const float k4 = std::clamp (4.0f * resonance, 0.0f, 4.0f);
    g = fc * (1.8f - 0.8f * fc - fc * fc);
    k = k4 * (1.0f - 0.15f * fc * fc);
}

void Matched::carryStateFrom (const Matched& other) noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 4; ++i)
            channels[c].s[i] = other.channels[c].s[i];
        // With every slot equal, any index and delay read the same value, so index needs no
        // copying.
        for (auto& v : channels[c].ring)
            v = other.channels[c].s[3];
    }
}
} // namespace LadderFilter
