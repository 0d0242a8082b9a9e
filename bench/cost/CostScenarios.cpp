/*
 * Builds a playing plug-in instance for one cost scenario and then renders more of it on demand.
 * The constructor does the unmeasured work in order: quality and patch are set before the host is
 * prepared, then the first chord is struck, and for the idle case released and rendered out. Each
 * later render continues from the host position left behind, so its cost excludes this set-up.
 */
#include "CostScenarios.h"

#include "CostHarness.h"
#include "processor/PluginProcessor.h"

#include <cstring>
#include <vector>

namespace CostScenarios
{
namespace
{
void setPlain (juce::AudioProcessor& p, const char* id, float plainValue)
{
    auto& state = dynamic_cast<CorvelleAudioProcessor&> (p).apvts;
    auto* parameter = state.getParameter (id);
    jassert (parameter != nullptr);
    // Takes a plain value such as 2000 for the cutoff and normalises it, since hosts set
    // parameters in 0..1. Where jassert is compiled out, an unknown id is skipped silently.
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
    // Matching against nameOf keeps parsing and printing on one spelling. On a null or unknown
    // name, s is left untouched.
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

    host = std::make_unique<OfflineHost> (p, CostHarness::liveSettings());
    host->prepare();

    // The first chord and its first moments, so that every later render is the steady state.
    CostHarness::strikeFirstChord (*host);

    if (scenario == Scenario::idleAfterTail)
    {
        // Released, then the whole tail (release, delay echoes, reverb) until the instance idles.
        std::vector<TimedMidi> offs;
        // The first chord is still held here, so each key needs its note-off before the tail can
        // begin.
        for (int key : CostHarness::keys)
            offs.push_back ({ host->getPosition(), juce::MidiMessage::noteOff (1, key) });
        host->render (offs, (juce::int64) (30.0 * CostHarness::sampleRate));
    }
}

Run::~Run() = default;

void Run::render (double seconds)
{
    // Every call that plays notes opens by releasing the held chord and striking it again: 5
    // seconds retriggers at 0, 2 and 4 seconds from the current position.
    CostHarness::play (*host, seconds, scenario != Scenario::idleAfterTail);
}
} // namespace CostScenarios
