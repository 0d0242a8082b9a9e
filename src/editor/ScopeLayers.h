#pragma once

#include "editor/SpanDrawing.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// The scope trace's three inks (the fill's gradient, the glow, the line), made once per colour and
// size, blended straight over the chrome in the picture. No other image is read while the columns
// are drawn: in a host the picture's pixels start every tick out of the caches, and reading
// ready-made layers of its size cost more than the blending they saved.
class ScopeLayers
{
public:
    // Made again when the colour, the trace's area (inner, in component coordinates), the pixel
    // scale, the picture's height (rows) or the display row of its row 0 (originY) changed.
    void prepare (juce::Colour colour, juce::Rectangle<float> inner, float pixelScale, int originY, int rows);

    // Draws count columns of the picture (an opaque image of the chrome beneath) from column c: the
    // fill, the glow and the line over each other where their spans (tops and bottoms in rows, one
    // per sub-column, count * subColumns of each) cover them.
    void drawColumns (juce::Image::BitmapData& picture, int c, int count, const float* fillTops, const float* fillBottoms,
                      const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms);

private:
    void drawColumn (juce::Image::BitmapData& picture, int c, const float* fillTops, const float* fillBottoms,
                     const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms);
    void drawFourColumns (juce::Image::BitmapData& picture, int c, const float* fillTops, const float* fillBottoms,
                          const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms) const;

    struct Key
    {
        juce::uint32 colour;
        juce::Rectangle<float> inner;
        float pixelScale;
        int originY, rows;
        bool operator== (const Key& o) const noexcept
        {
            return colour == o.colour && inner == o.inner && pixelScale == o.pixelScale && originY == o.originY && rows == o.rows;
        }
    };

    std::optional<Key> key;
    bool lineHides = true;  // an opaque line covering a pixel whole shows it alone
    juce::uint32 lineColour = 0, glowColour = 0;  // premultiplied
    std::optional<SpanDrawing::GradientBlend> fill;
    std::optional<SpanDrawing::CoverBlend> glow, line;
    // Scratch of a column: its rows' levels of fill, glow and line.
    std::vector<juce::uint8> levels;
};
