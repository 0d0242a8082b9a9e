#pragma once

#include <juce_core/juce_core.h>

namespace PresetImport
{
// A file the import can read, judged by its name alone: one of the supported extensions in any
// letter case, and not one of the "._" resource-fork shadows that archivers leave behind.
bool isSupported (const juce::File& file);
bool isSupportedName (const juce::String& fileName);

// True for the extensions that hold many sounds (banks and archives); they are imported first.
bool isBankName (const juce::String& fileName);

// The bank a file's sounds belong to: a bank file or an archive names its own, any other file takes
// the name of the folder holding it.
juce::String bankFor (const juce::File& file);

// The lower-cased extension with its dot; empty when the name has none.
juce::String lowerExtension (const juce::String& fileName);

// The user's selection (files and folders, walked recursively) as the ordered import list: banks
// and archives first, natural path order, every path once. A walk stopped by the run's stop
// (importStopRequested) lists what it found until then.
juce::Array<juce::File> collectFiles (const juce::Array<juce::File>& selection);
} // namespace PresetImport
