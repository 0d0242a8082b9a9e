#pragma once

// Small helpers shared by the edit-history and sound-slot tests: user actions as a window or a
// host performs them (a drag is a gesture around value changes), and whole-sound comparisons.
#include "processor/PluginProcessor.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace historykit
{
inline juce::RangedAudioParameter& param (CorvelleAudioProcessor& p, const char* id)
{
    auto* q = p.apvts.getParameter (id);
    jassert (q != nullptr);
    return *q;
}

// One drag of a control through the given normalised values.
inline void drag (CorvelleAudioProcessor& p, const char* id, std::initializer_list<float> values)
{
    auto& q = param (p, id);
    q.beginChangeGesture();
    for (float v : values)
        q.setValueNotifyingHost (v);
    q.endChangeGesture();
}

inline void drag (CorvelleAudioProcessor& p, const char* id, float value)
{
    drag (p, id, { value });
}

// The normalised value of every parameter, in host order.
inline std::vector<float> sound (CorvelleAudioProcessor& p)
{
    std::vector<float> v;
    for (auto* q : p.getParameters())
        v.push_back (q->getValue());
    return v;
}

inline std::unique_ptr<juce::XmlElement> presetDoc (std::initializer_list<std::pair<const char*, const char*>> params)
{
    auto root = std::make_unique<juce::XmlElement> ("PARAMETERS");
    for (const auto& [id, value] : params)
    {
        auto* e = root->createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", value);
    }
    return root;
}

// A user's load from the window: one undoable step.
inline bool loadAsUser (CorvelleAudioProcessor& p, const juce::XmlElement& doc, const juce::String& name,
                        const juce::String& key = {})
{
    return p.loadPresetUndoable ([&] { return p.loadPresetXml (doc, name); }, key);
}

inline const EditHistory::Stack& stackOf (CorvelleAudioProcessor& p, int slot)
{
    return p.history.stacks[(size_t) slot];
}

inline juce::MemoryBlock stateOf (CorvelleAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}
// A processor whose history reports its status texts into `status`, as the window would show them.
class HistoryFixture : public ::testing::Test
{
protected:
    CorvelleAudioProcessor p;
    EditHistory& h = p.history;
    std::vector<juce::String> status;

    void SetUp() override
    {
        p.onHistoryStatus = [this] (const juce::String& s) { status.push_back (s); };
    }
};
} // namespace historykit
