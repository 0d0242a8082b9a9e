#pragma once

// Helpers for the import tests: sounds as value maps, factory presets as value maps, and a turn of
// the message loop for code that posts to the message thread.
#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <map>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // the framework's own loop step
}

namespace importkit
{
using Values = std::map<juce::String, float>;

// Handles every message waiting on the message thread (call there).
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// A factory preset completed as a loaded preset would be.
inline Values factoryValues (int index)
{
    Values values;
    CorvelleAudioProcessor processor;
    const auto xml = CorvelleAudioProcessor::getFactoryPresetXml (index);
    if (xml == nullptr)
        return values;
    const auto tree = processor.completeLoadedState (juce::ValueTree::fromXml (*xml), true);
    for (const auto& child : tree)
        if (child.hasType ("PARAM"))
            values[child.getProperty ("id").toString()] = (float) (double) child.getProperty ("value");
    return values;
}

// A sound that draws random numbers everywhere it can: noise, free unison phases, an S&H LFO.
inline Values restlessSound()
{
    return { { "noise_level", 0.4f }, { "osc1_unison", 1.0f }, { "unison_voices", 5.0f }, { "unison_free", 1.0f },
             { "lfo_shape", 4.0f },   { "lfo_rate", 9.0f },    { "lfo_depth", 1.0f },     { "mod1_src", 1.0f },
             { "mod1_dst", 1.0f },    { "mod1_amt", 0.6f } };
}

// Every source silent.
inline Values silentSound()
{
    Values v;
    for (const char* id : { "osc1_level", "osc2_level", "osc3_level", "osc4_level", "sub_level", "noise_level" })
        v[id] = 0.0f;
    return v;
}
} // namespace importkit
