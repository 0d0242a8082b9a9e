#pragma once

// The accessible title of a control from its section and label: "FILTER ENVELOPE" and "Attack"
// give "Filter Envelope Attack". Words "LFO", "OSC", "A/B", "/" and numbers keep their case.
#include <juce_core/juce_core.h>

juce::String controlTitle (const juce::String& section, const juce::String& label);
