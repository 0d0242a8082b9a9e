#pragma once

#include <juce_core/juce_core.h>

// Decibel text of a meter reading: "–" for none (at or below -120 dB, or not finite), otherwise
// one decimal with a true minus sign, "+" for positive values and "0.0" for zero.
juce::String levelText (float db);
