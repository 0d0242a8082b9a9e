// The window's cost on the message thread: a full repaint at the default width (chrome from its
// cache), the first paint that builds the chrome, and one timer tick with its live repaint while
// 16 voices play.
#include "OfflineHost.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

// The bench's view of the window's timer.
struct EditorProbe
{
    static void tick (CorvelleAudioProcessorEditor& e) { e.timerCallback(); }
    static void openBrowser (CorvelleAudioProcessorEditor& e) { e.openBrowser(); }
    static void dropChrome (CorvelleAudioProcessorEditor& e) { e.chromeImage = {}; }
};

namespace
{
struct Window
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> plugin { createPluginFilter() };
    CorvelleAudioProcessor& processor = dynamic_cast<CorvelleAudioProcessor&> (*plugin);
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    juce::Image image { juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true };

    void paint()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
};

void paintWindow (benchmark::State& state, bool rebuildChrome)
{
    Window w;
    w.paint();
    for (auto _ : state)
    {
        if (rebuildChrome)
            EditorProbe::dropChrome (static_cast<CorvelleAudioProcessorEditor&> (*w.editor));
        w.paint();
    }
}

// One timer tick (and, with paint, a full repaint after it), while the processor plays 16 voices
// between ticks (the rendering itself is not timed).
void timerTickWith16Voices (benchmark::State& state, bool paint)
{
    Window w;
    OfflineHost::Settings s;
    s.sampleRate = 48000.0;
    s.blockSize = 512;
    s.offline = false;
    w.processor.qualityLevel.store (Corvelle::Quality::ECO);
    OfflineHost host (w.processor, s);
    host.prepare();
    std::vector<TimedMidi> notes;
    for (int i = 0; i < 16; ++i)
        notes.push_back ({ 0, juce::MidiMessage::noteOn (1, 40 + 3 * i, (juce::uint8) 100) });
    host.render (notes, 512);
    auto& editor = static_cast<CorvelleAudioProcessorEditor&> (*w.editor);
    w.paint();

    for (auto _ : state)
    {
        state.PauseTiming();
        host.render ({}, 1584);  // 33 ms of audio
        state.ResumeTiming();
        EditorProbe::tick (editor);
        if (paint)
            w.paint();
    }
}

// One tick on which nothing changed, with the preset browser closed or open over the sections:
// the cost every 33 ms of an open window that sits idle. Every sixth tick runs the edited check,
// every third the caption and status.
void timerTickIdle (benchmark::State& state, bool browserOpen)
{
    Window w;
    auto& editor = static_cast<CorvelleAudioProcessorEditor&> (*w.editor);
    if (browserOpen)
        EditorProbe::openBrowser (editor);
    for (int i = 0; i < 12; ++i)
        EditorProbe::tick (editor);
    for (auto _ : state)
        EditorProbe::tick (editor);
}
} // namespace

BENCHMARK_CAPTURE (timerTickIdle, browser_closed, false)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (timerTickIdle, browser_open, true)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (paintWindow, cached_chrome_1190, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (paintWindow, chrome_rebuilt_1190, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (timerTickWith16Voices, tick_only, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (timerTickWith16Voices, tick_and_repaint, true)->Unit (benchmark::kMillisecond);
