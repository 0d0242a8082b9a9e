#pragma once

// The ".preset" files an import writes under "Imported"/source/bank of the output root: safe names,
// a numbered name beside a different preset of the same name, nothing written for an identical
// one, and every file complete before it takes its name.
#include "import/ImportJob.h"
#include "import/ImportRunContext.h"
#include "import/KnownPresetFiles.h"

#include <cstdint>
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

// A hash of what isSamePreset compares, never 0: two documents that it finds the same have the
// same fingerprint. Finds the files worth comparing; isSamePreset decides.
std::uint64_t presetFingerprint (const juce::XmlElement& preset, const ImportRunContext& context);

enum class PresetWrite
{
    written,
    identical, // an existing file already holds this preset
    failed     // reason says why
};

// What the writer asks of the names "base.preset" (k = 1) and "base k.preset" (k = 2 to 999) of a
// folder. Whatever the answers, a name is taken only where no file is.
class PresetNames
{
public:
    virtual ~PresetNames() = default;
    // The first name from k on worth looking at: names known to hold other presets are passed over.
    virtual int nextToLookAt (int k) { return k; }
    // True when a file (not a folder) holds name k.
    virtual bool holdsFile (int k, const juce::File& candidate) = 0;
    // True when the file at name k holds the preset being written.
    virtual bool holdsSame (int k, const juce::File& candidate) = 0;
    // The preset took name k.
    virtual void placed (int) {}
    // Another writer's file took name k after it was looked at.
    virtual void taken (int) {}
};

// Writes a preset's text into folder as "base.preset", or beside other files as the first free
// "base k.preset" (k from 2 to 999), through a hidden temporary file moved into place whole and
// only to a free name: a name that another writer takes first is judged as any existing file. A
// candidate that `names` finds holding this preset already: nothing is written, and `written`
// names that file.
PresetWrite writePresetText (const juce::File& folder, const juce::String& base, const juce::String& text,
                             PresetNames& names, juce::File& written, juce::String& reason);
// The same, looking at each candidate file on the disk and asking `holdsSame` of each.
PresetWrite writePresetText (const juce::File& folder, const juce::String& base, const juce::String& text,
                             const std::function<bool (const juce::File&)>& holdsSame, juce::File& written,
                             juce::String& reason);

// Writes the job's preset into importFolder/source/bank, choosing "name.preset" or "name k.preset".
// `known` keeps what the writes of one run learn of the names there, so that each file is read
// once per run however many sounds share its name. A file found holding the same sound under
// another source mark takes the job's mark, so that the next re-import knows the sound.
PresetWrite writeImportedPreset (const Job& job, const juce::File& importFolder, const ImportRunContext& context,
                                 KnownPresetFiles& known, juce::File& written, juce::String& reason);
} // namespace PresetImport
