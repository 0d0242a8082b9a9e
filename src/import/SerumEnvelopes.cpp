#include "import/SerumSteps.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
float srKnobTime (double seconds, float offset)
{
    if (! (std::abs (offset) >= 1.0e-9f))
        return float (seconds);
    const double n = std::pow (std::max (seconds, 0.0) / 32.0, 0.2);
    const double moved = std::clamp (n + double (offset), 0.0, 1.0);
    return float (32.0 * std::pow (moved, 5.0));
}

void srAmpEnvelope (Builder& b, const SrEnv& e)
{
    b.env ("amp", e.attack, e.decay * 0.61f + e.hold, std::pow (std::clamp (e.sustain, 0.0f, 1.0f), 1.9f), e.release * 0.63f);
}

void srFilterEnvelope (Builder& b, const SrEnv& e, float amount)
{
    b.set ("filter_env_semis", clampValue (amount * 136.8f, -96.0f, 96.0f));
    b.env ("fenv", e.attack, e.decay * 0.5f + e.hold, e.sustain, e.release * 0.63f);
}

void srIdleFilterEnvelope (Builder& b) { b.env ("fenv", 0.001f, 1.0f, 0.0f, 0.015f); }
} // namespace PresetImport
