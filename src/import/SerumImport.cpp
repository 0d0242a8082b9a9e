#include "import/SerumImport.h"

namespace PresetImport
{
// Placeholder until the Serum 2 reader arrives.
bool importSerum (const juce::MemoryBlock&, const juce::String&, const juce::String&, std::vector<Patch>&,
                  juce::String& error)
{
    error = "Serum 2 presets not supported yet";
    return false;
}
} // namespace PresetImport
