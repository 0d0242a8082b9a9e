// The window's chrome: background, logo, titled panels, wells, screens and fixed captions. It
// changes only with the layout, so it is painted once into an image at the display's pixel scale
// and reused by every later paint.
#include "editor/PluginEditor.h"
#include "editor/PaintHelpers.h"

#include "editor/ControlLabels.h"
#include "editor/UiTheme.h"

namespace
{
// The new alpha replaces the one the colour had and runs from 0 to 255, so 0x0f is about 6
// percent. The cast picks the byte overload of withAlpha; the float overload expects 0 to 1.
juce::Colour at (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

void subCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Justification j, float s)
{
    g.setColour (UiTheme::textLo);
    UiTheme::drawFitted (g, text, area.toFloat(), j, 9.5f * s, "Demi Bold", 0.14f);
}

// Fills with whatever colour or gradient the caller last set on g, so that has to be set first.
void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    g.fillRoundedRectangle (r, corner);
}
} // namespace

// Draws the cached chrome, then the live layer over it. The cache is tested for a missing image
// and a changed pixel scale, not for a changed layout, so a new layout shows in the chrome once
// chromeImage has been reset.
void CorvelleAudioProcessorEditor::paint (juce::Graphics& g)
{
    const float p = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The tolerance keeps rounding noise in the scale from forcing a render: 2.0 against 2.005
    // reuses the image, 1.0 against 1.25 makes a new one.
    if (chromeImage.isNull() || std::abs (p - chromeScale) > 0.01f)
    {
        chromeScale = p;
        chromeImage = PaintHelpers::renderAtPixelScale (*this, p, true, [this] (juce::Graphics& cg) { paintChrome (cg); });
        // Handed to the scope and meter pictures together with chromeImage, as a number that
        // differs from one rendering to the next.
        ++chromeRenders;
    }
    if (chromeImage.isValid())
    {
        // Not under the live pictures that cover their areas whole.
        juce::Graphics::ScopedSaveState state (g);
        // The exclusions end with this block's saved state. If they lasted longer, the live layer
        // painted below would be clipped out of the very areas it has to fill.
        for (const auto& area : opaqueLiveAreas())
            g.excludeClipRegion (area);
        PaintHelpers::drawAtPixelScale (g, chromeImage, chromeScale);
    }

    paintLiveLayer (g);
}

// Paints from back to front: background, top bar line, logo, panels, then what lies on the panels.
// Whatever is drawn here stays frozen until the next render, so anything that follows a parameter
// or the pointer belongs in the live layer instead.
void CorvelleAudioProcessorEditor::paintChrome (juce::Graphics& g)
{
    const float s = scaleFactor;
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (UiTheme::bgTop, 0.0f, 0.0f, UiTheme::bgBottom, 0.0f, h, false));
    g.fillRect (0.0f, 0.0f, w, h);
    // A radial glow centred on the middle of the top edge. The second point lies straight below it
    // and so sets the radius: in a window 800 high the glow has faded out 440 below the top.
    g.setGradientFill (juce::ColourGradient (at (UiTheme::cyan, 0x0f), w / 2.0f, 0.0f, juce::Colours::transparentBlack, w / 2.0f,
                                             0.55f * h, true));
    g.fillRect (0.0f, 0.0f, w, h);

    g.setColour (at (juce::Colours::white, 0x0a));
    // The line's offset from the top bar scales with the window, but its thickness stays at 1 so
    // that it remains a hairline at larger sizes.
    g.fillRect ((float) topBarArea.getX(), (float) topBarArea.getBottom() + 3.0f * s, (float) topBarArea.getWidth(), 1.0f);

    paintLogo (g);

    // In the order of sectionAreas, as are the accents below. Other methods rely on the same
    // order: index 7 is the voice and output panel, index 8 the modulation matrix.
    static const char* const titles[] = { "OSCILLATORS", "SCOPE / SEQUENCER", "FILTER", "MIXER", "AMP ENVELOPE",
                                          "FILTER ENVELOPE", "LFO", "VOICE / OUTPUT", "MODULATION MATRIX", "EFFECTS" };
    const juce::Colour accents[] = { UiTheme::cyan, UiTheme::magenta, UiTheme::amber, UiTheme::cyan, UiTheme::mint,
                                     UiTheme::amber, UiTheme::magenta, UiTheme::cyan, UiTheme::magenta, UiTheme::violet };
    // The loop runs over sectionAreas, so both tables need an entry for each area; a further
    // section has to be added to all three.
    for (size_t i = 0; i < sectionAreas.size(); ++i)
        drawPanel (g, sectionAreas[i], titles[i], accents[i]);

    paintSectionChrome (g);
    // Read at render time, so showing or hiding the keyboard takes a new chrome image before the
    // strip appears or goes.
    if (keyboardVisible)
        paintKeyboardStripChrome (g);
}

// Lays its parts out from left to right, each one placed after the measured width of the words
// before it, so a change of font or text moves everything that follows.
void CorvelleAudioProcessorEditor::paintLogo (juce::Graphics& g) const
{
    const float s = scaleFactor;
    const auto l = logoArea.toFloat();
    const auto fontA = UiTheme::font (21.0f * s, "Regular", 0.22f);
    const auto fontB = UiTheme::font (21.0f * s, "Bold", 0.10f);
    const juce::String first = "TONE", second = "WARDEN";
    const float w1 = fontA.getStringWidthFloat (first), w2 = fontB.getStringWidthFloat (second);

    g.setFont (fontA);
    g.setColour (UiTheme::textMid);
    // The box is 4 units wider than the measured text, which leaves room for rounding; a box that
    // is too narrow would end the word in an ellipsis.
    g.drawText (first, juce::Rectangle<float> (l.getX(), l.getY(), w1 + 4.0f * s, l.getHeight()),
                juce::Justification::centredLeft, true);
    g.setFont (fontB);
    g.setColour (UiTheme::textHi);
    g.drawText (second, juce::Rectangle<float> (l.getX() + w1 + 6.0f * s, l.getY(), w2 + 4.0f * s, l.getHeight()),
                juce::Justification::centredLeft, true);

    // The second word starts 6 units after the first, so 14 units leave a gap of 8 before the tag.
    // Half its height of 17 is taken off the middle to centre it.
    const juce::Rectangle<float> tag (l.getX() + w1 + w2 + 14.0f * s, l.getY() + l.getHeight() / 2.0f - 8.5f * s, 34.0f * s, 17.0f * s);
    g.setColour (at (UiTheme::cyan, 0x1f));
    g.fillRoundedRectangle (tag, 3.0f * s);
    g.setColour (at (UiTheme::cyan, 0xcc));
    g.drawRoundedRectangle (tag, 3.0f * s, 1.0f);
    g.setFont (UiTheme::font (10.0f * s, "Demi Bold", 0.18f));
    g.setColour (UiTheme::cyan);
    g.drawText ("PRO", tag, juce::Justification::centred, true);

    g.setFont (UiTheme::font (9.5f * s, "Medium", 0.24f));
    g.setColour (UiTheme::textLo);
    g.drawText ("ORVALIS AUDIO", juce::Rectangle<float> (tag.getRight() + 12.0f * s, l.getY(), 150.0f * s, l.getHeight()),
                juce::Justification::centredLeft, true);
}

// Takes many positions from the bounds of the child controls, so the controls must be laid out
// before the chrome is rendered. It runs after the panels because its wells, screens and captions
// lie on top of them.
void CorvelleAudioProcessorEditor::paintSectionChrome (juce::Graphics& g) const
{
    const float s = scaleFactor;
    const auto r = [s] (float v) { return juce::roundToInt (s * v); };

    const auto sub = subWave.getBounds();
    // The box starts 40 units left of the selector and is 34 wide, so the right-aligned caption
    // ends 6 units before the control.
    subCaption (g, "SUB", { sub.getX() - r (40), sub.getY(), r (34), sub.getHeight() }, juce::Justification::centredRight, s);

    for (size_t i = 0; i < oscWellAreas.size(); ++i)
    {
        const auto w = oscWellAreas[i];
        drawWell (g, w, 6.0f * s);
        juce::Rectangle<int> label (w.getX() + r (10), w.getY() + r (8), r (31), r (20));
        // Pulls the label's right edge back when the unison control comes close, so that the two
        // don't overlap at small sizes. The fitted text then has to make do with the narrower box.
        label.setRight (juce::jmin (label.getRight(), oscUnison[i].getX() - labelRoomBeside (s, 11.0f)));
        g.setColour (UiTheme::textHi);
        UiTheme::drawFitted (g, "OSC " + juce::String (i + 1), label.toFloat(), juce::Justification::centredLeft, 11.0f * s, "Bold", 0.10f);
        drawScreen (g, oscScreenAreas[i], 0, 2);
    }

    // Painted although the live scope covers this area: its picture starts as a copy of
    // chromeImage, so the screen and its grid must be in the image.
    drawScreen (g, scopeScreenArea, 8, 4);
    const auto q = seqOn.getBounds(), k = seqRate.getBounds(), m = seqMode.getBounds();
    // "16 STEPS" ends a caption gap before the box of "RATE", which it would reach at small sizes.
    const juce::Rectangle<int> rateBox { k.getX() - r (40), k.getY(), r (36), k.getHeight() };
    const int stepsX = q.getRight() + r (16);
    // The width is held between 0 and 80 units. With stepsX at 100, the box of RATE at 170 and a
    // gap of 6, the caption gets 64; when no room is left it gets 0 instead of a negative width.
    subCaption (g, "16 STEPS", { stepsX, q.getY(), juce::jlimit (0, r (80), rateBox.getX() - captionGap (s) - stepsX), q.getHeight() },
                juce::Justification::centredLeft, s);
    subCaption (g, "RATE", rateBox, juce::Justification::centredRight, s);
    subCaption (g, "MODE", { m.getX() - r (44), m.getY(), r (38), m.getHeight() }, juce::Justification::centredRight, s);
    drawWell (g, stepRowArea.expanded (r (3)), 4.0f * s);

    drawScreen (g, filterScreenArea, 0, 4);
    drawScreen (g, ampEnvScreenArea, 6, 3);
    drawScreen (g, filterEnvScreenArea, 6, 3);
    for (size_t j = 0; j < 2; ++j)
    {
        drawScreen (g, lfoScreenAreas[j], 4, 2);
        const auto c = lfoColumnAreas[j];
        g.setColour (UiTheme::textHi);
        UiTheme::drawFitted (g, "LFO " + juce::String (j + 1), juce::Rectangle<int> (c.getX(), c.getY(), r (46), r (20)).toFloat(),
                             juce::Justification::centredLeft, 11.0f * s, "Bold", 0.10f);
    }
    drawWell (g, meterArea.expanded (r (3)), 3.0f * s);

    // Index 7 is the voice and output panel; a hairline splits it 96 units below its top edge.
    const auto v = sectionAreas[7].toFloat();
    g.setColour (at (juce::Colours::white, 0x09));
    g.fillRect (v.getX() + 12.0f * s, v.getY() + 96.0f * s, v.getWidth() - 24.0f * s, 1.0f);

    paintModulationChrome (g);

    static const char* const groupNames[] = { "CHORUS", "DELAY", "REVERB", "COLOUR", "OUTPUT" };
    for (size_t i = 0; i < fxGroupAreas.size(); ++i)
    {
        const auto f = fxGroupAreas[i];
        drawWell (g, f, 6.0f * s);
        g.setColour (UiTheme::textHi);
        // The inset is rounded once and taken off twice, which keeps the left and right margins
        // equal at each scale.
        UiTheme::drawFitted (g, groupNames[i], juce::Rectangle<int> (f.getX() + r (10), f.getY(), f.getWidth() - 2 * r (10), r (26)).toFloat(),
                             juce::Justification::centredLeft, 10.5f * s, "Bold", 0.14f);
    }
}

// The column captions stand at fixed offsets from the panel, while the rows follow the selectors'
// bounds. A change to the selectors' columns in the layout therefore needs the offsets 16, 214 and
// 396 here to follow.
void CorvelleAudioProcessorEditor::paintModulationChrome (juce::Graphics& g) const
{
    const float s = scaleFactor;
    const auto r = [s] (float v) { return juce::roundToInt (s * v); };
    const auto p = sectionAreas[8];
    const int top = p.getY() + r (36), height = r (14);
    subCaption (g, "SOURCE", { p.getX() + r (16), top, r (120), height }, juce::Justification::centredLeft, s);
    subCaption (g, "DESTINATION", { p.getX() + r (214), top, r (120), height }, juce::Justification::centredLeft, s);
    subCaption (g, "AMOUNT", { p.getX() + r (396), top, r (64), height }, juce::Justification::centredLeft, s);

    for (size_t i = 0; i < 4; ++i)
    {
        const auto src = modSource[i].getBounds(), dst = modDestination[i].getBounds();
        // Rows 0 and 2 get a faint band, which helps the eye to follow a slot across the panel.
        if (i % 2 == 0)
        {
            g.setColour (at (juce::Colours::white, 0x05));
            fillRounded (g, juce::Rectangle<int> (p.getX() + r (8), src.getY() - r (3), p.getWidth() - r (16), r (28)).toFloat(), 4.0f * s);
        }
        const float cy = (float) (src.getY() + src.getHeight() / 2);
        const auto dx = (float) dst.getX();
        g.setColour (at (UiTheme::magenta, 0x8c));
        // The line ends inside the arrowhead so that no gap shows between them. At scale 1 with
        // the destination at 200, the line stops at 191 and the head reaches from 189 to its tip
        // at 194.
        g.drawLine ((float) src.getRight() + 6.0f * s, cy, dx - 9.0f * s, cy, 1.2f);
        juce::Path arrow;
        arrow.addTriangle (dx - 6.0f * s, cy, dx - 11.0f * s, cy - 3.5f * s, dx - 11.0f * s, cy + 3.5f * s);
        g.fillPath (arrow);
    }
}

void CorvelleAudioProcessorEditor::paintKeyboardStripChrome (juce::Graphics& g) const
{
    const float s = scaleFactor;
    const auto r = [s] (float v) { return juce::roundToInt (s * v); };
    const auto k = keyboardStripArea.toFloat();

    g.setColour (at (juce::Colours::black, 0x59));
    // The shadow is the strip's own shape moved down by 2 units. It has to come first, since the
    // strip then covers all but its lower rim.
    g.fillRoundedRectangle (k.translated (0.0f, 2.0f * s), 10.0f * s);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141920), 0.0f, k.getY(), juce::Colour (0xff0c0f13), 0.0f, k.getBottom(), false));
    g.fillRoundedRectangle (k, 10.0f * s);
    g.setColour (UiTheme::panelEdge);
    // Half a unit inwards puts the stroke's middle between whole coordinates: an edge at 10 is
    // stroked from 10 to 11 instead of straddling it.
    g.drawRoundedRectangle (k.reduced (0.5f), 10.0f * s, 1.0f);

    for (const auto& well : keyboardWellAreas)
        drawWell (g, well, 6.0f * s);

    const auto up = octaveUpButton.getBounds();
    // Stands at the foot of the first well, 20 units above its bottom and 12 high, and takes the
    // width of the octave button.
    subCaption (g, "OCT", { up.getX(), keyboardWellAreas[0].getBottom() - r (20), up.getWidth(), r (12) }, juce::Justification::centred, s);

    // The numbers are indices into keyboardWellAreas, which therefore needs at least four entries
    // in this order.
    const std::pair<size_t, const char*> headers[] = { { 2, "MACROS" }, { 3, "ARP / CHORD" } };
    for (const auto& [index, text] : headers)
    {
        const auto w = keyboardWellAreas[index];
        g.setColour (UiTheme::gold);
        g.fillRoundedRectangle ((float) w.getX() + 11.0f * s, (float) w.getY() + 10.0f * s, 3.0f * s, 11.0f * s, 1.5f * s);
        g.setColour (UiTheme::textMid);
        UiTheme::drawFitted (g, text, juce::Rectangle<int> (w.getX() + r (20), w.getY() + r (6), w.getWidth() - r (24), r (18)).toFloat(),
                             juce::Justification::centredLeft, 10.5f * s, "Demi Bold", 0.16f);
    }
}

void CorvelleAudioProcessorEditor::drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                              juce::Colour accent) const
{
    const float s = scaleFactor, c = 9.0f * s;
    const auto r = area.toFloat();
    g.setColour (at (juce::Colours::black, 0x66));
    // Reaches one unit past the panel on the left and right and three below it, but starts one
    // unit lower, so the shadow seems to fall downwards.
    g.fillRoundedRectangle (r.getX() - s, r.getY() + s, r.getWidth() + 2.0f * s, r.getHeight() + 2.0f * s, c);
    g.setGradientFill (juce::ColourGradient (UiTheme::panelTop, 0.0f, r.getY(), UiTheme::panelBottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, c);
    g.setColour (UiTheme::panelEdge);
    g.drawRoundedRectangle (r.reduced (0.5f), c, 1.0f);
    g.setColour (at (juce::Colours::white, 0x0d));
    // The highlight leaves out both rounded corners. In a panel narrower than two corner radii the
    // width would turn negative, hence the floor of 0.
    g.fillRect (r.getX() + c, r.getY() + 1.0f, juce::jmax (0.0f, r.getWidth() - 2.0f * c), 1.0f);
    g.setColour (accent);
    g.fillRoundedRectangle (r.getX() + 13.0f * s, r.getY() + 10.0f * s, 3.0f * s, 12.0f * s, 1.5f * s);
    g.setColour (UiTheme::textMid);
    UiTheme::drawFitted (g, title, { r.getX() + 23.0f * s, r.getY() + 7.0f * s, 0.6f * r.getWidth(), 18.0f * s },
                         juce::Justification::centredLeft, 11.0f * s, "Demi Bold", 0.16f);
    g.setColour (at (juce::Colours::white, 0x09));
    g.fillRect (r.getX() + 12.0f * s, r.getY() + 30.0f * s, r.getWidth() - 24.0f * s, 1.0f);
}

// The numbers count cells, not lines: 4 rows give 3 lines, and 0 or 1 gives none. A count of 0 is
// never used as a divisor, because its loop doesn't run.
void CorvelleAudioProcessorEditor::drawScreen (juce::Graphics& g, juce::Rectangle<int> area, int columns, int rows) const
{
    const float c = 5.0f * scaleFactor;
    const auto r = area.toFloat();
    g.setColour (UiTheme::screenFill);
    g.fillRoundedRectangle (r, c);
    g.setColour (UiTheme::screenGrid);
    for (int i = 1; i < columns; ++i)
        g.fillRect (r.getX() + (float) i * r.getWidth() / (float) columns, r.getY() + 1.0f, 1.0f, r.getHeight() - 2.0f);
    for (int j = 1; j < rows; ++j)
        g.fillRect (r.getX() + 1.0f, r.getY() + (float) j * r.getHeight() / (float) rows, r.getWidth() - 2.0f, 1.0f);
    // A faint sheen that has faded to nothing halfway down. It goes over the grid, and the edge is
    // stroked last to cover the ends of the grid lines.
    g.setGradientFill (juce::ColourGradient (at (juce::Colours::white, 0x09), 0.0f, r.getY(), juce::Colours::white.withAlpha ((juce::uint8) 0),
                                             0.0f, r.getY() + r.getHeight() / 2.0f, false));
    g.fillRoundedRectangle (r, c);
    g.setColour (juce::Colour (0xff1e252f));
    g.drawRoundedRectangle (r.reduced (0.5f), c, 1.0f);
}

void CorvelleAudioProcessorEditor::drawWell (juce::Graphics& g, juce::Rectangle<int> area, float corner) const
{
    const auto r = area.toFloat();
    // Three quarters opaque, so the panel's gradient still shows through the well.
    g.setColour (at (UiTheme::wellFill, 0xbf));
    g.fillRoundedRectangle (r, corner);
    g.setColour (at (juce::Colours::black, 0x59));
    g.fillRect (r.getX() + corner, r.getY(), juce::jmax (0.0f, r.getWidth() - 2.0f * corner), 1.0f);
    g.setColour (UiTheme::wellEdge);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}
