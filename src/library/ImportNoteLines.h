#pragma once

#include <juce_core/juce_core.h>

// The notes an import wrote into a preset file's root attribute "importNote", one line per note.
namespace ImportNoteLines
{
// Splits at ";", trims, drops empty pieces and starts each line with a capital letter.
juce::StringArray split (const juce::String& importNote);

// The lines of the file's root element only, read by the preset text scan's reader of start tags;
// none when the file cannot be read or its start tag has no end. Reads at most the file's first 64 KiB.
juce::StringArray read (const juce::File& file);

// The same for the first bytes of a document.
juce::StringArray readFromText (const char* data, size_t size);
} // namespace ImportNoteLines
