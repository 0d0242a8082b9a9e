#pragma once

#include <juce_core/juce_core.h>

namespace Corvelle
{
// The eight oscillator waves as the wave parameters list them; index i is waveform choice i.
// The oscillator maps a choice to its waveform through these names, the parameter layout and
// the window show them.
const juce::StringArray& waveNames();
} // namespace Corvelle
