#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"

CorvelleAudioProcessorEditor::CorvelleAudioProcessorEditor (CorvelleAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    processor.editorOpen.store (true);
    setSize (960, 600);
}

CorvelleAudioProcessorEditor::~CorvelleAudioProcessorEditor()
{
    processor.editorOpen.store (false);
}

void CorvelleAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15181d));
}
