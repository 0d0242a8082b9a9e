#include "processor/PluginProcessor.h"

// Placeholder until preset loading lands: no factory list, nothing loads.
juce::StringArray CorvelleAudioProcessor::getFactoryPresetNames()
{
    return {};
}

bool CorvelleAudioProcessor::loadFactoryPreset (int)
{
    return false;
}

bool CorvelleAudioProcessor::loadPresetFromFile (const juce::File&)
{
    return false;
}
