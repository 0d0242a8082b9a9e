#include "library/PresetLibrary.h"

#include "processor/UserFolders.h"

PresetLibrary::PresetLibrary()
{
    presetsRoot = UserFolders::folderFromEnvironment ("CW_PRESET_DIR");
    if (presetsRoot == juce::File())
        presetsRoot = UserFolders::documents().getChildFile ("Presets");
}

juce::File PresetLibrary::getDefaultDataFolder()
{
    const auto fromEnvironment = UserFolders::folderFromEnvironment ("CW_DATA_DIR");
    if (fromEnvironment != juce::File())
        return fromEnvironment;
    return UserFolders::migrated (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                                  UserFolders::currentName, UserFolders::formerName);
}
