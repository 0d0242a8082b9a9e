#include "CostScenarios.h"

#include "processor/PluginProcessor.h"

#include <cstring>
#include <vector>

namespace CostScenarios
{
namespace
{
constexpr double retriggerSeconds = 2.0;

// Sixteen keys over four octaves: a chord a pad player might hold with both hands and a pedal.
constexpr int chordKeys[16] = { 36, 43, 48, 52, 55, 59, 60, 62, 64, 67, 71, 72, 74, 76, 79, 84 };

void setPlain (juce::AudioProcessor& p, const char* id, float plainValue)
{
    auto& state = dynamic_cast<CorvelleAudioProcessor&> (p).apvts;
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// On top of "Init": four unison oscillators, the state-variable filter and every effect.
void applyHeavyPatch (juce::AudioProcessor& p)
{
    const float levels[4] = { 0.8f, 0.6f, 0.6f, 0.6f };
    const float waves[4] = { 0.0f, 1.0f, 3.0f, 2.0f };  // Saw, Pulse, Sine, Triangle
    for (int osc = 0; osc < 4; ++osc)
    {
        const auto prefix = "osc" + juce::String (osc + 1) + "_";
        setPlain (p, (prefix + "level").toRawUTF8(), levels[osc]);
        setPlain (p, (prefix + "wave").toRawUTF8(), waves[osc]);
        setPlain (p, (prefix + "unison").toRawUTF8(), 1.0f);
    }
    setPlain (p, "unison_voices", 8.0f);
    setPlain (p, "unison_detune", 0.02f);  // 34.3 cents
    setPlain (p, "unison_spread", 0.7f);
    setPlain (p, "filter_type", 0.0f);     // state-variable
    setPlain (p, "filter_cutoff", 2000.0f);
    setPlain (p, "filter_res", 0.3f);
    setPlain (p, "fx_chorus", 0.3f);
    setPlain (p, "fx_delay", 0.3f);
    setPlain (p, "fx_reverb", 0.3f);
    setPlain (p, "fx_drive", 0.2f);
    setPlain (p, "fx_wet", 0.5f);
}

// All sixteen keys released at `from` (when asked) and struck again one sample later.
void addRetrigger (std::vector<TimedMidi>& events, juce::int64 from, bool release)
{
    if (release)
        for (int key : chordKeys)
            events.push_back ({ from, juce::MidiMessage::noteOff (1, key) });
    for (int key : chordKeys)
        events.push_back ({ from + 1, juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) });
}
} // namespace

const char* nameOf (Scenario s) noexcept
{
    switch (s)
    {
        case Scenario::heavy:         return "heavy";
        case Scenario::initChords:    return "init";
        case Scenario::idleAfterTail: return "idle";
    }
    return "heavy";
}

bool scenarioFromName (const char* name, Scenario& s) noexcept
{
    for (auto candidate : { Scenario::heavy, Scenario::initChords, Scenario::idleAfterTail })
        if (name != nullptr && std::strcmp (name, nameOf (candidate)) == 0)
            return (s = candidate), true;
    return false;
}

Run::Run (Scenario what, Corvelle::Quality q) : scenario (what), plugin (createPluginFilter())
{
    auto& p = dynamic_cast<CorvelleAudioProcessor&> (*plugin);
    p.qualityLevel.store (q);
    if (scenario == Scenario::heavy)
        applyHeavyPatch (p);

    OfflineHost::Settings s;
    s.sampleRate = sampleRate;
    s.blockSize = blockSize;
    s.offline = false;  // a live host: STANDARD stays STANDARD
    host = std::make_unique<OfflineHost> (p, s);
    host->prepare();

    // The first chord and its first moments, so that every later render is the steady state.
    std::vector<TimedMidi> events;
    addRetrigger (events, host->getPosition(), false);
    host->render (events, (juce::int64) (0.5 * sampleRate));

    if (scenario == Scenario::idleAfterTail)
    {
        // Released, then the whole tail (release, delay echoes, reverb) until the instance idles.
        std::vector<TimedMidi> offs;
        for (int key : chordKeys)
            offs.push_back ({ host->getPosition(), juce::MidiMessage::noteOff (1, key) });
        host->render (offs, (juce::int64) (30.0 * sampleRate));
    }
}

Run::~Run() = default;

void Run::render (double seconds)
{
    const auto total = (juce::int64) (seconds * sampleRate);
    const auto period = (juce::int64) (retriggerSeconds * sampleRate);
    std::vector<TimedMidi> events;
    if (scenario != Scenario::idleAfterTail)
        for (juce::int64 at = 0; at < total; at += period)
            addRetrigger (events, host->getPosition() + at, true);
    host->renderBlocks (events, total, [] (const juce::AudioBuffer<float>&, juce::int64) { return true; });
}
} // namespace CostScenarios
