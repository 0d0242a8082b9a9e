/*
 * Shows four loudness and peak readings and the limiter's controls. refresh() compares the
 * processor's state with what was last shown and repaints only on a visible change, so the
 * readings move only when it is called. Painting then works from those kept values and the ceiling
 * knob, not from the processor. The controls write straight to the processor. Positions are in
 * unscaled units, multiplied by scale when laid out or drawn.
 */
#include "editor/MasterPanel.h"

#include "editor/LevelText.h"
#include "editor/PaintHelpers.h"
#include "editor/StatusTexts.h"
#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

#include <cmath>

using namespace PaintHelpers;

const juce::Colour MasterPanel::overRed { 0xffff5a5a };

namespace
{
constexpr int truePeakDecibelsUnit = 16;
constexpr float defaultCeiling = -1.0f;
// Both arrays share the order of readings in refresh() and of valueTexts; index 3, the true peak,
// also carries the over mark.
const char* const captions[4] = { "SHORT-TERM", "INTEGRATED", "PEAK", "TRUE PEAK" };
const char* const units[4] = { "LUFS", "LUFS", "dBFS", "dBTP" };

// A quality not named here counts as ECO throughout the panel.
bool hasLimiter (Corvelle::Quality q) { return q == Corvelle::Quality::STANDARD || q == Corvelle::Quality::STUDIO; }

// Brings a knob value to a whole tenth within -6..0: -1.26 is stored as -1.3. The finite check
// comes first because clamping would let a NaN through.
float storedCeiling (double v)
{
    if (! std::isfinite (v))
        return defaultCeiling;
    return juce::jlimit (-6.0f, 0.0f, (float) (std::round (v * 10.0) / 10.0));
}
} // namespace

MasterPanel::MasterPanel (CorvelleAudioProcessor& p) : processor (p)
{
    // The panel takes the focus itself so that Escape reaches keyPressed(); as a focus container
    // it groups its controls for the Tab key.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle ("Master");

    resetButton.onClick = [this]
    {
        // The reset is only requested here. resetPending makes the next refresh() repaint even if
        // no text has changed by then.
        processor.meterResetRequest.store (true);
        resetPending = true;
    };

    limiterButton.setClickingTogglesState (true);
    limiterButton.setColour (juce::TextButton::buttonOnColourId, UiTheme::cyan);
    limiterButton.onClick = [this]
    {
        // The button has already toggled when onClick runs, so its state is the wanted one.
        processor.setLimiterEnabled (limiterButton.getToggleState());
        refresh();
    };

    ceilingKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Angles run clockwise from the top: the sweep covers 270 degrees from lower left to lower
    // right.
    ceilingKnob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    ceilingKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    ceilingKnob.setMouseDragSensitivity (220);
    ceilingKnob.setVelocityModeParameters (0.6, 1, 0.08, true, juce::ModifierKeys::shiftModifier);
    ceilingKnob.setColour (juce::Slider::trackColourId, UiTheme::cyan);
    ceilingKnob.setRepaintsOnMouseActivity (true);
    ceilingKnob.setWantsKeyboardFocus (true);
    // The step of 0.1 matches the rounding in storedCeiling(), so knob and stored value agree.
    ceilingKnob.setRange (-6.0, 0.0, 0.1);
    ceilingKnob.setDoubleClickReturnValue (true, defaultCeiling);
    ceilingKnob.getProperties().set ("unit", truePeakDecibelsUnit);
    // Set without notification and before onValueChange is assigned: opening the panel does not
    // write the ceiling back.
    ceilingKnob.setValue (processor.limiterCeiling.load(), juce::dontSendNotification);
    ceilingKnob.onValueChange = [this]
    {
        processor.limiterCeiling.store (storedCeiling (ceilingKnob.getValue()));
        refresh();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &resetButton, &limiterButton, &ceilingKnob })
        addAndMakeVisible (c);
}

MasterPanel::~MasterPanel() = default;

void MasterPanel::resized()
{
    // Scales first and rounds after. At scale 1.5 the reset button lands at 264, 9 with a size of
    // 87 x 27.
    const auto place = [this] (juce::Component& c, float x, float y, float w, float h)
    {
        c.setBounds (juce::roundToInt (x * scale), juce::roundToInt (y * scale), juce::roundToInt (w * scale),
                     juce::roundToInt (h * scale));
    };
    place (resetButton, 176, 6, 58, 18);
    place (limiterButton, 12, 142, 80, 20);
    place (ceilingKnob, 104, 136, 36, 36);
}

//==============================================================================
void MasterPanel::refresh()
{
    const auto& p = processor;
    using R = Corvelle::LoudnessMeter;
    const float readings[4] = { p.meterValues.get (R::shortTerm), p.meterValues.get (R::integrated),
                                p.meterValues.get (R::samplePeak), p.meterValues.get (R::truePeak) };

    bool changed = resetPending;
    for (int i = 0; i < 4; ++i)
    {
        const auto text = levelText (readings[i]);
        // Texts are compared, not values, so a move that does not show costs no repaint: -14.02
        // and -13.98 both read as 14.0 with a minus.
        changed = changed || text != valueTexts[i];
        valueTexts[i] = text;
    }

    const bool newOver = readings[3] > 0.0f;
    const bool newEco = ! hasLimiter (p.qualityLevel.load());
    const bool newLimiter = p.limiterOn.load();
    // Zero unless the limiter is on and available, so a leftover reading from the processor is not
    // shown.
    const float reduction = newLimiter && ! newEco ? p.limiterReductionDb.load() : 0.0f;
    // Empty in ECO, where another line takes its place. Below 0.05 the fixed "0.0 dB" is used,
    // since one decimal would turn 0.04 into a zero with a minus sign.
    const juce::String newReductionText = newEco          ? juce::String()
                                          : ! newLimiter  ? juce::String ("off")
                                          : reduction >= 0.05f
                                              ? juce::String::fromUTF8 ("\xe2\x88\x92") + juce::String (reduction, 1) + " dB"
                                              : juce::String ("0.0 dB");

    // Both comparisons must come before the shown values are overwritten below, or no change would
    // ever be seen.
    const bool staticChanged = ! staticPartsDone || newEco != eco || newLimiter != limiterShown;
    changed = changed || newOver != over || newEco != eco || newLimiter != limiterShown
              || newReductionText != reductionText || std::abs (reduction - reductionShown) > 0.05f;
    over = newOver;
    eco = newEco;
    limiterShown = newLimiter;
    reductionShown = reduction;
    reductionText = newReductionText;

    // Follows a state set elsewhere; without notification, so it does not travel back to the
    // processor.
    if (limiterButton.getToggleState() != newLimiter)
        limiterButton.setToggleState (newLimiter, juce::dontSendNotification);
    const float ceiling = p.limiterCeiling.load();
    // The tolerance absorbs the float to double difference of tenths such as -1.1. A knob held by
    // the mouse is left alone, so that a refresh cannot pull it back during a drag.
    if (std::abs (ceilingKnob.getValue() - (double) ceiling) > 1.0e-4 && ! ceilingKnob.isMouseButtonDown())
        ceilingKnob.setValue (ceiling, juce::dontSendNotification);

    // Runs after eco has taken its new value, which applyStaticParts() reads.
    if (staticChanged)
        applyStaticParts (p);

    resetPending = false;
    if (changed)
    {
        // The spoken description is rebuilt together with the repaint, so both show the same
        // readings.
        describeReadings();
        repaint();
    }
}

void MasterPanel::applyStaticParts (const CorvelleAudioProcessor& p)
{
    staticPartsDone = true;
    limiterButton.setEnabled (! eco);
    ceilingKnob.setEnabled (! eco);
    resetButton.setTooltip ("Clear the peak maxima and the integrated loudness");
    limiterButton.setTitle (eco ? "Limiter, not available in ECO" : "Limiter");
    // Both disabled controls explain themselves with the same tip; the latency text below is not
    // needed then.
    if (eco)
    {
        const juce::String tip ("No limiter in ECO: ECO keeps the sound and the load of 0.6. Choose STANDARD or STUDIO to use it.");
        limiterButton.setTooltip (tip);
        ceilingKnob.setTooltip (tip);
        return;
    }
    const double rate = p.uiSampleRate.load();
    const int lookahead = p.uiLookahead.load();
    // 72 samples at 48000 Hz come out as 1.5 ms. The fixed text stands in while the rate or the
    // lookahead is not above zero.
    const auto latency = rate > 0.0 && lookahead > 0
                             ? juce::String (1000.0 * lookahead / rate, 1) + " ms (" + juce::String (lookahead) + " samples at "
                                   + StatusTexts::kilohertz (rate) + " kHz)"
                             : juce::String ("1.5 ms");
    limiterButton.setTooltip ("True-peak limiter, the last stage of the output (after the effects). On, it adds " + latency
                              + " of latency and a little CPU load. State of this instance: not in presets, no undo step.");
    ceilingKnob.setTooltip (juce::String::fromUTF8 ("Ceiling of the limiter: the highest true peak it lets through, "
                                                    "\xe2\x88\x92" "6.0 to 0.0 dBTP \xc2\xb7 Shift: fine \xc2\xb7 "
                                                    "Double-click: \xe2\x88\x92" "1.0 \xc2\xb7 Right-click: enter a value"));
}

void MasterPanel::describeReadings()
{
    // Built from the texts kept by refresh(), so it must run after they are updated.
    auto text = "Short-term " + valueTexts[0] + " LUFS, integrated " + valueTexts[1] + " LUFS, peak " + valueTexts[2]
                + " dBFS, true peak " + valueTexts[3] + " dBTP";
    if (over)
        text += ", over 0 dBTP";
    if (eco)
        text += ", no limiter in ECO";
    else
        text += limiterShown ? ", limiter reduction " + reductionText : juce::String (", limiter off");
    setDescription (text);
}

//==============================================================================
bool MasterPanel::keyPressed (const juce::KeyPress& key)
{
    // Only a plain Escape is taken; returning false lets other keys go on to the parent
    // components.
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
        || mods.isCommandDown())
        return false;
    if (isVisible())
    {
        // Asked before hiding, because a hidden component loses the focus. The focus goes back
        // only if it was in the panel and its former owner is still showing; a focus elsewhere
        // stays where it is.
        const bool focusInside = hasKeyboardFocus (true);
        setVisible (false);
        if (focusInside && focusReturn != nullptr && focusReturn->isShowing())
            focusReturn->grabKeyboardFocus();
    }
    return true;
}

//==============================================================================
void MasterPanel::paint (juce::Graphics& g)
{
    const float s = scale, w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient::vertical (UiTheme::panelTop, 0.0f, UiTheme::panelBottom, h));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f * s);
    g.setColour (alpha (UiTheme::cyan, 0x8c));
    g.drawRoundedRectangle (framed (w, h), 8.0f * s, 1.0f);

    g.setColour (UiTheme::cyan);
    g.fillRoundedRectangle (11.0f * s, 10.0f * s, 3.0f * s, 11.0f * s, 1.5f * s);
    g.setColour (UiTheme::textHi);
    UiTheme::drawFitted (g, "MASTER", { 20.0f * s, 6.0f * s, 120.0f * s, 18.0f * s }, juce::Justification::centredLeft,
                         10.5f * s, "Bold", 0.14f);

    paintReadouts (g);

    g.setColour (alpha (juce::Colours::white, 0x0f));
    // One pixel high at every scale, between the readouts, which end at 122, and the knob, which
    // starts at 136.
    g.fillRect (12.0f * s, 131.0f * s, 222.0f * s, 1.0f);

    paintLimiter (g);
}

void MasterPanel::paintReadouts (juce::Graphics& g)
{
    const float s = scale;
    for (int i = 0; i < 4; ++i)
    {
        // A grid of two columns and two rows: the column is i % 2, the row i / 2, so i = 3 starts
        // at 127, 80.
        const juce::Rectangle<float> well ((12.0f + 115.0f * (float) (i % 2)) * s, (32.0f + 48.0f * (float) (i / 2)) * s,
                                           107.0f * s, 42.0f * s);
        g.setColour (UiTheme::wellFill);
        g.fillRoundedRectangle (well, 5.0f * s);
        g.setColour (UiTheme::wellEdge);
        g.drawRoundedRectangle (well.reduced (0.5f), 5.0f * s, 1.0f);

        const bool overMark = i == 3 && over;
        juce::Rectangle<float> caption (well.getX() + 8.0f * s, well.getY() + 4.0f * s,
                                        juce::jmax (well.getWidth() - 16.0f * s, 0.0f), 12.0f * s);
        // The mark is 9 units wide and the caption gives up 12, which leaves a gap of 3 and keeps
        // the text clear of the triangle.
        if (overMark)
        {
            const float right = caption.getRight(), top = caption.getY();
            juce::Path mark;
            mark.addTriangle (right - 4.5f * s, top + 2.0f * s, right - 9.0f * s, top + 10.0f * s, right, top + 10.0f * s);
            g.setColour (overRed);
            g.fillPath (mark);
            caption.setWidth (juce::jmax (caption.getWidth() - 12.0f * s, 0.0f));
        }
        g.setColour (UiTheme::textLo);
        UiTheme::drawFitted (g, captions[i], caption, juce::Justification::centredLeft, 9.5f * s, "Demi Bold", 0.14f);

        const juce::Rectangle<float> row (well.getX() + 8.0f * s, well.getY() + 17.0f * s,
                                          juce::jmax (well.getWidth() - 16.0f * s, 0.0f), 21.0f * s);
        // The unit is measured before the number is drawn: its width plus 2 is kept at the right,
        // and the number gets the rest less a gap of 4. The clamps to zero keep a very small panel
        // from giving negative widths.
        const float u = UiTheme::fitFont (units[i], row.getWidth(), 9.5f * s, "Demi Bold", 0.06f, 0.8f).width + 2.0f * s;
        g.setColour (UiTheme::textMid);
        UiTheme::drawFitted (g, units[i], row.withTrimmedLeft (juce::jmax (row.getWidth() - u, 0.0f)),
                             juce::Justification::centredRight, 9.5f * s, "Demi Bold", 0.06f);
        g.setColour (overMark ? overRed : UiTheme::textHi);
        UiTheme::drawFitted (g, valueTexts[i], row.withWidth (juce::jmax (row.getWidth() - u - 4.0f * s, 0.0f)),
                             juce::Justification::centredLeft, 15.0f * s, "Demi Bold", 0.02f);
    }
}

void MasterPanel::paintLimiter (juce::Graphics& g)
{
    const float s = scale;
    const auto area = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x * s, y * s, w * s, h * s); };
    // In ECO the ceiling's label and value are drawn at about 45 % opacity, matching the disabled
    // knob.
    const int dim = eco ? 0x73 : 0xff;

    g.setColour (alpha (UiTheme::textLo, dim));
    UiTheme::drawFitted (g, "CEILING", area (146, 139, 88, 12), juce::Justification::centredLeft, 9.5f * s, "Demi Bold", 0.14f);
    g.setColour (alpha (UiTheme::textHi, dim));
    // Read from the knob itself, so the text follows a drag directly.
    UiTheme::drawFitted (g, levelText ((float) ceilingKnob.getValue()) + " dBTP", area (146, 152, 88, 18),
                         juce::Justification::centredLeft, 13.0f * s, "Demi Bold", 0.02f);

    // In ECO one line of text takes the place of the reduction meter.
    if (eco)
    {
        g.setColour (UiTheme::textMid);
        UiTheme::drawFitted (g, "No limiter in ECO (as in 0.6)", area (12, 179, 222, 18), juce::Justification::centredLeft,
                             10.0f * s, "Medium", 0.01f);
        return;
    }

    g.setColour (UiTheme::textLo);
    UiTheme::drawFitted (g, "GR", area (12, 181, 24, 14), juce::Justification::centredLeft, 9.5f * s, "Demi Bold", 0.14f);

    const auto bar = area (38, 185, 124, 6);
    g.setColour (UiTheme::wellFill);
    g.fillRoundedRectangle (bar, 2.0f * s);
    g.setColour (UiTheme::wellEdge);
    g.drawRoundedRectangle (bar, 2.0f * s, 1.0f);
    // The same 0.05 limit as for the text, so the bar is empty when it reads "0.0 dB". 3 dB fills
    // 31 of the 124 units; the least width of 3 keeps small reductions visible, as 0.05 dB alone
    // would give about half a unit.
    if (limiterShown && reductionShown >= 0.05f)
    {
        // Full width at 12 dB of reduction.
        const float width = juce::jmax (juce::jmin (reductionShown / 12.0f, 1.0f) * 124.0f * s, 3.0f * s);
        g.setColour (UiTheme::amber);
        g.fillRoundedRectangle (bar.withWidth (width).withHeight (6.0f * s), 2.0f * s);
    }

    // The text is dimmer while the limiter is off, when it reads "off".
    g.setColour (limiterShown ? UiTheme::textHi : UiTheme::textMid);
    UiTheme::drawFitted (g, reductionText, area (166, 179, 68, 18), juce::Justification::centredRight, 11.0f * s,
                         "Demi Bold", 0.02f);
}
