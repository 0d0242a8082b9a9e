#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Sort key of a display text: lower case, and every run of ASCII digits padded with zeros to ten
// digits (leading zeros dropped first), so that "Pad 2" < "Pad 10" and "Pad 02" == "Pad 2" when
// keys compare byte by byte.
std::string naturalKey (const juce::String& text);
