// A cached layer (the window's chrome) is copied only where a paint's clip reaches: over seeded
// random images and random lists of dirty rectangles, at integer and fractional pixel scales, the
// pixels a clipped paint copies equal those of the whole image drawn over the component, and the
// window's own paint copies no more of its chrome than its clip.
#include "EditorProbe.h"
#include "WidgetImages.h"
#include "common/PluginRender.h"
#include "editor/PaintHelpers.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using Editor = CorvelleAudioProcessorEditor;

// A component-sized layer at a pixel scale, every pixel a random colour (some of them see-through),
// so a pixel copied from the wrong place shows.
juce::Image noiseLayer (juce::Point<int> size, float pixelScale, std::mt19937& random)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) size.x * pixelScale), juce::roundToInt ((float) size.y * pixelScale), false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    std::uniform_int_distribution<int> byte (0, 255);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) byte (random), (juce::uint8) byte (random), (juce::uint8) byte (random),
                                                     (juce::uint8) (byte (random) < 200 ? 255 : byte (random))));
    return image;
}

// The layer drawn into a component-sized target through a clip: whole, as the window drew it
// before it copied only the clipped part, or through the helper that copies only that part.
juce::Image drawn (const juce::Image& layer, float pixelScale, const juce::RectangleList<int>& clip, bool whole)
{
    juce::Image target (juce::Image::ARGB, layer.getWidth(), layer.getHeight(), true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    g.reduceClipRegion (clip);
    if (whole)
        g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / pixelScale));
    else
        PaintHelpers::drawAtPixelScale (g, layer, pixelScale);
    return target;
}

// One to four rectangles anywhere in the area, some a single pixel wide or tall.
juce::RectangleList<int> randomAreas (std::mt19937& random, juce::Point<int> size)
{
    juce::RectangleList<int> areas;
    const int n = std::uniform_int_distribution<int> (1, 4) (random);
    for (int i = 0; i < n; ++i)
    {
        const int x = std::uniform_int_distribution<int> (0, size.x - 1) (random);
        const int y = std::uniform_int_distribution<int> (0, size.y - 1) (random);
        const int w = std::uniform_int_distribution<int> (1, juce::jmax (1, (size.x - x) / 2)) (random);
        const int h = std::uniform_int_distribution<int> (1, juce::jmax (1, (size.y - y) / 2)) (random);
        areas.add ({ x, y, w, h });
    }
    return areas;
}

int paintedPixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += data.getPixelColour (x, y).getAlpha() != 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (WindowChromePaint, AClippedCopyOfACachedLayerEqualsTheWholeLayerDrawn)
{
    std::mt19937 random (4501);
    const juce::Point<int> size (397, 263);
    for (const float pixelScale : { 1.0f, 1.25f, 1.5f, 2.0f, 0.85f })
    {
        SCOPED_TRACE (pixelScale);
        const auto layer = noiseLayer (size, pixelScale, random);
        for (int sequence = 0; sequence < 40; ++sequence)
        {
            const auto clip = randomAreas (random, size);
            SCOPED_TRACE (clip.getBounds().toString());
            EXPECT_EQ (widgets::differingPixels (drawn (layer, pixelScale, clip, true), drawn (layer, pixelScale, clip, false)), 0);
        }
    }
}

// The window's chrome under a small repaint comes from its image, only inside the clip, and the
// image is not painted again for it.
TEST (WindowChromePaint, TheWindowCopiesItsChromeOnlyInsideTheClip)
{
    PluginRender render { settingsAt (48000.0) };
    std::unique_ptr<Editor> editor (static_cast<Editor*> (render.p().createEditor()));
    juce::Image whole (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (whole);
        editor->paint (g);
    }
    const int renders = EditorProbe::chromeRenders (*editor);

    const auto scope = EditorProbe::scopeArea (*editor);
    juce::Image part (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (part);
        g.reduceClipRegion (scope);
        editor->paint (g);
    }
    EXPECT_EQ (EditorProbe::chromeRenders (*editor), renders);
    EXPECT_EQ (paintedPixels (part), scope.getWidth() * scope.getHeight());
    EXPECT_EQ (widgets::differingPixels (part.getClippedImage (scope).createCopy(), whole.getClippedImage (scope).createCopy()), 0);
}
