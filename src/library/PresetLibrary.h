#pragma once

#include <juce_core/juce_core.h>

// The process-wide catalogue of presets. For now it only knows its folders.
class PresetLibrary
{
public:
    PresetLibrary();

    const juce::File& getPresetsRoot() const noexcept { return presetsRoot; }

    // The data folder: CW_DATA_DIR when it holds an absolute path (read on every call), else the
    // user's data folder, migrated from the product's former name. Creates nothing.
    static juce::File getDefaultDataFolder();

private:
    juce::File presetsRoot;
};

// Holder for juce::SharedResourcePointer: the first processor creates the library, the last frees it.
struct SharedPresetLibrary
{
    PresetLibrary library;
};
