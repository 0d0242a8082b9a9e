#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif
#include <vector>

// Drawing straight into the pixels of an opaque ARGB image, for the live pictures that are drawn 30 times
// a second: a shape is given by the span it covers in each quarter of a pixel column (exact up and
// down), and each pixel is blended by the share of it that the spans cover, with the renderer's
// own blending arithmetic, as an anti-aliased fill of the shape would blend it.
namespace SpanDrawing
{
inline constexpr int subColumns = 4;
inline constexpr float none = 1.0e9f;  // the top of an empty span; its bottom is -none

// floor() without the library call (x86-64 without SSE 4.1 has no instruction for it).
inline int floorOf (float v)
{
    const int i = (int) v;
    return (float) i > v ? i - 1 : i;
}

// The centre of sub-column j, in pixels from the image's left edge.
inline float subColumnCentre (int j)
{
    return ((float) j + 0.5f) / (float) subColumns;
}

// PixelARGB::blend of a premultiplied colour, given as its even and odd bytes and the share of
// the pixel it leaves (0x100 - alpha), over an opaque pixel: the sums stay within a byte (a
// premultiplied channel is never above its alpha) and the pixel stays opaque.
inline void blendOver (juce::uint8* pixel, juce::uint32 redBlue, juce::uint32 alphaGreen, juce::uint32 keep)
{
    juce::uint32 v;
    std::memcpy (&v, pixel, sizeof (v));
    const auto rb = redBlue + (((v & 0x00ff00ffu) * keep >> 8) & 0x00ff00ffu);
    const auto ag = alphaGreen + ((((v >> 8) & 0x00ff00ffu) * keep >> 8) & 0x00ff00ffu);
    v = rb | (ag << 8);
    std::memcpy (pixel, &v, sizeof (v));
}

#if defined(__SSE2__)
// How much of the row from r to below (r + 1) each of four spans covers, 0 where it misses.
inline __m128 overlaps (__m128 tops, __m128 bottoms, __m128 r, __m128 below)
{
    return _mm_max_ps (_mm_sub_ps (_mm_min_ps (bottoms, below), _mm_max_ps (tops, r)), _mm_setzero_ps());
}

// Four rows' or columns' covered shares (in sub-columns) as levels 0..255, the first in the lowest
// byte: (int) (covered * 255 / subColumns + 0.5), at most 255 by the packs' saturation.
inline juce::uint32 levelBytes (__m128 covered)
{
    const auto words = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (covered, _mm_set1_ps (255.0f / (float) subColumns)), _mm_set1_ps (0.5f)));
    return (juce::uint32) _mm_cvtsi128_si32 (_mm_packus_epi16 (_mm_packs_epi32 (words, words), _mm_setzero_si128()));
}
#endif

// A premultiplied colour blended over a pixel by its coverage level (1..255, 255 whole) exactly as
// PixelARGB::blend does, its scaled channels and the share of the pixel it leaves looked up per
// level. Called as blend (pixel, level, row).
class CoverBlend
{
public:
    explicit CoverBlend (juce::PixelARGB colour);
    void operator() (juce::uint8* pixel, int level, int) const
    {
        const auto& scaled = levels[(size_t) level];
        blendOver (pixel, scaled.redBlue, scaled.alphaGreen, scaled.keep);
    }

private:
    struct Scaled
    {
        juce::uint32 redBlue, alphaGreen, keep;
    };
    std::array<Scaled, 256> levels;
};

// The colour of each row of the display in a vertical gradient, as the renderer's linear gradient
// looks it up (its table of colours); the gradient's points are in the display's pixels.
class GradientRows
{
public:
    explicit GradientRows (const juce::ColourGradient& gradient);
    juce::PixelARGB at (int row) const { return table[juce::jlimit (0, last, (row * step - start) >> 12)]; }

private:
    juce::HeapBlock<juce::PixelARGB> table;
    int last = 0, step = 0, start = 0;
};

// A gradient's colour of each row of an image blended by coverage, as the renderer does; a pixel
// covered whole (most of a filled shape) by its row's channels and the share it leaves, looked up.
class GradientBlend
{
public:
    // rows: the image's height; firstRow: the display row of the image's row 0.
    GradientBlend (const GradientRows& gradient, int firstRow, int rows);

    void operator() (juce::uint8* pixel, int level, int row) const
    {
        const auto& shade = shades[(size_t) row];
        if (level < 255)
            reinterpret_cast<juce::PixelARGB*> (pixel)->blend (shade.colour, (juce::uint32) level);
        else
            blendOver (pixel, shade.redBlue, shade.alphaGreen, shade.keep);
    }

    // The row's colour, premultiplied.
    juce::uint32 colourOf (int row) const noexcept { return shades[(size_t) row].colour.getNativeARGB(); }

private:
    struct Shade
    {
        juce::PixelARGB colour;
        juce::uint32 redBlue, alphaGreen, keep;
    };
    std::vector<Shade> shades;
};

// The rows of an image of height rows that a column's spans (tops and bottoms in rows; none for an
// empty span) reach, from first to before end.
inline juce::Range<int> rowsReached (const float* tops, const float* bottoms, int rows)
{
    float top = tops[0], bottom = bottoms[0];
    for (int i = 1; i < subColumns; ++i)
    {
        top = juce::jmin (top, tops[i]);
        bottom = juce::jmax (bottom, bottoms[i]);
    }
    if (! (top < bottom))
        return {};
    const int first = (int) juce::jmax (top, 0.0f), end = -floorOf (-juce::jmin (bottom, (float) rows));
    return { first, juce::jmax (first, end) };
}

// How much of each pixel row of a column the column's subColumns spans cover: the spans' overlaps
// with the row added up, as a level 0..255 (one vector of four spans on x86-64). Rows that every
// span covers whole are 255 without adding up.
class ColumnSpans
{
public:
    ColumnSpans (const float* tops, const float* bottoms, int rows) : reached (SpanDrawing::rowsReached (tops, bottoms, rows))
    {
        float lowestTop = tops[0], highestBottom = bottoms[0];
        for (int i = 1; i < subColumns; ++i)
        {
            lowestTop = juce::jmax (lowestTop, tops[i]);
            highestBottom = juce::jmin (highestBottom, bottoms[i]);
        }
        if (lowestTop < highestBottom)
            whole = reached.getIntersectionWith ({ (int) std::ceil (lowestTop), (int) std::floor (highestBottom) });
#if defined(__SSE2__)
        t = _mm_loadu_ps (tops);
        b = _mm_loadu_ps (bottoms);
#else
        std::copy (tops, tops + subColumns, t.begin());
        std::copy (bottoms, bottoms + subColumns, b.begin());
#endif
    }

    juce::Range<int> rowsReached() const noexcept { return reached; }
    // The rows that every span covers whole (level 255).
    juce::Range<int> rowsWhole() const noexcept { return whole; }

    int level (int row) const
    {
        if (whole.contains (row))
            return 255;
        if (! reached.contains (row))
            return 0;
        const float r = (float) row;
#if defined(__SSE2__)
        const auto overlap = overlaps (t, b, _mm_set1_ps (r), _mm_set1_ps (r + 1.0f));
        const auto pairs = _mm_add_ps (overlap, _mm_movehl_ps (overlap, overlap));
        const float covered = _mm_cvtss_f32 (_mm_add_ss (pairs, _mm_shuffle_ps (pairs, pairs, 1)));
#else
        float covered = 0.0f;
        for (size_t i = 0; i < (size_t) subColumns; ++i)
            covered += juce::jmax (0.0f, juce::jmin (b[i], r + 1.0f) - juce::jmax (t[i], r));
#endif
        return juce::jmin (255, (int) (covered * (255.0f / (float) subColumns) + 0.5f));
    }

private:
    juce::Range<int> reached, whole;
#if defined(__SSE2__)
    static_assert (subColumns == 4, "one vector of four spans");
    __m128 t, b;
#else
    std::array<float, subColumns> t, b;
#endif
};

// The levels (0..255) of a column's rows from first to before end that its subColumns spans
// cover, each exactly as ColumnSpans::level gives it (the same sums in the same order), into
// levels[0..]: four rows at a time on x86-64, so levels must hold (end - first) rounded up to a
// multiple of four.
inline void columnLevels (const float* tops, const float* bottoms, int first, int end, juce::uint8* levels)
{
    static_assert (subColumns == 4, "four spans a column");
#if defined(__SSE2__)
    const auto one = _mm_set1_ps (1.0f), four = _mm_set1_ps (4.0f);
    const __m128 t[] = { _mm_set1_ps (tops[0]), _mm_set1_ps (tops[1]), _mm_set1_ps (tops[2]), _mm_set1_ps (tops[3]) };
    const __m128 b[] = { _mm_set1_ps (bottoms[0]), _mm_set1_ps (bottoms[1]), _mm_set1_ps (bottoms[2]), _mm_set1_ps (bottoms[3]) };
    auto r = _mm_setr_ps ((float) first, (float) first + 1.0f, (float) first + 2.0f, (float) first + 3.0f);
    for (int k = 0; k < end - first; k += 4, r = _mm_add_ps (r, four))
    {
        const auto below = _mm_add_ps (r, one);
        __m128 share[4];
        for (int i = 0; i < 4; ++i)
            share[i] = overlaps (t[i], b[i], r, below);
        const auto four_ = levelBytes (_mm_add_ps (_mm_add_ps (share[0], share[2]), _mm_add_ps (share[1], share[3])));
        std::memcpy (levels + k, &four_, sizeof (four_));
    }
#else
    for (int row = first; row < end; ++row)
    {
        float share[subColumns];
        for (int i = 0; i < subColumns; ++i)
            share[i] = juce::jmax (0.0f, juce::jmin (bottoms[i], (float) row + 1.0f) - juce::jmax (tops[i], (float) row));
        const float covered = (share[0] + share[2]) + (share[1] + share[3]);
        levels[row - first] = (juce::uint8) juce::jmin (255, (int) (covered * (255.0f / (float) subColumns) + 0.5f));
    }
#endif
}

// Blends over one pixel column of an image of height rows where its spans cover it (blend
// (pixel, level, row) draws a pixel).
template <typename Blend>
void blendColumn (juce::uint8* column, int lineStride, int rows, const float* tops, const float* bottoms, const Blend& blend)
{
    const ColumnSpans spans (tops, bottoms, rows);
    const auto reached = spans.rowsReached();
    auto* pixel = column + reached.getStart() * lineStride;
    for (int r = reached.getStart(); r < reached.getEnd(); ++r, pixel += lineStride)
        if (const int level = spans.level (r); level > 0)
            blend (pixel, level, r);
}

// Two layers in one pass where the inner one's spans lie within the outer one's (a line inside
// its glow), the inner drawn over the outer; a pixel that the opaque inner one covers whole shows
// it alone.
template <typename OuterBlend, typename InnerBlend>
void blendColumn (juce::uint8* column, int lineStride, int rows, const float* outerTops, const float* outerBottoms,
                  const OuterBlend& outerBlend, const float* innerTops, const float* innerBottoms, const InnerBlend& innerBlend)
{
    const ColumnSpans outer (outerTops, outerBottoms, rows), inner (innerTops, innerBottoms, rows);
    const auto reached = outer.rowsReached();
    auto* pixel = column + reached.getStart() * lineStride;
    for (int r = reached.getStart(); r < reached.getEnd(); ++r, pixel += lineStride)
    {
        const int innerLevel = inner.level (r);
        if (innerLevel < 255)
            if (const int outerLevel = outer.level (r); outerLevel > 0)
                outerBlend (pixel, outerLevel, r);
        if (innerLevel > 0)
            innerBlend (pixel, innerLevel, r);
    }
}

} // namespace SpanDrawing
