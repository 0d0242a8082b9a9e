#pragma once

#include "import/ImportPatch.h"

#include <vector>

namespace PresetImport
{
// Reads one Serum 2 preset (".SerumPreset") and appends its translation. `name` is the file name
// without extension, for a preset that carries no name of its own.
bool importSerum (const juce::MemoryBlock& data, const juce::String& name, const juce::String& bank,
                  std::vector<Patch>& out, juce::String& error);
} // namespace PresetImport
