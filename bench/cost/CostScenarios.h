#pragma once

// The whole plug-in as a live host at 48 kHz runs it, in the three situations whose cost a
// musician feels: the heavy patch (16 voices x 4 oscillators x 8 unison copies, filter and
// effects, 16 notes held and retriggered), "Init" playing a 16-note chord pattern, and an
// instance with no notes after its tail has died away. Shared by the benchmarks and by
// tonewarden-cost, which the callgrind script runs.
#include "OfflineHost.h"
#include "engine/Quality.h"

#include <memory>

namespace CostScenarios
{
enum class Scenario
{
    heavy,
    initChords,
    idleAfterTail
};

// Scenario names as the command line and the benchmark labels spell them.
const char* nameOf (Scenario s) noexcept;
bool scenarioFromName (const char* name, Scenario& s) noexcept;

class Run
{
public:
    // A fresh instance ("Init" loaded) in a live host at quality q, set up for the scenario
    // (the heavy patch's parameters; for the idle case a chord played, released and its whole
    // tail rendered, so the next render is the instance idling).
    Run (Scenario scenario, Corvelle::Quality q);
    ~Run();

    // Renders `seconds` of the scenario's steady state: the heavy patch and "Init" retrigger
    // their 16 notes every two seconds, the idle instance gets no notes.
    void render (double seconds);

    juce::AudioProcessor& processor() noexcept { return *plugin; }

private:
    Scenario scenario;
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> plugin;
    std::unique_ptr<OfflineHost> host;
};
} // namespace CostScenarios
