/*
 * Draws a bar of three text columns over a cached frame image and keeps repaints down to the
 * columns whose text changed. New texts arrive through show, which stores them and invalidates
 * boxes; paint later lays the frame down first and then the texts that the clip reaches. Both take
 * their boxes from the same column layout, so what is invalidated matches what is drawn. The scale
 * sets margins, fonts and corner radius alike.
 */
#include "editor/StatusBar.h"

#include "editor/OpaqueCopy.h"
#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

StatusBar::StatusBar()
{
    // Nothing behind an opaque component is painted, so paint has to cover every pixel of the
    // bounds itself.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setTitle ("Status");
}

std::array<juce::Rectangle<float>, 3> StatusBar::columns() const
{
    const float w = (float) getWidth(), h = (float) getHeight(), s = scale;
    // The width between two margins of 10 * s, shared out as 42, 27 and 29 percent with gaps of 1
    // percent. At width 1020 and scale 1 it is 1000, and the columns run from 10 to 430, 440 to
    // 710 and 720 to 1010. A bar narrower than its margins gets columns of no width.
    const float a = juce::jmax (w - 20.0f * s, 0.0f);
    return { juce::Rectangle<float> (10.0f * s, 0.0f, 0.42f * a, h), juce::Rectangle<float> (10.0f * s + 0.43f * a, 0.0f, 0.27f * a, h),
             juce::Rectangle<float> (10.0f * s + 0.71f * a, 0.0f, juce::jmax (0.29f * a, 0.0f), h) };
}

void StatusBar::show (const juce::String& newTitle, const juce::String& newValue, const juce::String& newMessage,
                      const juce::String& newHint)
{
    // Compared before the members are overwritten, and in the order of columns(), since the loop
    // below pairs the two by index. Title and value share a column, so a change in either repaints
    // both.
    const bool changed[] = { newTitle != title || newValue != value, newMessage != message, newHint != hint };
    title = newTitle;
    value = newValue;
    message = newMessage;
    hint = newHint;
    const auto boxes = columns();
    for (size_t i = 0; i < boxes.size(); ++i)
        if (changed[i])
            // A pixel more on either side for the glyphs' anti-aliased edges.
            repaint (boxes[i].expanded (1.0f, 0.0f).getSmallestIntegerContainer());
}

void StatusBar::paintFrame (juce::Graphics& g) const
{
    const auto area = PaintHelpers::framed ((float) getWidth(), (float) getHeight());
    // The corners outside the rounded shape need this fill, as the frame is copied as an opaque
    // image.
    g.fillAll (UiTheme::bgBottom);
    g.setColour (UiTheme::wellFill);
    g.fillRoundedRectangle (area, 5.0f * scale);
    g.setColour (UiTheme::wellEdge);
    g.drawRoundedRectangle (area, 5.0f * scale, 1.0f);
}

void StatusBar::drawFrame (juce::Graphics& g)
{
    const float p = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto size = juce::Point<int> (juce::jmax (1, juce::roundToInt ((float) getWidth() * p)),
                                        juce::jmax (1, juce::roundToInt ((float) getHeight() * p)));
    // The window scale is checked besides the size because the corner radius depends on it even
    // when the pixel size stays the same.
    if (! frame.isValid() || frameScale != p || frame.getBounds().getBottomRight() != size || frameMadeAt != scale)
    {
        frame = PaintHelpers::renderAtPixelScale (*this, p, true, [this] (juce::Graphics& fg) { paintFrame (fg); });
        frameScale = p;
        frameMadeAt = scale;
    }
    // Opaque: copied row by row where the clip reaches, not blended pixel by pixel (the loudness
    // repaints its column ten times a second while notes play).
    if (! OpaqueCopy::draw (g, frame, juce::AffineTransform::scale (1.0f / p)))
        PaintHelpers::drawAtPixelScale (g, frame, p);
}

void StatusBar::paintTitle (juce::Graphics& g, juce::Rectangle<float> box) const
{
    const float s = scale;
    const auto fitted = UiTheme::fitFont (title, box.getWidth(), 11.0f * s, "Demi Bold", 0.01f, 0.8f);
    g.setColour (UiTheme::textHi);
    g.setFont (fitted.font);
    g.drawText (title, box, juce::Justification::centredLeft, false);

    // The value only when it fits beside the title at full width; never squeezed.
    if (value.isEmpty())
        return;
    const auto valueText = juce::String::fromUTF8 ("   \xc2\xb7   ") + value;
    const auto valueFont = UiTheme::font (11.0f * s, "Medium", 0.01f);
    // Measured with the title's unsqueezed font, so a title too long for the box drops the value
    // instead of making room for it.
    const float needed = UiTheme::font (11.0f * s, "Demi Bold", 0.01f).getStringWidthFloat (title) + valueFont.getStringWidthFloat (valueText);
    if (box.getWidth() < needed)
        return;
    g.setColour (UiTheme::textLo);
    g.setFont (valueFont);
    // Starts where the fitted title ends; the blanks and dot at the front of the text make the
    // gap.
    g.drawText (valueText, box.withTrimmedLeft (fitted.width), juce::Justification::centredLeft, false);
}

void StatusBar::paint (juce::Graphics& g)
{
    // Has to come first: it covers the old glyphs, and the texts are drawn over it.
    drawFrame (g);
    const auto boxes = columns();
    // A column that the repaint does not reach is not laid out (its glyphs' edges a pixel wider).
    const auto reached = [&g] (juce::Rectangle<float> box) { return g.clipRegionIntersects (box.expanded (1.0f, 0.0f).getSmallestIntegerContainer()); };
    if (reached (boxes[0]))
        paintTitle (g, boxes[0]);
    if (message.isNotEmpty() && reached (boxes[1]))
    {
        g.setColour (UiTheme::cyan);
        UiTheme::drawFitted (g, message, boxes[1], juce::Justification::centred, 11.0f * scale, "Demi Bold", 0.01f);
    }
    if (reached (boxes[2]))
    {
        g.setColour (UiTheme::textLo);
        UiTheme::drawFitted (g, hint, boxes[2], juce::Justification::centredRight, 11.0f * scale, "Medium", 0.01f);
    }
}
