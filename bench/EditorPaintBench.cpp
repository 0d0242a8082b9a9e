// The window's cost on the message thread: a full repaint at the default width (chrome from its
// cache), the first paint that builds the chrome, one timer tick with the repaint it asks for while
// 16 voices play (with the caches warm, and cold as in a host), and a window in a host that plays
// silence.
#include "OfflineHost.h"
#include "RepaintRecorder.h"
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

// The window of a processor that a live host (48 kHz, 512-sample blocks, ECO) plays: 16 held
// voices, or silence with the transport running.
struct PlayingWindow : Window
{
    static OfflineHost::Settings liveSettings()
    {
        OfflineHost::Settings s;
        s.sampleRate = 48000.0;
        s.blockSize = 512;
        s.offline = false;
        return s;
    }

    OfflineHost host { processor, liveSettings() };

    explicit PlayingWindow (bool voices)
    {
        processor.qualityLevel.store (Corvelle::Quality::ECO);
        host.prepare();
        std::vector<TimedMidi> notes;
        if (voices)
            for (int i = 0; i < 16; ++i)
                notes.push_back ({ 0, juce::MidiMessage::noteOn (1, 40 + 3 * i, (juce::uint8) 100) });
        host.render (notes, 512);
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
    PlayingWindow w (true);
    auto& host = w.host;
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

// One tick and exactly the repaint it asks for (the dirty areas painted as a window peer paints
// them), between ticks a host rendering 33 ms (not timed): 16 held voices, or silence with the
// transport running. With coldCache, 64 MB are written between ticks as well, so the tick starts
// with none of its data in the caches, as in a host where the audio thread and other processes run
// between two frames. Counters: the share of one core at 30 ticks a second, and the pixels a tick
// repaints.
void tickAndItsRepaint (benchmark::State& state, bool voices, bool coldCache)
{
    PlayingWindow w (voices);
    auto& host = w.host;
    auto& editor = static_cast<CorvelleAudioProcessorEditor&> (*w.editor);
    auto& recorder = RepaintRecorder::attach (editor);
    w.paint();
    // Past the first ticks, which repaint every graph once, and the scope's first fill.
    for (int i = 0; i < 40; ++i)
    {
        host.render ({}, 1584);
        EditorProbe::tick (editor);
        recorder.paintPending (w.image);
    }

    std::vector<char> elsewhere (coldCache ? (size_t) 64 << 20 : 0);
    double pixels = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        host.render ({}, 1584);  // 33 ms of audio
        for (size_t i = 0; i < elsewhere.size(); i += 64)
            ++elsewhere[i];
        benchmark::DoNotOptimize (elsewhere.data());
        state.ResumeTiming();
        EditorProbe::tick (editor);
        pixels += recorder.paintPending (w.image);
    }
    state.counters["core_pct_at_30Hz"] = benchmark::Counter ((double) state.iterations() / 3000.0,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pixels_per_tick"] = pixels / (double) juce::jmax<benchmark::IterationCount> (1, state.iterations());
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
BENCHMARK_CAPTURE (tickAndItsRepaint, voices_16, true, false)->Unit (benchmark::kMicrosecond);
// Each iteration writes 64 MB besides (not timed): a fixed count keeps the run short.
BENCHMARK_CAPTURE (tickAndItsRepaint, voices_16_cold_cache, true, true)->Unit (benchmark::kMicrosecond)->Iterations (3000);
BENCHMARK_CAPTURE (tickAndItsRepaint, host_playing_silence, false, false)->Unit (benchmark::kMicrosecond);
