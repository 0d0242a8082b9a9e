// Button styles of the window's look and feel: display fields, badges, clear and icon buttons,
// favourite stars, and plain, segmented and toggle buttons with their indicator lights.
#include "editor/PaintHelpers.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"

#include <cmath>

using namespace PaintHelpers;

namespace
{
// The button's own colour wins over the scheme's default, which is how single buttons get their
// own accent.
juce::Colour accentOf (const juce::Button& b) { return b.findColour (juce::TextButton::buttonOnColourId); }

// Lit: on, and either a toggle or a segment that shows its state though clicking does not toggle it.
bool isLit (const juce::Button& b)
{
    return b.getToggleState() && (b.getClickingTogglesState() || has (b, "segment"));
}

// The radius grows with the height until it reaches 5: a height of 16 gives 4.2, and from 19
// upwards it stays at 5.
float cornerOf (float h) { return juce::jmin (0.28f * (h - 1.0f), 5.0f); }

// The two steps add up, so a button that is both hovered and pressed is brighter than one that is
// only hovered.
juce::Colour pressedShade (juce::Colour base, bool lifted, bool down)
{
    if (lifted)
        base = base.brighter (0.08f);
    if (down)
        base = base.brighter (0.14f);
    return base;
}
} // namespace

// Picks the style by the first property that matches, so "lcd" beats all others when several are
// set. The text painter also tests "lcd" first, and the two orders must agree or a label would
// land on the wrong background. The colour passed in by the framework is ignored; the shades come
// from the theme and the accent.
void StudioLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto r = framed (w, h);
    const juce::Point<float> c ((w - 1.0f) * 0.5f + 0.5f, (h - 1.0f) * 0.5f + 0.5f);
    const auto accent = accentOf (button);

    if (has (button, "lcd"))
    {
        const bool active = flag (button, "active");
        g.setColour (UiTheme::screenFill);
        g.fillRoundedRectangle (r, 5.0f);
        // An active display already stands out by its accent outline, so hovering changes neither
        // its fill nor its edge.
        if (highlighted && ! active)
        {
            g.setColour (alpha (juce::Colours::white, 0x06));
            g.fillRoundedRectangle (r, 5.0f);
        }
        g.setColour (active ? alpha (accent, 0x8c) : highlighted ? juce::Colour (0xff35404e) : UiTheme::wellEdge);
        g.drawRoundedRectangle (r, 5.0f, 1.0f);
    }
    else if (has (button, "clearX"))
    {
        // The cross is sized from the disc: a height of 26 gives a disc size of 18 and arms
        // reaching 3.96 pixels from the centre in each direction.
        const float d = 0.72f * (h - 1.0f), e = 0.22f * d;
        g.setColour (alpha (juce::Colours::white, highlighted ? 0x29 : 0x14));
        fillDisc (g, c, d);
        g.setColour (highlighted ? UiTheme::textHi : UiTheme::textMid);
        g.drawLine (c.x - e, c.y - e, c.x + e, c.y + e, 1.4f);
        g.drawLine (c.x - e, c.y + e, c.x + e, c.y - e, 1.4f);
    }
    else if (has (button, "badge"))
    {
        // Half the framed height as corner radius rounds the ends completely, giving a pill.
        const float corner = (h - 1.0f) * 0.5f;
        g.setColour (alpha (accent, highlighted ? 0x42 : 0x29));
        g.fillRoundedRectangle (r, corner);
        g.setColour (alpha (accent, 0xd9));
        g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, 1.0f);
    }
    else if (has (button, "icon"))
    {
        drawIconBackground (g, button, highlighted, down);
    }
    else if (has (button, "star"))
    {
        drawStar (g, button, highlighted);
    }
    else
    {
        drawPlainBackground (g, button, highlighted, down);
    }
}

// Serves ordinary, segment, toggle and chevron buttons alike. The lit tint goes over the gradient
// and under the outline, and the chevron and indicator light come last so that nothing covers
// them.
void StudioLookAndFeel::drawPlainBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto r = framed (w, h);
    const float k = cornerOf (h);
    const float cx = (w - 1.0f) * 0.5f + 0.5f, cy = (h - 1.0f) * 0.5f + 0.5f;
    const auto accent = accentOf (button);

    const auto base = pressedShade (juce::Colour (0xff181d25), highlighted, down);
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.05f), 0.5f, base.darker (0.1f), h - 0.5f));
    g.fillRoundedRectangle (r, k);

    const bool lit = isLit (button);
    if (lit)
    {
        // Painted as a thin layer over the gradient, so the hover and pressed shades still show
        // through on a lit button.
        g.setColour (alpha (accent, 0x21));
        g.fillRoundedRectangle (r, k);
    }
    g.setColour (lit ? alpha (accent, 0xa6) : juce::Colour (highlighted ? 0xff3a4452 : 0xff2a313c));
    g.drawRoundedRectangle (r, k, 1.0f);

    if (has (button, "chevron"))
    {
        // The property's number sets both direction and depth: 1 points right, -1 points left, and
        // smaller values flatten the arrow. At a height of 21 and a value of 1, the tip lies 2.34
        // pixels right of the centre. The text painter skips such buttons, so the arrow stands
        // alone.
        const float v = (float) (double) button.getProperties()["chevron"];
        const float U = 0.26f * (h - 1.0f), V = 0.45f * U * v;
        juce::Path chevron;
        chevron.startNewSubPath (cx - V, cy - U);
        chevron.lineTo (cx + V, cy);
        chevron.lineTo (cx - V, cy + U);
        g.setColour (highlighted ? UiTheme::textHi : UiTheme::textMid);
        g.strokePath (chevron, roundStroke (1.7f));
    }

    // Segments light up through their tint and outline only; the light belongs to buttons that
    // toggle when clicked.
    if (button.getClickingTogglesState())
    {
        const float P = juce::jmax (0.26f * (h - 1.0f), 4.0f);
        // The light must stay within the strip that the text painter keeps free at the left. At a
        // height of 26 its centre is 12.5 pixels in, and the strip is 16 pixels wide.
        const juce::Point<float> light (0.48f * (h - 1.0f) + 0.5f, cy);
        if (lit)
        {
            g.setColour (alpha (accent, 0x59));
            fillDisc (g, light, 2.1f * P);
            g.setColour (accent);
        }
        else
        {
            g.setColour (juce::Colour (0xff2c333e));
        }
        fillDisc (g, light, P);
    }
}

// Draws a plate and a curved arrow. Only the exact text "redo" gives the clockwise arrow; any
// other value of "icon" gives its mirror image.
void StudioLookAndFeel::drawIconBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const auto r = framed (w, h);
    const float k = cornerOf (h);
    const float cx = (w - 1.0f) * 0.5f + 0.5f, cy = (h - 1.0f) * 0.5f + 0.5f;
    const bool enabled = button.isEnabled();
    // Hover and press are masked here, so a disabled button keeps a flat plate under the mouse.
    const bool lifted = highlighted && enabled;

    g.setColour (pressedShade (juce::Colour (0xff181d25), lifted, down && enabled));
    g.fillRoundedRectangle (r, k);
    g.setColour (juce::Colour (lifted ? 0xff3a4452 : 0xff2a313c));
    g.drawRoundedRectangle (r, k, 1.0f);

    const bool redo = button.getProperties()["icon"].toString() == "redo";
    const float M = 0.22f * (h - 1.0f), N = 0.62f * M, s = redo ? N : -N;
    // Angles are clockwise from the top. The redo arc runs from lower left over the top to upper
    // right; the other swaps both signs and runs anticlockwise.
    const float from = redo ? -2.3f : 2.3f, to = redo ? 1.2f : -1.2f;
    const juce::Point<float> centre (cx, cy + 0.15f * M);

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, M, M, 0.0f, from, to, true);
    // The arrowhead sits where the arc ends, found with the same sine and negated cosine as the
    // arc itself. The sign of s turns the head, so its tip points right for redo and left
    // otherwise. If the arc's end angle changes, the head follows.
    const juce::Point<float> e (centre.x + M * std::sin (to), centre.y - M * std::cos (to));
    juce::Path head;
    head.addTriangle (e.x + 0.9f * s, e.y, e.x - 0.1f * s, e.y - 0.8f * N, e.x - 0.1f * s, e.y + 0.8f * N);

    g.setColour (! enabled ? alpha (UiTheme::textMid, 0x4c) : highlighted ? UiTheme::textHi : UiTheme::textMid);
    g.strokePath (arc, roundStroke (juce::jmax (0.26f * M, 1.2f)));
    g.fillPath (head);
}

// The toggle state alone decides between a filled gold star and an outlined one, and hovering
// affects only the outline. No plate is drawn behind it.
void StudioLookAndFeel::drawStar (juce::Graphics& g, juce::Button& button, bool highlighted)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const float Ro = 0.28f * (h - 1.0f);
    const auto path = star ({ (w - 1.0f) * 0.5f + 0.5f, (h - 1.0f) * 0.5f + 0.5f + 0.06f * Ro }, Ro, 0.45f * Ro);
    if (button.getToggleState())
    {
        g.setColour (UiTheme::gold);
        g.fillPath (path);
    }
    else
    {
        g.setColour (highlighted ? UiTheme::textHi : alpha (UiTheme::textLo, 0xcc));
        // The line is 9% of the star's outer diameter, but at least one pixel so that small stars
        // stay visible.
        g.strokePath (path, roundStroke (juce::jmax (0.09f * 2.0f * Ro, 1.0f)));
    }
}

//==============================================================================
juce::Font StudioLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    const float h = (float) buttonHeight;
    if (has (button, "lcd"))
        return UiTheme::font (0.5f * h, "Demi Bold", 0.02f);
    // The height is held between 8 and 32: a button 16 pixels tall would get 7.36 and is raised to
    // 8, while 28 gives 12.88. The display font above has no such limits.
    return UiTheme::font (juce::jlimit (8.0f, 32.0f, 0.46f * h), "Demi Bold", 0.08f);
}

// Runs after the background and follows the same priority. Each special style paints its own text
// and returns, so only ordinary, segment and toggle labels reach the end.
void StudioLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool lcd = has (button, "lcd");

    // The preset bar paints the whole face, including its own "EDITED" mark, so nothing further
    // may be drawn here.
    if (lcd && has (button, "sub"))
    {
        drawPresetBar (g, button, highlighted);
        return;
    }
    // These styles are complete once their background is painted. A label would be drawn across
    // the symbol.
    if (! lcd && (has (button, "chevron") || has (button, "star") || has (button, "clearX") || has (button, "icon")))
        return;
    if (! lcd && has (button, "badge"))
    {
        g.setColour (accentOf (button).brighter (0.2f));
        UiTheme::drawFitted (g, button.getButtonText(), { 0.3f * h, 0.0f, juce::jmax (w - 0.6f * h, 0.0f), h },
                             juce::Justification::centred, 0.72f * h, "Bold", 0.06f);
        return;
    }
    if (! lcd && has (button, "iconStar"))
    {
        drawIconStarText (g, button, highlighted);
        return;
    }

    auto area = juce::Rectangle<float> (w, h);
    // Keeps the label clear of the indicator light. The strip is capped at the button's width so
    // that a very narrow button is left with an empty area.
    if (button.getClickingTogglesState())
        area.removeFromLeft ((float) juce::jmin (button.getWidth(), juce::roundToInt (0.62f * h)));
    const auto font = getTextButtonFont (button, button.getHeight());

    if (lcd)
    {
        g.setColour (accentOf (button).withAlpha (1.0f));
        g.setFont (font);
        // Two heights stay free at both ends whether or not the mark is shown, so the name stays
        // centred and does not jump when "edited" changes. A display of 300 by 30 leaves 60 to 240
        // for the name.
        const auto inner = area.withTrimmedLeft (2.0f * h).withWidth (juce::jmax (area.getWidth() - 4.0f * h, 0.0f));
        g.drawFittedText (button.getButtonText(), inner.toNearestInt(), juce::Justification::centred, 1);
        if (flag (button, "edited"))
            drawEditedMark (g, area, h);
        return;
    }

    const bool lit = isLit (button);
    // The order of the tests matters: disabled wins over lit, and lit wins over hovered.
    g.setColour (! button.isEnabled() ? alpha (UiTheme::textMid, 0x73)
                 : lit                ? juce::Colours::white
                 : highlighted        ? UiTheme::textHi
                                      : UiTheme::textMid);
    // Squeezed, then smaller at small window scales: a label never loses its last letters.
    const float textW = juce::jmax (area.getWidth() - 8.0f, 0.0f);
    UiTheme::drawFitted (g, button.getButtonText(), { area.getX() + 4.0f, 0.0f, textW, h },
                         juce::Justification::centred, font.getHeight(), "Demi Bold", 0.08f);
}

// The mark is anchored to the right edge of the area. Its width is 2.2 heights, or the whole area
// if that is narrower, and the word is cut short with an ellipsis when it does not fit.
void StudioLookAndFeel::drawEditedMark (juce::Graphics& g, juce::Rectangle<float> textArea, float h)
{
    const float markW = juce::jmin (textArea.getWidth(), 2.2f * h);
    const float markX = textArea.getRight() - markW;
    g.setColour (UiTheme::amber);
    fillDisc (g, { markX + 0.12f * h, h * 0.5f }, 0.17f * h);
    g.setFont (UiTheme::font (0.3f * h, "Demi Bold", 0.14f));
    g.drawText ("EDITED", juce::Rectangle<float> (markX + 0.32f * h, 0.3f * h, juce::jmax (markW - 0.32f * h, 0.0f), 0.4f * h),
                juce::Justification::centredLeft, true);
}

void StudioLookAndFeel::drawIconStarText (juce::Graphics& g, juce::TextButton& button, bool highlighted)
{
    const int wi = button.getWidth(), hi = button.getHeight();
    const float h = (float) hi;
    // The property has two roles: its presence selects this layout, and its value decides whether
    // the star is filled.
    const bool filled = flag (button, "iconStar");
    const auto font = getTextButtonFont (button, hi);
    const float tw = font.getStringWidthFloat (button.getButtonText());
    const float S = 0.42f * h, G = 0.22f * h;
    // Star, gap and text are centred as one group. With a height of 30, a width of 120 and text 60
    // wide, the group measures 79.2, so the star starts at 20.4 and the text at 39.6.
    const float x0 = (float) (wi / 2) - (S + G + tw) * 0.5f;
    const float y0 = (float) (hi / 2) - S * 0.5f;

    const auto path = star ({ x0 + S * 0.5f, y0 + S * 0.5f + 0.06f * S * 0.5f }, S * 0.5f, 0.45f * S * 0.5f);
    if (filled)
    {
        g.setColour (UiTheme::gold);
        g.fillPath (path);
    }
    else
    {
        g.setColour (highlighted ? UiTheme::textHi : UiTheme::textMid);
        g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (highlighted || filled ? UiTheme::textHi : UiTheme::textMid);
    g.setFont (font);
    // Two spare pixels beyond the measured width keep rounding from shortening a label that fits.
    g.drawText (button.getButtonText(), juce::Rectangle<float> (x0 + S + G, 0.0f, tw + 2.0f, h),
                juce::Justification::centredLeft, true);
}
