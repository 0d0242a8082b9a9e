/*
 * Formats a decibel reading by rounding once to whole tenths, so sign and digits agree: -0.04
 * gives "0.0" without a minus.
 */
#include "editor/LevelText.h"

#include <cmath>

juce::String levelText (float db)
{
    if (! std::isfinite (db) || db <= -120.0f)
        return juce::String::fromUTF8 ("\xe2\x80\x93");
    const long long tenths = std::llround ((double) db * 10.0);
    const auto digits = juce::String (std::llabs (tenths) / 10) + "." + juce::String (std::llabs (tenths) % 10);
    if (tenths < 0)
        return juce::String::fromUTF8 ("\xe2\x88\x92") + digits;
    return tenths > 0 ? "+" + digits : digits;
}
