// Loads the built VST3 through JUCE's plug-in hosting, as a host would, and checks what a host sees.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TW_VST3_PATH);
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

    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 131);

    juce::StringArray ids;
    for (auto* p : params)
    {
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (withId, nullptr);
        ids.add (withId->getParameterID());
        EXPECT_TRUE (p->getName (100).isNotEmpty());
    }
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), 131);

    // It renders a block without trouble.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    plugin->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    plugin->releaseResources();
}
