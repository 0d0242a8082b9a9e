#pragma once

// Value texts of the window's knobs and faders, by unit: what a value reads as ("2.50 kHz",
// "+7 st", "1/8 T") and what typed text means ("2.5k", "120 ms", "off"). No window needed.
#include <juce_core/juce_core.h>

#include <optional>

// The unit of a slider, stored on it as the integer component property "unit".
enum class ValueUnit
{
    plain = 0,
    percent,
    hertz,
    seconds,
    semitones,
    cents,
    count,
    factor,
    bipolarPercent,
    semitonesFine,
    highPassHertz,
    glideSeconds,
    noteValue,
    pitchBend,
    detuneCents,
    fineFactor,
    truePeakDecibels
};

namespace ValueText
{
inline constexpr int numUnits = 17;

// A stored "unit" property as a unit; anything outside 1..16 is plain.
ValueUnit unitFromProperty (int property);

// The display text of v in the unit.
juce::String format (double v, ValueUnit unit);

// The value that typed text means in the unit (before it is limited to a control's range), or
// nothing when the text is not a value. A note value gives the knob position (0..17).
std::optional<double> parse (const juce::String& text, ValueUnit unit);
} // namespace ValueText
