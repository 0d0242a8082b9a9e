// The live layer of the window: tempo, oscilloscope, filter response, envelopes, LFOs, the output
// meter, the oscillators' wave previews and the texts of the controls. Each element is computed
// from the parameters and the timer's scope ring, recorded, and replayed by the paints that reach
// it until what it shows changes (LiveElement.h).
#include "editor/PluginEditor.h"

#include "editor/ControlLabels.h"
#include "editor/LiveGraphMath.h"
#include "editor/SyncKnobAttachment.h"
#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
juce::Colour at (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// The height comes in already scaled. Text and colour go into the recording, not to the screen, so
// a later paint can replay them without measuring again.
void text (PaintRecording& g, const juce::String& t, juce::Rectangle<float> area, juce::Justification j, juce::Colour colour,
           float height, const char* style, float kerning)
{
    g.setColour (colour);
    g.fittedText (t, area, j, height, style, kerning);
}

// Takes the margins off both sides and stops at a size of 0: a width of 10 with a margin of 8
// gives 0 instead of -6.
juce::Rectangle<float> inner (juce::Rectangle<int> r, float dx, float dy)
{
    return { (float) r.getX() + dx, (float) r.getY() + dy, juce::jmax (0.0f, (float) r.getWidth() - 2.0f * dx),
             juce::jmax (0.0f, (float) r.getHeight() - 2.0f * dy) };
}

// The wide, faint stroke goes first and the thin one in full colour over it, which makes the line
// seem to glow. Rounded joints suit smooth curves; the others keep corners sharp.
void strokeTwice (PaintRecording& g, const juce::Path& path, juce::Colour colour, int glowAlpha, float glow, float line, bool round)
{
    const auto joint = round ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered;
    const auto cap = round ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt;
    g.setColour (at (colour, glowAlpha));
    g.strokePath (path, juce::PathStrokeType (glow, joint, cap));
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (line, joint, cap));
}
} // namespace

// Gives a parameter's value in its own unit, not normalised. An id that isn't found reads as 0
// without any notice, so a misspelt id shows up as a control stuck at zero.
float CorvelleAudioProcessorEditor::plain (const char* parameterId) const
{
    // The table is filled on the first call and kept, which spares a search through all parameters
    // on each read. Parameters without an id are left out.
    if (rawValues.empty())
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                // The id's text lives as long as its parameter, which outlives the window.
                rawValues.emplace (withId->paramID.toRawUTF8(), processor.apvts.getRawParameterValue (withId->paramID));
    // The caller's text is needed for the length of this search alone, so ids joined on the spot
    // from a prefix and a suffix may be passed as temporaries.
    const auto found = rawValues.find (parameterId);
    return found != rawValues.end() && found->second != nullptr ? found->second->load() : 0.0f;
}

// Gives each element a key of everything its drawing depends on and collects the areas of those
// that changed. Whatever a drawing reads must also be in its key, or the element keeps an outdated
// picture. The caller has to repaint the returned areas.
juce::RectangleList<int> CorvelleAudioProcessorEditor::refreshLiveLayer (float pixelScale, bool panelsShown)
{
    const float s = scaleFactor;
    juce::RectangleList<int> changed;
    const auto refresh = [&] (LiveElement& element, LiveElement::Key& key, auto&& record) {
        // The scale is added for every element here, since all of them size their strokes and
        // fonts by it.
        key << (double) s;
        // The recorders passed in capture local boxes and texts by reference, so they must have
        // run by the time update returns.
        const auto area = element.update (key, pixelScale, record);
        if (! area.isEmpty())
            changed.add (area);
    };

    const auto scaled = [s] (float v) { return juce::roundToInt (s * v); };
    // Outside the panels, so also while the browser covers them: the tempo readout and the
    // keyboard strip's texts.
    refresh (tempoView, LiveElement::Key() << bpmArea << juce::String (processor.hostBpm.load(), 1),
             [this] (PaintRecording& r) { drawTempo (r); });
    // Only while the keyboard is shown: the arpeggiator's octaves and the keyboard's octave.
    {
        const auto o = arpOctaves.getBounds();
        const auto octBox = juce::Rectangle<int> (o.getRight() + scaled (2), o.getY(), scaled (40), o.getHeight());
        // With the keyboard hidden the text is empty, which changes the key and so replaces the
        // old caption with nothing.
        const auto octText = keyboardVisible ? juce::String ((int) arpOctaves.getValue()) + " OCT" : juce::String();
        refresh (arpOctavesView, LiveElement::Key() << octBox << octText, [&] (PaintRecording& rec) {
            text (rec, octText, octBox.toFloat(), juce::Justification::centredLeft, UiTheme::gold, 10.0f * s, "Demi Bold", 0.02f);
        });
    }
    {
        const auto up = octaveUpButton.getBounds(), down = octaveDownButton.getBounds();
        // The octave's name fills the gap between the two buttons, from the bottom of the upper to
        // the top of the lower.
        const auto keyBox = juce::Rectangle<int> (up.getX(), up.getBottom(), up.getWidth(), down.getY() - up.getBottom());
        const auto keyText = keyboardVisible ? "C" + juce::String (keyboardOctave) : juce::String();
        refresh (keyboardOctaveView, LiveElement::Key() << keyBox << keyText, [&] (PaintRecording& rec) {
            text (rec, keyText, keyBox.toFloat(), juce::Justification::centred, UiTheme::cyan, 12.0f * s, "Bold", 0.04f);
        });
    }
    // An empty rectangle means that nothing is covered; with the browser open, the captions
    // beneath it are left for later.
    refreshControlLabels (pixelScale, panelsShown ? juce::Rectangle<int>() : browser->getBounds(), changed);
    // The elements below keep their old recordings while the browser covers them, so they need a
    // refresh with panelsShown set once it closes.
    if (! panelsShown)
        return changed;

    {
        // A silent ring, as between notes, draws the flat line that its trace would be: no
        // trigger to search, and a key of one word instead of the trace's 512 values.
        const bool silent = std::all_of (scopeRing.begin(), scopeRing.end(), [] (float v) { return v == 0.0f; });
        const auto trace = silent ? std::array<float, LiveGraphMath::scopePoints> {} : LiveGraphMath::scopeTrace (scopeRing.data(), scopeWritePos);
        // The key's buffers are kept from tick to tick (see LiveElement::update).
        scopeKey.numbers.clear();
        scopeKey.texts.clearQuick();
        // Eight places more than the trace leave room for the screen's area and the scale.
        scopeKey.numbers.reserve (trace.size() + 8);
        // The caption is part of the key, so a change of waveform redraws the scope even while it
        // shows the flat line.
        scopeKey << scopeScreenArea << scopeCaption();
        if (silent)
            scopeKey << juce::String ("flat");
        else
            for (const float v : trace)
                scopeKey << v;
        refresh (scopeView, scopeKey, [&] (PaintRecording& r) { drawScope (r, trace); });
    }

    refresh (filterView,
             LiveElement::Key() << filterScreenArea << plain ("filter_cutoff") << plain ("filter_res") << plain ("filter_mode")
                                << plain ("filter_type") << plain ("hpf_cutoff") << plain ("filter_env_amount")
                                << plain ("filter_env_semis") << filterCaption(),
             [this] (PaintRecording& r) { drawFilterCurve (r); });

    // The prefix is completed to parameter ids, so "amp" reads amp_attack and "fenv" reads
    // fenv_attack.
    const std::tuple<LiveElement*, juce::Rectangle<int>, const char*, juce::Colour> envelopes[] = {
        { &ampEnvView, ampEnvScreenArea, "amp", UiTheme::mint }, { &filterEnvView, filterEnvScreenArea, "fenv", UiTheme::amber }
    };
    for (const auto& [view, area, prefix, colour] : envelopes)
    {
        const juce::String p (prefix);
        // The key holds the four stages that drawEnvelope reads. The captures copy the loop's
        // bindings under their own names, because C++17 doesn't let a lambda capture a structured
        // binding directly.
        refresh (*view,
                 LiveElement::Key() << area << plain ((p + "_attack").toRawUTF8()) << plain ((p + "_decay").toRawUTF8())
                                    << plain ((p + "_sustain").toRawUTF8()) << plain ((p + "_release").toRawUTF8()),
                 [this, area = area, prefix = prefix, colour = colour] (PaintRecording& r) { drawEnvelope (r, area, prefix, colour); });
    }

    for (size_t i = 0; i < lfoViews.size(); ++i)
    {
        // The first LFO's ids carry no number: lfo_rate, then lfo2_rate.
        const juce::String p (i == 0 ? "lfo" : "lfo2");
        const auto shape = p + "_shape", rate = p + "_rate", depth = p + "_depth", sync = p + "_sync";
        refresh (lfoViews[i],
                 LiveElement::Key() << lfoScreenAreas[i] << plain (shape.toRawUTF8()) << plain (rate.toRawUTF8())
                                    << plain (depth.toRawUTF8()) << plain (sync.toRawUTF8()),
                 [&, i] (PaintRecording& r) {
                     drawLfoShape (r, lfoScreenAreas[i], shape.toRawUTF8(), rate.toRawUTF8(), depth.toRawUTF8(), sync.toRawUTF8());
                 });
    }

    // The bar follows the level on every tick while notes play; its marks and caption beside it
    // only change with the limiter and the true peak.
    refresh (meterView, LiveElement::Key() << meterArea << outputLevel, [this] (PaintRecording& r) { drawMeter (r); });
    // The marks have an element of their own so that the moving bar doesn't cause them to be
    // recorded again on each tick.
    refresh (meterMarksView, LiveElement::Key() << meterArea << overMark << limiterMark << shownReductionDb,
             [this] (PaintRecording& r) { drawMeterMarks (r); });

    const char* const levels[] = { "osc1_level", "osc2_level", "osc3_level", "osc4_level" };
    for (size_t i = 0; i < waveViews.size(); ++i)
        refresh (waveViews[i], LiveElement::Key() << oscScreenAreas[i] << oscWave[i].getSelectedItemIndex() << plain (levels[i]),
                 [this, i] (PaintRecording& r) { drawWavePreview (r, i); });

    for (size_t i = 0; i < modAmount.size(); ++i)
    {
        const auto& amount = modAmount[i];
        const auto b = amount.getBounds();
        const auto box = juce::Rectangle<int> (b.getRight() + scaled (4), b.getY(), scaled (40), b.getHeight());
        const auto value = formatValue (amount);
        // The absolute value lights up negative amounts too; anything within 0.005 of zero counts
        // as off. The colour is part of the key because it can change while the rounded text stays
        // the same.
        const auto colour = std::abs (amount.getValue()) > 0.005 ? UiTheme::magenta : UiTheme::textLo;
        refresh (modAmountViews[i], LiveElement::Key() << box << value << (double) colour.getARGB(),
                 [&] (PaintRecording& rec) {
                     text (rec, value, box.toFloat(), juce::Justification::centredLeft, colour, 10.0f * s, "Demi Bold", 0.02f);
                 });
    }

    {
        const auto k = seqRate.getBounds();
        const auto seqBox = juce::Rectangle<int> (k.getRight() + scaled (6), k.getY(), scaled (64), k.getHeight());
        // Two knobs share this place. The text follows the visible one, so it shows a note value
        // with tempo sync and the plain rate without.
        const auto seqText = formatValue (seqSyncKnob.isVisible() ? seqSyncKnob : seqRate);
        refresh (seqRateView, LiveElement::Key() << seqBox << seqText, [&] (PaintRecording& rec) {
            text (rec, seqText, seqBox.toFloat(), juce::Justification::centredLeft, UiTheme::magenta, 10.0f * s, "Demi Bold", 0.02f);
        });
    }

    return changed;
}

// Uses the pixel scale of the last chrome render, which keeps the recordings in step with the
// chrome they are drawn over.
void CorvelleAudioProcessorEditor::repaintLiveChanges (bool panelsShown)
{
    repaintAreas (refreshLiveLayer (chromeScale, panelsShown));
}

// Brings just the captions up to date, without building the keys of the graphs and the meter.
void CorvelleAudioProcessorEditor::repaintLabelChanges()
{
    juce::RectangleList<int> changed;
    refreshControlLabels (chromeScale, isBrowserShowing() ? browser->getBounds() : juce::Rectangle<int>(), changed);
    repaintAreas (changed);
}

// Repaints each area by itself; one rectangle around them all could take in most of the window
// when two distant elements change.
void CorvelleAudioProcessorEditor::repaintAreas (const juce::RectangleList<int>& areas)
{
    for (const auto& area : areas)
        repaintClipped (area);
}

// The graphs go first, then the controls' captions, then the value texts beside the controls.
// liveDraws counts the elements that reported having drawn something.
void CorvelleAudioProcessorEditor::paintLiveLayer (juce::Graphics& g)
{
    // Replays only: every drawing was recorded, and its pixels asked to be repainted, by the
    // refresh that made it. A paint's clip may be a list of rectangles that reaches only part of
    // an element, so a drawing recorded here would be newer than the pixels it leaves unpainted.
    for (const auto* view : { &tempoView, &scopeView, &filterView, &ampEnvView, &filterEnvView, &lfoViews[0], &lfoViews[1],
                              &meterView, &meterMarksView, &waveViews[0], &waveViews[1], &waveViews[2], &waveViews[3] })
        liveDraws += view->paint (g) ? 1 : 0;
    drawControlLabels (g);
    for (const auto* view : { &modAmountViews[0], &modAmountViews[1], &modAmountViews[2], &modAmountViews[3], &seqRateView,
                              &arpOctavesView, &keyboardOctaveView })
        liveDraws += view->paint (g) ? 1 : 0;
}

juce::String CorvelleAudioProcessorEditor::scopeCaption() const
{
    // Joined again only when a name in it changed: the scope's key asks for it on every tick.
    const std::array<juce::String, 3> names { oscWave[0].getText(), oscWave[1].getText(), filterType.getText() };
    // The test for an empty caption covers the first call: if all three names were empty, they
    // would equal the initial array and the caption would never be joined.
    if (names != scopeCaptionNames || scopeCaptionText.isEmpty())
    {
        scopeCaptionNames = names;
        scopeCaptionText = "OSC1 " + names[0].toUpperCase() + juce::String::fromUTF8 ("  \xc2\xb7  OSC2 ") + names[1].toUpperCase()
                           + juce::String::fromUTF8 ("  \xc2\xb7  ") + names[2].toUpperCase();
    }
    return scopeCaptionText;
}

// Joins the cutoff and the response, and the high-pass frequency when it is in use.
// refreshLiveLayer puts the result into the filter's key, so a new wording redraws the screen.
juce::String CorvelleAudioProcessorEditor::filterCaption() const
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    auto caption = formatValue (filterKnobs[0]) + dot + filterMode.getText().toUpperCase();
    // Up to 20.5 Hz the high-pass counts as off; drawFilterCurve uses the same limit for its
    // marker, so the caption and the marker come and go together.
    if (plain ("hpf_cutoff") > 20.5f)
        caption += dot + "HP " + formatValue (filterKnobs[5]);
    return caption;
}

void CorvelleAudioProcessorEditor::drawTempo (PaintRecording& g) const
{
    const float s = scaleFactor;
    const auto b = bpmArea.toFloat();
    g.setColour (UiTheme::screenFill);
    g.fillRoundedRectangle (b, 5.0f * s);
    g.setColour (UiTheme::wellEdge);
    g.drawRoundedRectangle (b.reduced (0.5f), 5.0f * s, 1.0f);
    // The number's box ends 32 units before the right edge and the unit's box starts 30 before it,
    // so the right-aligned digits keep 2 units of distance however many there are.
    text (g, juce::String (processor.hostBpm.load(), 1), b.withWidth (juce::jmax (0.0f, b.getWidth() - 32.0f * s)),
          juce::Justification::centredRight, UiTheme::cyan, 15.0f * s, "Demi Bold", 0.04f);
    text (g, "BPM", { b.getRight() - 30.0f * s, b.getY(), 26.0f * s, b.getHeight() }, juce::Justification::centredLeft,
          UiTheme::textLo, 8.5f * s, "Demi Bold", 0.16f);
}

// Hands the trace, colours and caption to the scope's picture, then records an opaque drawing that
// calls it at replay. Unlike most drawings here it changes a member, which is why the method isn't
// const.
void CorvelleAudioProcessorEditor::drawScope (PaintRecording& g, const ScopePicture::Trace& trace)
{
    const float s = scaleFactor;
    const auto r = [s] (float v) { return juce::roundToInt (s * v); };
    ScopePicture::Caption caption;
    caption.text = scopeCaption();
    caption.box = juce::Rectangle<int> (scopeScreenArea.getX() + r (10), scopeScreenArea.getY() + r (6),
                                        scopeScreenArea.getWidth() - 2 * r (10), r (12)).toFloat();
    caption.height = 9.5f * s;
    caption.kerning = 0.10f;
    caption.colour = UiTheme::textLo;
    // The trace gets a margin of 6 units at the sides and 8 above and below, while the picture
    // itself covers the whole screen area. The recorded drawing reads the picture later, so it has
    // to be set by then.
    scopePicture.set (trace, scopeScreenArea, inner (scopeScreenArea, 6.0f * s, 8.0f * s), s, UiTheme::cyan, caption);
    // Drawn over the chrome as the paint finds it: the picture starts as a copy of it.
    g.drawOpaque (scopePicture.getArea(),
                  [this] (juce::Graphics& context) { scopePicture.draw (context, chromeImage, chromeScale, chromeRenders); });
}

// Lists what paint leaves out of the chrome. An element belongs here only if its drawing fills its
// whole area, since nothing else is painted behind it.
juce::RectangleList<int> CorvelleAudioProcessorEditor::opaqueLiveAreas() const
{
    juce::RectangleList<int> areas;
    for (const auto* view : { &scopeView, &meterView })
        areas.add (view->getOpaqueArea());
    return areas;
}

// Draws from back to front: grid, envelope reach, filled response, markers, caption. The curves
// are computed from the parameters through FilterView.
void CorvelleAudioProcessorEditor::drawFilterCurve (PaintRecording& g) const
{
    const float s = scaleFactor;
    const auto area = inner (filterScreenArea, 4.0f * s, 6.0f * s);
    LiveGraphMath::FilterView view;
    view.cutoff = plain ("filter_cutoff");
    view.resonance = plain ("filter_res");
    view.mode = (int) plain ("filter_mode");
    view.ladder = (int) plain ("filter_type") == 1;
    view.highPass = plain ("hpf_cutoff");
    // The linear envelope reaches 8000 Hz above the cutoff at an amount of 1, as
    // convertLegacyEnvelope assumes too.
    const float envHz = 8000.0f * plain ("filter_env_amount");
    const float semis = plain ("filter_env_semis");

    const auto xOf = [&] (float f) { return area.getX() + area.getWidth() * LiveGraphMath::frequencyPosition (f); };
    const auto yOf = [&] (float f, float c) { return area.getY() + area.getHeight() * LiveGraphMath::levelPosition (view.magnitude (f, c)); };
    const auto responsePath = [&] (float c) {
        juce::Path path;
        // One step for each two units of width, but at least 60, so a screen 300 wide gets 150
        // steps and a small one still has a smooth curve.
        const int n = juce::jmax ((int) area.getWidth() / 2, 60);
        for (int i = 0; i <= n; ++i)
        {
            const float t = (float) i / (float) n;
            // Runs evenly in octaves from 20 Hz over about 632 Hz in the middle to 20 kHz. xOf
            // must follow the same logarithmic axis, or grid and markers would stand beside the
            // curve.
            const float x = area.getX() + t * area.getWidth(), y = yOf (20.0f * std::pow (1000.0f, t), c);
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    };

    const std::pair<float, const char*> grid[] = { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (const auto& [f, label] : grid)
    {
        g.setColour (UiTheme::screenGrid);
        g.fillRect (xOf (f), area.getY(), 1.0f, area.getHeight());
        text (g, label, { xOf (f) + 3.0f * s, area.getBottom() - 13.0f * s, 30.0f * s, 13.0f * s }, juce::Justification::centredLeft,
              UiTheme::textLo, 8.5f * s, "Demi Bold", 0.08f);
    }

    // Where the envelope takes the cutoff at full level. A cutoff of 500 Hz with 24 semitones and
    // an amount of 0.25 gives 2000 + 2000 = 4000 Hz. The limit keeps it on the screen's axis.
    const float target = juce::jlimit (20.0f, 20000.0f, view.cutoff * std::exp2 (semis / 12.0f) + envHz);
    // A reach below a fiftieth of an octave isn't drawn: from 1000 Hz, 1010 Hz is left out and
    // 1020 Hz is shown.
    if (std::abs (std::log2 (target / juce::jmax (view.cutoff, 20.0f))) > 0.02f)
    {
        // A negative depth puts the target below the cutoff, so the two are sorted before the span
        // between them is filled.
        const float lo = xOf (juce::jmin (view.cutoff, target)), hi = xOf (juce::jmax (view.cutoff, target));
        g.setGradientFill (juce::ColourGradient (at (UiTheme::amber, 0), 0.0f, area.getY(), at (UiTheme::amber, 0x1a), 0.0f,
                                                 area.getBottom(), false));
        g.fillRect (lo, area.getY(), juce::jmax (hi - lo, 1.0f), area.getHeight());
        g.setColour (at (UiTheme::amber, 0x4c));
        g.fillRect (xOf (target), area.getY(), 1.0f, area.getHeight());
        juce::Path dashed;
        const float dashes[] = { 3.0f * s, 3.0f * s };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, responsePath (target), dashes, 2);
        // createDashedStroke yields the outlines of the dashes, so they are filled here, not
        // stroked.
        g.fillPath (dashed);
    }

    const auto curve = responsePath (view.cutoff);
    // The area is closed along the bottom on a copy. Closing the curve itself would make the
    // stroke below run down both sides of the screen.
    auto fill = curve;
    fill.lineTo (area.getRight(), area.getBottom());
    fill.lineTo (area.getX(), area.getBottom());
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (at (UiTheme::amber, 0x38), 0.0f, area.getY(), at (UiTheme::amber, 0), 0.0f,
                                             area.getBottom(), false));
    g.fillPath (fill);
    strokeTwice (g, curve, UiTheme::amber, 0x33, 4.0f * s, 1.5f * s, false);

    const auto marker = [&] (float f, juce::Colour colour) {
        // The height is read from the curve at the base cutoff, so the dot sits on the solid line.
        // It is limited to the screen because a steep filter can take the curve out of it.
        const float x = xOf (f), y = juce::jlimit (area.getY(), area.getBottom(), yOf (f, view.cutoff));
        g.setColour (at (colour, 0x40));
        g.fillRect (x, area.getY(), 1.0f, area.getHeight());
        const float d = 9.0f * s;
        const juce::Rectangle<float> dot (x - d / 2.0f, y - d / 2.0f, d, d);
        // The dot is filled with the screen's colour first, so the line and curve don't show
        // through the ring.
        g.setColour (UiTheme::screenFill);
        g.fillEllipse (dot);
        g.setColour (colour);
        g.drawEllipse (dot, 1.6f * s);
    };
    const bool highPassOn = view.highPass > 20.5f;
    if (highPassOn)
        marker (view.highPass, UiTheme::textMid);
    // The cutoff's marker comes last and stays on top where both frequencies lie close together.
    marker (view.cutoff, UiTheme::amber);

    const auto r = [s] (float v) { return juce::roundToInt (s * v); };
    text (g, filterCaption(),
          juce::Rectangle<int> (filterScreenArea.getX() + r (10), filterScreenArea.getY() + r (6), filterScreenArea.getWidth() - 2 * r (10), r (12)).toFloat(),
          juce::Justification::centredRight, UiTheme::textMid, 9.5f * s, "Demi Bold", 0.08f);
}

// Builds the outline from the corner points that envelopeShape works out of the four stages:
// start, peak, end of decay, start of release and end.
void CorvelleAudioProcessorEditor::drawEnvelope (PaintRecording& g, juce::Rectangle<int> r, const char* prefix, juce::Colour colour) const
{
    const float s = scaleFactor;
    const juce::String p (prefix);
    const auto shape = LiveGraphMath::envelopeShape (plain ((p + "_attack").toRawUTF8()), plain ((p + "_decay").toRawUTF8()),
                                                     plain ((p + "_sustain").toRawUTF8()), plain ((p + "_release").toRawUTF8()),
                                                     inner (r, 8.0f * s, 10.0f * s));
    juce::Path path;
    path.startNewSubPath (shape.x0, shape.yBot);
    // The control point lies near the top, a third of the way in, so the line rises fast and bends
    // over towards the peak.
    path.quadraticTo (shape.x0 + 0.35f * shape.attackWidth, shape.yTop + 0.15f * (shape.yBot - shape.yTop), shape.xA, shape.yTop);
    // With the control point already at the sustain level after 15 percent of the width, the decay
    // falls quickly and then flattens. The release below uses the same form towards the bottom.
    path.quadraticTo (shape.xA + 0.15f * shape.decayWidth, shape.ySus, shape.xD, shape.ySus);
    path.lineTo (shape.xS, shape.ySus);
    path.quadraticTo (shape.xS + 0.15f * shape.releaseWidth, shape.yBot, shape.xR, shape.yBot);

    auto fill = path;
    // The outline ends on the bottom line, so one segment back to the start is enough to enclose
    // the fill.
    fill.lineTo (shape.x0, shape.yBot);
    fill.closeSubPath();
    g.setGradientFill (juce::ColourGradient (at (colour, 0x3d), 0.0f, shape.yTop, at (colour, 0), 0.0f, shape.yBot, false));
    g.fillPath (fill);
    strokeTwice (g, path, colour, 0x2e, 4.0f * s, 1.5f * s, true);

    g.setColour (at (colour, 0x40));
    // Carries the sustain level on to 2 units before the screen's right edge; the floor of 0
    // applies when the release starts beyond that.
    g.fillRect (shape.xS, shape.ySus, juce::jmax ((float) r.getRight() - 2.0f * s - shape.xS, 0.0f), 1.0f);
    for (const auto& [x, y] : { std::pair<float, float> { shape.xA, shape.yTop }, { shape.xD, shape.ySus }, { shape.xS, shape.ySus } })
    {
        const juce::Rectangle<float> dot (x - 3.0f * s, y - 3.0f * s, 6.0f * s, 6.0f * s);
        g.setColour (UiTheme::screenFill);
        g.fillEllipse (dot);
        g.setColour (colour);
        g.drawEllipse (dot, 1.3f * s);
    }
}

void CorvelleAudioProcessorEditor::drawLfoShape (PaintRecording& g, juce::Rectangle<int> r, const char* shapeId, const char* rateId,
                                                 const char* depthId, const char* syncId) const
{
    const float s = scaleFactor;
    const int shape = (int) plain (shapeId);
    const float rate = plain (rateId), depth = plain (depthId);
    const int sync = (int) plain (syncId);
    const auto area = inner (r, 6.0f * s, 7.0f * s);

    // Plots the shape around the middle line. At an amount of 1 a value of 1 touches the top and
    // -1 the bottom; smaller amounts flatten it.
    const auto shapePath = [&] (float amount) {
        juce::Path path;
        const int n = juce::jmax ((int) area.getWidth(), 60);
        for (int k = 0; k <= n; ++k)
        {
            // The phase runs from 0 to 2 across the screen, so both ends of the loop are included
            // and the line reaches the right edge.
            const float v = LiveGraphMath::lfoValue (shape, 2.0f * (float) k / (float) n);
            const float x = area.getX() + (float) k * area.getWidth() / (float) n;
            const float y = area.getY() + area.getHeight() / 2.0f - v * amount * area.getHeight() / 2.0f;
            if (k == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    };
    g.setColour (at (UiTheme::magenta, 0x33));
    g.strokePath (shapePath (1.0f), juce::PathStrokeType (1.0f));
    // The faint line behind shows the shape at full depth. The drawn depth is at least 0.04, so
    // the wave stays recognisable when the depth is 0.
    strokeTwice (g, shapePath (juce::jmax (depth, 0.04f)), UiTheme::magenta, 0x33, 3.5f * s, 1.4f * s, true);

    // A sync setting above 0 shows its note value; settings past 18 are passed on as -1. Otherwise
    // the rate has two decimals below 10 and one above: 2.50 Hz, 12.3 Hz.
    const auto rateText = sync > 0 ? NoteValueKnob::syncDisplayName (sync <= 18 ? sync : -1)
                                   : juce::String (rate, rate < 10.0f ? 2 : 1) + " Hz";
    const int pad = juce::roundToInt (6.0f * s), padY = juce::roundToInt (3.0f * s);
    const juce::Rectangle<int> box (r.getX() + pad, r.getY() + padY, juce::jmax (0, r.getWidth() - 2 * pad), juce::jmax (0, r.getHeight() - 2 * padY));
    text (g, rateText, box.toFloat(), juce::Justification::topRight, sync > 0 ? UiTheme::magenta : UiTheme::textLo, 8.5f * s,
          "Demi Bold", 0.08f);
}

// Works like the scope: the picture takes the new level, and the recorded drawing paints it over a
// chrome that it gets at replay.
void CorvelleAudioProcessorEditor::drawMeter (PaintRecording& g)
{
    meterPicture.set (meterArea, scaleFactor, outputLevel);
    g.drawOpaque (meterPicture.getArea(),
                  [this] (juce::Graphics& context) { meterPicture.draw (context, chromeImage, chromeScale, chromeRenders); });
}

void CorvelleAudioProcessorEditor::drawMeterMarks (PaintRecording& g) const
{
    const float s = scaleFactor;
    const auto m = meterArea.toFloat();
    // The triangle stands to the right of the meter and the limiter's bar to its left, so neither
    // touches the area that the meter's own picture covers.
    if (overMark)
    {
        juce::Path triangle;
        triangle.addTriangle (m.getRight() + 7.5f * s, m.getY() - s, m.getRight() + 11.0f * s, m.getY() + 5.0f * s,
                              m.getRight() + 4.0f * s, m.getY() + 5.0f * s);
        g.setColour (juce::Colour (0xffff5a5a));
        g.fillPath (triangle);
    }
    if (limiterMark)
    {
        g.setColour (UiTheme::amber);
        // The bar grows down from the top by the gain reduction and is full at 12 dB: 6 dB fills
        // half the height. The minimum of 4 units keeps a slight reduction visible.
        g.fillRoundedRectangle (m.getX() - 7.0f * s, m.getY(), 2.5f * s,
                                juce::jmax (juce::jmin (shownReductionDb / 12.0f, 1.0f) * m.getHeight(), 4.0f * s), s);
    }
    const auto r = [s] (float v) { return juce::roundToInt (s * v); };
    text (g, limiterMark ? "LIM" : "OUT",
          juce::Rectangle<int> (meterArea.getX() - r (14), meterArea.getBottom() + r (5), meterArea.getWidth() + r (28), r (13)).toFloat(),
          juce::Justification::centred, limiterMark ? UiTheme::amber : UiTheme::textLo, 9.5f * s, "Demi Bold", 0.14f);
}

void CorvelleAudioProcessorEditor::drawWavePreview (PaintRecording& g, size_t i) const
{
    const float s = scaleFactor;
    const char* levels[] = { "osc1_level", "osc2_level", "osc3_level", "osc4_level" };
    const auto area = inner (oscScreenAreas[i], 5.0f * s, 4.0f * s);
    const int wave = oscWave[i].getSelectedItemIndex();
    // Full brightness is reached at two thirds of the level. The next line keeps a silent
    // oscillator at 35 percent opacity, so its waveform can still be read.
    const float level = juce::jlimit (0.0f, 1.0f, 1.5f * plain (levels[i]));
    const auto colour = UiTheme::cyan.withAlpha ((juce::uint8) juce::roundToInt ((0.35f + 0.65f * level) * 255.0f));
    const float yc = area.getY() + area.getHeight() / 2.0f;
    const int n = juce::jmax (2 * (int) area.getWidth(), 40);
    const float multipliers[] = { 0.94f, 1.0f, 1.06f };
    for (const float m : multipliers)
    {
        // Wave 4 is drawn as three traces at slightly different multipliers, the others as the
        // middle one alone. Comparing floats exactly works here because m is copied from the
        // table's own 1.0.
        if (wave != 4 && m != 1.0f)
            continue;
        juce::Path path;
        for (int k = 0; k <= n; ++k)
        {
            // The phase runs from 0 to 1.5 across the screen. The value is limited so that the
            // line can't leave its height.
            const float v = juce::jlimit (-1.0f, 1.0f, LiveGraphMath::waveValue (wave, 1.5f * (float) k / (float) n, m));
            const float x = area.getX() + (float) k * area.getWidth() / (float) n, y = yc - v * area.getHeight() / 2.0f;
            if (k == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        // The outer two traces get 45 percent of the main one's opacity: 255 becomes 115.
        g.setColour (m == 1.0f ? colour : colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.45f))));
        g.strokePath (path, juce::PathStrokeType (1.2f * s));
    }
}

// Returns a box for each visible slider, in the order of labelledSliders. Hidden sliders are left
// out before the fitting, so they take no room from their neighbours.
std::vector<std::pair<const juce::Slider*, juce::Rectangle<int>>> CorvelleAudioProcessorEditor::controlLabelBoxes() const
{
    const float s = scaleFactor;
    const auto r = [s] (float v) { return juce::roundToInt (s * v); };
    std::vector<const juce::Slider*> shown;
    std::vector<juce::Rectangle<int>> wanted;
    for (const auto* slider : labelledSliders)
    {
        if (! slider->isVisible())
            continue;
        const int labelWidth = r ((float) (int) slider->getProperties().getWithDefault ("labelW", 80));
        const auto b = slider->getBounds();
        shown.push_back (slider);
        // Centred below the slider. At scale 1 a slider at 100 that is 60 wide, with the default
        // label of 80, gets a box from 90 to 170.
        wanted.push_back ({ b.getX() + b.getWidth() / 2 - labelWidth / 2, b.getBottom() + r (2), labelWidth, r (13) });
    }
    // Neighbouring boxes may overlap as wished for and are fitted together with a gap between
    // them. The result has to keep the order and number of the boxes, since the loop below pairs
    // them by index.
    const auto boxes = fitControlLabelBoxes (wanted, captionGap (s));
    std::vector<std::pair<const juce::Slider*, juce::Rectangle<int>>> result;
    for (size_t i = 0; i < shown.size(); ++i)
        result.emplace_back (shown[i], boxes[i]);
    return result;
}

// Updates the caption of each labelled slider and adds the areas that changed to the caller's
// list. Sliders and boxes are walked side by side, and the covered rectangle marks captions to
// leave alone.
void CorvelleAudioProcessorEditor::refreshControlLabels (float pixelScale, juce::Rectangle<int> covered,
                                                         juce::RectangleList<int>& changed)
{
    if (! labelInputsChanged (pixelScale, covered))
        return;
    const float s = scaleFactor;
    const auto add = [&changed] (juce::Rectangle<int> area) {
        if (! area.isEmpty())
            changed.add (area);
    };
    // The boxes come in labelledSliders' order, hidden sliders left out.
    const auto boxes = controlLabelBoxes();
    auto box = boxes.begin();
    // Views are matched to sliders by index, so an element keeps its recording as long as the
    // order of labelledSliders stays the same.
    labelViews.resize (labelledSliders.size());
    for (size_t i = 0; i < labelledSliders.size(); ++i)
    {
        auto& view = labelViews[i];
        const auto* slider = labelledSliders[i];
        // The boxes lack the hidden sliders, so a slider that isn't the owner of the next box must
        // be hidden.
        const bool hidden = box == boxes.end() || box->first != slider;
        // Captions under the browser are brought up to date when it closes.
        if (view.getBounds().intersects (covered) || (! hidden && box->second.intersects (covered)))
        {
            // A skipped slider still uses up its box. Without this step the next slider would not
            // match it, and all that follow would be taken for hidden.
            box += hidden ? 0 : 1;
            continue;
        }
        if (hidden)
        {
            // A hidden slider's caption goes: the shown one of a pair is drawn in its place.
            add (view.update (LiveElement::Key() << "hidden", pixelScale, [] (PaintRecording&) {}));
            continue;
        }
        const auto area = (box++)->second;
        // While the pointer is over the slider, its value takes the place of the name, in the
        // slider's track colour and a slightly larger font.
        const bool showValue = slider->isMouseOverOrDragging();
        const auto caption = showValue ? formatValue (*slider) : slider->getName();
        const auto colour = showValue ? slider->findColour (juce::Slider::trackColourId) : UiTheme::textMid;
        // The flag is part of the key because it chooses the font size and spacing, even where
        // name and value happen to read the same.
        add (view.update (LiveElement::Key() << area << caption << (double) colour.getARGB() << showValue << (double) s, pixelScale,
                          [&] (PaintRecording& r) {
                              text (r, caption, area.toFloat(), juce::Justification::centred, colour, showValue ? 10.5f * s : 9.5f * s,
                                    "Demi Bold", showValue ? 0.02f : 0.12f);
                          }));
    }
}

// Each call also replaces the remembered inputs, so the caller must act on a true answer: the next
// call would compare against the new ones and may say false.
bool CorvelleAudioProcessorEditor::labelInputsChanged (float pixelScale, juce::Rectangle<int> covered)
{
    // What the captions' boxes and texts are made from, read without laying anything out: most
    // ticks find it unchanged. A slider under the pointer shows its value, which may follow more
    // than the slider (a note value, the tempo): then the captions are always made again.
    static const juce::Identifier labelWidth ("labelW");
    // The last inputs become the ones to compare with, and the older buffer is refilled. Swapping
    // keeps both allocations alive from tick to tick.
    labelInputs.swap (shownLabelInputs);
    labelInputs.clear();
    bool hot = false;
    // The covered rectangle counts as an input, so closing the browser makes the captions beneath
    // it due again.
    for (const double v : { (double) pixelScale, (double) scaleFactor, (double) covered.getX(), (double) covered.getY(),
                            (double) covered.getWidth(), (double) covered.getHeight() })
        labelInputs.push_back (v);
    for (const auto* slider : labelledSliders)
    {
        const auto b = slider->getBounds();
        const bool underPointer = slider->isMouseOverOrDragging();
        hot = hot || underPointer;
        // The pointer's state is stored as well: when the pointer leaves, the flag differs from
        // the last tick and the name comes back. A hash stands in for the name to keep the list
        // purely numeric.
        for (const int v : { (int) underPointer, (int) slider->isVisible(), b.getX(), b.getY(), b.getWidth(), b.getHeight(),
                             slider->getName().hashCode(),
                             (int) slider->getProperties().getWithDefault (labelWidth, 80) })
            labelInputs.push_back ((double) v);
    }
    // The comparison of sizes catches the first run, before the views have been made.
    return hot || labelInputs != shownLabelInputs || labelViews.size() != labelledSliders.size();
}

// Replays what refreshControlLabels recorded; captions of hidden sliders were recorded with
// nothing in them.
void CorvelleAudioProcessorEditor::drawControlLabels (juce::Graphics& g) const
{
    for (const auto& view : labelViews)
        liveDraws += view.paint (g) ? 1 : 0;
}
