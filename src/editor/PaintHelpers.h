#pragma once

// Small drawing helpers shared by the look and feel and the window's own widgets.
#include <juce_gui_basics/juce_gui_basics.h>

namespace PaintHelpers
{
// A palette colour with its alpha byte replaced.
inline juce::Colour alpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, a)); }

inline bool has (const juce::Component& c, const char* property) { return c.getProperties().contains (property); }

inline bool flag (const juce::Component& c, const char* property)
{
    return (bool) c.getProperties().getWithDefault (property, false);
}

inline float number (const juce::Component& c, const char* property, float fallback)
{
    const auto& v = c.getProperties()[property];
    return v.isVoid() ? fallback : (float) (double) v;
}

// An image of a component's size at the display's pixel scale, painted once by paint in component
// coordinates, so cached layers stay sharp on scaled displays.
template <typename PaintFn>
juce::Image renderAtPixelScale (const juce::Component& c, float pixelScale, bool clearImage, PaintFn&& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) c.getWidth() * pixelScale)),
                       juce::jmax (1, juce::roundToInt ((float) c.getHeight() * pixelScale)), clearImage);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    paint (g);
    return image;
}

// Draws an image made by renderAtPixelScale over the component, but only its part under g's clip:
// the renderer prepares every row of the image it is given, so the whole image made each small
// repaint a walk over the whole component. The image is at the display's pixel scale, so its
// pixels land on whole pixels; low quality keeps a rounding error of the scale from turning the
// copy into a resampling.
inline void drawAtPixelScale (juce::Graphics& g, const juce::Image& image, float pixelScale)
{
    const auto area = (g.getClipBounds().toFloat() * pixelScale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // In bands of the image's rows, each only where the clip reaches it: a clip of a few far-apart
    // areas (the scope, the meter, the status bar) has a bounding box of most of the window.
    constexpr int band = 48;
    for (int y = area.getY(); y < area.getBottom(); y += band)
    {
        const auto rows = area.withY (y).withHeight (juce::jmin (band, area.getBottom() - y));
        if (g.clipRegionIntersects ((rows.toFloat() / pixelScale).getSmallestIntegerContainer()))
            g.drawImageTransformed (image.getClippedImage (rows),
                                    juce::AffineTransform::translation ((float) rows.getX(), (float) rows.getY()).scaled (1.0f / pixelScale));
    }
}

// The framed rectangle of a control: half-pixel inset so one-pixel outlines stay sharp.
inline juce::Rectangle<float> framed (float w, float h)
{
    return { 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) };
}

inline void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
}

// Five-pointed star, first point straight up.
inline juce::Path star (juce::Point<float> centre, float outerRadius, float innerRadius)
{
    juce::Path p;
    p.addStar (centre, 5, innerRadius, outerRadius, 0.0f);
    return p;
}

inline juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}
} // namespace PaintHelpers
