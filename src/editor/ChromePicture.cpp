/*
 * Keeps an opaque picture of one live element over the window's chrome. In a paint, copyChrome
 * first lays the chrome beneath into the target pixels, either the window's own or those restart
 * hands out, and the element is then drawn over them. Sizes and positions all come from
 * physicalArea, so one paint must use a single scale throughout.
 */
#include "editor/ChromePicture.h"

#include "editor/OpaqueCopy.h"

#include <cstring>

juce::Rectangle<int> ChromePicture::physicalArea (float pixelScale) const
{
    // Rounded outwards, so partly covered pixels belong to the picture: x from 3 to 13 at scale
    // 1.5 is 4.5 to 19.5, which gives 4 to 20.
    return (area.toFloat() * pixelScale).getSmallestIntegerContainer();
}

void ChromePicture::copyChrome (juce::Image::BitmapData& pixels, const juce::Image& chrome, float pixelScale, int chromeVersion)
{
    const auto physical = physicalArea (pixelScale);
    const int w = juce::jmax (1, physical.getWidth()), h = juce::jmax (1, physical.getHeight());
    if (backdropChrome != chromeVersion || backdropArea != physical || ! backdrop.isValid())
    {
        backdropChrome = chromeVersion;
        backdropArea = physical;
        // Opaque from the start (black where the chrome might leave any alpha), so every pixel
        // blended over it stays opaque and can be copied into the window as it is.
        backdrop = juce::Image (juce::Image::ARGB, w, h, false);
        juce::Graphics g (backdrop);
        g.fillAll (juce::Colours::black);
        // Shifted so that the chrome's pixel at the area's corner lands at 0, 0 of the backdrop.
        g.drawImageAt (chrome, -physical.getX(), -physical.getY());
    }
    jassert (pixels.width == w && pixels.height == h && pixels.pixelStride == 4);
    const juce::Image::BitmapData from (backdrop, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < h; ++y)
        std::memcpy (pixels.getLinePointer (y), from.getLinePointer (y), (size_t) (w * pixels.pixelStride));
}

juce::Image::BitmapData ChromePicture::restart (const juce::Image& chrome, float pixelScale, int chromeVersion)
{
    const auto physical = physicalArea (pixelScale);
    const int w = juce::jmax (1, physical.getWidth()), h = juce::jmax (1, physical.getHeight());
    // A picture of the right size is reused without clearing, since copyChrome overwrites every
    // row in full.
    if (picture.getWidth() != w || picture.getHeight() != h)
        picture = juce::Image (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readWrite);
    copyChrome (pixels, chrome, pixelScale, chromeVersion);
    return juce::Image::BitmapData (picture, juce::Image::BitmapData::readWrite);
}

juce::AffineTransform ChromePicture::placement (float pixelScale) const
{
    const auto physical = physicalArea (pixelScale);
    // Undoes the context's pixel scale: at 1.5 a left edge of 4 becomes 2.67 units, which lands on
    // display pixel 4 again.
    return juce::AffineTransform::translation ((float) physical.getX(), (float) physical.getY()).scaled (1.0f / pixelScale);
}

void ChromePicture::draw (juce::Graphics& g, float pixelScale) const
{
    if (area.isEmpty() || ! picture.isValid())
        return;
    const auto place = placement (pixelScale);
    if (OpaqueCopy::draw (g, picture, place))
        return;
    juce::Graphics::ScopedSaveState state (g);
    // Not resampled, as the chrome is drawn.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture, place);
}
