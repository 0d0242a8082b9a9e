#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Placeholder: the full 131-parameter table replaces this file.
struct ParameterLayout
{
    enum AP : int
    {
        numParams = 0
    };

    static juce::AudioProcessorValueTreeState::ParameterLayout create();
    static const std::array<const char*, (size_t) numParams>& names();
};
