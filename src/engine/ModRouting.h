#pragma once

namespace Corvelle
{
// A modulation slot's source, numbered as stored in presets and states and as the choice list
// ("None" .. "Mod Seq") orders them.
enum class ModSource : int
{
    none = 0,
    lfo1 = 1,
    lfo2 = 2,
    ampEnv = 3,
    filterEnv = 4,
    velocity = 5,
    modWheel = 6,
    macro1 = 7,
    macro2 = 8,
    macro3 = 9,
    macro4 = 10,
    modSeq = 11,
    last = modSeq
};

// A modulation slot's destination, numbered as stored and as the choice list ("None" .. "OSC4
// Level") orders them. Oscillators 3 and 4 came later, so their entries follow Wavefold and Width.
enum class ModDestination : int
{
    none = 0,
    cutoff = 1,
    resonance = 2,
    pitch = 3,
    detune = 4,
    amp = 5,
    osc1Shape = 6,
    osc2Shape = 7,
    osc1Level = 8,
    osc2Level = 9,
    wavefold = 10, // the voice leaves it alone
    width = 11,    // the voice leaves it alone
    osc3Shape = 12,
    osc4Shape = 13,
    osc3Level = 14,
    osc4Level = 15,
    last = osc4Level
};

// Destinations of oscillators 1 to 4's shape and level, in oscillator order.
constexpr ModDestination oscShapeDestinations[] { ModDestination::osc1Shape, ModDestination::osc2Shape,
                                                  ModDestination::osc3Shape, ModDestination::osc4Shape };
constexpr ModDestination oscLevelDestinations[] { ModDestination::osc1Level, ModDestination::osc2Level,
                                                  ModDestination::osc3Level, ModDestination::osc4Level };

// The macro source of macro k (0..3).
constexpr ModSource macroSource (int k) noexcept { return static_cast<ModSource> ((int) ModSource::macro1 + k); }

constexpr int toInt (ModSource s) noexcept { return static_cast<int> (s); }
constexpr int toInt (ModDestination d) noexcept { return static_cast<int> (d); }
} // namespace Corvelle
