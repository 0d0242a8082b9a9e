#pragma once

// The window's ".preset" files: where a name goes in the presets folder, the extension a chosen
// file gets, and the writer (the parameter tree without the instance's session properties, as
// CR LF XML through a temporary file flushed to disk before it replaces the target).
#include <juce_core/juce_core.h>

class CorvelleAudioProcessor;

namespace PresetFiles
{
// root/<name>.preset with the name made a legal file name (no separators, no leading dots), so
// a name read from a file never leads outside root; "Preset" when nothing usable is left.
juce::File fileInRoot (const juce::File& root, const juce::String& presetName);

// The file the save dialog offers: the user preset file the sound came from (its id names an
// existing ".preset" file below root, outside the imported presets), so that saving again replaces
// that file after the usual question and keeps the name; else fileInRoot of the preset name.
// Offering the name-based file there would save a second file whenever the name is not a legal
// file name as it stands ("#", "/", a leading dot), and rename the sound after it.
juce::File offeredFile (const juce::File& root, const juce::String& presetId, const juce::String& presetName);

// The file that a chosen name is saved as: kept when it ends in ".preset" (ignoring case); a file
// type after the last dot is replaced ("03_My_Bass.txt" becomes "03_My_Bass.preset"); anything else
// gets ".preset" appended, for a dot that belongs to the name ("Bass v1.2", "Dr. Pad").
juce::File withPresetExtension (const juce::File& chosen);

// Writes the processor's current sound to file; false when the tree or the write fails.
bool write (CorvelleAudioProcessor& processor, const juce::File& file);
} // namespace PresetFiles
