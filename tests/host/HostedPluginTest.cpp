// Loads the built VST3 through JUCE's plug-in hosting, as a host would, and checks what a host sees.
#include <juce_audio_processors/juce_audio_processors.h>

#include "common/ParameterFixture.h"

#include <gtest/gtest.h>

namespace
{
// Both failures come back as null with the reason in error: the message built here when the scan
// finds no type, or JUCE's own when creating the instance fails. The caller owns the result.
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TW_VST3_PATH);
    // Indexing an empty OwnedArray gives a null pointer, so found[0] may be dereferenced only
    // after this check.
    if (found.isEmpty())
    {
        error = "no plug-in found in " + juce::String (TW_VST3_PATH);
        return nullptr;
    }
    return format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

class HostedVst3 : public ::testing::Test
{
protected:
    // As a fixture member it outlives the test body, so a plug-in held in a local there is
    // destroyed while JUCE is still initialised.
    juce::ScopedJuceInitialiser_GUI juceInit;
};
} // namespace

TEST_F (HostedVst3, LoadsAsAnInstrumentWithItsParameters)
{
    juce::String error;
    auto plugin = loadVst3 (error);
    ASSERT_NE (plugin, nullptr) << error;

    const auto desc = plugin->getPluginDescription();
    EXPECT_EQ (desc.name, "Tonewarden Pro");
    EXPECT_TRUE (desc.isInstrument);
    EXPECT_EQ (desc.version, "0.7.0");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // The VST3 wrapper adds its bypass and MIDI-controller parameters; ours come first, in host order.
    const auto& params = plugin->getParameters();
    // Fatal, because the loop below indexes params up to kNumParams.
    ASSERT_GE (params.size(), fixture::kNumParams);
    for (int i = 0; i < fixture::kNumParams; ++i)
    {
        const auto& row = fixture::kTable[i];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (p, nullptr);

        // A VST3 parameter's number is derived from our text id, as the wrapper does it.
        const auto expectedNumber = (juce::uint32) juce::String (row.id).hashCode() & 0x7fffffffu;
        // The mask clears the sign bit, so a hash of -1 becomes 2147483647; the host reports the
        // number as decimal text.
        EXPECT_EQ (p->getParameterID(), juce::String (expectedNumber));
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), row.defaultText);
        // Without a maxText the row's last choice is expected, as normalised 1.0 selects it:
        // "A|B|C" gives "C".
        const juce::String maxText = row.maxText != nullptr ? juce::String (row.maxText)
                                                            : juce::StringArray::fromTokens (row.choices, "|", "").strings.getLast();
        EXPECT_EQ (p->getText (1.0f, 100), maxText);
        if (row.kind == fixture::K::Choice)
        {
            EXPECT_EQ (p->getNumSteps(), juce::StringArray::fromTokens (row.choices, "|", "").size());
        }
    }
    // Continues where the table ends, so an extra parameter with any other name fails and prints
    // that name.
    for (int i = fixture::kNumParams; i < params.size(); ++i)
        EXPECT_TRUE (params[i]->getName (100).startsWith ("MIDI CC") || params[i]->getName (100) == "Bypass")
            << params[i]->getName (100);

    // It renders a block without trouble.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    plugin->processBlock (buffer, midi);
    // Fails on NaN or infinity, not on silence, and stops at the first bad sample instead of
    // reporting up to 1024.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    plugin->releaseResources();
}
