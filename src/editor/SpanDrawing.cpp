/*
 * Fills the lookup tables behind the blends before any pixel is drawn: one entry per coverage
 * level for a flat colour, one per image row for a vertical gradient.
 */
#include "editor/SpanDrawing.h"

namespace SpanDrawing
{
CoverBlend::CoverBlend (juce::PixelARGB colour)
{
    const auto even = colour.getEvenBytes(), odd = colour.getOddBytes();
    // Stops at 254 because 255 * 255 >> 8 is 254, which would leave an opaque colour slightly
    // see-through.
    for (juce::uint32 level = 0; level < 255; ++level)
    {
        const auto ag = ((level * odd) >> 8) & 0x00ff00ffu;
        levels[level] = { ((level * even) >> 8) & 0x00ff00ffu, ag, 0x100u - (ag >> 16) };
    }
    // Whole coverage blends the colour itself, as the renderer does for a pixel inside a shape.
    levels[255] = { even, odd, 0x100u - colour.getAlpha() };
}

GradientRows::GradientRows (const juce::ColourGradient& gradient)
{
    jassert (std::abs (gradient.point1.x - gradient.point2.x) < 0.001f);
    const int entries = gradient.createLookupTable ({}, table);
    last = entries - 1;
    const float from = gradient.point1.y, to = gradient.point2.y;
    // In 1/4096 of a table entry per row: with last 200 and points at 10 and 110, step is 8192,
    // start 81920, and row 60 looks up entry 100.
    step = to != from ? juce::roundToInt ((double) ((juce::int64) last << 12) / (double) (to - from)) : 0;
    start = juce::roundToInt (from * (float) step);
}

GradientBlend::GradientBlend (const GradientRows& gradient, int firstRow, int rows)
{
    shades.reserve ((size_t) juce::jmax (0, rows));
    for (int r = 0; r < rows; ++r)
    {
        const auto colour = gradient.at (firstRow + r);
        shades.push_back ({ colour, colour.getEvenBytes(), colour.getOddBytes(), 0x100u - colour.getAlpha() });
    }
}
} // namespace SpanDrawing
