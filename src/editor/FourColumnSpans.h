#pragma once

#include "editor/SpanDrawing.h"

#if defined(__SSE2__)
 #include <emmintrin.h>
 #include <xmmintrin.h>

// Four neighbouring pixel columns drawn at once, a row of them (four pixels, sixteen bytes) at a
// time: the scope's columns one by one walked down the picture a pixel per cache line, and
// blended a pixel at a time. The levels and the blending are the same arithmetic as the
// one-column drawing's, lane by lane, so the pixels come out the same.
namespace SpanDrawing
{
// The spans of four neighbouring columns (subColumns each, column by column), to work out a row's
// four levels in one go, with the same sums in the same order as columnLevels.
class FourColumnSpans
{
public:
    FourColumnSpans (const float* tops, const float* bottoms, int rows)
    {
        static_assert (subColumns == 4, "four spans a column");
        bool allWhole = true;
        for (int k = 0; k < 4; ++k)
        {
            const ColumnSpans column (tops + 4 * k, bottoms + 4 * k, rows);
            if (const auto own = column.rowsReached(); ! own.isEmpty())
                reached = reached.isEmpty() ? own : reached.getUnionWith (own);
            const auto w = column.rowsWhole();
            whole = k == 0 ? w : whole.getIntersectionWith (w);
            allWhole = allWhole && ! w.isEmpty();
            t[k] = _mm_loadu_ps (tops + 4 * k);
            b[k] = _mm_loadu_ps (bottoms + 4 * k);
        }
        if (! allWhole)
            whole = {};
        // t[i], b[i]: sub-column i of each of the four columns.
        _MM_TRANSPOSE4_PS (t[0], t[1], t[2], t[3]);
        _MM_TRANSPOSE4_PS (b[0], b[1], b[2], b[3]);
    }

    // The rows that any of the four columns' spans reach, and those that all four cover whole.
    juce::Range<int> rowsReached() const noexcept { return reached; }
    juce::Range<int> rowsWhole() const noexcept { return whole; }

    // The four columns' levels of a row, the leftmost column's in the lowest byte.
    juce::uint32 levels (int row) const
    {
        const auto r = _mm_set1_ps ((float) row), below = _mm_set1_ps ((float) row + 1.0f);
        __m128 share[4];
        for (int i = 0; i < 4; ++i)
            share[i] = overlaps (t[i], b[i], r, below);
        return levelBytes (_mm_add_ps (_mm_add_ps (share[0], share[2]), _mm_add_ps (share[1], share[3])));
    }

private:
    juce::Range<int> reached, whole;
    __m128 t[4], b[4];
};

// A premultiplied colour's channels as 16-bit lanes, twice (two pixels' worth).
inline __m128i channelsOf (juce::uint32 premultiplied)
{
    const auto one = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) premultiplied), _mm_setzero_si128());
    return _mm_unpacklo_epi64 (one, one);
}

// Two opaque pixels (16-bit channels) under a colour scaled by each pixel's multiplier (0..256):
// PixelARGB::blend's arithmetic, channel by channel.
inline __m128i blendTwo (__m128i pixels, __m128i colour, __m128i multipliers)
{
    const auto scaled = _mm_srli_epi16 (_mm_mullo_epi16 (colour, multipliers), 8);
    const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (scaled, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3));
    const auto keep = _mm_sub_epi16 (_mm_set1_epi16 (256), alpha);
    return _mm_add_epi16 (scaled, _mm_srli_epi16 (_mm_mullo_epi16 (pixels, keep), 8));
}

// Four opaque pixels in a row under a colour, by multipliers of the first two and the last two.
inline void blendFour (juce::uint8* pixels, __m128i colour, __m128i firstTwo, __m128i lastTwo)
{
    const auto zero = _mm_setzero_si128();
    const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels));
    const auto left = blendTwo (_mm_unpacklo_epi8 (d, zero), colour, firstTwo);
    const auto right = blendTwo (_mm_unpackhi_epi8 (d, zero), colour, lastTwo);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (pixels), _mm_packus_epi16 (left, right));
}

// Four opaque pixels in a row under a colour by their coverage levels (the leftmost's in the
// lowest byte): a level blends the colour scaled by level / 256, and 255, whole, the colour
// itself, as CoverBlend and GradientBlend do.
inline void blendFour (juce::uint8* pixels, __m128i colour, juce::uint32 levels)
{
    auto m = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) levels), _mm_setzero_si128());
    m = _mm_sub_epi16 (m, _mm_cmpeq_epi16 (m, _mm_set1_epi16 (255)));
    m = _mm_unpacklo_epi16 (m, m);
    blendFour (pixels, colour, _mm_unpacklo_epi32 (m, m), _mm_unpackhi_epi32 (m, m));
}
} // namespace SpanDrawing
#endif
