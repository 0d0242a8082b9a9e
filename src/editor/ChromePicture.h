#pragma once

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

    // What the picture shows changed: the next draw makes it again.
    void changed() noexcept { ++version; }
    // Whether the picture must be made again before it is drawn at pixelScale over the chrome of
    // chromeVersion (it, the chrome or the scale changed); from now on it counts as made.
    bool takeStale (float pixelScale, int chromeVersion);

    // The picture's pixels, set afresh to the chrome beneath (an image of the component at
    // pixelScale; chromeVersion tells a new one from the one copied last), for drawing over.
    juce::Image::BitmapData restart (const juce::Image& chrome, float pixelScale, int chromeVersion);

    // Draws the pixels in place, whole display pixels onto whole display pixels.
    void draw (juce::Graphics& g, float pixelScale) const;

    const juce::Image& getImage() const noexcept { return picture; }

private:
    juce::Rectangle<int> area, backdropArea;
    juce::Image backdrop, picture;
    int backdropChrome = -1;
    int version = 0, madeVersion = -1, madeChrome = -1;
    float madeScale = 0.0f;
};
