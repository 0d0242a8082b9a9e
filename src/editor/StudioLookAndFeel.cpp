/*
 * Paints rotary knobs, faders, wheels and step cells, and installs the colours and typefaces the
 * rest of the window draws with. The constructor fills the scheme first; each slider painter later
 * asks the slider for its track colour, so a colour set on one slider overrides the scheme for
 * that slider alone. Linear sliders enter through one dispatcher, which picks a painter from the
 * slider style and the "wheel" property. Knob angles follow one convention, zero at twelve o'clock
 * and growing clockwise. Painting runs from back to front, so the order of calls decides what
 * covers what.
 */
#include "editor/StudioLookAndFeel.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

#include <cmath>

using namespace PaintHelpers;

StudioLookAndFeel::StudioLookAndFeel()
{
    using namespace UiTheme;
    // The slider track and buttonOn entries double as the default accent of the slider and button
    // painters, so changing them recolours arcs, fills and lit buttons that have no colour of
    // their own.
    const std::pair<int, juce::Colour> scheme[] = {
        { juce::Slider::trackColourId, cyan },
        { juce::ComboBox::backgroundColourId, wellFill },
        { juce::ComboBox::outlineColourId, wellEdge },
        { juce::ComboBox::textColourId, textHi },
        { juce::ComboBox::arrowColourId, cyan },
        { juce::TextButton::buttonOnColourId, cyan },
        { juce::PopupMenu::textColourId, textHi },
        { juce::PopupMenu::headerTextColourId, textLo },
        { juce::PopupMenu::highlightedBackgroundColourId, alpha (cyan, 0x29) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colours::white },
        { juce::ResizableWindow::backgroundColourId, bgBottom },
        { juce::TextEditor::backgroundColourId, wellFill },
        { juce::TextEditor::outlineColourId, wellEdge },
        { juce::TextEditor::focusedOutlineColourId, alpha (cyan, 0x8c) },
        { juce::TextEditor::textColourId, textHi },
        { juce::TextEditor::highlightColourId, alpha (cyan, 0x47) },
        { juce::TextEditor::highlightedTextColourId, juce::Colours::white },
        { juce::CaretComponent::caretColourId, cyan },
        { juce::ListBox::backgroundColourId, juce::Colours::transparentBlack },
        { juce::ListBox::outlineColourId, juce::Colours::transparentBlack },
        { juce::ScrollBar::thumbColourId, alpha (juce::Colours::white, 0x29) },
    };
    for (const auto& [id, colour] : scheme)
        setColour (id, colour);
}

juce::Typeface::Ptr StudioLookAndFeel::getTypefaceForFont (const juce::Font& f)
{
    // A null face means the theme has none for this font, and the base class then resolves it as
    // usual.
    if (auto face = UiTheme::typefaceForFont (f))
        return face;
    return LookAndFeel_V4::getTypefaceForFont (f);
}

//==============================================================================
namespace
{
// Sine goes to x and negated cosine to y, so angle 0 lies straight above the centre and a quarter
// turn lies to its right. This matches the angles JUCE uses for arcs and rotary sliders.
juce::Point<float> onCircle (juce::Point<float> c, float radius, float angle)
{
    return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
}

// The angles may come in either order; a smaller "to" runs anticlockwise, which negative
// modulation relies on.
void strokeArc (juce::Graphics& g, juce::Point<float> c, float radius, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, roundStroke (width));
}

// Only sets the fill. The caller must draw its shape straight afterwards, before another setColour
// replaces the gradient.
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient::vertical (top, r.getY(), bottom, r.getBottom()));
}

// Layers a shadow, the body, a smaller cap and a rim highlight. A radius of zero or less draws
// nothing, which happens on very small knobs once the ring has used up the space.
void drawKnobBody (juce::Graphics& g, juce::Point<float> c, float rb, bool hovered)
{
    if (rb <= 0.0f)
        return;
    g.setColour (alpha (juce::Colours::black, 0x8c));
    // The shadow has radius 1.05 rb and its centre sits 0.1 rb below the knob's, so it shows
    // mostly along the lower edge.
    g.fillEllipse (c.x - rb - 0.05f * rb, c.y - rb + 0.05f * rb, 2.1f * rb, 2.1f * rb);

    const juce::Rectangle<float> body (c.x - rb, c.y - rb, 2.0f * rb, 2.0f * rb);
    fillVertical (g, body, juce::Colour (0xff3a4250), juce::Colour (0xff12161c));
    g.fillEllipse (body);

    const auto cap = body.reduced (0.13f * rb);
    fillVertical (g, cap, juce::Colour (hovered ? 0xff2d3542 : 0xff272e39), juce::Colour (0xff181d24));
    g.fillEllipse (cap);

    g.setColour (alpha (juce::Colours::white, 0x17));
    // Inset by 0.6 so that the one-pixel line, half a pixel either side of its path, stays inside
    // the body.
    g.drawEllipse (body.reduced (0.6f), 1.0f);
}
} // namespace

void StudioLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float start, float end, juce::Slider& slider)
{
    const float size = (float) juce::jmin (width, height);
    // A 3% margin on each side leaves room for the glow, which reaches a little past R. A
    // 100-pixel control gives D = 94 and R = 47.
    const float D = juce::jmax (size - 2.0f * 0.03f * size, 0.0f);
    const auto square = juce::Rectangle<float> (D, D).withCentre (
        juce::Rectangle<int> (x, y, width, height).toFloat().getCentre());
    const float R = D * 0.5f;
    const auto c = square.getCentre();

    const bool enabled = slider.isEnabled();
    // A disabled knob never counts as hovered, so it keeps its resting shades under the mouse.
    const bool hovered = enabled && slider.isMouseOverOrDragging();
    const auto accent = slider.findColour (juce::Slider::trackColourId);
    // Scales the accent's own alpha, so an opaque accent drops from 255 to 89 when the slider is
    // disabled.
    const int arcAlpha = juce::jmin (255, juce::roundToInt (accent.getAlpha() * (enabled ? 1.0f : 0.35f)));

    // T is the unit for the whole ring: radii and widths below are multiples of it, so the parts
    // keep their spacing as the knob scales. The floor of 2 pixels applies once R is below about
    // 21.
    const float T = juce::jmax (0.095f * R, 2.0f);
    const float Rd = R - 0.15f * T;

    g.setColour (alpha (UiTheme::textLo, 0x8c));
    for (float a : { start, end })
        fillDisc (g, onCircle (c, Rd, a), 0.55f * T);

    g.setColour (juce::Colour (hovered ? 0xff2c3440 : 0xff242b35));
    strokeArc (g, c, R - T, start, end, T);

    float a0 = start;
    // A range that crosses zero grows its arc from zero instead of from the start. For an unskewed
    // range of -12 to 24, zero lies at 12/36, a third of the way round. A range that merely
    // touches zero, such as 0 to 1, keeps the plain start.
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    {
        a0 = start + (float) slider.valueToProportionOfLength (0.0) * (end - start);
        g.setColour (UiTheme::textLo);
        g.drawLine ({ onCircle (c, R - 0.1f * T, a0), onCircle (c, R - 2.0f * T, a0) }, juce::jmax (0.45f * T, 1.0f));
    }

    // For rotary sliders sliderPos is a proportion from 0 to 1, not a pixel position as in the
    // linear painters.
    const float aV = start + sliderPos * (end - start);
    // Leaves out an arc too short to matter, so a knob resting at its origin shows the bare track.
    if (std::abs (aV - a0) > 0.002f)
    {
        g.setColour (alpha (accent, hovered ? 0x4c : 0x29));
        // Below zero aV is smaller than a0, so the two are sorted first. The glow's inner edge, at
        // R - 2.3 T, stops just outside the body's radius of R - 2.35 T.
        strokeArc (g, c, R - T, juce::jmin (a0, aV), juce::jmax (a0, aV), 2.6f * T);
        g.setColour (alpha (accent, arcAlpha));
        strokeArc (g, c, R - T, juce::jmin (a0, aV), juce::jmax (a0, aV), T);
    }

    const float m = number (slider, "mod", 0.0f);
    if (std::abs (m) > 0.005f)
    {
        // "mod" is a signed share of the full sweep, added to the value and held within the ends:
        // a value at 0.9 with a mod of 0.25 stops at 1.0. The limit needs start to be no greater
        // than end.
        const float aM = juce::jlimit (start, end, aV + m * (end - start));
        g.setColour (alpha (UiTheme::magenta, 0xe6));
        strokeArc (g, c, Rd, aV, aM, juce::jmax (0.55f * T, 1.2f));
    }

    // With T at its 2-pixel floor, rb is R - 4.7, so controls of about 10 pixels or less get no
    // body and no pointer.
    const float rb = R - 2.35f * T;
    drawKnobBody (g, c, rb, hovered);

    if (rb > 0.0f)
    {
        const float pw = juce::jmax (0.11f * rb, 1.6f);
        juce::Path pointer;
        // Built upright around the origin, from 0.9 rb to 0.44 rb above it. It must be rotated
        // before it is moved to the centre, or it would swing around the component's corner
        // instead.
        pointer.addRoundedRectangle (-pw * 0.5f, -0.9f * rb, pw, 0.46f * rb, pw * 0.5f);
        g.setColour (hovered ? juce::Colours::white : juce::Colour (0xffdfe6ee));
        g.fillPath (pointer, juce::AffineTransform::rotation (aV).translated (c));
    }

    if (flag (slider, "marker"))
    {
        const float md = 2.0f * juce::jmax (0.14f * R, 2.2f);
        // The point lies about 1.19 R from the centre along the diagonal, outside the ring, so the
        // marker does not cover the value arc.
        const juce::Point<float> at (square.getRight() - 0.16f * R, square.getY() + 0.16f * R);
        g.setColour (alpha (juce::Colours::black, 0xbf));
        fillDisc (g, at, md + 2.0f);
        g.setColour (accent.withAlpha (1.0f));
        fillDisc (g, at, md);
    }
}

//==============================================================================
void StudioLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    if (style == juce::Slider::LinearVertical)
    {
        // Only the presence of "wheel" is tested here. The wheel painter gets no bounds because it
        // fills the whole component.
        if (has (slider, "wheel"))
            drawWheel (g, sliderPos, slider);
        else
            drawFader (g, y, height, sliderPos, slider);
    }
    else if (style == juce::Slider::LinearBarVertical)
    {
        drawStepCell (g, x, y, width, height, slider);
    }
    else
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    }
}

// Here sliderPos is a y coordinate that shrinks as the value rises, and y and height describe the
// thumb's travel, not the whole component. Horizontal sizes come from the component's width.
void StudioLookAndFeel::drawFader (juce::Graphics& g, int yi, int heighti, float sliderPos, juce::Slider& slider)
{
    const float W = (float) slider.getWidth();
    const float y = (float) yi, height = (float) heighti;
    const float trackW = juce::jmax (0.13f * W, 3.0f);
    const float tx = W * 0.5f - trackW * 0.5f;
    const auto accent = slider.findColour (juce::Slider::trackColourId);

    g.setColour (juce::Colour (0xff2a313c));
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks split the travel into tenths, with longer ones at 0, 5 and 10. Subtracting
        // half a pixel centres each one-pixel line on its position.
        const float ty = y + (float) i * height / 10.0f - 0.5f;
        const float len = (i % 5 == 0 ? 0.22f : 0.12f) * W;
        g.fillRect (tx - 3.0f - len, ty, len, 1.0f);
        g.fillRect (tx + trackW + 3.0f, ty, len, 1.0f);
    }

    g.setColour (juce::Colour (0xff05070a));
    g.fillRoundedRectangle (tx, y, trackW, height, trackW * 0.5f);

    const float m = number (slider, "mod", 0.0f);
    if (std::abs (m) > 0.005f)
    {
        // Positive modulation points up, so it is subtracted. With y = 10, height = 200, sliderPos
        // = 60 and m = 0.5 the target is -40, held at 10, which gives a bar 50 pixels tall.
        const float target = juce::jlimit (y, y + height, sliderPos - m * height);
        g.setColour (alpha (UiTheme::magenta, 0xe6));
        g.fillRoundedRectangle (tx + trackW + 3.0f, juce::jmin (target, sliderPos), juce::jmax (0.6f * trackW, 2.0f),
                                std::abs (target - sliderPos), 1.0f);
    }

    // The fill runs from the thumb down to the end of the travel; the floor prevents a negative
    // height.
    const float fillH = juce::jmax (y + height - sliderPos, 0.0f);
    g.setColour (alpha (accent, 0x2e));
    g.fillRoundedRectangle (tx - 2.0f, sliderPos, trackW + 4.0f, fillH, trackW);
    g.setColour (accent);
    g.fillRoundedRectangle (tx, sliderPos, trackW, fillH, trackW * 0.5f);

    // Uses the same radius the framework uses to inset the travel, so the thumb still fits inside
    // the component at both ends.
    const float t = (float) getSliderThumbRadius (slider);
    const auto thumb = juce::Rectangle<float> (0.82f * W, 2.0f * t).withCentre ({ W * 0.5f, sliderPos });
    g.setColour (alpha (juce::Colours::black, 0x80));
    g.fillRoundedRectangle (thumb.translated (0.0f, 1.5f), 2.5f);
    fillVertical (g, thumb, juce::Colour (slider.isMouseOverOrDragging() ? 0xfff6f9fc : 0xffe3e9f0),
                  juce::Colour (0xff8995a4));
    g.fillRoundedRectangle (thumb, 2.5f);
    g.setColour (juce::Colour (0xff2b333e));
    g.fillRect (juce::Rectangle<float> (0.7f * thumb.getWidth(), 1.4f).withCentre (thumb.getCentre()));
}

void StudioLookAndFeel::drawWheel (juce::Graphics& g, float sliderPos, juce::Slider& slider)
{
    const float W = (float) slider.getWidth(), H = (float) slider.getHeight();
    const auto accent = slider.findColour (juce::Slider::trackColourId);

    g.setColour (juce::Colour (0xff05070a));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 0.3f * W);
    g.setColour (juce::Colour (0xff232a34));
    g.drawRoundedRectangle (framed (W, H), 0.3f * W, 1.0f);

    // The vertical inset also derives from the width, so the border keeps its look on tall wheels.
    // W = 40 and H = 120 leave an inner area of 27.2 by 110.4.
    const juce::Rectangle<float> inner (0.16f * W, 0.12f * W, juce::jmax (W - 0.32f * W, 0.0f),
                                        juce::jmax (H - 0.24f * W, 0.0f));
    juce::ColourGradient shade = juce::ColourGradient::vertical (juce::Colour (0xff0b0e12), inner.getY(),
                                                                 juce::Colour (0xff0b0e12), inner.getBottom());
    shade.addColour (0.5, juce::Colour (0xff3b4452));
    g.setGradientFill (shade);
    g.fillRoundedRectangle (inner, 0.25f * inner.getWidth());

    // Ridges turn with the value and fade towards the wheel's top and bottom.
    const float spacing = juce::jmax (0.32f * inner.getWidth(), 3.0f);
    // The ridge phase follows the value: p times 1.5 inner heights, wrapped to one spacing. With
    // an inner height of 110.4, a spacing of 8.7 and p = 0.5, the first ridge starts about 4.5
    // pixels down. The spacing must stay positive, being both divisor and loop step.
    const float p = (float) slider.valueToProportionOfLength (slider.getValue());
    const float halfH = inner.getHeight() * 0.5f;
    for (float ry = inner.getY() + std::fmod (p * inner.getHeight() * 1.5f, spacing); ry < inner.getBottom();
         ry += spacing)
    {
        // Opacity falls from 0.45 at the centre to 0.135 at the edges. The test on halfH avoids
        // dividing by zero.
        const float depth = halfH > 0.0f ? (1.0f - 0.7f * std::abs (ry - inner.getCentreY()) / halfH) * 0.45f : 0.0f;
        if (depth <= 0.0f)
            continue;
        g.setColour (juce::Colours::black.withAlpha (juce::jmin (depth, 1.0f)));
        g.fillRect (inner.getX() + 1.0f, ry, inner.getWidth() - 2.0f, 1.0f);
    }

    // The inner jmax keeps the upper limit from falling below the lower one when the wheel is
    // under 4 pixels tall, as jlimit requires.
    const float ty = juce::jlimit (inner.getY() + 2.0f, juce::jmax (inner.getY() + 2.0f, inner.getBottom() - 2.0f),
                                   sliderPos);
    g.setColour (alpha (accent, 0x4c));
    g.fillRect (inner.getX(), ty - 3.0f, inner.getWidth(), 6.0f);
    g.setColour (accent);
    g.fillRect (inner.getX(), ty - 1.2f, inner.getWidth(), 2.4f);
}

void StudioLookAndFeel::drawStepCell (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider)
{
    const bool active = flag (slider, "active");
    const auto accent = slider.findColour (juce::Slider::trackColourId);
    const juce::Rectangle<float> cell ((float) x + 1.0f, (float) y + 1.0f, (float) juce::jmax (width - 2, 0),
                                       (float) juce::jmax (height - 2, 0));
    g.setColour (juce::Colour (active ? 0xff141a22 : 0xff0c1016));
    g.fillRoundedRectangle (cell, 2.0f);

    // The level comes from the value itself, so it does not depend on the position the framework
    // computed.
    const float p = (float) slider.valueToProportionOfLength (slider.getValue());
    if (p > 0.001f)
    {
        // Moving only the top keeps the bottom fixed, so the bar grows upwards: a 40-pixel cell at
        // p = 0.25 gets a bar 10 pixels tall.
        const auto fill = cell.withTop (cell.getBottom() - p * cell.getHeight());
        fillVertical (g, fill, alpha (accent, active ? 0xff : 0xcc), alpha (accent, active ? 0x8c : 0x40));
        g.fillRoundedRectangle (fill, 2.0f);
        g.setColour (alpha (juce::Colours::white, active ? 0xe6 : 0x73));
        g.fillRect ((float) x + 2.0f, fill.getY(), juce::jmax (cell.getWidth() - 2.0f, 0.0f), 1.5f);
    }

    if (active || slider.isMouseOverOrDragging())
    {
        g.setColour (active ? alpha (accent, 0xe6) : juce::Colour (0xff3a4452));
        g.drawRoundedRectangle (cell, 2.0f, 1.0f);
    }
}

// The result affects layout as well as painting, since JUCE takes the margin at the ends of a
// linear slider's travel from it. Changing it therefore moves where values sit on the track.
int StudioLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    switch (slider.getSliderStyle())
    {
        case juce::Slider::LinearVertical:
            // Scales with the width without an upper limit: 40 pixels give 9, while 20 pixels
            // would give 4 and are raised to 5.
            return juce::jmax (5, juce::roundToInt (0.22f * (float) slider.getWidth()));
        case juce::Slider::LinearHorizontal:
        case juce::Slider::LinearBar:
        case juce::Slider::TwoValueHorizontal:
        case juce::Slider::ThreeValueHorizontal:
            return juce::jmin (12, slider.getHeight() / 2);
        default:
            return juce::jmin (12, slider.getWidth() / 2);
    }
}
