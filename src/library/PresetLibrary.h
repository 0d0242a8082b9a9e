#pragma once

#include <juce_core/juce_core.h>

// The process-wide catalogue of presets. For now it only resolves its folders; scanning,
// favourites and search come with the library itself.
class PresetLibrary
{
public:
    PresetLibrary();

    // CW_PRESET_DIR when it holds an absolute path, else "Presets" in the user's documents folder.
    const juce::File& getPresetsRoot() const noexcept { return presetsRoot; }

    // The data folder: CW_DATA_DIR when it holds an absolute path (read on every call), else
    // "TonewardenPro" in the user's application-data folder, migrated from the former name.
    // Creates nothing.
    static juce::File getDefaultDataFolder();

private:
    juce::File presetsRoot;
};

// Holder for juce::SharedResourcePointer: the first processor creates the library, the last frees it.
struct SharedPresetLibrary
{
    PresetLibrary library;
};
