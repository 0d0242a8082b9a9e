// tonewarden-window-cost: a small plug-in host, as a musician's host is one, that opens an
// instrument's window in a host window of its own and plays it from an audio thread at real-time
// pace, then reports what each of its threads spent on the CPU while the window was open.
//   tonewarden-window-cost PLUGIN play|silence SECONDS [WARMUP-SECONDS] [--no-window]
// PLUGIN is a .vst3 bundle or an LV2 plug-in URI. "play" strikes a 4-note chord every 2 s (held
// 1.5 s, four chords in turn), "silence" feeds empty blocks. The audio thread is named
// "tw-host-audio" and is left out of the window's figure; every other thread of the process (the
// message thread, each framework copy's timer thread, the plug-in's own threads) counts.
// Times come from /proc/self/task/*/schedstat (nanoseconds on the CPU, exact), not from the
// tick-sampled times in "stat", which miss a timer thread's many short wake-ups.
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr const char* audioThreadName = "tw-host-audio";

struct ThreadTime
{
    std::string name;
    double seconds = 0.0;
    double runs = 0.0;  // how often the thread was put on a CPU: its wake-ups
};

std::string readLine (const std::string& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

// Every thread of this process: its name and its time on the CPU so far.
std::map<int, ThreadTime> threadTimes()
{
    std::map<int, ThreadTime> times;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto dir = entry.getFile().getFullPathName().toStdString();
        const auto schedstat = readLine (dir + "/schedstat");
        if (schedstat.empty())
            continue;
        // Fields: nanoseconds on a CPU, nanoseconds waiting for one, times put on one.
        std::istringstream fields (schedstat);
        double onCpu = 0.0, waiting = 0.0, runs = 0.0;
        fields >> onCpu >> waiting >> runs;
        times[entry.getFile().getFileName().getIntValue()] = { readLine (dir + "/comm"), 1.0e-9 * onCpu, runs };
    }
    return times;
}

// Feeds the instrument block by block at the pace a sound card would ask for them.
class AudioFeed : public juce::Thread
{
public:
    AudioFeed (juce::AudioPluginInstance& p, bool notes) : juce::Thread (audioThreadName), plugin (p), playNotes (notes) {}
    ~AudioFeed() override { stopThread (2000); }

    void run() override
    {
        const int channels = juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::duration<double> (blockSize / sampleRate);
        const auto start = std::chrono::steady_clock::now();
        for (juce::int64 block = 0; ! threadShouldExit(); ++block)
        {
            buffer.clear();
            midi.clear();
            if (playNotes)
                addChordEvents (midi, block * blockSize);
            plugin.processBlock (buffer, midi);
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> ((double) (block + 1) * blockTime));
        }
    }

private:
    // Four 4-note chords in turn: each struck at the start of a 2 s period and released 1.5 s in.
    static void addChordEvents (juce::MidiBuffer& midi, juce::int64 from)
    {
        static constexpr int chords[4][4] = { { 48, 55, 60, 64 }, { 45, 52, 57, 60 }, { 41, 48, 53, 57 }, { 43, 50, 55, 59 } };
        const auto period = (juce::int64) (2.0 * sampleRate), hold = (juce::int64) (1.5 * sampleRate);
        for (juce::int64 at = from; at < from + blockSize; ++at)
        {
            const auto phase = at % period;
            const auto& chord = chords[(at / period) % 4];
            if (phase == 0 || phase == hold)
                for (const int key : chord)
                    midi.addEvent (phase == 0 ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100)
                                              : juce::MidiMessage::noteOff (1, key),
                                   (int) (at - from));
        }
    }

    juce::AudioPluginInstance& plugin;
    const bool playNotes;
};

// The host's window around the plug-in's editor, with the system's title bar.
class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow (const juce::String& name, juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow (name, juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }
    void closeButtonPressed() override {}
};

// JUCE's LV2 host embeds an X11 plug-in window through an inner embedding window of its own that
// it leaves at 1 x 1 pixels when no window manager runs (as under Xvfb), so the plug-in's window
// would be open but never seen nor painted: give that inner window the editor's size.
void showEmbeddedWindows (juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* embedded = desktop.getComponent (i);
        if (embedded != editor.getTopLevelComponent() && embedded->getWidth() <= 1 && embedded->getHeight() <= 1)
            embedded->setSize (editor.getWidth(), editor.getHeight());
    }
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& what, juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
    auto* format = formats.getFormat (what.endsWithIgnoreCase (".vst3") ? 0 : 1);
    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, what);
    if (found.isEmpty())
    {
        error = what + " is not a plug-in this host finds";
        return {};
    }
    return format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

void report (const std::map<int, ThreadTime>& before, const std::map<int, ThreadTime>& after, double wallSeconds)
{
    std::vector<std::tuple<double, double, std::string>> rows;
    double window = 0.0, audio = 0.0;
    for (const auto& [tid, t] : after)
    {
        const auto was = before.find (tid);
        const bool old = was != before.end();
        const double spent = t.seconds - (old ? was->second.seconds : 0.0);
        rows.emplace_back (spent, t.runs - (old ? was->second.runs : 0.0), t.name + " (" + std::to_string (tid) + ")");
        (t.name == audioThreadName ? audio : window) += spent;
    }
    std::sort (rows.rbegin(), rows.rend());
    for (const auto& [spent, runs, name] : rows)
        if (runs > 0.0)
            std::printf ("  %-32s %7.2f %% of one core, %6.0f wake-ups a second\n", name.c_str(), 100.0 * spent / wallSeconds,
                         runs / wallSeconds);
    std::printf ("audio thread: %.2f %% of one core\n", 100.0 * audio / wallSeconds);
    std::printf ("window: %.2f %% of one core (every thread but the audio thread, over %.1f s)\n",
                 100.0 * window / wallSeconds, wallSeconds);
}
} // namespace

int main (int argc, char** argv)
{
    const bool withWindow = ! (argc >= 2 && juce::String (argv[argc - 1]) == "--no-window");
    const int args = withWindow ? argc : argc - 1;
    const double seconds = args >= 4 ? std::atof (argv[3]) : 0.0;
    const double warmup = args >= 5 ? std::atof (argv[4]) : 3.0;
    const juce::String mode (args >= 3 ? argv[2] : "");
    if (args < 4 || args > 5 || (mode != "play" && mode != "silence") || ! (seconds > 0.0 && seconds <= 3600.0)
        || ! (warmup >= 1.0 && warmup <= 600.0))
    {
        std::fprintf (stderr, "usage: tonewarden-window-cost PLUGIN play|silence SECONDS [WARMUP-SECONDS] [--no-window]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::String error;
    auto plugin = loadPlugin (argv[1], error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "tonewarden-window-cost: %s\n", error.toRawUTF8());
        return 1;
    }
    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    if (withWindow)
    {
        editor.reset (plugin->createEditorIfNeeded());
        if (editor == nullptr)
        {
            std::fprintf (stderr, "tonewarden-window-cost: %s has no window\n", plugin->getName().toRawUTF8());
            return 1;
        }
        window = std::make_unique<HostWindow> (plugin->getName(), *editor);
    }
    auto feed = std::make_unique<AudioFeed> (*plugin, mode == "play");
    feed->startRealtimeThread (juce::Thread::RealtimeOptions {});

    // The measured span starts after the warm-up (window mapped, first paints, library scan).
    std::map<int, ThreadTime> before, after;
    double startMs = 0.0, endMs = 0.0;
    juce::Rectangle<int> shown;
    juce::Timer::callAfterDelay (500, [&] {
        if (editor != nullptr)
            showEmbeddedWindows (*editor);
    });
    juce::Timer::callAfterDelay ((int) (warmup * 1000.0), [&] {
        if (editor != nullptr)
            shown = editor->getScreenBounds();
        before = threadTimes();
        startMs = juce::Time::getMillisecondCounterHiRes();
        juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [&] {
            after = threadTimes();
            endMs = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    });
    juce::MessageManager::getInstance()->runDispatchLoop();

    feed = nullptr;
    std::printf ("%s, %s, window %s\n", plugin->getName().toRawUTF8(), mode.toRawUTF8(),
                 withWindow ? ("open at " + shown.toString()).toRawUTF8() : "closed");
    report (before, after, (endMs - startMs) / 1000.0);

    window = nullptr;
    editor = nullptr;
    plugin->releaseResources();
    return 0;
}
