#pragma once

#include "import/ImportPatch.h"

#include <vector>

namespace PresetImport
{
// Reads Spire's binary files (".sbf" banks and ".spf" records; the content decides which) and
// appends one translated sound per preset. `name` is the file name without extension.
bool importSpire (const juce::MemoryBlock& data, const juce::String& name, const juce::String& bank,
                  std::vector<Patch>& out, juce::String& error);

// Reads one Spire JSON preset (".spf2").
bool importSpireJson (const juce::String& text, const juce::String& name, const juce::String& bank,
                      std::vector<Patch>& out, juce::String& error);
} // namespace PresetImport
