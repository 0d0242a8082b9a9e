/*
 * Turns a level into the meter's pixels. set stores the area, scale and level and marks the
 * picture changed; draw hands ChromePicture a callback that paints the bar first and the dark
 * lines over it. Both steps scale component coordinates to physical pixels and subtract the
 * picture's origin, so they write relative to the image they are given.
 */
#include "editor/MeterPicture.h"

#include "editor/SpanDrawing.h"
#include "editor/UiTheme.h"

#include <array>
#include <cmath>

void MeterPicture::set (juce::Rectangle<int> meter, float s, float newLevel)
{
    pixels.setArea (meter);
    scale = s;
    level = newLevel;
    pixels.changed();
}

void MeterPicture::draw (juce::Graphics& g, const juce::Image& chrome, float pixelScale, int chromeVersion)
{
    pixels.paint (g, chrome, pixelScale, chromeVersion, [&] (juce::Image::BitmapData& image, juce::Rectangle<int> physical) {
        drawBar (image, pixelScale, physical.getPosition());
        drawSegments (image, pixelScale, physical.getPosition());
    });
}

void MeterPicture::drawBar (juce::Image::BitmapData& image, float pixelScale, juce::Point<int> origin) const
{
    const float lv = juce::jlimit (0.0f, 1.0f, level);
    // Negated so that a NaN level, which passes through jlimit unchanged, also draws no bar.
    if (! (lv > 0.0f))
        return;
    // The bar's rounded rectangle in the picture's pixels, its corners quarter ellipses: a bar
    // lower than its corners keeps their width and flattens them, as the renderer's path does.
    const auto m = getArea().toFloat();
    const float p = pixelScale;
    const float left = m.getX() * p - (float) origin.x, right = m.getRight() * p - (float) origin.x;
    const float top = (m.getBottom() - lv * m.getHeight()) * p - (float) origin.y, bottom = m.getBottom() * p - (float) origin.y;
    // Each radius is held to half the bar's size: with scale and p at 1, a bar 2 pixels high gets
    // cornerY 1 but keeps cornerX 2.
    const float cornerX = juce::jmin (2.0f * scale * p, 0.5f * (right - left)), cornerY = juce::jmin (2.0f * scale * p, 0.5f * (bottom - top));

    static const juce::Colour overRed (0xffff5a5a);
    // These heights are not reduced by the origin; origin.y goes to GradientBlend separately.
    // Amber sits 72 pixels above the bottom of a 100 pixel meter.
    juce::ColourGradient gradient (UiTheme::cyan, 0.0f, m.getBottom() * p, overRed, 0.0f, m.getY() * p, false);
    gradient.addColour (0.72, UiTheme::amber);
    const SpanDrawing::GradientRows shades (gradient);
    const SpanDrawing::GradientBlend shade (shades, origin.y, image.height);

    std::array<float, SpanDrawing::subColumns> tops, bottoms;
    for (int c = 0; c < image.width; ++c)
    {
        for (int i = 0; i < SpanDrawing::subColumns; ++i)
        {
            const float x = (float) c + SpanDrawing::subColumnCentre (i);
            const float into = juce::jmax (left + cornerX - x, x - (right - cornerX), 0.0f);  // into a corner's width
            const bool inside = x >= left && x <= right && into <= cornerX;
            const float across = into / cornerX;
            // The distance the ellipse pulls the edge in at this x: with both radii 2 and into
            // 1.6, across is 0.8 and rise is 2 * (1 - 0.6) = 0.8, added at the top and taken off
            // at the bottom.
            const float rise = inside && into > 0.0f ? cornerY * (1.0f - std::sqrt (juce::jmax (0.0f, 1.0f - across * across))) : 0.0f;
            tops[(size_t) i] = inside ? top + rise : SpanDrawing::none;
            bottoms[(size_t) i] = inside ? bottom - rise : -SpanDrawing::none;
        }
        SpanDrawing::blendColumn (image.getPixelPointer (c, 0), image.lineStride, image.height, tops.data(), bottoms.data(), shade);
    }
}

void MeterPicture::drawSegments (juce::Image::BitmapData& image, float pixelScale, juce::Point<int> origin) const
{
    // One display pixel high at the window's scale 1 apart every 4 units, across the meter, as
    // rectangles filled with anti-aliased edges.
    const auto m = getArea().toFloat();
    const float p = pixelScale;
    const float left = m.getX() * p - (float) origin.x, right = m.getRight() * p - (float) origin.x;
    const SpanDrawing::CoverBlend line (UiTheme::screenFill.withAlpha ((juce::uint8) 0xa6).getPixelARGB());
    // The scale must be above zero, or yy would never advance.
    for (float yy = m.getY() + 4.0f * scale; yy < m.getBottom(); yy += 4.0f * scale)
    {
        const float top = yy * p - (float) origin.y, bottom = (yy + 1.0f) * p - (float) origin.y;
        for (int r = juce::jmax (0, SpanDrawing::floorOf (top)); r < juce::jmin (image.height, (int) std::ceil (bottom)); ++r)
        {
            // The share of row r that the line covers: from top 6 to bottom 7.5, row 6 gets 1 and
            // row 7 gets 0.5, which gives level 128 at full width. Columns outside the meter come
            // out at zero or below and are skipped.
            const float down = juce::jmin (bottom, (float) r + 1.0f) - juce::jmax (top, (float) r);
            for (int c = 0; c < image.width; ++c)
            {
                const float across = juce::jmin (right, (float) c + 1.0f) - juce::jmax (left, (float) c);
                const int level = juce::jmin (255, (int) (down * across * 255.0f + 0.5f));
                if (level > 0)
                    line (image.getPixelPointer (c, r), level, r);
            }
        }
    }
}
