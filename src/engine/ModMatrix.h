#pragma once

#include "engine/ModRouting.h"

#include <array>

namespace Corvelle
{
// One sample's modulation sources, as the matrix reads them.
struct ModSourceValues
{
    float lfo1, lfo2, ampEnv, filterEnv, velocity, modWheel, modSeq;
    const std::array<float, 4>& macros;

    // The value of a stored source number; a number outside the list reads 0.
    float valueOf (int stored) const noexcept
    {
        switch (static_cast<ModSource> (stored))
        {
            case ModSource::lfo1:      return lfo1;
            case ModSource::lfo2:      return lfo2;
            case ModSource::ampEnv:    return ampEnv;
            case ModSource::filterEnv: return filterEnv;
            case ModSource::velocity:  return velocity;
            case ModSource::modWheel:  return modWheel;
            case ModSource::macro1: case ModSource::macro2: case ModSource::macro3: case ModSource::macro4:
                return macros[(size_t) (stored - toInt (ModSource::macro1))];
            case ModSource::modSeq:    return modSeq;
            case ModSource::none:
            default:                   return 0.0f;
        }
    }
};

// What the slots add to each destination in one sample.
struct ModSums
{
    float cutoff = 0.0f;    // Hz
    float resonance = 0.0f;
    float pitch = 0.0f;     // semitones, the four oscillators
    float detune = 0.0f;
    float amp = 0.0f;
    float shape[4] = { 0, 0, 0, 0 };
    float level[4] = { 0, 0, 0, 0 };

    // Adds v (amount times source) to a stored destination number; a number outside the list adds nothing.
    void add (int stored, float v) noexcept
    {
        switch (static_cast<ModDestination> (stored))
        {
            case ModDestination::cutoff:    cutoff += 6000.0f * v; break;
            case ModDestination::resonance: resonance += 0.6f * v; break;
            case ModDestination::pitch:     pitch += 12.0f * v; break;
            case ModDestination::detune:    detune += 0.04f * v; break;
            case ModDestination::amp:       amp += v; break;
            case ModDestination::osc1Shape: shape[0] += v; break;
            case ModDestination::osc2Shape: shape[1] += v; break;
            case ModDestination::osc3Shape: shape[2] += v; break;
            case ModDestination::osc4Shape: shape[3] += v; break;
            case ModDestination::osc1Level: level[0] += v; break;
            case ModDestination::osc2Level: level[1] += v; break;
            case ModDestination::osc3Level: level[2] += v; break;
            case ModDestination::osc4Level: level[3] += v; break;
            case ModDestination::none:
            case ModDestination::wavefold: // the rack's fold and width are not voice destinations
            case ModDestination::width:
            default: break;
        }
    }
};
} // namespace Corvelle
