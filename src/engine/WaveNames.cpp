/*
 * Builds the wave name list once, on first use, and shares it by reference.
 */
#include "engine/WaveNames.h"

namespace Corvelle
{
const juce::StringArray& waveNames()
{
    static const juce::StringArray names { "Saw", "Pulse", "Triangle", "Sine", "Supersaw", "Fold", "Glass", "Hollow" };
    return names;
}
} // namespace Corvelle
