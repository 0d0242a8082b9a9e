#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "library/PresetLibrary.h"
#include "processor/ParameterLayout.h"
#include "processor/Quality.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CorvelleAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorParameter::Listener
{
public:
    using AP = ParameterLayout::AP;
    static constexpr int numParams = (int) ParameterLayout::numParams;

    // Shared with running imports so that it outlives the processor while one still holds it.
    struct ImportShared
    {
        std::atomic<bool> shuttingDown { false };
        std::atomic<int> activeImports { 0 };
    };

    CorvelleAudioProcessor();
    ~CorvelleAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Tonewarden Pro"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==============================================================================
    // The engine's one way of reading a parameter: the plain value when finite, else the default.
    float paramValue (AP index) const noexcept;
    juce::RangedAudioParameter* paramObject (AP index) const noexcept;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameters();

    //==============================================================================
    // Presets (factory list in list order; index 7 is "Init").
    static juce::StringArray getFactoryPresetNames();
    bool loadFactoryPreset (int index);
    bool loadPresetFromFile (const juce::File& file);

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    juce::AbstractFifo scopeFifo { 2048 };
    std::array<float, 2048> scopeBuffer {};

    juce::SharedResourcePointer<SharedPresetLibrary> presetLibrary;

    std::atomic<double> hostBpm { 120.0 };
    std::atomic<Corvelle::Quality> qualityLevel { Corvelle::Quality::ECO };
    std::atomic<Corvelle::Quality> qualityInEffect { Corvelle::Quality::ECO };
    std::atomic<bool> renderStudioOffline { true };
    std::atomic<bool> limiterOn { false };
    std::atomic<float> limiterCeiling { -1.0f };
    std::atomic<bool> editorOpen { false };
    std::atomic<bool> stateLoaded { false };

    std::shared_ptr<ImportShared> importShared = std::make_shared<ImportShared>();

    bool isPrepared() const noexcept { return prepared.load (std::memory_order_relaxed); }
    double getPreparedSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

private:
    struct ParamEntry
    {
        std::atomic<float>* value = nullptr;
        juce::RangedAudioParameter* param = nullptr;
    };

    void lookUpAudioParams();

    std::array<ParamEntry, (size_t) numParams> paramTable {};
    std::atomic<bool> prepared { false };
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelleAudioProcessor)
};

// The plug-in entry: builds a processor, loads "Init" and applies the instance defaults.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
