#pragma once

#include "editor/SpanDrawing.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>
#include <vector>

// The scope trace's three inks (the fill's gradient, the glow, the line) and the chrome under
// every whole coverage of fill and glow, made once per chrome, colour and size: most pixels the
// trace touches are one of those and are copied; only the pixels its edges cross are blended.
class ScopeLayers
{
public:
    // Made again when the backdrop (an opaque ARGB image of the picture's pixels; changes counts
    // its versions), the colour, the trace's area (inner, in component coordinates) or the pixel
    // scale changed; originY is the display row of the backdrop's row 0.
    void prepare (const juce::Image& backdrop, int backdropChanges, juce::Colour colour, juce::Rectangle<float> inner,
                  float pixelScale, int originY);

    // Draws column c of the picture (the chrome beneath, as prepared): the fill, the glow and the
    // line over each other where their spans (tops and bottoms in rows, one per sub-column) cover it.
    void drawColumn (juce::Image::BitmapData& picture, int c, const float* fillTops, const float* fillBottoms,
                     const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms);

private:
    struct Key
    {
        int backdropChanges;
        juce::uint32 colour;
        juce::Rectangle<float> inner;
        float pixelScale;
        int originY;
        bool operator== (const Key& o) const noexcept
        {
            return backdropChanges == o.backdropChanges && colour == o.colour && inner == o.inner && pixelScale == o.pixelScale
                   && originY == o.originY;
        }
    };

    juce::Image over (const juce::Image& beneath, bool withFill, bool withGlow) const;

    std::optional<Key> key;
    bool lineHides = true;  // an opaque line covering a pixel whole shows it alone
    juce::uint32 lineColour = 0;
    std::optional<SpanDrawing::GradientBlend> fill;
    std::optional<SpanDrawing::CoverBlend> glow, line;
    // Indexed by (fill whole ? 1 : 0) | (glow whole ? 2 : 0); none for the chrome itself.
    std::array<juce::Image, 4> wholes;
    std::array<const juce::uint8*, 4> wholePixels {};
    int wholeStride = 0;
    // Scratch of a column: its rows' levels of fill, glow and line.
    std::vector<juce::uint8> levels;
};
