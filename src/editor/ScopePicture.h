#pragma once

#include "editor/ChromePicture.h"
#include "editor/LiveGraphMath.h"
#include "editor/ScopeLayers.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The oscilloscope's picture, drawn straight into pixels (SpanDrawing): the trace's fill, glow and
// line from the span each of them covers in every quarter of a pixel column, instead of a
// 512-point path stroked twice with round joints (outlines of thousands of edges to build and to
// scan-convert, 30 times a second), over the chrome beneath and under the caption.
class ScopePicture
{
public:
    using Trace = std::array<float, LiveGraphMath::scopePoints>;

    struct Caption
    {
        juce::String text;
        juce::Rectangle<float> box;
        float height = 0.0f, kerning = 0.0f;
        juce::Colour colour;
    };

    // What the picture shows, in component coordinates: the trace (values -1..1, oldest first)
    // across inner, at window scale s (the glow 4·s wide, the line 1.4·s), in colour, and the
    // caption ("Demi Bold", left) on top; screen bounds what it may cover.
    void set (const Trace& trace, juce::Rectangle<int> screen, juce::Rectangle<float> inner, float s, juce::Colour colour,
              const Caption& caption);

    // The component pixels the picture covers whole.
    juce::Rectangle<int> getArea() const noexcept { return pixels.getArea(); }

    // Draws the picture over chrome, an image of the component at pixelScale (chromeVersion tells a
    // new chrome from the one drawn over last), as ChromePicture::paint makes it: straight in the
    // window's pixels where the paint takes it whole, otherwise in its own image after a change.
    void draw (juce::Graphics& g, const juce::Image& chrome, float pixelScale, int chromeVersion);

private:
    void layOutCaption (float pixelScale, juce::Rectangle<int> physical);
    void drawTrace (juce::Image::BitmapData& image, float pixelScale, juce::Point<int> origin);

    Trace trace {};
    juce::Rectangle<float> inner;
    float scale = 1.0f;
    juce::Colour colour;
    Caption caption;
    int captionChanges = 0;

    ChromePicture pixels;
    ScopeLayers layers;
    struct Dot
    {
        int x, y;  // in the picture's pixels
        juce::PixelARGB colour;
    };
    std::vector<Dot> captionInk;  // the caption's pixels, premultiplied
    int captionLaidOut = -1;
    float captionScale = 0.0f;
    std::vector<juce::Point<float>> points;
    std::vector<float> heights, fillTops, fillBottoms, glowTops, glowBottoms, lineTops, lineBottoms;
};
