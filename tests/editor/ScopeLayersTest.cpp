// The scope's column drawing, which works out a column's coverage four rows at a time and four
// columns' a row at a time and blends four pixels at once, ends exactly as blending every covered
// pixel layer by layer: seeded random chromes, colours (opaque and not), sizes and spans (thin,
// tall, steep, clipped by the picture's edges, empty; the line within its glow, as the trace's
// are), compared pixel for pixel.
#include "WidgetImages.h"
#include "editor/ScopeLayers.h"
#include "editor/SpanDrawing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using SpanDrawing::none;
using SpanDrawing::subColumns;

struct Spans
{
    std::vector<float> tops, bottoms;
};

// Spans as the scope's are: each sub-column's from a top to a bottom, at times empty, at times
// reaching past the picture's edges.
Spans randomSpans (std::mt19937& rng, int columns, int rows, float height)
{
    std::uniform_real_distribution<float> y (-4.0f, (float) rows + 4.0f), unit (0.0f, 1.0f);
    Spans s;
    for (int j = 0; j < columns * subColumns; ++j)
    {
        const float top = y (rng), bottom = top + height * unit (rng) * 2.0f;
        const bool empty = unit (rng) < 0.1f;
        s.tops.push_back (empty ? none : top);
        s.bottoms.push_back (empty ? -none : bottom);
    }
    return s;
}

// A glow around a line, as the scope's is: the line's spans widened by up to a few rows.
Spans around (std::mt19937& rng, const Spans& line)
{
    std::uniform_real_distribution<float> margin (0.0f, 3.0f);
    Spans glow = line;
    for (size_t j = 0; j < glow.tops.size(); ++j)
        if (glow.tops[j] < glow.bottoms[j])
        {
            glow.tops[j] -= margin (rng);
            glow.bottoms[j] += margin (rng);
        }
    return glow;
}

// The whole computation: every covered pixel blended by its level, fill, then glow, then line
// (an opaque line covering a pixel whole hides the glow beneath it).
void blendEveryPixel (juce::Image& picture, juce::Colour colour, juce::Rectangle<float> inner, float p, int originY, const Spans& fill,
                      const Spans& glow, const Spans& line)
{
    const float yc = inner.getY() + inner.getHeight() / 2.0f;
    const SpanDrawing::GradientRows shades (juce::ColourGradient (colour.withAlpha ((juce::uint8) 0x29), 0.0f, inner.getY() * p,
                                                                  colour.withAlpha ((juce::uint8) 0), 0.0f, yc * p, false));
    const SpanDrawing::GradientBlend fillBlend (shades, originY, picture.getHeight());
    const SpanDrawing::CoverBlend glowBlend (colour.withAlpha ((juce::uint8) 0x2e).getPixelARGB()), lineBlend (colour.getPixelARGB());
    juce::Image::BitmapData image (picture, juce::Image::BitmapData::readWrite);
    for (int c = 0; c < image.width; ++c)
    {
        const auto j = (size_t) (c * subColumns);
        auto* column = image.getPixelPointer (c, 0);
        SpanDrawing::blendColumn (column, image.lineStride, image.height, &fill.tops[j], &fill.bottoms[j], fillBlend);
        if (colour.isOpaque())
            SpanDrawing::blendColumn (column, image.lineStride, image.height, &glow.tops[j], &glow.bottoms[j], glowBlend, &line.tops[j],
                                      &line.bottoms[j], lineBlend);
        else
        {
            SpanDrawing::blendColumn (column, image.lineStride, image.height, &glow.tops[j], &glow.bottoms[j], glowBlend);
            SpanDrawing::blendColumn (column, image.lineStride, image.height, &line.tops[j], &line.bottoms[j], lineBlend);
        }
    }
}
} // namespace

TEST (ScopeLayers, ColumnsEndAsBlendingEveryCoveredPixelOverSeededRandomSpans)
{
    ScopeLayers layers;
    for (unsigned seed = 1; seed <= 120; ++seed)
    {
        std::mt19937 rng (seed);
        auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
        const int w = pick (1, 40), h = pick (1, 90), originY = pick (0, 200);
        const float p = seed % 3 == 0 ? 2.0f : 1.0f;
        const juce::Rectangle<float> inner (0.0f, ((float) originY + (float) pick (0, h / 3)) / p, (float) w / p, (float) pick (1, h + 10) / p);
        const auto colour = juce::Colour ((juce::uint8) rng(), (juce::uint8) rng(), (juce::uint8) rng(), (juce::uint8) (seed % 4 == 0 ? pick (1, 254) : 255));
        const auto chrome = widgets::randomOpaque (rng, w, h);
        const auto fill = randomSpans (rng, w, h, (float) h), line = randomSpans (rng, w, h, 2.0f);
        const auto glow = around (rng, line);

        auto expected = chrome.createCopy();
        blendEveryPixel (expected, colour, inner, p, originY, fill, glow, line);

        // One set of layers over every case: made again whenever the colour or a size changes.
        layers.prepare (colour, inner, p, originY, h);
        auto actual = chrome.createCopy();
        {
            // In runs of random lengths from random columns: four columns at a time and one at a time.
            juce::Image::BitmapData image (actual, juce::Image::BitmapData::readWrite);
            for (int c = 0, count = 0; c < w; c += count)
            {
                count = pick (1, w - c);
                const auto j = (size_t) (c * subColumns);
                layers.drawColumns (image, c, count, &fill.tops[j], &fill.bottoms[j], &glow.tops[j], &glow.bottoms[j], &line.tops[j],
                                    &line.bottoms[j]);
            }
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (actual.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB())
                    << "seed " << seed << " at " << x << ", " << y;
    }
}

TEST (ScopeLayers, RowLevelsFourAtATimeEqualEachRowWorkedOutAlone)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> y (-3.0f, 40.0f), length (0.0f, 12.0f);
    for (int round = 0; round < 2000; ++round)
    {
        float tops[subColumns], bottoms[subColumns];
        for (int i = 0; i < subColumns; ++i)
        {
            tops[i] = std::floor (y (rng) * 8.0f) / (round % 2 == 0 ? 8.0f : 7.0f);  // on and off whole rows
            bottoms[i] = tops[i] + length (rng);
        }
        const SpanDrawing::ColumnSpans spans (tops, bottoms, 36);
        const auto rows = spans.rowsReached();
        std::vector<juce::uint8> levels ((size_t) rows.getLength() + 4);
        SpanDrawing::columnLevels (tops, bottoms, rows.getStart(), rows.getEnd(), levels.data());
        for (int r = rows.getStart(); r < rows.getEnd(); ++r)
            ASSERT_EQ ((int) levels[(size_t) (r - rows.getStart())], spans.level (r)) << "round " << round << " row " << r;
    }
}
