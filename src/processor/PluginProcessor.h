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

    // What a new instance starts with, read from "instance-defaults.xml" in the data folder.
    struct InstanceDefaults
    {
        Corvelle::Quality quality = Corvelle::Quality::STANDARD;
        bool renderStudioOffline = true;
        bool limiterOn = false;
        float limiterCeiling = -1.0f;
    };

    CorvelleAudioProcessor();
    ~CorvelleAudioProcessor() override;

    static InstanceDefaults loadInstanceDefaults();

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
    // Plug-in state and loaded sounds.
    juce::ValueTree completeLoadedState (const juce::ValueTree& loaded, bool legacyEnvelope) const;
    void capturePresetBaseline();
    std::vector<float> getPresetBaseline() const;
    // True when the live sound differs from the sound as loaded (the window's edited mark).
    bool isSoundEdited() const;
    static const juce::StringArray& getSessionPropertyNames();

    // Presets (factory list in list order; index 7 is "Init").
    bool loadPresetXml (const juce::XmlElement& root, const juce::String& name);
    bool loadPresetFromFile (const juce::File& file);
    bool loadFactoryPreset (int index);
    juce::String getCurrentPresetName() const;
    static juce::String prettyPresetName (juce::String name);
    static juce::StringArray getFactoryPresetNames();
    static std::unique_ptr<juce::XmlElement> getFactoryPresetXml (int index);

    // Recomputes the reported latency (0 in ECO; else voices + rack, plus the limiter's
    // look-ahead while it is on). Takes latencyMutex; acts only once prepared.
    void updateLatency();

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
    std::atomic<bool> stateLoaded { false };       // a new sound waits for the audio thread's hand-over
    std::atomic<bool> qualityFromState { false };  // the quality came with a loaded state: switch at once
    std::atomic<int> reportedLatency { 0 };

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

    // Guards the baseline and the replacement of the tree against the window reading them
    // while a host restores a state from another thread. Never taken by the audio thread.
    mutable std::mutex stateMutex;
    std::vector<float> presetBaseline;

    std::mutex latencyMutex;
    int voiceLatency = 0, rackLatency = 0, limiterLookahead = 0;
    std::atomic<bool> prepared { false };
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelleAudioProcessor)
};

// The plug-in entry: builds a processor, loads "Init" and applies the instance defaults.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
