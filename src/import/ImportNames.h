#pragma once

// The rules an import run applies to each translated sound before it keeps it: its name cleaned of
// bank numbering, bank separators and greetings dropped as placeholders, and the hash that finds
// the candidates of a repeat (SoundRepeats decides on the whole key).
#include "import/ImportPatch.h"

#include <cstdint>

namespace PresetImport
{
// Printable (Utf8Text::printable), trimmed, a numbering prefix of two or more digits and "_" or a space removed, "_" read as a space.
juce::String cleanImportName (const juce::String& name);

// True for names that hold no sound of their own: "---" separators, "Init" (with a number),
// "Thanks!", "Enjoy", "More at: ...". Takes a cleaned name.
bool isPlaceholderName (const juce::String& cleanedName);

// The same for two sounds of the same source, name and translated parameters (and, rarely, for
// two different ones: "丁乥" and "丂一" hash alike).
std::uint64_t soundHash (const Patch& patch);
} // namespace PresetImport
