// The master panel: readouts and limiter state from the processor, its controls writing back,
// its painting in ECO and with the limiter working, and meters following a rendered signal.
#include "WidgetImages.h"
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"
#include "common/ReferenceLoudness.h"
#include "editor/LevelText.h"
#include "editor/MasterPanel.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"

#include <cmath>

using widgets::colourNear;
using Reading = Corvelle::LoudnessMeter::Reading;

namespace
{
const juce::String minus = juce::String::fromUTF8 ("\xe2\x88\x92");

OfflineHost::Settings at48k()
{
    OfflineHost::Settings s;
    s.sampleRate = 48000.0;
    return s;
}

struct Panel
{
    PluginRender render;
    StudioLookAndFeel lnf;
    MasterPanel panel { render.p() };

    explicit Panel (Corvelle::Quality q = Corvelle::Quality::STANDARD) : render (at48k(), q)
    {
        panel.scale = 1.0f;
        panel.setBounds (0, 0, 246, 206);
        panel.setLookAndFeel (&lnf);
    }
    ~Panel() { panel.setLookAndFeel (nullptr); }

    CorvelleAudioProcessor& p() { return render.p(); }

    void readings (float shortTerm, float integrated, float peak, float truePeak)
    {
        const std::pair<Reading, float> values[] = { { Reading::shortTerm, shortTerm }, { Reading::integrated, integrated },
                                                     { Reading::samplePeak, peak }, { Reading::truePeak, truePeak } };
        for (const auto& [r, v] : values)
            p().meterValues.values[(size_t) r].store (v);
    }

    juce::Image image (const juce::String& name)
    {
        const auto img = widgets::paint (panel);
        widgets::keep (img, name);
        return img;
    }
};

// The ECO note's line right of where "GR" stands otherwise.
const juce::Rectangle<int> ecoNoteArea { 40, 179, 120, 18 };
const juce::Rectangle<int> reductionBar { 38, 185, 124, 6 };
const juce::Rectangle<int> overMarkArea { 216, 85, 11, 10 };  // right end of the true-peak caption
const juce::Rectangle<int> truePeakValue { 135, 97, 60, 21 };
} // namespace

TEST (LevelText, DecibelReadingsAsShown)
{
    struct Case
    {
        float db;
        juce::String text;
    };
    const Case cases[] = {
        { -20.04f, minus + "20.0" }, { -19.95f, minus + "20.0" }, { 0.0f, "0.0" },   { -0.04f, "0.0" },
        { 0.05f, "+0.1" },           { 3.0f, "+3.0" },             { -119.9f, minus + "119.9" },
        { -0.05f, minus + "0.1" },   { 0.06f, "+0.1" },            { -119.99f, minus + "120.0" },
        { -120.0f, juce::String::fromUTF8 ("\xe2\x80\x93") },      { -200.0f, juce::String::fromUTF8 ("\xe2\x80\x93") },
        { std::nanf (""), juce::String::fromUTF8 ("\xe2\x80\x93") }, { INFINITY, juce::String::fromUTF8 ("\xe2\x80\x93") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (levelText (c.db), c.text) << c.db;
}

TEST (MasterPanel, RefreshShowsReadingsAndLimiterState)
{
    Panel t;
    t.readings (-20.04f, -200.0f, 0.0f, 0.34f);
    t.p().limiterOn = false;
    t.panel.refresh();
    EXPECT_EQ (t.panel.valueTexts[0], minus + "20.0");
    EXPECT_EQ (t.panel.valueTexts[1], juce::String::fromUTF8 ("\xe2\x80\x93"));
    EXPECT_EQ (t.panel.valueTexts[2], "0.0");
    EXPECT_EQ (t.panel.valueTexts[3], "+0.3");
    EXPECT_TRUE (t.panel.over);
    EXPECT_FALSE (t.panel.eco);
    EXPECT_EQ (t.panel.reductionText, "off");
    EXPECT_TRUE (t.panel.limiterButton.isEnabled());
    EXPECT_TRUE (t.panel.ceilingKnob.isEnabled());
    EXPECT_FALSE (t.panel.limiterButton.getToggleState());

    struct Case
    {
        float reduction;
        juce::String text;
    };
    t.p().limiterOn = true;
    for (const auto& c : { Case { 3.26f, minus + "3.3 dB" }, Case { 0.05f, minus + "0.1 dB" }, Case { 0.02f, "0.0 dB" } })
    {
        t.p().limiterReductionDb = c.reduction;
        t.panel.refresh();
        EXPECT_EQ (t.panel.reductionText, c.text);
        EXPECT_FLOAT_EQ (t.panel.reductionShown, c.reduction);
        EXPECT_TRUE (t.panel.limiterButton.getToggleState());
        EXPECT_TRUE (t.panel.limiterShown);
    }

    // ECO: no limiter, whatever the switch says; the controls are disabled.
    t.p().qualityLevel = Corvelle::Quality::ECO;
    t.panel.refresh();
    EXPECT_TRUE (t.panel.eco);
    EXPECT_EQ (t.panel.reductionText, "");
    EXPECT_EQ (t.panel.reductionShown, 0.0f);
    EXPECT_FALSE (t.panel.limiterButton.isEnabled());
    EXPECT_FALSE (t.panel.ceilingKnob.isEnabled());
    EXPECT_TRUE (t.panel.limiterButton.getTooltip().contains ("ECO"));
}

TEST (MasterPanel, ControlsWriteTheProcessor)
{
    Panel t;
    t.panel.refresh();
    // The ceiling is stored to one decimal within -6 .. 0; double-click gives -1.0.
    for (const auto& [knob, stored] : { std::pair<double, float> { -2.36, -2.4f }, { -0.04, 0.0f }, { -6.0, -6.0f },
                                        { 3.0, 0.0f } })
    {
        t.panel.ceilingKnob.setValue (knob, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (t.p().limiterCeiling.load(), stored) << knob;
    }
    EXPECT_TRUE (t.panel.ceilingKnob.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (t.panel.ceilingKnob.getDoubleClickReturnValue(), -1.0);
    EXPECT_EQ ((int) t.panel.ceilingKnob.getProperties()["unit"], 16);

    // The limiter switch goes through the processor, which reports the look-ahead as latency.
    const int latencyOff = t.p().getLatencySamples();
    t.panel.limiterButton.setToggleState (true, juce::dontSendNotification);
    t.panel.limiterButton.onClick();
    EXPECT_TRUE (t.p().limiterOn.load());
    EXPECT_EQ (t.p().getLatencySamples(), latencyOff + t.p().uiLookahead.load());
    EXPECT_TRUE (t.panel.limiterShown);
    EXPECT_TRUE (t.panel.limiterButton.getTooltip().contains (juce::String (t.p().uiLookahead.load()) + " samples at 48 kHz"));

    // Reset restarts the measurement at the next block and forces the next repaint.
    t.panel.resetPending = false;
    t.panel.resetButton.onClick();
    EXPECT_TRUE (t.p().meterResetRequest.load());
    EXPECT_TRUE (t.panel.resetPending);
    t.panel.refresh();
    EXPECT_FALSE (t.panel.resetPending);
}

TEST (MasterPanel, EscapeWithoutModifiersHidesIt)
{
    Panel t;
    t.panel.setVisible (true);
    EXPECT_FALSE (t.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (t.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (t.panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (t.panel.isVisible());
    EXPECT_TRUE (t.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (t.panel.isVisible());
    EXPECT_TRUE (t.panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));  // handled while hidden too
}

TEST (MasterPanel, PaintsEcoNoteOrReductionBarAndTheOverMark)
{
    Panel t (Corvelle::Quality::ECO);
    t.readings (-14.0f, -15.0f, -3.0f, -2.5f);
    t.panel.refresh();
    const auto eco = t.image ("master-panel-eco");
    EXPECT_GT (widgets::countNear (eco, ecoNoteArea, UiTheme::textMid, 12), 30);
    EXPECT_EQ (widgets::countNear (eco, overMarkArea, MasterPanel::overRed, 40), 0);
    // Ceiling caption and value dimmed to alpha 0x73 in ECO: no full-strength textHi there.
    EXPECT_EQ (widgets::countNear (eco, { 146, 152, 88, 18 }, UiTheme::textHi, 20), 0);
    // Border in cyan at 0x8c; title accent bar in cyan.
    EXPECT_TRUE (colourNear (eco, 12, 15, UiTheme::cyan));

    t.p().qualityLevel = Corvelle::Quality::STANDARD;
    t.p().limiterOn = true;
    t.p().limiterReductionDb = 6.0f;
    t.readings (-9.0f, -10.0f, 0.2f, 0.6f);
    t.panel.refresh();
    const auto limiting = t.image ("master-panel-limiting");
    EXPECT_EQ (widgets::countNear (limiting, ecoNoteArea, UiTheme::textMid, 12), 0);
    // Half of the bar's 124 pixels for 6 dB (full at 12 dB).
    const auto amber = widgets::spanInRow (limiting, 188, UiTheme::amber, 8);
    EXPECT_NEAR (amber.getStart(), 38, 1);
    EXPECT_NEAR (amber.getEnd() + 1, 38 + 62, 1);
    EXPECT_GT (widgets::countNear (limiting, { 146, 152, 88, 18 }, UiTheme::textHi, 20), 10);
    // Over: the red triangle at the caption's right end and the true peak value in red.
    EXPECT_GT (widgets::countNear (limiting, overMarkArea, MasterPanel::overRed, 20), 15);
    EXPECT_GT (widgets::countNear (limiting, truePeakValue, MasterPanel::overRed, 40), 20);
    EXPECT_EQ (widgets::countNear (limiting, { 20, 97, 60, 21 }, MasterPanel::overRed, 40), 0);
}

TEST (MasterPanel, LayoutFollowsTheScale)
{
    Panel t;
    for (float s : { 0.85f, 1.0f, 1.7f })
    {
        t.panel.scale = s;
        t.panel.resized();
        const auto at = [s] (int x, int y, int w, int h)
        {
            const auto r = [s] (int v) { return juce::roundToInt ((float) v * s); };
            return juce::Rectangle<int> (r (x), r (y), r (w), r (h));
        };
        EXPECT_EQ (t.panel.resetButton.getBounds(), at (176, 6, 58, 18));
        EXPECT_EQ (t.panel.limiterButton.getBounds(), at (12, 142, 80, 20));
        EXPECT_EQ (t.panel.ceilingKnob.getBounds(), at (104, 136, 36, 36));
    }
}

//==============================================================================
namespace
{
// A plain sine voice at 1 kHz (key 83 raised by 21.3 cents), both channels alike, no effects.
void sineAt1kHz (PluginRender& r)
{
    r.setParam ("osc1_wave", 3.0f);
    r.setParam ("osc1_fine", (float) (1200.0 * std::log2 (1000.0 / (440.0 * std::pow (2.0, 14.0 / 12.0)))));
    r.setParam ("amp_attack", 0.001f);
    r.setParam ("amp_sustain", 1.0f);
    r.setParam ("fx_reverb", 0.0f);
    r.setParam ("fx_chorus", 0.0f);
}

double steadyPeakDb (const juce::AudioBuffer<float>& b)
{
    const int n = b.getNumSamples();
    return measure::toDb (measure::peak (b.getReadPointer (0) + n / 2, n / 2));
}

// The sine's level in dBFS from its RMS: the voice's faint third harmonic flattens the sample
// peak by about 0.1 dB, so the peak would misstate the sine's amplitude.
double steadySineDb (const juce::AudioBuffer<float>& b)
{
    const int n = b.getNumSamples();
    return measure::toDb (measure::rms (b.getReadPointer (0) + n / 2, n / 2) * std::sqrt (2.0));
}

const std::vector<Note> noNotes;

// Key 83 held from here on: later renders continue the same note.
void holdSine (PluginRender& r) { r.render ({ Note { 0.0, 1000.0, 83, 100 } }, 0.2); }

// Sets the master gain so the held sine has the wanted level, measuring each try.
void calibrate (PluginRender& r, double wantedDb)
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        r.render (noNotes, 0.2);  // the gain settles
        const double error = steadySineDb (r.render (noNotes, 0.5)) - wantedDb;
        if (std::abs (error) < 0.005)
            return;
        const float gain = r.p().paramValue (CorvelleAudioProcessor::AP::master_gain);
        r.setParam ("master_gain", juce::jlimit (0.0f, 1.0f, gain * (float) std::pow (10.0, -error / 20.0)));
    }
}
} // namespace

TEST (MasterPanel, MetersFollowARenderedSine)
{
    Panel t (Corvelle::Quality::ECO);
    sineAt1kHz (t.render);
    holdSine (t.render);
    calibrate (t.render, -20.0);

    t.p().editorOpen = true;  // as the open window does: the processor measures
    const auto out = t.render.render (noNotes, 4.0);
    const int n = out.getNumSamples();
    EXPECT_NEAR (measure::peakFrequency (out.getReadPointer (0) + n / 2, n / 2, 48000.0), 1000.0, 1.0);
    EXPECT_NEAR (steadySineDb (out), -20.0, 0.01);
    EXPECT_NEAR (steadyPeakDb (out), -20.0, 0.15);
    EXPECT_NEAR (measure::toDb (measure::rms (out.getReadPointer (1) + n / 2, n / 2) * std::sqrt (2.0)), -20.0, 0.01);
    measure::ReferenceLoudness reference (2, 48000.0);
    reference.add (out.getReadPointer (0), out.getReadPointer (1), n);
    EXPECT_NEAR (reference.shortTerm(), -20.0, 0.05);

    t.panel.refresh();
    EXPECT_EQ (t.panel.valueTexts[0], minus + "20.0");  // short-term
    EXPECT_EQ (t.panel.valueTexts[1], minus + "20.0");  // integrated
    EXPECT_EQ (t.panel.valueTexts[2], levelText ((float) measure::toDb (measure::peak (out.getReadPointer (0) + n / 2, n / 2))));
    EXPECT_FALSE (t.panel.over);
    widgets::keep (t.image ("master-panel-sine"), "master-panel-sine");
}

TEST (MasterPanel, ReductionBarMovesWhenTheLimiterWorks)
{
    Panel t (Corvelle::Quality::STANDARD);
    sineAt1kHz (t.render);
    // All four oscillators on the same sine, for levels well over the ceiling.
    const auto fine = t.p().paramValue (CorvelleAudioProcessor::AP::osc1_fine);
    for (const juce::String osc : { "osc1", "osc2", "osc3", "osc4" })
    {
        t.render.setParam ((osc + "_wave").toRawUTF8(), 3.0f);
        t.render.setParam ((osc + "_fine").toRawUTF8(), fine);
        t.render.setParam ((osc + "_level").toRawUTF8(), 1.0f);
    }
    t.p().limiterCeiling = -6.0f;
    t.p().editorOpen = true;

    // Quiet: the limiter has nothing to do.
    holdSine (t.render);
    calibrate (t.render, -12.0);  // 6 dB under the ceiling
    t.p().setLimiterEnabled (true);
    t.render.render (noNotes, 0.5);
    t.panel.refresh();
    EXPECT_EQ (t.panel.reductionText, "0.0 dB");
    EXPECT_EQ (widgets::spanInRow (t.image ("master-panel-quiet"), 188, UiTheme::amber, 8).getStart(), -1);

    // Louder and louder over the -6 dBTP ceiling: the reduction grows and the bar with it.
    float lastReduction = 0.0f;
    int lastEnd = 38;
    for (double level : { -4.5, -3.0 })
    {
        t.p().setLimiterEnabled (false);
        calibrate (t.render, level);
        ASSERT_NEAR (steadySineDb (t.render.render (noNotes, 0.5)), level, 0.05);
        t.p().setLimiterEnabled (true);
        const auto out = t.render.render (noNotes, 0.5);
        EXPECT_LT (steadyPeakDb (out), -5.9);
        t.panel.refresh();
        EXPECT_FLOAT_EQ (t.panel.reductionShown, t.p().limiterReductionDb.load());
        EXPECT_GT (t.panel.reductionShown, lastReduction + 0.3f) << level;
        const auto img = t.image ("master-panel-limiting-" + juce::String ((int) -level));
        const auto amber = widgets::spanInRow (img, 188, UiTheme::amber, 8);
        EXPECT_NEAR (amber.getEnd() + 1 - 38, t.panel.reductionShown / 12.0f * 124.0f, 1.5);
        EXPECT_GT (amber.getEnd(), lastEnd);
        lastReduction = t.panel.reductionShown;
        lastEnd = amber.getEnd();
    }
}
