#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace tw::test
{
// The audio of a WAV file (such as the render tool writes); empty when it cannot be read.
juce::AudioBuffer<float> readWavFile (const juce::File& file);
}
