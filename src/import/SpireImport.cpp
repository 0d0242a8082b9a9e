#include "import/SpireImport.h"

namespace PresetImport
{
// Placeholders until the Spire readers arrive.
bool importSpire (const juce::MemoryBlock&, const juce::String&, const juce::String&, std::vector<Patch>&,
                  juce::String& error)
{
    error = "Spire presets not supported yet";
    return false;
}

bool importSpireJson (const juce::String&, const juce::String&, const juce::String&, std::vector<Patch>&,
                      juce::String& error)
{
    error = "Spire presets not supported yet";
    return false;
}
} // namespace PresetImport
