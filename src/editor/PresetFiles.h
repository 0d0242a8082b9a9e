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

// The chosen file with ".preset" appended unless it already ends so (ignoring case): "Bass v1.2"
// becomes "Bass v1.2.preset", never "Bass v1.preset".
juce::File withPresetExtension (const juce::File& chosen);

// Writes the processor's current sound to file; false when the tree or the write fails.
bool write (CorvelleAudioProcessor& processor, const juce::File& file);
} // namespace PresetFiles
