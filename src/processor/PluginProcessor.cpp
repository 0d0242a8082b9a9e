#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/LimiterCeiling.h"
#include "processor/SynthSound.h"

#include <thread>

CorvelleAudioProcessor::CorvelleAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameters())
{
    for (auto* p : getParameters())
        p->addListener (this);

    lookUpAudioParams();

    // Twice the polyphony limit: in STANDARD and STUDIO a stolen note fades out on its own voice.
    for (int i = 0; i < 32; ++i)
        synth.addVoice (new SynthVoice());
    synth.addSound (new SynthSound());
    refreshVoiceList();

    if (! voiceList.empty() && voiceList.front() != nullptr)
        voiceLatency = voiceList.front()->commonLatency();
    rackLatency = fxRack.latencySamples();
    limiterLookahead = outputChain.getLatencySamples();

    history.capture = [this] { return captureSoundSnapshot(); };
    history.restore = [this] (const EditHistory::State& s, bool crossfade) { restoreSoundSnapshot (s, crossfade); };
    history.parameterName = [this] (const juce::String& id) -> juce::String
    {
        if (auto* p = apvts.getParameter (id))
            return p->getName (64);
        return id;
    };

    // The default sound is the baseline until a preset or state is loaded.
    capturePresetBaseline();
}

CorvelleAudioProcessor::~CorvelleAudioProcessor()
{
    importShared->shuttingDown.exchange (true);

    // Running imports notice the flag at their next step and leave; none may still be inside when
    // the members they read go, so this waits for every one of them (a step is one file or one
    // short render, never a blocking wait for this thread).
    while (importShared->activeImports.load() > 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    for (auto* p : getParameters())
        p->removeListener (this);
}

juce::AudioProcessorValueTreeState::ParameterLayout CorvelleAudioProcessor::createParameters()
{
    return ParameterLayout::create();
}

void CorvelleAudioProcessor::lookUpAudioParams()
{
    const auto& names = ParameterLayout::names();
    for (size_t i = 0; i < names.size(); ++i)
    {
        paramTable[i].value = apvts.getRawParameterValue (names[i]);
        paramTable[i].param = apvts.getParameter (names[i]);
    }
}

float CorvelleAudioProcessor::paramValue (AP index) const noexcept
{
    const auto& e = paramTable[(size_t) index];
    if (e.value != nullptr)
    {
        const float v = e.value->load (std::memory_order_relaxed);
        if (std::isfinite (v))
            return v;
    }
    if (e.param != nullptr)
        return e.param->convertFrom0to1 (e.param->getDefaultValue());
    return 0.0f;
}

juce::RangedAudioParameter* CorvelleAudioProcessor::paramObject (AP index) const noexcept
{
    return paramTable[(size_t) index].param;
}

bool CorvelleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;
    const auto& main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* CorvelleAudioProcessor::createEditor()
{
    return new CorvelleAudioProcessorEditor (*this);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new CorvelleAudioProcessor();

    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    for (int i = 0; i < names.size(); ++i)
    {
        if (names[i] == "Init")  // exact, first match
        {
            processor->loadFactoryPreset (i);
            break;
        }
    }

    const auto defaults = CorvelleAudioProcessor::loadInstanceDefaults();
    processor->renderStudioOffline.store (defaults.renderStudioOffline);
    processor->limiterCeiling.store (Corvelle::roundLimiterCeiling (defaults.limiterCeiling));
    processor->limiterOn.store (defaults.limiterOn);
    processor->qualityLevel.store (defaults.quality);

    processor->updateLatency();
    return processor;
}
