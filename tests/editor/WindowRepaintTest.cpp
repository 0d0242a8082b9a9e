// The window paints only what changed: a tick asks to repaint only the areas whose content
// changed, nothing when nothing did, each live graph draws only where the clip region meets it,
// unchanged graphs and captions are not laid out again, and a window repainted piece by piece looks
// exactly like a fresh window painted whole.
#include "EditorProbe.h"
#include "RepaintRecorder.h"
#include "WidgetImages.h"
#include "common/MessagePump.h"
#include "common/PluginRender.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Editor = CorvelleAudioProcessorEditor;

void setPlain (CorvelleAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A sound that moves every graph away from its default look.
const std::pair<const char*, float> richSound[] = {
    { "filter_cutoff", 2400.0f }, { "filter_res", 0.6f },     { "filter_env_semis", 12.0f }, { "hpf_cutoff", 120.0f },
    { "amp_attack", 0.8f },       { "amp_release", 2.5f },    { "fenv_decay", 1.2f },        { "fenv_sustain", 0.3f },
    { "lfo_shape", 5.0f },        { "lfo_depth", 0.7f },      { "lfo2_sync", 5.0f },         { "lfo2_shape", 4.0f },
    { "osc1_wave", 4.0f },        { "osc2_level", 0.2f },     { "osc3_wave", 6.0f },         { "mod1_src", 1.0f },
    { "mod1_dst", 1.0f },         { "mod1_amt", 0.45f },      { "seq_on", 1.0f },            { "seq_sync", 7.0f },
    { "arp_octaves", 3.0f },      { "fx_delay_sync", 4.0f },
};

// A window at a scale on a rendering processor (a held note fills the scope).
struct Window
{
    PluginRender render { settingsAt (48000.0) };
    std::unique_ptr<Editor> editor;

    explicit Window (float scale)
    {
        open (scale);
        // The library's first scan over: the status line no longer counts its progress.
        auto& library = render.p().presetLibrary->library;
        testkit::pumpMessagesUntil ([&] { return library.resultApplied && ! library.scanning; }, 20000);
    }

    void open (float scale)
    {
        editor.reset (static_cast<Editor*> (render.p().createEditor()));
        const int height = editor->getHeight() * 1400 / editor->getWidth();
        editor->setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt ((float) height * scale));
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            EditorProbe::tick (*editor);
    }

    // A window as a host shows it: painted whole once, then only where it asks to be repainted.
    RepaintRecorder& showInHost()
    {
        auto& recorder = RepaintRecorder::attach (*editor);
        image = paintWhole();
        ticks (9);  // past the first loudness caption (third tick) and the status line that shows it
        recorder.paintPending (image);
        return recorder;
    }

    juce::Image image;

    juce::Image paintWhole()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image;
    }
};

juce::Rectangle<int> unionOf (const juce::RectangleList<int>& areas)
{
    return areas.getBounds();
}

bool allInside (const juce::RectangleList<int>& areas, juce::Rectangle<int> allowed)
{
    for (const auto& r : areas)
        if (! allowed.contains (r))
            return false;
    return true;
}

int paintClipped (Editor& e, juce::Rectangle<int> clip)
{
    const int before = EditorProbe::liveDraws (e);
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    e.paintEntireComponent (g, true);
    return EditorProbe::liveDraws (e) - before;
}
} // namespace

// What one change asks the window to repaint: only the panel that shows it (nothing at all when
// nothing changed), and what it repaints matches a fresh paint of the whole window.
TEST (WindowRepaint, ATickRepaintsOnlyTheAreasWhoseContentChanged)
{
    using Area = std::function<juce::Rectangle<int> (const Editor&)>;
    const auto section = [] (size_t i) -> Area { return [i] (const Editor& e) { return EditorProbe::section (e, i); }; };
    struct Case
    {
        const char* what;
        std::function<void (Window&)> change;
        Area allowed;  // besides the preset display's edited mark; empty: nothing may repaint
    };
    const Case cases[] = {
        { "nothing", [] (Window&) {}, {} },
        { "host tempo", [] (Window& w) { w.render.p().hostBpm.store (121.0); },
          [] (const Editor& e) { return EditorProbe::bpmArea (e).expanded (3); } },
        { "filter cutoff", [] (Window& w) { setPlain (w.render.p(), "filter_cutoff", 500.0f); }, section (2) },
        { "high-pass on", [] (Window& w) { setPlain (w.render.p(), "hpf_cutoff", 200.0f); }, section (2) },
        { "amp attack", [] (Window& w) { setPlain (w.render.p(), "amp_attack", 1.5f); }, section (4) },
        { "lfo 2 shape", [] (Window& w) { setPlain (w.render.p(), "lfo2_shape", 3.0f); }, section (6) },
        { "osc 3 level", [] (Window& w) { setPlain (w.render.p(), "osc3_level", 0.1f); },
          [] (const Editor& e) { return EditorProbe::section (e, 0).getUnion (EditorProbe::section (e, 3)); } },
        { "sequencer rate", [] (Window& w) { setPlain (w.render.p(), "seq_rate", 7.0f); }, section (1) },
        { "sequencer sync", [] (Window& w) { setPlain (w.render.p(), "seq_sync", 9.0f); }, section (1) },
        { "hidden delay fine offset", [] (Window& w) { setPlain (w.render.p(), "fx_delay_fine_l", 1.02f); },
          [] (const Editor& e) { return EditorProbe::fxGroup (e, 1); } },
        { "delay sync", [] (Window& w) { setPlain (w.render.p(), "fx_delay_sync", w.render.p().apvts.getRawParameterValue ("fx_delay_sync")->load() > 0.5f ? 0.0f : 6.0f); },
          [] (const Editor& e) { return EditorProbe::fxGroup (e, 1); } },
        { "keyboard octave", [] (Window& w) { EditorProbe::octave (*w.editor, true); },
          [] (const Editor& e) { return EditorProbe::keyboardStrip (e); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Window w (1.0f);
        auto& recorder = w.showInHost();
        w.ticks (2);
        ASSERT_TRUE (recorder.pending().isEmpty()) << "an idle tick repainted " << unionOf (recorder.pending()).toString();
        const int chromes = EditorProbe::chromeRenders (*w.editor);

        c.change (w);
        w.ticks (1);
        const auto asked = recorder.pending();
        if (! c.allowed)
            EXPECT_TRUE (asked.isEmpty()) << unionOf (asked).toString();
        else
        {
            EXPECT_FALSE (asked.isEmpty());
            juce::RectangleList<int> outside (asked);
            outside.subtract (c.allowed (*w.editor));
            outside.subtract (EditorProbe::presetDisplay (*w.editor).getBounds());
            EXPECT_TRUE (outside.isEmpty()) << unionOf (outside).toString() << " outside " << c.allowed (*w.editor).toString();
        }
        recorder.paintPending (w.image);
        EXPECT_EQ (widgets::differingPixels (w.image, w.paintWhole()), 0);
        EXPECT_EQ (EditorProbe::chromeRenders (*w.editor), chromes);
    }
}

// A host that plays: while a note sounds, each tick repaints the scope and the meter (and the
// status line with its loudness) and nothing else; once the host plays silence and the scope, the
// meter and the loudness have settled, nothing repaints.
TEST (WindowRepaint, PlayingRepaintsTheScopeAndSilenceRepaintsNothing)
{
    Window w (0.85f);
    w.render.host->prepare();
    auto& recorder = w.showInHost();
    const auto playing = EditorProbe::section (*w.editor, 1)
                             .getUnion (EditorProbe::section (*w.editor, 7))
                             .getUnion (EditorProbe::statusBar (*w.editor));

    w.render.host->render ({ { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) } }, 1584);
    w.ticks (3);
    recorder.take();
    for (int i = 0; i < 6; ++i)
    {
        w.render.host->render ({}, 1584);
        w.ticks (1);
        const auto asked = recorder.take();
        EXPECT_TRUE (asked.intersects (EditorProbe::scopeArea (*w.editor)));
        EXPECT_TRUE (allInside (asked, playing)) << unionOf (asked).toString();
    }

    w.render.host->render ({ { w.render.host->getPosition(), juce::MidiMessage::allNotesOff (1) } }, 48000 * 3);
    for (int i = 0; i < 60; ++i)  // the meter falls by a factor 0.86 a tick
    {
        w.render.host->render ({}, 1584);
        w.ticks (1);
    }
    recorder.paintPending (w.image);
    for (int i = 0; i < 30; ++i)
    {
        w.render.host->render ({}, 1584);
        w.ticks (1);
        ASSERT_TRUE (recorder.pending().isEmpty()) << "tick " << i << " repainted " << unionOf (recorder.pending()).toString();
    }
}

// A paint draws the live elements that its clip region meets and no other, and records none: an
// unchanged element is replayed as it is, a changed one is recorded once, by the next tick.
TEST (WindowRepaint, GraphsDrawOnlyWhereTheClipMeetsThemAndKeepTheirDrawings)
{
    Window w (1.0f);
    auto& e = *w.editor;
    w.paintWhole();
    const auto centre = [] (juce::Rectangle<int> r) { return r.withSizeKeepingCentre (6, 6); };
    const struct
    {
        const char* what;
        juce::Rectangle<int> clip;
        int draws;
    } cases[] = {
        { "margin beside the panels", { 2, 300, 8, 20 }, 0 },
        { "inside the filter screen", centre (EditorProbe::filterArea (e)), 1 },
        { "inside the scope screen", centre (EditorProbe::scopeArea (e)), 1 },
        { "inside the tempo readout", centre (EditorProbe::bpmArea (e)), 1 },
        { "inside the amp envelope", centre (EditorProbe::ampEnvArea (e)), 1 },
        { "inside LFO 2", centre (EditorProbe::lfoArea (e, 1)), 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (paintClipped (e, c.clip), c.draws) << c.what;
    EXPECT_GT (paintClipped (e, e.getLocalBounds()), 60);  // every graph, text and caption

    const int recorded = EditorProbe::liveRecordings (e);
    w.paintWhole();
    EXPECT_EQ (EditorProbe::liveRecordings (e), recorded) << "an unchanged window laid out its live layer again";

    const std::pair<const char*, float> changes[] = { { "filter_res", 0.9f }, { "fenv_sustain", 0.2f }, { "lfo_depth", 0.3f },
                                                      { "osc4_wave", 5.0f } };
    for (const auto& [id, value] : changes)
    {
        const int before = EditorProbe::liveRecordings (e);
        setPlain (w.render.p(), id, value);
        w.paintWhole();
        EXPECT_EQ (EditorProbe::liveRecordings (e), before) << id << ": a paint recorded";
        w.ticks (1);
        EXPECT_EQ (EditorProbe::liveRecordings (e), before + 1) << id;
    }
}

// The full window with a rich sound and a held note in the scope, at the smallest, the design and
// the largest scale (kept as PNGs to compare between versions of the painting).
TEST (WindowPictures, FullWindowAtThreeScales)
{
    for (const float scale : { 0.7f, 1.0f, 2.0f })
    {
        Window w (scale);
        for (const auto& [id, value] : richSound)
            setPlain (w.render.p(), id, value);
        w.render.p().hostBpm.store (128.5);
        w.ticks (2);
        std::array<float, 1024> ring {};
        for (size_t i = 0; i < ring.size(); ++i)
            ring[i] = 0.3f * std::sin (0.045f * (float) i) + 0.1f * std::sin (0.31f * (float) i);
        EditorProbe::showScope (*w.editor, ring, 0.6f);
        w.ticks (1);  // a paint only shows what the timer's last tick drew
        const auto image = w.paintWhole();
        widgets::keep (image, "window-" + juce::String (scale, 1));
        EXPECT_GT (widgets::countPainted (image, image.getBounds()), image.getWidth() * image.getHeight() / 2);
    }
}
