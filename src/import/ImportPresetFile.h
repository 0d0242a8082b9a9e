#pragma once

// The ".preset" files an import writes under "Imported"/source/bank of the output root: safe names,
// a numbered name beside a different preset of the same name, nothing written for an identical
// one, and every file complete before it takes its name.
#include "import/ImportJob.h"
#include "import/ImportRunContext.h"

#include <functional>

namespace PresetImport
{
// One file or folder name from any text: printable (Utf8Text::printable), trimmed, without the characters that file systems or
// paths reserve, without leading dots ("." and ".." never name a folder), at most 80 characters
// and 240 bytes of UTF-8 (room for " 999.preset" within 255). "Untitled" when nothing is left.
juce::String safeFileName (const juce::String& name);

// The preset document of a job: the context's root tag, "presetName", "importNote" when there
// are notes, "importSource" when the job knows its source mark, and one "PARAM" per parameter in
// the processor's order.
std::unique_ptr<juce::XmlElement> buildPresetXml (const Job& job, const ImportRunContext& context);

// True when the existing document holds the same preset (missing parameters count as their defaults).
bool isSamePreset (const juce::XmlElement& existing, const juce::XmlElement& fresh, const ImportRunContext& context);

enum class PresetWrite
{
    written,
    identical, // an existing file already holds this preset
    failed     // reason says why
};

// Writes a preset's text into folder as "base.preset", or beside other files as the first free
// "base k.preset" (k from 2 to 999), through a hidden temporary file moved into place whole and
// only to a free name: a name that another writer takes first is judged as any existing file. A
// candidate that `holdsSame` accepts already holds this preset: nothing is written.
PresetWrite writePresetText (const juce::File& folder, const juce::String& base, const juce::String& text,
                             const std::function<bool (const juce::File&)>& holdsSame, juce::File& written,
                             juce::String& reason);

// Writes the job's preset into importFolder/source/bank, choosing "name.preset" or "name k.preset".
PresetWrite writeImportedPreset (const Job& job, const juce::File& importFolder, const ImportRunContext& context,
                                 juce::File& written, juce::String& reason);
} // namespace PresetImport
