/*
 * Blends the scope trace's fill, glow and line into a picture from spans worked out by the caller.
 * prepare has to run before drawColumns, because the three blenders are empty until then and are
 * dereferenced while drawing. With SSE2, columns go four at a time through drawFourColumns and the
 * remainder through drawColumn; otherwise drawColumn does them all. Both paths lay fill, glow and
 * line in that order.
 */
#include "editor/ScopeLayers.h"

#include "editor/FourColumnSpans.h"

#include <cstring>

void ScopeLayers::prepare (juce::Colour colour, juce::Rectangle<float> inner, float pixelScale, int originY, int rows)
{
    const Key wanted { colour.getARGB(), inner, pixelScale, originY, rows };
    // The trace itself is not part of the key, so a moving trace of unchanged size and colour
    // reuses the inks.
    if (key == wanted)
        return;
    key = wanted;

    // The fill fades from the top of the trace's area to its centre line and is transparent below
    // it; its edge along the trace lies under the line.
    const float p = pixelScale, yc = inner.getY() + inner.getHeight() / 2.0f;
    // The gradient is set in physical display rows, and originY says which of them is picture row
    // 0. An area from y 10 with height 40 at scale 2 fades from row 20 to row 60.
    const SpanDrawing::GradientRows shades (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x29), 0.0f, inner.getY() * p,
                                                                  colour.withAlpha ((juce::uint8) 0), 0.0f, yc * p, false));
    fill.emplace (shades, originY, rows);
    const auto glowInk = colour.withAlpha ((juce::uint8) 0x2e).getPixelARGB(), lineInk = colour.getPixelARGB();
    glow.emplace (glowInk);
    line.emplace (lineInk);
    lineHides = colour.isOpaque();
    // The same two inks as plain pixel words, for the code that unpacks or copies a colour itself
    // instead of calling a blender.
    glowColour = glowInk.getNativeARGB();
    lineColour = lineInk.getNativeARGB();
}

void ScopeLayers::drawColumns (juce::Image::BitmapData& picture, int c, int count, const float* fillTops, const float* fillBottoms,
                               const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms)
{
    jassert (picture.pixelStride == 4 && c >= 0 && c + count <= picture.width);
    int k = 0;
    // The span arrays begin at column c, not at the picture's left edge, so they are indexed by k
    // alone while the picture is addressed by c + k.
    const auto at = [&k] (const float* spans) { return spans + k * SpanDrawing::subColumns; };
#if defined(__SSE2__)
    // A count of 10 makes two groups of four and leaves k at 8, so the loop below draws the last
    // two columns singly.
    for (; k + 4 <= count; k += 4)
        drawFourColumns (picture, c + k, at (fillTops), at (fillBottoms), at (glowTops), at (glowBottoms), at (lineTops), at (lineBottoms));
#endif
    for (; k < count; ++k)
        drawColumn (picture, c + k, at (fillTops), at (fillBottoms), at (glowTops), at (glowBottoms), at (lineTops), at (lineBottoms));
}

// Works layer by layer over the rows, where drawColumn finishes one pixel at a time. It needs no
// scratch buffer and can therefore be const.
void ScopeLayers::drawFourColumns (juce::Image::BitmapData& picture, int c, const float* fillTops, const float* fillBottoms,
                                   const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms) const
{
#if defined(__SSE2__)
    using namespace SpanDrawing;
    const auto stride = (size_t) picture.lineStride;
    auto* const left = picture.data + (size_t) c * 4;
    const auto rowAt = [&] (int r) { return left + (size_t) r * stride; };

    // The fill, row by row in its gradient's colour; where it covers all four pixels whole, the
    // colour itself over them without working out levels.
    const FourColumnSpans fillSpans (fillTops, fillBottoms, picture.height);
    const auto whole = fillSpans.rowsWhole(), reached = fillSpans.rowsReached();
    const auto full = _mm_set1_epi16 (256);
    for (int r = reached.getStart(); r < reached.getEnd(); ++r)
    {
        // The gradient changes only from row to row, so one colour serves all four pixels.
        const auto colour = channelsOf (fill->colourOf (r));
        if (whole.contains (r))
            blendFour (rowAt (r), colour, full, full);
        else if (const auto levels = fillSpans.levels (r); levels != 0)
            blendFour (rowAt (r), colour, levels);
    }
    // Then the glow and the line over it (an opaque line covering a pixel whole leaves only its
    // own colour: the pixel keeps nothing of what was beneath).
    const std::pair<const FourColumnSpans, juce::uint32> inks[] = { { { glowTops, glowBottoms, picture.height }, glowColour },
                                                                      { { lineTops, lineBottoms, picture.height }, lineColour } };
    // The glow must come first in the list, since the line is blended over it.
    for (const auto& [spans, ink] : inks)
    {
        const auto colour = channelsOf (ink);
        for (int r = spans.rowsReached().getStart(); r < spans.rowsReached().getEnd(); ++r)
            if (const auto levels = spans.levels (r); levels != 0)
                blendFour (rowAt (r), colour, levels);
    }
#else
    juce::ignoreUnused (picture, c, fillTops, fillBottoms, glowTops, glowBottoms, lineTops, lineBottoms);
    // drawColumns makes no call here without SSE2, so arriving at this point is a programming
    // error.
    jassertfalse;
#endif
}

void ScopeLayers::drawColumn (juce::Image::BitmapData& picture, int c, const float* fillTops, const float* fillBottoms,
                              const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms)
{
    jassert (picture.pixelStride == 4);
    const juce::Range<int> reached[] = { SpanDrawing::rowsReached (fillTops, fillBottoms, picture.height),
                                         SpanDrawing::rowsReached (glowTops, glowBottoms, picture.height),
                                         SpanDrawing::rowsReached (lineTops, lineBottoms, picture.height) };
    // Starting with an inverted range means that a column no layer reaches leaves first >= end and
    // returns untouched.
    int first = picture.height, end = 0;
    for (const auto rows : reached)
        if (! rows.isEmpty())
        {
            first = juce::jmin (first, rows.getStart());
            end = juce::jmax (end, rows.getEnd());
        }
    if (first >= end)
        return;
    // Each layer's levels over the rows it reaches, none elsewhere; four rows more for the last
    // four worked out at once.
    const auto n = (size_t) (end - first), perLayer = n + 4;
    // assign also zeroes what the previous column left, so rows outside a layer's reach read as 0.
    // With fill rows 10 to 20 and line rows 8 to 12 (ends exclusive), first is 8, n is 12 and each
    // layer gets 16 entries; the fill's levels start at offset 2 of its part.
    levels.assign (3 * perLayer, 0);
    const std::pair<const float*, const float*> spans[] = { { fillTops, fillBottoms }, { glowTops, glowBottoms }, { lineTops, lineBottoms } };
    for (size_t layer = 0; layer < 3; ++layer)
        if (const auto rows = reached[layer]; ! rows.isEmpty())
            SpanDrawing::columnLevels (spans[layer].first, spans[layer].second, rows.getStart(), rows.getEnd(),
                                      levels.data() + layer * perLayer + (size_t) (rows.getStart() - first));
    // Taken only after assign, which may move the buffer.
    const auto *fillLevels = levels.data(), *glowLevels = fillLevels + perLayer, *lineLevels = glowLevels + perLayer;

    const auto stride = (size_t) picture.lineStride;
    auto* pixel = picture.data + (size_t) first * stride + (size_t) c * 4;
    for (size_t k = 0; k < n; ++k, pixel += stride)
    {
        const int r = first + (int) k, lineLevel = lineLevels[k];
        if (lineLevel == 255 && lineHides)
        {
            // Fill and glow would vanish under this pixel anyway, so it is overwritten directly.
            // The loop header still advances the pixel pointer after the continue.
            std::memcpy (pixel, &lineColour, sizeof (lineColour));
            continue;
        }
        if (const int fillLevel = fillLevels[k]; fillLevel > 0)
            (*fill) (pixel, fillLevel, r);
        if (const int glowLevel = glowLevels[k]; glowLevel > 0)
            (*glow) (pixel, glowLevel, r);
        // A translucent line at level 255 also ends up here, because the layers beneath must show
        // through it.
        if (lineLevel > 0)
            (*line) (pixel, lineLevel, r);
    }
}
