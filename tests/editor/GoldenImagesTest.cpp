// One golden picture per widget kind, so an unintended change of the look shows up as a failing
// test. Regenerate after an intended change (see WidgetImages.h) and look at the new pictures:
//   TW_UPDATE_GOLDEN=1 build/tests/tw_editor_tests --gtest_filter='*Golden*'
#include "WidgetImages.h"
#include "common/PluginRender.h"
#include "editor/MasterPanel.h"
#include "editor/ProKeyboard.h"
#include "editor/QualityButton.h"
#include "editor/StatusBar.h"
#include "editor/StudioLookAndFeel.h"

namespace
{
// A sheet of the look and feel's controls: knobs, fader, wheel, step cells, buttons, combo, field.
struct ControlSheet : juce::Component
{
    // Declared before the controls, so it is destroyed after them.
    StudioLookAndFeel lnf;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Slider bipolar { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Slider fader { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider wheel { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Slider step { juce::Slider::LinearBarVertical, juce::Slider::NoTextBox };
    juce::TextButton toggle { "SYNC" }, badge { "NEW" }, lcd { "Warm Pad" }, undo { "Undo" }, star { "" };
    juce::ComboBox combo;
    juce::TextEditor search;

    ControlSheet()
    {
        // Set on the sheet alone; the children inherit it from their parent.
        setLookAndFeel (&lnf);
        const float pi = juce::MathConstants<float>::pi;
        // The angles run clockwise from the top, so the sweep is 1.5 pi, or 270 degrees, centred
        // on 2 pi, which points straight up.
        for (auto* k : { &knob, &bipolar })
            k->setRotaryParameters (1.25f * pi, 2.75f * pi, true);
        for (auto* s : { &knob, &fader, &wheel, &step })
            s->setRange (0.0, 1.0);
        knob.setValue (0.7, juce::dontSendNotification);
        // The controls are plain JUCE ones; what sets them apart is carried in named properties,
        // so a misspelt name would go unnoticed by the compiler.
        knob.getProperties().set ("mod", -0.3);
        knob.getProperties().set ("marker", true);
        // The range has to come before the value: a slider's default range starts at 0 and would
        // clip -0.4.
        bipolar.setRange (-1.0, 1.0);
        bipolar.setValue (-0.4, juce::dontSendNotification);
        fader.setValue (0.6, juce::dontSendNotification);
        fader.getProperties().set ("mod", 0.2);
        wheel.setValue (0.5, juce::dontSendNotification);
        wheel.getProperties().set ("wheel", true);
        step.setValue (0.8, juce::dontSendNotification);
        step.getProperties().set ("active", true);
        toggle.setClickingTogglesState (true);
        toggle.setToggleState (true, juce::dontSendNotification);
        badge.getProperties().set ("badge", true);
        lcd.getProperties().set ("lcd", true);
        lcd.getProperties().set ("edited", true);
        undo.getProperties().set ("icon", "undo");
        star.getProperties().set ("star", true);
        star.setToggleState (true, juce::dontSendNotification);
        combo.addItem ("Ladder", 1);
        // Selects by item id, not by index; ids must not be 0, which JUCE keeps for "nothing
        // selected".
        combo.setSelectedId (1, juce::dontSendNotification);
        search.getProperties().set ("search", true);

        // Each place is x, y, width, height. The rightmost control ends at 300 + 240 = 540 and the
        // lowest ones at 170, which leaves a margin of 10 inside the 550 by 180 sheet; enlarge the
        // sheet if a control goes beyond that.
        const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
            { &knob, { 10, 10, 80, 80 } },       { &bipolar, { 100, 10, 80, 80 } }, { &fader, { 190, 10, 36, 160 } },
            { &wheel, { 236, 10, 28, 120 } },    { &step, { 274, 10, 18, 120 } },   { &toggle, { 10, 100, 80, 26 } },
            { &badge, { 100, 100, 50, 20 } },    { &undo, { 150, 100, 30, 30 } },    { &star, { 10, 140, 30, 30 } },
            { &lcd, { 300, 10, 240, 34 } },      { &combo, { 300, 54, 160, 28 } },  { &search, { 300, 92, 200, 28 } },
        };
        for (const auto& [c, r] : places)
        {
            addAndMakeVisible (c);
            c->setBounds (r);
        }
        setSize (550, 180);
    }
    // The sheet's base class outlives its members, so without this it would still refer to lnf
    // after lnf is destroyed.
    ~ControlSheet() override { setLookAndFeel (nullptr); }

    // An opaque background gives soft edges and see-through parts a fixed colour to blend with.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff11151b)); }
};
} // namespace

TEST (GoldenImages, LookAndFeelControls)
{
    ControlSheet sheet;
    widgets::expectMatchesGolden (widgets::paint (sheet), "golden-controls");
}

TEST (GoldenImages, QualityButtonAndStatusBar)
{
    QualityButton quality;
    quality.setBounds (0, 0, 120, 28);
    // The two values differ on purpose, so the picture covers the case where the active quality is
    // not the shown one.
    quality.activeQuality = 2;
    quality.shownQuality = 1;
    widgets::expectMatchesGolden (widgets::paint (quality), "golden-quality-button");

    StatusBar bar;
    bar.setBounds (0, 0, 700, 22);
    bar.title = "Cutoff";
    bar.value = "1.20 kHz";
    bar.message = "Saved: Warm Pad";
    bar.hint = "Double-click to reset";
    widgets::expectMatchesGolden (widgets::paint (bar), "golden-status-bar");
}

TEST (GoldenImages, Keyboard)
{
    juce::MidiKeyboardState state;
    // Keeps a reference to the state, which therefore has to be declared first.
    ProKeyboard keyboard (state);
    keyboard.setAvailableRange (36, 72);
    keyboard.setKeyWidth (24.0f);
    // Notes 36 to 72 are three octaves and one more C: 3 * 7 + 1 = 22 white keys of 24 pixels, so
    // the range fills the 528 exactly.
    keyboard.setBounds (0, 0, 22 * 24, 80);
    // 60 is a white key and 63 a black one, so both kinds are seen pressed.
    state.noteOn (1, 60, 0.8f);
    state.noteOn (1, 63, 0.8f);
    widgets::expectMatchesGolden (widgets::paint (keyboard), "golden-keyboard");
}

TEST (GoldenImages, MasterPanel)
{
    OfflineHost::Settings settings;
    PluginRender render (settings, Corvelle::Quality::STANDARD);
    auto& p = render.p();
    const float values[] = { -99.0f, -9.4f, -10.2f, 0.3f, 0.7f };
    // The readings are stored straight into the processor, so the picture depends on these numbers
    // and not on any rendered audio.
    for (int i = 0; i < 5; ++i)
        p.meterValues.values[(size_t) i].store (values[i]);
    p.limiterOn = true;
    p.limiterReductionDb = 4.5f;
    StudioLookAndFeel lnf;
    MasterPanel panel (p);
    panel.setLookAndFeel (&lnf);
    panel.setBounds (0, 0, 209, 175);  // 246 x 206 at the default scale 0.85
    // Must follow the stores above, so that the panel takes up the new readings before it is
    // painted.
    panel.refresh();
    widgets::expectMatchesGolden (widgets::paint (panel), "golden-master-panel");
    // Detached while both objects are alive; lnf is also declared before the panel, so it is
    // destroyed after it.
    panel.setLookAndFeel (nullptr);
}
