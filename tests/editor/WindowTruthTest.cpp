// The window always shows the sound that plays: whatever changed it (its own controls, preset
// stepping, the browser, Init Patch, preset files, undo and redo, the slots, a host automating or
// restoring a state from its own thread, a new size, the browser opening and closing), two timer
// ticks and the paints a window peer makes of its list of dirty rectangles leave every pixel as a
// freshly built window on the same sound paints it whole.
#include "EditorProbe.h"
#include "RepaintRecorder.h"
#include "WidgetImages.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

namespace
{
using Editor = CorvelleAudioProcessorEditor;

// What a window on the processor's sound looks like when it is opened now at the given size: built,
// its first two ticks run (the first one lays the modulation rings on), painted whole.
juce::Image freshWindowOn (CorvelleAudioProcessor& p, juce::Rectangle<int> size)
{
    auto fresh = openEditor (p);
    fresh->setSize (size.getWidth(), size.getHeight());
    EditorProbe::tick (*fresh);
    EditorProbe::tick (*fresh);
    return paintWhole (*fresh);
}

// The areas a fresh window may show differently: the status line and the preset display follow
// their own cadences (a command's message for 4 s, the edited mark every sixth tick), and the
// browser, while it is open, covers the panels with a list of its own.
juce::RectangleList<int> ownCadenceAreas (Editor& e)
{
    juce::RectangleList<int> areas;
    areas.add (EditorProbe::statusBar (e));
    areas.add (EditorProbe::presetDisplay (e).getBounds());
    if (EditorProbe::browser (e).isVisible())
        areas.add (EditorProbe::browser (e).getBounds());
    return areas;
}

// A window as a host shows it: painted whole once, then only where it asked to be repainted, the
// dirty areas painted as one list of rectangles (RepaintRecorder), as a window peer paints them.
struct HostedWindow
{
    std::unique_ptr<CorvelleAudioProcessor> p = makeProcessor();
    std::unique_ptr<Editor> editor = openEditor (*p);
    RepaintRecorder* recorder = nullptr;
    juce::Image image;

    HostedWindow()
    {
        auto& library = p->presetLibrary->library;
        testkit::pumpMessagesUntil ([&] { return library.resultApplied && ! library.scanning; }, 20000);
        recorder = &RepaintRecorder::attach (*editor);
        image = paintWhole (*editor);
        recorder->take();
    }

    // The peer's paint of what is pending; a window of a new size is painted whole.
    void paintPending()
    {
        if (image.getBounds() != editor->getLocalBounds())
        {
            recorder->take();
            image = paintWhole (*editor);
            return;
        }
        recorder->paintPending (image);
    }

    // The message loop between two changes: posted updates (a parameter set on another thread
    // reaches its control this way) and the peer's paint.
    void settle()
    {
        testkit::pumpMessages (1);
        paintPending();
    }

    void tickAndPaint()
    {
        EditorProbe::tick (*editor);
        settle();
    }
};

// Runs a host's call on a thread of its own, as a host automates or restores a project.
void onHostThread (const std::function<void()>& call)
{
    std::thread thread (call);
    thread.join();
}

// Every source of change the window knows, chosen at random by a seeded generator.
class Changes
{
public:
    Changes (HostedWindow& w, unsigned seed) : w (w), random (seed), folder (presetFolder())
    {
        // Two saved sounds to load back from files, and two host projects to restore.
        for (int i = 0; i < 2; ++i)
        {
            EditorProbe::loadEntry (editor(), pickEntry());
            automate (6);
            files.push_back (folder.getChildFile ("Truth " + juce::String (seed) + "-" + juce::String (i) + ".preset"));
            EditorProbe::savePresetFile (editor(), files.back());
            w.p->getStateInformation (projects.emplace_back());
        }
        EditorProbe::loadInitPatch (editor());
    }

    // Makes one change; returns its name for the failure message.
    juce::String makeOne()
    {
        switch (pick (12))
        {
            case 0: turnKnob(); return "knob";
            case 1: EditorProbe::stepPreset (editor(), 1); return "next";
            case 2: EditorProbe::stepPreset (editor(), -1); return "previous";
            case 3: EditorProbe::loadEntry (editor(), pickEntry()); return "browser load";
            case 4: EditorProbe::loadInitPatch (editor()); return "init patch";
            case 5: EditorProbe::loadPresetFile (editor(), files[(size_t) pick (2)]); return "file load";
            case 6: return pick (2) == 0 ? (EditorProbe::performUndo (editor()), "undo") : (EditorProbe::performRedo (editor()), "redo");
            case 7:
                if (pick (3) == 0)
                    return EditorProbe::copyButton (editor()).onClick(), "copy";
                return EditorProbe::slot (editor(), pick (2)).onClick(), "slot";
            case 8: onHostThread ([this, n = 2 + pick (3)] { automate (n); }); return "host automation";
            case 9:
            {
                const auto& project = projects[(size_t) pick (2)];
                const bool asProgram = pick (2) == 0;
                onHostThread ([this, &project, asProgram] {
                    if (asProgram)
                        w.p->setCurrentProgramStateInformation (project.getData(), (int) project.getSize());
                    else
                        w.p->setStateInformation (project.getData(), (int) project.getSize());
                });
                return "host restore";
            }
            case 10:
            {
                const float scale = std::array<float, 3> { 0.7f, 0.85f, 1.0f }[(size_t) pick (3)];
                const int height = editor().getHeight() * 1400 / editor().getWidth();
                editor().setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt ((float) height * scale));
                return "size";
            }
            default: EditorProbe::toggleBrowser (editor()); return "browser";
        }
    }

private:
    Editor& editor() { return *w.editor; }
    int pick (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }

    int pickEntry() { return pick ((int) w.p->presetLibrary->library.entries.size()); }

    // A host block that moves several parameters at once (from whichever thread calls it).
    void automate (int count)
    {
        const auto& parameters = w.p->getParameters();
        for (int i = 0; i < count; ++i)
        {
            auto* parameter = parameters[pick (parameters.size())];
            parameter->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
        }
    }

    // The window's own gesture on a control (not the wheels: they play, and a new window shows
    // them at rest).
    void turnKnob()
    {
        std::vector<juce::Slider*> knobs;
        for (auto* slider : EditorProbe::labelledSliders (editor()))
            if (! slider->getProperties().contains ("wheel"))
                knobs.push_back (slider);
        auto* slider = knobs[(size_t) pick ((int) knobs.size())];
        const auto range = slider->getRange();
        slider->setValue (range.getStart() + range.getLength() * std::uniform_real_distribution<double> (0.0, 1.0) (random),
                          juce::sendNotificationSync);
    }

    static juce::File presetFolder()
    {
        auto f = juce::File (juce::SystemStats::getEnvironmentVariable ("CW_PRESET_DIR", {})).getChildFile ("Truth");
        f.createDirectory();
        return f;
    }

    HostedWindow& w;
    std::mt19937 random;
    juce::File folder;
    std::vector<juce::File> files;
    std::vector<juce::MemoryBlock> projects;
};

// Side by side: the window on the left, the fresh window on the right.
juce::Image besideEachOther (const juce::Image& window, const juce::Image& fresh)
{
    juce::Image both (juce::Image::ARGB, window.getWidth() + 12 + fresh.getWidth(), juce::jmax (window.getHeight(), fresh.getHeight()), true);
    juce::Graphics g (both);
    g.fillAll (juce::Colours::white);
    g.drawImageAt (window, 0, 0);
    g.drawImageAt (fresh, window.getWidth() + 12, 0);
    return both;
}

void setTogether (CorvelleAudioProcessor& p, std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}
} // namespace

// The changes a musician saw go wrong, one at a time: each ends as a fresh window paints it (kept
// as a picture of both, side by side, where TW_WIDGET_PNG_DIR says).
TEST (WindowTruth, NextHostAutomationAndInitPatchEndAsAFreshWindowPaintsThem)
{
    const std::pair<const char*, std::function<void (HostedWindow&)>> cases[] = {
        { "next", [] (HostedWindow& w) { EditorProbe::stepPreset (*w.editor, 1); } },
        { "host-automation",
          [] (HostedWindow& w) {
              onHostThread ([&w] { setTogether (*w.p, { { "amp_attack", 1.2f }, { "filter_cutoff", 900.0f } }); });
          } },
        { "init-patch",
          [] (HostedWindow& w) {
              EditorProbe::stepPreset (*w.editor, 1);
              w.tickAndPaint();
              EditorProbe::loadInitPatch (*w.editor);
          } },
    };
    for (const auto& [name, change] : cases)
    {
        SCOPED_TRACE (name);
        HostedWindow w;
        w.tickAndPaint();
        w.tickAndPaint();
        change (w);
        w.settle();  // the knobs that moved repaint themselves before the next tick
        w.tickAndPaint();
        w.tickAndPaint();
        const auto truth = freshWindowOn (*w.p, w.editor->getLocalBounds());
        widgets::keep (besideEachOther (w.image, truth), juce::String ("truth-") + name);
        EXPECT_EQ (widgets::differingPixels (w.image, truth, ownCadenceAreas (*w.editor)), 0);
    }
}

// Seeded random sequences: a few changes from any source between two ticks, paints of the dirty
// list in between as the message loop would make them, then two ticks and their paints; each
// state is compared with a fresh window on the same sound.
TEST (WindowTruth, RandomChangesFromEverySourceEndAsAFreshWindowPaintsThem)
{
    // Under a sanitizer, which runs the window some thirty times slower, a few seeds show the
    // threads' accesses as well as all of them.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr int seeds = 2, statesPerSeed = 10;
#else
    constexpr int seeds = 12, statesPerSeed = 10;
#endif
    int compared = 0;
    for (unsigned seed = 1; seed <= (unsigned) seeds; ++seed)
    {
        HostedWindow w;
        Changes changes (w, seed);
        w.tickAndPaint();
        w.tickAndPaint();
        std::mt19937 loop (seed * 7919u);
        for (int state = 0; state < statesPerSeed; ++state)
        {
            juce::StringArray made;
            const int count = 1 + (int) (loop() % 4);
            for (int i = 0; i < count; ++i)
            {
                made.add (changes.makeOne());
                if (loop() % 2 == 0)
                    w.settle();
            }
            w.tickAndPaint();
            w.tickAndPaint();

            const auto truth = freshWindowOn (*w.p, w.editor->getLocalBounds());
            const int differing = widgets::differingPixels (w.image, truth, ownCadenceAreas (*w.editor));
            ++compared;
            if (differing != 0)
            {
                widgets::keep (w.image, "truth-seed" + juce::String (seed) + "-state" + juce::String (state) + "-window");
                widgets::keep (truth, "truth-seed" + juce::String (seed) + "-state" + juce::String (state) + "-fresh");
            }
            ASSERT_EQ (differing, 0) << "seed " << seed << ", state " << state << " after " << made.joinIntoString (", ");
        }
    }
    EXPECT_EQ (compared, seeds * statesPerSeed);
}
