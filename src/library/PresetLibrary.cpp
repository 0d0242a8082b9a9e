#include "library/PresetLibrary.h"

PresetLibrary::PresetLibrary()
{
}

juce::File PresetLibrary::getDefaultDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("TonewardenPro");
}
