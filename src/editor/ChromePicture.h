#pragma once

#include "editor/OpaqueCopy.h"

#include <juce_graphics/juce_graphics.h>

// The pixels of a live element that covers its area whole (the scope, the meter's bar), drawn by
// its own code: they start as a copy of the window's chrome beneath, kept until the chrome is
// painted again, so the picture is opaque and the window draws it in place of its chrome.
class ChromePicture
{
public:
    // The component pixels the picture covers.
    void setArea (juce::Rectangle<int> componentArea) { area = componentArea; }
    juce::Rectangle<int> getArea() const noexcept { return area; }
    // The display's pixels that it covers at a pixel scale.
    juce::Rectangle<int> physicalArea (float pixelScale) const;

    // What the picture shows changed: the next paint makes it again.
    void changed() noexcept { ++version; }

    // Paints the picture over chrome, an image of the component at pixelScale (chromeVersion tells
    // a new chrome from the one drawn over last), made by make (pixels, physicalArea), which draws
    // over a copy of the chrome beneath. Where the paint takes the picture whole, it is made
    // straight in the window's pixels and its own image is left to be made when a paint needs
    // it: a copy fewer on every tick while notes play. Otherwise it is made in its own image,
    // only after a change, and copied.
    template <typename MakeFn>
    void paint (juce::Graphics& g, const juce::Image& chrome, float pixelScale, int chromeVersion, MakeFn&& make)
    {
        if (area.isEmpty())
            return;
        const auto physical = physicalArea (pixelScale);
        if (isStale (pixelScale, chromeVersion))
        {
            juce::Image target;
            juce::Point<int> topLeft;
            if (OpaqueCopy::wholeTarget (g, { physical.getWidth(), physical.getHeight() }, placement (pixelScale), target, topLeft))
            {
                juce::Image::BitmapData pixels (target, topLeft.x, topLeft.y, physical.getWidth(), physical.getHeight(),
                                                juce::Image::BitmapData::readWrite);
                copyChrome (pixels, chrome, pixelScale, chromeVersion);
                make (pixels, physical);
                return;
            }
            madeVersion = version;
            madeChrome = chromeVersion;
            madeScale = pixelScale;
            auto image = restart (chrome, pixelScale, chromeVersion);
            make (image, physical);
        }
        draw (g, pixelScale);
    }

private:
    // Whether the own image must be made again before it is drawn at pixelScale over the chrome of
    // chromeVersion (it, the chrome or the scale changed).
    bool isStale (float pixelScale, int chromeVersion) const noexcept
    {
        return madeVersion != version || madeChrome != chromeVersion || madeScale != pixelScale;
    }
    juce::AffineTransform placement (float pixelScale) const;
    // The chrome beneath the picture's area (made once per chrome, area and scale) copied into pixels.
    void copyChrome (juce::Image::BitmapData& pixels, const juce::Image& chrome, float pixelScale, int chromeVersion);
    // The own image, set afresh to the chrome beneath, for drawing over.
    juce::Image::BitmapData restart (const juce::Image& chrome, float pixelScale, int chromeVersion);
    // Draws the own image in place, whole display pixels onto whole display pixels.
    void draw (juce::Graphics& g, float pixelScale) const;

    juce::Rectangle<int> area, backdropArea;
    juce::Image backdrop, picture;
    int backdropChrome = -1;
    int version = 0, madeVersion = -1, madeChrome = -1;
    float madeScale = 0.0f;
};
