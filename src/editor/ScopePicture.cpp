#include "editor/ScopePicture.h"

#include "editor/SpanDrawing.h"
#include "editor/UiTheme.h"

#include <algorithm>
#include <cmath>

namespace
{
using SpanDrawing::none;
using SpanDrawing::subColumns;

// The first and last sub-column whose centre (j + 0.5) lies at or after from, at or before to.
int firstFrom (float from)
{
    return juce::jmax (0, -SpanDrawing::floorOf (0.5f - from));
}

int lastTo (float to, int count)
{
    return juce::jmin (count - 1, SpanDrawing::floorOf (to - 0.5f));
}

// Spans over sub-columns first..last (inclusive) are worked out four at a time, as four lanes of
// one calculation doing the scalar arithmetic in the same order: the span buffers hold slack
// sub-columns more than count, which the lanes past last reach and leave as they are.
constexpr int slack = 3;

#if defined(__SSE2__)
// Calls four (j, the lanes' sub-columns j..j + 3, which of them are at or before last).
template <typename FourFn>
void inFours (int first, int last, FourFn&& four)
{
    const auto lanes = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f), end = _mm_set1_ps ((float) last);
    for (int j = first; j <= last; j += 4)
    {
        const auto jj = _mm_add_ps (_mm_set1_ps ((float) j), lanes);
        four (j, jj, _mm_cmple_ps (jj, end));
    }
}

// value in the valid lanes, otherwise elsewhere.
__m128 masked (__m128 value, __m128 valid, __m128 otherwise)
{
    return _mm_or_ps (_mm_and_ps (valid, value), _mm_andnot_ps (valid, otherwise));
}
#endif

// tops[j] = min (tops[j], base + slope * j) over first..last (lowers, else bottoms with max).
void edge (float* spans, bool tops, int first, int last, float base, float slope)
{
#if defined(__SSE2__)
    const auto b = _mm_set1_ps (base), m = _mm_set1_ps (slope), keep = _mm_set1_ps (tops ? none : -none);
    inFours (first, last, [&] (int j, __m128 jj, __m128 valid) {
        const auto v = masked (_mm_add_ps (b, _mm_mul_ps (m, jj)), valid, keep);
        const auto old = _mm_loadu_ps (spans + j);
        _mm_storeu_ps (spans + j, tops ? _mm_min_ps (old, v) : _mm_max_ps (old, v));
    });
#else
    for (int j = first; j <= last; ++j)
        spans[j] = tops ? juce::jmin (spans[j], base + slope * (float) j) : juce::jmax (spans[j], base + slope * (float) j);
#endif
}

// The disc of radius r (pixels) around p between from and to (x in sub-columns) widens the spans
// above and below p.
void disc (juce::Point<float> p, float r, float from, float to, float* tops, float* bottoms, int count)
{
    const float reach = r * (float) subColumns;
    const int first = firstFrom (juce::jmax (from, p.x - reach)), last = lastTo (juce::jmin (to, p.x + reach), count);
#if defined(__SSE2__)
    const auto px = _mm_set1_ps (p.x), py = _mm_set1_ps (p.y), rr = _mm_set1_ps (r * r);
    const auto half = _mm_set1_ps (0.5f), perPixel = _mm_set1_ps (1.0f / (float) subColumns);
    inFours (first, last, [&] (int j, __m128 jj, __m128 valid) {
        const auto d = _mm_mul_ps (_mm_sub_ps (_mm_add_ps (jj, half), px), perPixel);
        const auto h = _mm_sqrt_ps (_mm_max_ps (_mm_setzero_ps(), _mm_sub_ps (rr, _mm_mul_ps (d, d))));
        if (tops != nullptr)
            _mm_storeu_ps (tops + j, _mm_min_ps (_mm_loadu_ps (tops + j), masked (_mm_sub_ps (py, h), valid, _mm_set1_ps (none))));
        if (bottoms != nullptr)
            _mm_storeu_ps (bottoms + j, _mm_max_ps (_mm_loadu_ps (bottoms + j), masked (_mm_add_ps (py, h), valid, _mm_set1_ps (-none))));
    });
#else
    for (int j = first; j <= last; ++j)
    {
        const float d = ((float) j + 0.5f - p.x) * (1.0f / (float) subColumns);
        const float h = std::sqrt (juce::jmax (0.0f, r * r - d * d));
        if (tops != nullptr)
            tops[j] = juce::jmin (tops[j], p.y - h);
        if (bottoms != nullptr)
            bottoms[j] = juce::jmax (bottoms[j], p.y + h);
    }
#endif
}

// One stroke of the trace with round joints and ends (every point within radius r of it) as
// the span it covers in every sub-column: the trace is a function of x, so that is one span, from
// the topmost to the lowest point within r of the trace there. They are found among the edges of a
// band along every segment (the segment moved by r across its direction) and, where the edges of
// two segments leave a gap at their joint, the arc of the disc around it; at the two ends, the
// discs. Points have x in sub-columns (sub-column j's centre at j + 0.5) and y in pixels.
void strokeSpans (const std::vector<juce::Point<float>>& points, float r, float* tops, float* bottoms, int count)
{
    std::fill (tops, tops + count + slack, none);
    std::fill (bottoms, bottoms + count + slack, -none);
    const float k = (float) subColumns, reach = r * k, inf = none;
    disc (points.front(), r, -inf, inf, tops, bottoms, count);
    disc (points.back(), r, -inf, inf, tops, bottoms, count);
    float previousAlong = 0.0f;
    bool previousUpright = true;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto a = points[i], b = points[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        if (dx <= 1.0e-3f)
        {
            // Upright: everything between its ends within r across; whole discs at its joints.
            disc ({ a.x, juce::jmin (a.y, b.y) }, r, -inf, inf, tops, nullptr, count);
            disc ({ a.x, juce::jmax (a.y, b.y) }, r, -inf, inf, nullptr, bottoms, count);
            if (i > 0 && ! previousUpright)
                disc (a, r, -inf, inf, tops, bottoms, count);
            previousUpright = true;
            continue;
        }
        // The edges lie r * length / width (pixels) above and below the segment, moved along by
        // reach * rise / length (sub-columns), the top one forward and the bottom one back.
        const float length = std::sqrt (dx * dx / (k * k) + dy * dy), slope = dy / dx;
        const float offset = r * length * k / dx, along = reach * dy / length;
        const float atZero = a.y + slope * (0.5f - a.x);  // the segment's line at sub-column 0's centre
        edge (tops, true, firstFrom (a.x + along), lastTo (b.x + along, count), atZero - offset, slope);
        edge (bottoms, false, firstFrom (a.x - along), lastTo (b.x - along, count), atZero + offset, slope);
        if (i > 0)
        {
            if (previousUpright)
                disc (a, r, -inf, inf, tops, bottoms, count);
            else if (along > previousAlong)
                disc (a, r, a.x + previousAlong, a.x + along, tops, nullptr, count);
            else if (along < previousAlong)
                disc (a, r, a.x - previousAlong, a.x - along, nullptr, bottoms, count);
        }
        previousAlong = along;
        previousUpright = false;
    }
}

// The trace's height at the centre of every sub-column it spans (none elsewhere).
void traceHeights (const std::vector<juce::Point<float>>& points, float* heights, int count)
{
    std::fill (heights, heights + count + slack, none);
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto a = points[i], b = points[i + 1];
        if (b.x - a.x <= 1.0e-3f)
            continue;
        const float slope = (b.y - a.y) / (b.x - a.x), atZero = a.y + slope * (0.5f - a.x);
        const int first = firstFrom (a.x), last = lastTo (b.x, count);
#if defined(__SSE2__)
        const auto base = _mm_set1_ps (atZero), m = _mm_set1_ps (slope);
        inFours (first, last, [&] (int j, __m128 jj, __m128 valid) {
            _mm_storeu_ps (heights + j, masked (_mm_add_ps (base, _mm_mul_ps (m, jj)), valid, _mm_loadu_ps (heights + j)));
        });
#else
        for (int j = first; j <= last; ++j)
            heights[j] = atZero + slope * (float) j;
#endif
    }
}

} // namespace

void ScopePicture::set (const Trace& newTrace, juce::Rectangle<int> screen, juce::Rectangle<float> newInner, float s,
                        juce::Colour newColour, const Caption& newCaption)
{
    trace = newTrace;
    inner = newInner;
    scale = s;
    colour = newColour;
    // Everything the glow and the caption's glyphs may reach, within the screen.
    const auto area = newInner.expanded (2.0f * s + 1.0f).getUnion (newCaption.box).getSmallestIntegerContainer().getIntersection (screen);
    if (area != pixels.getArea() || newCaption.text != caption.text || newCaption.box != caption.box || newCaption.height != caption.height
        || newCaption.kerning != caption.kerning || newCaption.colour != caption.colour)
        ++captionChanges;
    pixels.setArea (area);
    caption = newCaption;
    pixels.changed();
}

void ScopePicture::draw (juce::Graphics& g, const juce::Image& chrome, float pixelScale, int chromeVersion)
{
    pixels.paint (g, chrome, pixelScale, chromeVersion, [&] (juce::Image::BitmapData& image, juce::Rectangle<int> physical) {
        if (captionLaidOut != captionChanges || captionScale != pixelScale)
            layOutCaption (pixelScale, physical);
        drawTrace (image, pixelScale, physical.getPosition());
        // The caption over the trace, where its glyphs left any ink.
        for (const auto& dot : captionInk)
            reinterpret_cast<juce::PixelARGB*> (image.getPixelPointer (dot.x, dot.y))->blend (dot.colour);
    });
}

void ScopePicture::layOutCaption (float pixelScale, juce::Rectangle<int> physical)
{
    captionLaidOut = captionChanges;
    captionScale = pixelScale;
    captionInk.clear();
    if (caption.text.isEmpty())
        return;
    const auto line = UiTheme::layoutFitted (caption.text, caption.box, juce::Justification::centredLeft, caption.height, "Demi Bold",
                                             caption.kerning);
    // Drawn once into a layer of its own, exactly where the glyphs fall in the window; glyph
    // outlines may reach a little past their advance boxes.
    const auto ink = line.glyphs.getBoundingBox (0, -1, true).expanded (0.25f * line.font.getHeight());
    const auto area = ((ink * pixelScale).getSmallestIntegerContainer() - physical.getPosition()).getIntersection (physical.withZeroOrigin());
    if (area.isEmpty())
        return;
    juce::Image layer (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g (layer);
        g.addTransform (juce::AffineTransform::scale (pixelScale).translated ((float) -(physical.getX() + area.getX()),
                                                                               (float) -(physical.getY() + area.getY())));
        g.setColour (caption.colour);
        g.setFont (line.font);
        line.glyphs.draw (g);
    }
    // Only the pixels the glyphs touched are blended on every picture.
    const juce::Image::BitmapData pixelsOfLayer (layer, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (const auto colour = *reinterpret_cast<const juce::PixelARGB*> (pixelsOfLayer.getPixelPointer (x, y)); colour.getAlpha() != 0)
                captionInk.push_back ({ area.getX() + x, area.getY() + y, colour });
}

void ScopePicture::drawTrace (juce::Image::BitmapData& image, float pixelScale, juce::Point<int> origin)
{
    const float p = pixelScale;
    const float yc = inner.getY() + inner.getHeight() / 2.0f;
    points.clear();
    for (int k = 0; k < LiveGraphMath::scopePoints; ++k)
    {
        // As the path of the trace had them, in component coordinates, then in the picture's
        // sub-columns across and pixels down.
        const float x = inner.getX() + (float) k * inner.getWidth() / (float) (LiveGraphMath::scopePoints - 1);
        const float y = yc - trace[(size_t) k] * inner.getHeight() / 2.0f;
        points.push_back ({ (x * p - (float) origin.x) * (float) subColumns, y * p - (float) origin.y });
    }

    const int count = image.width * subColumns;
    // Three sub-columns more than the picture has, for the last of them worked out four at a time.
    for (auto* spans : { &heights, &glowTops, &glowBottoms, &lineTops, &lineBottoms })
        spans->resize ((size_t) (count + slack));
    traceHeights (points, heights.data(), count);
    strokeSpans (points, 2.0f * scale * p, glowTops.data(), glowBottoms.data(), count);
    strokeSpans (points, 0.7f * scale * p, lineTops.data(), lineBottoms.data(), count);

    layers.prepare (colour, inner, p, origin.y, image.height);
    // The fill: down from the trace to the centre line; nothing below it.
    const float centreRow = yc * p - (float) origin.y;
    fillTops.resize ((size_t) count);
    fillBottoms.assign ((size_t) count, centreRow);
    std::transform (heights.begin(), heights.begin() + count, fillTops.begin(), [centreRow] (float y) { return y < centreRow ? y : none; });
    layers.drawColumns (image, 0, image.width, fillTops.data(), fillBottoms.data(), glowTops.data(), glowBottoms.data(), lineTops.data(),
                        lineBottoms.data());
}
