#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class CorvelleAudioProcessor;

// The plug-in window. While it exists the processor measures loudness for the meters.
class CorvelleAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit CorvelleAudioProcessorEditor (CorvelleAudioProcessor&);
    ~CorvelleAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    CorvelleAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelleAudioProcessorEditor)
};
