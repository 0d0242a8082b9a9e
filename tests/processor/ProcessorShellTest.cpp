/*
 * Checks the plug-in from the host's side: what it says about itself, which output layouts it
 * takes and how many notes sound at once. The tests create it through createPluginFilter, the
 * entry point that JUCE wrappers use, and own the result. Only the polyphony test casts to the
 * concrete class, to set the quality and count the voices directly.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, AnswersTheHostAsAnInstrument)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    EXPECT_EQ (p->getName(), "Tonewarden Pro");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_DOUBLE_EQ (p->getTailLengthSeconds(), 2.0);
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_TRUE (p->hasEditor());
}

TEST (ProcessorShell, AcceptsMonoAndStereoOutputsOnly)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    // Builds a layout of output buses alone, which suits an instrument without inputs.
    auto layoutWith = [] (std::initializer_list<juce::AudioChannelSet> outputs)
    {
        juce::AudioProcessor::BusesLayout layout;
        for (const auto& set : outputs)
            layout.outputBuses.add (set);
        return layout;
    };
    EXPECT_TRUE (p->checkBusesLayoutSupported (layoutWith ({ juce::AudioChannelSet::stereo() })));
    EXPECT_TRUE (p->checkBusesLayoutSupported (layoutWith ({ juce::AudioChannelSet::mono() })));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layoutWith ({ juce::AudioChannelSet::create5point1() })));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layoutWith ({ juce::AudioChannelSet::disabled() })));
    // Here there is no output bus at all, unlike the disabled case above, which has a bus without
    // channels.
    EXPECT_FALSE (p->checkBusesLayoutSupported (layoutWith ({})));
}

TEST (ProcessorShell, PolyPlaysSixteenOfSeventeenHeldNotes)
{
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto& p = dynamic_cast<CorvelleAudioProcessor&> (*plugin);
    for (auto quality : { Corvelle::Quality::ECO, Corvelle::Quality::STANDARD })
    {
        p.qualityLevel = quality;
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Seventeen different notes, 40 to 72 in steps of two, start 10 samples apart within one
        // block, so none repeats another and the last one has to take a voice.
        for (int k = 0; k < 17; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 2 * k, (juce::uint8) 90), k * 10);
        p.processBlock (buffer, midi);
        // Without this the same note-ons would be played again in each of the following blocks. No
        // note-off is sent, so the notes stay held.
        midi.clear();
        for (int i = 0; i < 10; ++i)  // the stolen note's fade-out ends within 5 ms
            p.processBlock (buffer, midi);
        EXPECT_EQ (p.uiVoiceCount.load(), 16);
        // Counts the voices themselves, to check the number published for the window against the
        // real state.
        int active = 0;
        for (auto* v : p.voiceList)
            active += v->isVoiceActive() ? 1 : 0;
        EXPECT_EQ (active, 16);
    }
}
