/*
 * Renders widgets into images and measures the result for the tests. A component is painted
 * through the same routine as a free drawing call, so both start from a canvas-filled image. The
 * probes and counters then read pixels back through one shared colour comparison, which looks at
 * red, green and blue but not alpha. The golden comparison first keeps the picture, then either
 * rewrites the stored PNG or counts the pixels that differ from it.
 */
#include "WidgetImages.h"

#include <cstdlib>

namespace widgets
{
juce::Image paint (juce::Component& c, float scale)
{
    const int w = juce::roundToInt ((float) c.getWidth() * scale), h = juce::roundToInt ((float) c.getHeight() * scale);
    return draw (w, h, [&] (juce::Graphics& g)
    {
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
    });
}

juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& drawing)
{
    // At least 1 x 1, so a component with no size yet still gives a valid image to draw into.
    juce::Image img (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
    juce::Graphics g (img);
    g.fillAll (canvas);
    drawing (g);
    return img;
}

namespace
{
bool within (juce::Colour a, juce::Colour b, int tolerance)
{
    // The channels are unsigned bytes, widened to int so that a difference can go negative before
    // abs.
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}
} // namespace

::testing::AssertionResult colourNear (const juce::Image& img, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = img.getPixelAt (x, y);
    if (within (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << actual.toDisplayString (false)
                                         << ", expected 0x" << expected.toDisplayString (false);
}

int countNear (const juce::Image& img, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection (img.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += within (img.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

int countPainted (const juce::Image& img, juce::Rectangle<int> area)
{
    // The area is clipped here just as countNear clips it, so parts outside the image count
    // neither as painted nor as canvas.
    return area.getIntersection (img.getBounds()).getWidth() * area.getIntersection (img.getBounds()).getHeight()
           - countNear (img, area, canvas, 0);
}

juce::Range<int> spanInRow (const juce::Image& img, int y, juce::Colour colour, int tolerance)
{
    int first = -1, last = -1;
    for (int x = 0; x < img.getWidth(); ++x)
        if (within (img.getPixelAt (x, y), colour, tolerance))
        {
            if (first < 0)
                first = x;
            last = x;
        }
    // The end is the last matching column itself, not one past it: matches in columns 3 to 7 give
    // {3, 7}, whose length is 4. Gaps between matches are not noticed.
    return { first, last };
}

void keep (const juce::Image& img, const juce::String& name)
{
    const char* dir = std::getenv ("TW_WIDGET_PNG_DIR");
    if (dir == nullptr)
        return;
    const juce::File file = juce::File (dir).getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (img, out);
}

void expectMatchesGolden (const juce::Image& img, const juce::String& name)
{
    keep (img, name);
    const auto file = juce::File (TW_SOURCE_DIR).getChildFile ("tests/editor/golden/" + name + ".png");
    if (std::getenv ("TW_UPDATE_GOLDEN") != nullptr)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (img, out));
        return;
    }
    const auto golden = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (golden.isValid()) << "no golden image " << file.getFullPathName();
    // Stops here on a size mismatch, as the loop below reads both images at the same coordinates.
    ASSERT_EQ (golden.getBounds(), img.getBounds());
    int differing = 0;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            differing += within (img.getPixelAt (x, y), golden.getPixelAt (x, y), 8) ? 0 : 1;
    // Half a percent, rounded down: 200 x 100 pixels allow 100 to differ, and fewer than 200
    // pixels allow none.
    EXPECT_LE (differing, img.getWidth() * img.getHeight() / 200)
        << name << " differs from its golden image in " << differing << " pixels";
}
} // namespace widgets
