#include "editor/ScopeLayers.h"

#include <cstring>

void ScopeLayers::prepare (juce::Colour colour, juce::Rectangle<float> inner, float pixelScale, int originY, int rows)
{
    const Key wanted { colour.getARGB(), inner, pixelScale, originY, rows };
    if (key == wanted)
        return;
    key = wanted;

    // The fill fades from the top of the trace's area to its centre line and is transparent below
    // it; its edge along the trace lies under the line.
    const float p = pixelScale, yc = inner.getY() + inner.getHeight() / 2.0f;
    const SpanDrawing::GradientRows shades (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x29), 0.0f, inner.getY() * p,
                                                                  colour.withAlpha ((juce::uint8) 0), 0.0f, yc * p, false));
    fill.emplace (shades, originY, rows);
    glow.emplace (colour.withAlpha ((juce::uint8) 0x2e).getPixelARGB());
    line.emplace (colour.getPixelARGB());
    lineHides = colour.isOpaque();
    const auto premultiplied = colour.getPixelARGB();
    std::memcpy (&lineColour, &premultiplied, sizeof (lineColour));
}

void ScopeLayers::drawColumn (juce::Image::BitmapData& picture, int c, const float* fillTops, const float* fillBottoms,
                              const float* glowTops, const float* glowBottoms, const float* lineTops, const float* lineBottoms)
{
    jassert (picture.pixelStride == 4);
    const juce::Range<int> reached[] = { SpanDrawing::rowsReached (fillTops, fillBottoms, picture.height),
                                         SpanDrawing::rowsReached (glowTops, glowBottoms, picture.height),
                                         SpanDrawing::rowsReached (lineTops, lineBottoms, picture.height) };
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
    levels.assign (3 * perLayer, 0);
    const std::pair<const float*, const float*> spans[] = { { fillTops, fillBottoms }, { glowTops, glowBottoms }, { lineTops, lineBottoms } };
    for (size_t layer = 0; layer < 3; ++layer)
        if (const auto rows = reached[layer]; ! rows.isEmpty())
            SpanDrawing::columnLevels (spans[layer].first, spans[layer].second, rows.getStart(), rows.getEnd(),
                                      levels.data() + layer * perLayer + (size_t) (rows.getStart() - first));
    const auto *fillLevels = levels.data(), *glowLevels = fillLevels + perLayer, *lineLevels = glowLevels + perLayer;

    const auto stride = (size_t) picture.lineStride;
    auto* pixel = picture.data + (size_t) first * stride + (size_t) c * 4;
    for (size_t k = 0; k < n; ++k, pixel += stride)
    {
        const int r = first + (int) k, lineLevel = lineLevels[k];
        if (lineLevel == 255 && lineHides)
        {
            std::memcpy (pixel, &lineColour, sizeof (lineColour));
            continue;
        }
        if (const int fillLevel = fillLevels[k]; fillLevel > 0)
            (*fill) (pixel, fillLevel, r);
        if (const int glowLevel = glowLevels[k]; glowLevel > 0)
            (*glow) (pixel, glowLevel, r);
        if (lineLevel > 0)
            (*line) (pixel, lineLevel, r);
    }
}
