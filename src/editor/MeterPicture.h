#pragma once

#include "editor/ChromePicture.h"

#include <juce_graphics/juce_graphics.h>

// The output meter's bar, drawn straight into pixels (SpanDrawing) over the chrome beneath: the
// level as a rounded bar whose colour goes from cyan at the bottom through amber to red at the top
// (by height, not by level), and the dark segment lines across the whole meter. The picture covers
// the meter's area whole, so a new level repaints exactly that area, 30 times a second while notes
// play, without the meter's marks and caption around it.
class MeterPicture
{
public:
    // The meter's area (component pixels) at window scale s, and the level shown (1 fills it).
    void set (juce::Rectangle<int> meter, float s, float level);

    juce::Rectangle<int> getArea() const noexcept { return pixels.getArea(); }

    // Draws the picture over chrome, an image of the component at pixelScale (chromeVersion tells a
    // new chrome from the one drawn over last), as ChromePicture::paint makes it: straight in the
    // window's pixels where the paint takes it whole, otherwise in its own image after a change.
    void draw (juce::Graphics& g, const juce::Image& chrome, float pixelScale, int chromeVersion);

private:
    void drawBar (juce::Image::BitmapData& image, float pixelScale, juce::Point<int> origin) const;
    void drawSegments (juce::Image::BitmapData& image, float pixelScale, juce::Point<int> origin) const;

    float scale = 1.0f, level = 0.0f;
    ChromePicture pixels;
};
