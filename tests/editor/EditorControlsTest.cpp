// The controls speak the musician's language: every control is described and has help, typed
// values land as one undo step, key and mouse strokes are one step each, the status bar names
// the hovered control and its value, and the sync toggles swap the rate and note-value knobs.
#include "EditorProbe.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// The text begins with its separator because it is matched as the tail of a longer tooltip.
// fromUTF8 is needed since the middle dot is a two-byte sequence that a plain literal would not
// turn into one character.
const juce::String knobHint = juce::String::fromUTF8 (" \xc2\xb7 Shift: fine \xc2\xb7 Double-click: reset \xc2\xb7 Right-click: menu");
// The limiter ceiling resets to its own value and has no slider menu, only typed entry.
const juce::String ceilingHint = juce::String::fromUTF8 (" \xc2\xb7 Shift: fine \xc2\xb7 Double-click: \xe2\x88\x92"
                                                         "1.0 \xc2\xb7 Right-click: enter a value");

float plainOf (CorvelleAudioProcessor& p, const char* id)
{
    // Gives the value in the parameter's own units, such as 2500 for the cutoff, not the 0 to 1
    // form the host sees.
    return p.apvts.getRawParameterValue (id)->load();
}

void setPlain (CorvelleAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    // The host call takes a value from 0 to 1, so the plain value is converted first. Passing 2500
    // directly would not mean 2500 Hz.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

int countOf (const juce::String& text, const juce::String& part)
{
    int n = 0;
    // The search resumes one character after each hit and ends when indexOf returns -1, so a text
    // without the part gives 0.
    for (int i = text.indexOf (part); i >= 0; i = text.indexOf (i + 1, part))
        ++n;
    return n;
}

// Every control of the window (sliders, boxes, buttons, the keyboard), the master field's too;
// the parts inside a control (a box's label) are not controls of their own.
void collectControls (juce::Component& parent, std::vector<juce::Component*>& out)
{
    for (auto* child : parent.getChildren())
    {
        // The kind of control is found by its base class, so the window's own subclasses of these
        // are collected too.
        const bool control = dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr
                             || dynamic_cast<juce::Button*> (child) != nullptr
                             || dynamic_cast<juce::MidiKeyboardComponent*> (child) != nullptr;
        if (control)
            out.push_back (child);
        // Plain containers are searched, and so are buttons, whose children may be controls in
        // their own right. Sliders and boxes are not entered, which keeps their inner labels out
        // of the list.
        if (! control || dynamic_cast<juce::Button*> (child) != nullptr)
            collectControls (*child, out);
    }
}

juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> positionInTarget, juce::ModifierKeys mods)
{
    // Position and mouse-down position are the same here, so the event itself reports no drag
    // distance. A slider still sees movement, because it remembers where its own press was.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, positionInTarget, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                             juce::Time::getCurrentTime(), positionInTarget, juce::Time::getCurrentTime(), 1, false);
}

// How far a drag straight up moves a slider, as a share of its range: pressed where a plain press
// does not move it (on a fader's thumb, a knob's centre), moved by `pixels` in steps of `step`.
double dragShare (juce::Slider& s, int pixels, int step, bool shift)
{
    // Starting at the middle leaves room to move, so neither the plain nor the fine drag is cut
    // short by the end of the range.
    s.setValue (s.proportionOfLengthToValue (0.5), juce::sendNotificationSync);
    // Read back instead of assuming 0.5, since the slider may have snapped the value to its
    // interval.
    const double before = s.valueToProportionOfLength (s.getValue());
    const bool fader = s.getSliderStyle() == juce::Slider::LinearVertical;
    const juce::Point<float> press ((float) s.getWidth() / 2.0f,
                                    fader ? (float) s.getPositionOfValue (s.getValue()) : (float) s.getHeight() / 2.0f);
    // Shift is held from the press to the release, while the left button is added for the press
    // and the moves only.
    const juce::ModifierKeys held (shift ? juce::ModifierKeys::shiftModifier : 0);
    const auto pressed = held.withFlags (juce::ModifierKeys::leftButtonModifier);
    // The drag is fed in as separate events because fine mode can depend on the distance per
    // event. With 30 pixels, a step of 10 gives three moves and a step of 1 gives thirty. The step
    // should divide the distance, or the last move falls short of it.
    s.mouseDown (mouseEvent (s, press, pressed));
    for (int moved = step; moved <= pixels; moved += step)
        s.mouseDrag (mouseEvent (s, press.translated (0.0f, (float) -moved), pressed));
    s.mouseUp (mouseEvent (s, press.translated (0.0f, (float) -pixels), held));
    // Measured as a share of the slider's length, so controls with different ranges and skews can
    // be compared with each other.
    return std::abs (s.valueToProportionOfLength (s.getValue()) - before);
}
} // namespace

TEST (EditorControls, EveryControlIsDescribedAndHasHelp)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    std::vector<juce::Component*> controls;
    collectControls (*editor, controls);
    // Browser controls belong to the browser's own help.
    controls.erase (std::remove_if (controls.begin(), controls.end(),
                                    [&] (juce::Component* c) { return EditorProbe::isInsideBrowser (*editor, c); }),
                    controls.end());
    // Guards the loop below: if the search found little or nothing, every check in it would pass
    // without testing anything.
    ASSERT_GE (controls.size(), 150u);

    // Every section a control may belong to.
    const std::set<juce::String> sections {
        "OSC 1", "OSC 2", "OSC 3", "OSC 4", "OSCILLATORS", "MIXER", "FILTER", "AMP ENVELOPE", "FILTER ENVELOPE", "LFO 1", "LFO 2",
        "VOICE", "OUTPUT", "CHORUS", "DELAY", "COLOUR", "REVERB", "EFFECTS", "SEQUENCER", "MACROS", "MOD MATRIX", "ARP / CHORD",
        "KEYBOARD", "PRESET", "A/B", "EDIT", "MENU", "QUALITY", "MASTER"
    };
    int knobsWithHint = 0;
    int masterKnobsWithHint = 0;
    for (auto* c : controls)
    {
        SCOPED_TRACE ((c->getName() + " / " + c->getTitle()).toStdString());
        // Section and label are stored as component properties; an absent one reads as an empty
        // string and fails the checks that follow.
        const auto& props = c->getProperties();
        EXPECT_TRUE (props["section"].toString().isNotEmpty());
        EXPECT_TRUE (props["label"].toString().isNotEmpty());
        EXPECT_TRUE (c->getTitle().isNotEmpty());

        if (dynamic_cast<juce::MidiKeyboardComponent*> (c) != nullptr)
            continue;  // the keys explain themselves in the status bar
        auto* client = dynamic_cast<juce::TooltipClient*> (c);
        ASSERT_NE (client, nullptr);
        const auto tip = client->getTooltip();
        EXPECT_TRUE (tip.isNotEmpty());

        // The name must be one of the fixed set, so a misspelt or new section fails here, not just
        // an empty one.
        EXPECT_EQ (sections.count (props["section"].toString()), 1u) << props["section"].toString();

        auto* slider = dynamic_cast<juce::Slider*> (c);
        // Bar-style sliders and the two wheels are sliders too, but do not carry the knob hint, so
        // they go to the other branch.
        const bool knob = slider != nullptr && slider->getSliderStyle() != juce::Slider::LinearBarVertical && ! props.contains ("wheel");
        const bool master = EditorProbe::isMasterControl (*editor, c);
        if (EditorProbe::isDelayTimeControl (*editor, c))
            continue;  // their help names the sync state, checked below
        // A tooltip must end with the hint that fits the control, since the ceiling has a
        // different reset value and right-click action.
        const auto& hint = master ? ceilingHint : knobHint;
        if (knob)
        {
            EXPECT_TRUE (tip.endsWith (hint));
            // Exactly once: help that is rebuilt by adding to the old text would carry the hint
            // twice and still pass the endsWith check.
            EXPECT_EQ (countOf (tip, hint), 1);
            ++(master ? masterKnobsWithHint : knobsWithHint);
        }
        else
        {
            // Help for anything that is not a knob must not promise a right-click action.
            EXPECT_FALSE (tip.contains ("Right-click:"));
        }
    }
    // The counts show that the knob branch was really taken, and that the ceiling is the only
    // master control in it.
    EXPECT_GE (knobsWithHint, 60);
    EXPECT_EQ (masterKnobsWithHint, 1);

    // The master field's controls: their place in the status bar and what a screen reader says.
    auto& panel = EditorProbe::masterPanel (*editor);
    // Holds a reference to the panel's own control, so a row is valid only while the window is
    // open.
    struct Described
    {
        juce::Component& control;
        const char* label;
        const char* title;
    };
    for (const auto& d : { Described { panel.resetButton, "Reset meters", "Master reset meters" },
                           Described { panel.limiterButton, "Limiter", "Limiter" },
                           Described { panel.ceilingKnob, "Ceiling", "Limiter ceiling" } })
    {
        EXPECT_EQ (d.control.getProperties()["section"].toString(), "MASTER");
        EXPECT_EQ (d.control.getProperties()["label"].toString(), d.label);
        EXPECT_EQ (d.control.getTitle(), d.title);
    }
    EXPECT_EQ (panel.resetButton.getTooltip(), "Clear the peak maxima and the integrated loudness");
    EXPECT_TRUE (panel.limiterButton.getTooltip().startsWith ("True-peak limiter, the last stage of the output"));

    // The four hidden delay sliders are described too, though never shown.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (EditorProbe::delayHidden (*editor, i).getProperties()["section"].toString(), "DELAY");

    // Titles by the rule, and the fixed ones.
    EXPECT_EQ (EditorProbe::knob (*editor, "amp_attack").getTitle(), "Amp Envelope Attack");
    EXPECT_EQ (EditorProbe::copyButton (*editor).getTitle(), "A/B Copy to the other slot");
    // Steps are indexed from 0 but labelled from 1, so index 15 reads "Step 16".
    EXPECT_EQ (EditorProbe::seqStep (*editor, 15).getProperties()["label"].toString(), "Step 16");
    EXPECT_EQ (EditorProbe::delayRight (*editor).getTitle(), "Delay right note value");
}

TEST (EditorControls, StatusBarNamesTheHoveredControlAndItsValue)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    // Set before the hover, because the title takes in the value: 2500 is shown as 2.50 kHz.
    setPlain (*p, "filter_cutoff", 2500.0f);
    auto& cutoff = EditorProbe::knob (*editor, "filter_cutoff");
    // The handler is called on the window with an event whose component is the knob, which is how
    // the window learns what is hovered.
    editor->mouseEnter (mouseEvent (cutoff, { 5.0f, 5.0f }, {}));
    auto& bar = EditorProbe::bar (*editor);
    EXPECT_EQ (bar.title, juce::String::fromUTF8 ("FILTER \xc2\xb7 Cutoff 2.50 kHz"));
    EXPECT_EQ (bar.hint, juce::String::fromUTF8 ("Drag \xc2\xb7 Shift: fine \xc2\xb7 Double-click: reset \xc2\xb7 Right-click: menu"));

    auto& box = EditorProbe::reverbType (*editor);
    editor->mouseEnter (mouseEvent (box, { 2.0f, 2.0f }, {}));
    EXPECT_EQ (bar.title, juce::String::fromUTF8 ("REVERB \xc2\xb7 Type: ") + box.getText());
    EXPECT_EQ (bar.hint, "Click to choose");

    auto& slotA = EditorProbe::slot (*editor, 0);
    editor->mouseEnter (mouseEvent (slotA, { 2.0f, 2.0f }, {}));
    EXPECT_EQ (bar.title, juce::String::fromUTF8 ("A/B \xc2\xb7 Slot A: on"));

    // With no control hovered the title goes blank and the hint returns to the resting text, which
    // ends in the version.
    EditorProbe::hover (*editor, nullptr);
    EXPECT_TRUE (bar.title.isEmpty());
    EXPECT_TRUE (bar.hint.endsWith ("v0.7.0"));
}

TEST (EditorControls, TypedValuesAreOneUndoStepAndReportTheirFate)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& cutoff = EditorProbe::knob (*editor, "filter_cutoff");
    const auto before = plainOf (*p, "filter_cutoff");
    // Later counts are taken relative to this, so steps that opening the window might add do not
    // matter.
    const auto steps = p->history.currentStack().undo.size();

    // The suffix k multiplies by 1000. The plain value is checked along with the step count, and a
    // value taken as typed leaves no message.
    EditorProbe::typeValue (*editor, cutoff, "2.5k");
    EXPECT_NEAR (plainOf (*p, "filter_cutoff"), 2500.0f, 0.5f);
    ASSERT_EQ (p->history.currentStack().undo.size(), steps + 1);
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "");

    // The same value written with its unit, in lower case and without a space, has to be
    // understood as well.
    EditorProbe::typeValue (*editor, cutoff, "2500hz");
    EXPECT_NEAR (plainOf (*p, "filter_cutoff"), 2500.0f, 0.5f);

    // "nan", "inf" and "1e999" are the tricky ones: number parsers accept the first two and turn
    // the third into infinity. None may reach the parameter, so it stays at 2500 and the message
    // repeats the typed text.
    for (const char* text : { "abc", "nan", "inf", "1e999", "" })
    {
        EditorProbe::typeValue (*editor, cutoff, text);
        EXPECT_NEAR (plainOf (*p, "filter_cutoff"), 2500.0f, 0.5f) << text;
        EXPECT_EQ (EditorProbe::statusMessage (*editor), "Not a value: " + juce::String (text).trim()) << text;
    }

    // 99000 is a valid number but above the range, so it is limited instead of refused. The
    // message gives the value actually set, in the control's own format.
    EditorProbe::typeValue (*editor, cutoff, "99k");
    EXPECT_EQ (plainOf (*p, "filter_cutoff"), (float) cutoff.getMaximum());
    EXPECT_EQ (EditorProbe::statusMessage (*editor), "Limited to " + editor->formatValue (cutoff));

    auto& shape = EditorProbe::knob (*editor, "osc1_shape");
    // A percentage is turned into the parameter's fraction: 40 % becomes 0.4.
    EditorProbe::typeValue (*editor, shape, "40 %");
    EXPECT_NEAR (plainOf (*p, "osc1_shape"), 0.4f, 1e-5f);

    // Undo walks back through the typed values to the start.
    while (p->history.currentStack().undo.size() > steps)
        ASSERT_TRUE (EditorProbe::performUndo (*editor));
    // Undoing down to the recorded depth passes through the shape and cutoff edits alike and must
    // end at the cutoff's first value.
    EXPECT_NEAR (plainOf (*p, "filter_cutoff"), before, 0.5f);
}

TEST (EditorControls, AHeldArrowKeyIsOneUndoStep)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& attack = EditorProbe::knob (*editor, "amp_attack");
    const auto before = plainOf (*p, "amp_attack");
    const auto steps = p->history.currentStack().undo.size();

    // The key listener is called directly with the knob as the source, so the test needs no
    // keyboard focus.
    auto& keys = EditorProbe::keySteps (*editor);
    for (int i = 0; i < 12; ++i)  // the key's auto-repeat
        EXPECT_TRUE (keys.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &attack));
    EXPECT_GT (plainOf (*p, "amp_attack"), before);
    // The release closes the group. Until then the twelve presses belong to one open step, so the
    // count is only checked afterwards.
    keys.keyStateChanged (false, &attack);  // released
    ASSERT_EQ (p->history.currentStack().undo.size(), steps + 1);

    // Keys with a modifier, and other keys, go on to the window and the host.
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), &attack));
    EXPECT_FALSE (keys.keyPressed (juce::KeyPress ('a'), &attack));

    // commandModifier is Cmd on macOS and Ctrl elsewhere, so the same lines hold on each platform.
    // One undo takes back all twelve presses.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_FLOAT_EQ (plainOf (*p, "amp_attack"), before);
    // Shift turns undo into redo. The key code stays 'z' while the typed character becomes 'Z', so
    // the shortcut must not depend on the character.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Z')));
    EXPECT_GT (plainOf (*p, "amp_attack"), before);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 'y')));
    // Y with Shift is no shortcut here, so it is passed on and changes nothing.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Y')));
    while (p->history.currentStack().undo.size() > 0)
        EditorProbe::performUndo (*editor);
    // With an empty stack the key is reported as unused, which lets the host have it.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));  // nothing left
}

TEST (EditorControls, ADragAcrossTheStepsIsOneUndoStep)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    const auto steps = p->history.currentStack().undo.size();
    // Index 2 is the third step; the stroke begins there and must carry on over its neighbours.
    auto& first = EditorProbe::seqStep (*editor, 2);
    const auto area = EditorProbe::stepArea (*editor);

    editor->mouseDown (mouseEvent (first, { 2.0f, 2.0f }, juce::ModifierKeys::leftButtonModifier));
    // Across steps 4 to 9 near the top, then past the right edge (nothing there).
    for (int k = 3; k <= 8; ++k)
    {
        // Aims at the middle of column k: with an area 320 wide, k = 3 gives 3.5 * 20 = 70 from
        // its left edge. The height is ten pixels above the area, which is why every step crossed
        // is expected at its maximum.
        const juce::Point<float> inWindow ((float) area.getX() + ((float) k + 0.5f) * (float) area.getWidth() / 16.0f,
                                           (float) area.getY() - 10.0f);
        // While a button is held, events stay relative to the component that was pressed, so the
        // window point is shifted back by that step's own position.
        editor->mouseDrag (mouseEvent (first, inWindow - first.getPosition().toFloat(), juce::ModifierKeys::leftButtonModifier));
    }
    editor->mouseUp (mouseEvent (first, { 2.0f, 2.0f }, {}));

    for (int k = 3; k <= 8; ++k)
    {
        auto& step = EditorProbe::seqStep (*editor, (size_t) k);
        EXPECT_DOUBLE_EQ (step.getValue(), step.getMaximum()) << k;
    }
    // Six steps changed, but the press and release enclose them in a single group with one label.
    ASSERT_EQ (p->history.currentStack().undo.size(), steps + 1);
    EXPECT_EQ (p->history.currentStack().undo.back().label, "Sequencer steps");
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 'z')));
    // A step from the middle of the stroke must have come back too, not only the one pressed
    // first.
    EXPECT_LT (EditorProbe::seqStep (*editor, 5).getValue(), EditorProbe::seqStep (*editor, 5).getMaximum());

    // A right-click on a step opens no stroke.
    editor->mouseDown (mouseEvent (first, { 2.0f, 2.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE (p->history.groupOpen);
}

TEST (EditorControls, SyncTogglesSwapTheKnobsAndKeepTheValue)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& rate = EditorProbe::lfoRate (*editor, 0);
    auto& note = EditorProbe::lfoSyncKnob (*editor, 0);
    auto& toggle = EditorProbe::lfoSyncButton (*editor, 0);

    // Choice 0 is "Free", so the window must show the rate in Hz and hide the note-value knob.
    setPlain (*p, "lfo_sync", 0.0f);
    // The swap is done by the window's periodic update, so each parameter change is followed by
    // one tick before visibility and help are checked.
    EditorProbe::tick (*editor);
    EXPECT_TRUE (rate.isVisible());
    EXPECT_FALSE (note.isVisible());
    EXPECT_EQ (toggle.getTooltip(), "Sync LFO 1 to the host tempo (note values)");

    setPlain (*p, "lfo_sync", 5.0f);
    EditorProbe::tick (*editor);
    EXPECT_FALSE (rate.isVisible());
    EXPECT_TRUE (note.isVisible());
    EXPECT_TRUE (toggle.getToggleState());
    // Choice 5 is 1/8, and the help must name it, so the text is rebuilt when the value changes.
    EXPECT_EQ (toggle.getTooltip(), "LFO 1 follows the host tempo (1/8). Click for a free rate in Hz.");

    // The click handler is run directly and updates the knobs itself, so no tick is needed here.
    toggle.onClick();  // to Free
    EXPECT_EQ ((int) plainOf (*p, "lfo_sync"), 0);
    EXPECT_TRUE (rate.isVisible());
    toggle.onClick();  // back to the note value it had
    // The note value must survive the trip through "Free": 5 goes to 0 and comes back as 5, not as
    // a default.
    EXPECT_EQ ((int) plainOf (*p, "lfo_sync"), 5);
    EXPECT_TRUE (note.isVisible());

    // Choice 6 is 1/16; the sequencer's help gives it per step.
    setPlain (*p, "seq_sync", 6.0f);
    EditorProbe::tick (*editor);
    EXPECT_EQ (EditorProbe::seqSyncButton (*editor).getTooltip(),
               "Sequencer follows the host tempo (1/16 per step, locked to the song position while the host plays). Click "
               "for a free rate in Hz.");
}

TEST (EditorControls, DelayHelpFollowsItsSyncState)
{
    auto p = makeProcessor();
    // All four values are set before the window opens, so the help has to be right from the start,
    // without a tick. Choice 4 is 1/4, and a right channel of 0 means it follows the left at 2/3.
    setPlain (*p, "fx_delay_sync", 4.0f);
    setPlain (*p, "fx_delay_sync_r", 0.0f);
    setPlain (*p, "fx_delay_repeat", 0.0f);
    setPlain (*p, "fx_delay_pingpong", 0.0f);
    auto editor = openEditor (*p);
    auto& delaySync = EditorProbe::delaySyncButton (*editor);
    EXPECT_EQ (delaySync.getTooltip(), "Delay follows the host tempo (1/4; right channel 2/3 of it). Click for a free time.");
    EXPECT_EQ (EditorProbe::delaySyncKnob (*editor).getTooltip(),
               "Delay time as a note value at the host tempo (dotted ., triplet T); right channel 2/3 of it"
                   + juce::String::fromUTF8 (" \xc2\xb7 Shift: fine \xc2\xb7 Double-click: reset \xc2\xb7 Right-click: menu, fine offsets"));
    // Compare with the check after ping-pong is switched on: the same first entry is renamed in
    // place, as its meaning changes.
    EXPECT_EQ (EditorProbe::delayRight (*editor).getItemText (0), "R AUTO");

    setPlain (*p, "fx_delay_pingpong", 1.0f);
    EditorProbe::tick (*editor);
    EXPECT_EQ (EditorProbe::delayRight (*editor).getItemText (0), "R = L");
    // In ping-pong mode the repeat setting has no separate effect to choose, so its control is
    // disabled.
    EXPECT_FALSE (EditorProbe::delayRepeat (*editor).isEnabled());
    EXPECT_TRUE (EditorProbe::delaySyncKnob (*editor).getTooltip().contains (
        "right as long as the left, after it (second jump); ping-pong: both repeat every left + right"));

    // A fine offset marks the time knobs and names itself.
    setPlain (*p, "fx_delay_pingpong", 0.0f);
    // The offset is a factor on the time: 1.02 is shown as +2.0 %. Ping-pong goes off first so
    // that its longer help is gone.
    setPlain (*p, "fx_delay_fine_l", 1.02f);
    EditorProbe::tick (*editor);
    // The marker tells the knob's drawing that an offset is active; title and tooltip carry the
    // same fact in words.
    EXPECT_TRUE ((bool) EditorProbe::delaySyncKnob (*editor).getProperties()["marker"]);
    EXPECT_EQ (EditorProbe::delaySyncKnob (*editor).getTitle(), "Delay Note value, fine left +2.0 %");
    EXPECT_TRUE (EditorProbe::delaySyncKnob (*editor).getTooltip().contains (juce::String::fromUTF8 (" \xc2\xb7 fine L +2.0 %")));

    // In free mode the right channel is described by a factor, x 0.66, instead of the note
    // fraction. Only the start of the help is compared, since the fine offset is still set.
    setPlain (*p, "fx_delay_sync", 0.0f);
    EditorProbe::tick (*editor);
    EXPECT_TRUE (EditorProbe::knob (*editor, "fx_delay_time").isVisible());
    EXPECT_FALSE (EditorProbe::delaySyncKnob (*editor).isVisible());
    EXPECT_TRUE (EditorProbe::knob (*editor, "fx_delay_time").getTooltip().startsWith ("Delay time (free); right channel x 0.66"));
}

// Every knob and fader whose help promises "Shift: fine" moves less under a Shift-drag than under a
// plain drag of the same distance, slow (1-pixel steps) or quick, at the smallest, the design and the
// largest window size; a fader at most half as far. The mixer faders once moved just as far.
// Controls of fewer than 100 steps (semitones, voices, note values) move by steps either way and are
// left out.
TEST (EditorControls, AShiftDragMovesEveryControlWithTheFineHintLessThanAPlainDrag)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    std::vector<juce::Component*> controls;
    collectControls (*editor, controls);
    for (const float scale : { 0.7f, 1.0f, 2.0f })
    {
        // Gives 980 x 650, 1400 x 928 and 2800 x 1856. The list of controls stays the same; only
        // their sizes change, and with them the travel of the faders.
        editor->setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt (928.0f * scale));
        int faders = 0, knobs = 0;
        for (auto* c : controls)
        {
            auto* slider = dynamic_cast<juce::Slider*> (c);
            // A width of 0 means the control was never laid out, so there is no travel to drag
            // along.
            if (slider == nullptr || ! slider->getTooltip().contains ("Shift: fine") || slider->getWidth() == 0)
                continue;
            const auto interval = slider->getInterval();
            // An interval of 0 means a continuous control and is kept. 99.5 instead of 100 allows
            // for rounding, so a control of exactly 100 steps is not dropped.
            if (interval > 0.0 && (slider->getMaximum() - slider->getMinimum()) / interval < 99.5)
                continue;
            const bool fader = slider->getSliderStyle() == juce::Slider::LinearVertical;
            ++(fader ? faders : knobs);
            for (const int step : { 1, 3, 10 })
            {
                SCOPED_TRACE ((slider->getTitle() + " at " + juce::String (scale) + ", steps of " + juce::String (step)).toStdString());
                // dragShare puts the slider back to the middle each time, so both drags start from
                // the same place and only Shift differs.
                const double plain = dragShare (*slider, 30, step, false);
                const double fine = dragShare (*slider, 30, step, true);
                // Both drags must move the control at all: a plain drag that did nothing would
                // make the comparison meaningless, and a fine drag stuck at 0 would pass it.
                EXPECT_GT (plain, 0.05);
                EXPECT_GT (fine, 0.0);
                // 0.51 is half plus a little for pixel rounding on a fader; knobs need only stay
                // clearly below the plain drag.
                EXPECT_LT (fine, plain * (fader ? 0.51 : 0.9));
            }
        }
        // Checked for every window size, so the skips above cannot quietly drop a fader or empty
        // the test.
        EXPECT_EQ (faders, 6);
        EXPECT_GE (knobs, 40);
    }
}
