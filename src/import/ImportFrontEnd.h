#pragma once

#include "import/ImportPatch.h"

#include <vector>

namespace PresetImport
{
// The one entry through which a file's bytes reach the importer: picks the reader by the name's
// extension, opens zip archives (also nested, within budgets) and appends every translated sound
// to `patches`. True when at least one sound was appended; otherwise `error` says why, in a few
// words for the user. Never throws.
bool importData (const juce::String& fileName, const juce::MemoryBlock& data, const juce::String& bank,
                 std::vector<Patch>& patches, juce::String& error);
} // namespace PresetImport
