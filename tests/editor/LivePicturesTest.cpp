// The live pictures drawn straight into pixels show what the renderer's paths showed: the scope
// (its trace's fill, glow and line from per-column spans) and the meter's bar, over seeded random
// signals and levels at window scales 0.7 to 2 and display scales 1 to 2, differ from the earlier
// drawing (kept here as the reference: the renderer's paths, strokes, gradients and text) only
// where edges are anti-aliased; the same comparison finds a picture that leaves out or moves a part.
// In a window, the pictures made again only after a change and the chrome left out beneath them
// end as a fresh window paints them whole.
#include "EditorProbe.h"
#include "RepaintRecorder.h"
#include "WidgetImages.h"
#include "editor/LiveGraphMath.h"
#include "editor/MeterPicture.h"
#include "editor/ScopePicture.h"
#include "editor/UiTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <functional>
#include <vector>

namespace
{
using Trace = ScopePicture::Trace;
using Ring = std::array<float, LiveGraphMath::scopeRingSize>;

juce::Colour at (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}

// Component rectangles at a window scale: the scope's screen and the meter as the layout places
// them, on a component that holds both.
struct Layout
{
    float s;
    juce::Rectangle<int> component, screen, meter;
    juce::Rectangle<float> inner;
    ScopePicture::Caption caption;

    explicit Layout (float scale) : s (scale)
    {
        const auto r = [scale] (float v) { return juce::roundToInt (scale * v); };
        component = { 0, 0, r (470), r (150) };
        screen = { r (16), r (20), r (408), r (104) };
        meter = { r (446), r (40), r (8), r (58) };
        inner = { (float) screen.getX() + 6.0f * s, (float) screen.getY() + 8.0f * s, (float) screen.getWidth() - 12.0f * s,
                  (float) screen.getHeight() - 16.0f * s };
        caption.text = juce::String::fromUTF8 ("OSC1 SUPERSAW  \xc2\xb7  OSC2 PULSE  \xc2\xb7  LADDER");
        caption.box = juce::Rectangle<int> (screen.getX() + r (10), screen.getY() + r (6), screen.getWidth() - 2 * r (10), r (12)).toFloat();
        caption.height = 9.5f * s;
        caption.kerning = 0.10f;
        caption.colour = UiTheme::textLo;
    }
};

// The chrome beneath, at the display's pixel scale: recessed screens with a grid.
juce::Image chromeOf (const Layout& layout, float pixelScale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) layout.component.getWidth() * pixelScale),
                       juce::roundToInt ((float) layout.component.getHeight() * pixelScale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    g.fillAll (UiTheme::panelBottom);
    for (const auto area : { layout.screen.toFloat(), layout.meter.toFloat().expanded (3.0f * layout.s) })
    {
        g.setColour (UiTheme::screenFill);
        g.fillRoundedRectangle (area, 5.0f * layout.s);
        g.setColour (UiTheme::screenGrid);
        for (int i = 1; i < 8; ++i)
            g.fillRect (area.getX() + area.getWidth() * (float) i / 8.0f, area.getY(), 1.0f, area.getHeight());
        for (int i = 1; i < 4; ++i)
            g.fillRect (area.getX(), area.getY() + area.getHeight() * (float) i / 4.0f, area.getWidth(), 1.0f);
    }
    return image;
}

juce::Image paintOver (const juce::Image& chrome, float pixelScale, const std::function<void (juce::Graphics&)>& drawing)
{
    juce::Image image (juce::Image::ARGB, chrome.getWidth(), chrome.getHeight(), true);
    juce::Graphics g (image);
    g.drawImageAt (chrome, 0, 0);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    drawing (g);
    return image;
}

// What a faulty picture would get wrong; the reference drawn with the fault must not pass.
enum class Fault { none, noFill, noGlow, noLine, noCaption, traceOnePixelLow, noSegments, barOnePixelShort, gradientAlongBar };

// The earlier drawing of the scope: the renderer's path, gradient fill, two strokes and text.
void drawScopeReference (juce::Graphics& g, const Layout& layout, const Trace& trace, Fault fault)
{
    const float s = layout.s;
    const auto area = layout.inner;
    const float yc = area.getY() + area.getHeight() / 2.0f, low = fault == Fault::traceOnePixelLow ? 1.0f : 0.0f;
    juce::Path path;
    for (int k = 0; k < LiveGraphMath::scopePoints; ++k)
    {
        const float x = area.getX() + (float) k * area.getWidth() / (float) (LiveGraphMath::scopePoints - 1);
        const float y = yc - trace[(size_t) k] * area.getHeight() / 2.0f + low;
        if (k == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    auto fill = path;
    fill.lineTo (area.getRight(), yc);
    fill.lineTo (area.getX(), yc);
    fill.closeSubPath();
    if (fault != Fault::noFill)
    {
        g.setGradientFill (juce::ColourGradient (at (UiTheme::cyan, 0x29), 0.0f, area.getY(), at (UiTheme::cyan, 0), 0.0f, yc, false));
        g.fillPath (fill);
    }
    if (fault != Fault::noGlow)
    {
        g.setColour (at (UiTheme::cyan, 0x2e));
        g.strokePath (path, juce::PathStrokeType (4.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (fault != Fault::noLine)
    {
        g.setColour (UiTheme::cyan);
        g.strokePath (path, juce::PathStrokeType (1.4f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (fault != Fault::noCaption)
    {
        g.setColour (layout.caption.colour);
        UiTheme::drawFitted (g, layout.caption.text, layout.caption.box, juce::Justification::centredLeft, layout.caption.height,
                             "Demi Bold", layout.caption.kerning);
    }
}

// The earlier drawing of the meter's bar: a gradient-filled rounded rectangle and the segments.
void drawMeterReference (juce::Graphics& g, const Layout& layout, float outputLevel, Fault fault)
{
    const float s = layout.s;
    const auto m = layout.meter.toFloat();
    const float level = juce::jlimit (0.0f, 1.0f, outputLevel);
    if (level > 0.0f)
    {
        const float top = m.getBottom() - level * m.getHeight() + (fault == Fault::barOnePixelShort ? 1.0f : 0.0f);
        juce::ColourGradient gradient (UiTheme::cyan, 0.0f, m.getBottom(), juce::Colour (0xffff5a5a), 0.0f,
                                       fault == Fault::gradientAlongBar ? top : m.getY(), false);
        gradient.addColour (0.72, UiTheme::amber);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (m.getX(), top, m.getWidth(), m.getBottom() - top, 2.0f * s);
    }
    if (fault == Fault::noSegments)
        return;
    g.setColour (at (UiTheme::screenFill, 0xa6));
    for (float yy = m.getY() + 4.0f * s; yy < m.getBottom(); yy += 4.0f * s)
        g.fillRect (m.getX(), yy, m.getWidth(), 1.0f);
}

// The two pictures compared in blocks of 4 x 4 pixels: the largest difference of a channel's mean
// over a block, in levels of 255. Anti-aliasing moves a little light between neighbouring pixels,
// which a block's mean evens out; a part left out, moved by a pixel or drawn in another colour
// changes it.
constexpr int blockSize = 4;
double blockDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    double worst = 0.0;
    for (int by = 0; by < a.getHeight(); by += blockSize)
        for (int bx = 0; bx < a.getWidth(); bx += blockSize)
        {
            std::array<int, 3> sums {};
            int n = 0;
            for (int y = by; y < juce::jmin (by + blockSize, a.getHeight()); ++y)
                for (int x = bx; x < juce::jmin (bx + blockSize, a.getWidth()); ++x, ++n)
                {
                    const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
                    sums[0] += p.getRed() - q.getRed();
                    sums[1] += p.getGreen() - q.getGreen();
                    sums[2] += p.getBlue() - q.getBlue();
                }
            for (const int sum : sums)
                worst = juce::jmax (worst, std::abs ((double) sum / n));
        }
    return worst;
}

// How a picture's ink (its light above the chrome beneath) lies, column by column: how much there
// is, and the height of its centre.
struct Ink
{
    double total = 0.0, centreShift = 0.0;  // centreShift: mean distance between the columns' centres, in pixels
    int maxPixel = 0;                        // largest difference of a channel at one pixel
};

Ink compareInk (const juce::Image& a, const juce::Image& b, const juce::Image& chrome)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly),
        dc (chrome, juce::Image::BitmapData::readOnly);
    Ink ink;
    double totalA = 0.0, totalB = 0.0, shifts = 0.0;
    int columns = 0;
    for (int x = 0; x < a.getWidth(); ++x)
    {
        double sumA = 0.0, sumB = 0.0, momentA = 0.0, momentB = 0.0;
        for (int y = 0; y < a.getHeight(); ++y)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y), c = dc.getPixelColour (x, y);
            ink.maxPixel = juce::jmax (ink.maxPixel, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                       std::abs (p.getBlue() - q.getBlue()));
            const double inkA = std::abs (p.getGreen() - c.getGreen()) + std::abs (p.getBlue() - c.getBlue());
            const double inkB = std::abs (q.getGreen() - c.getGreen()) + std::abs (q.getBlue() - c.getBlue());
            sumA += inkA;
            sumB += inkB;
            momentA += inkA * y;
            momentB += inkB * y;
        }
        totalA += sumA;
        totalB += sumB;
        if (sumA > 200.0 && sumB > 200.0)
        {
            shifts += std::abs (momentA / sumA - momentB / sumB);
            ++columns;
        }
    }
    ink.total = totalB > 0.0 ? totalA / totalB : 1.0;
    ink.centreShift = columns > 0 ? shifts / columns : 0.0;
    return ink;
}

juce::Image besideEachOther (const juce::Image& left, const juce::Image& right)
{
    juce::Image both (juce::Image::ARGB, left.getWidth() * 2 + 8, left.getHeight(), true);
    juce::Graphics g (both);
    g.fillAll (juce::Colours::white);
    g.drawImageAt (left, 0, 0);
    g.drawImageAt (right, left.getWidth() + 8, 0);
    return both;
}

// Seeded random rings of the kinds a synthesizer plays, and the odd ones.
Ring randomRing (std::mt19937& random, int kind)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto pick = [&] (float lo, float hi) { return lo + (hi - lo) * unit (random); };
    Ring ring {};
    const float cycles = pick (0.5f, 90.0f), phase = pick (0.0f, 6.28f), amplitude = pick (0.005f, 1.4f);
    for (size_t i = 0; i < ring.size(); ++i)
    {
        const float v = juce::MathConstants<float>::twoPi * cycles * (float) i / (float) ring.size() + phase;
        switch (kind)
        {
            case 0: ring[i] = amplitude * std::sin (v); break;
            case 1: ring[i] = amplitude * (0.6f * std::sin (v) + 0.3f * std::sin (3.1f * v) + 0.1f * std::sin (11.3f * v)); break;
            case 2: ring[i] = std::sin (v) >= 0.0f ? amplitude : -0.7f * amplitude; break;
            case 3: ring[i] = amplitude * pick (-1.0f, 1.0f); break;
            case 4: ring[i] = (i % 97 == 13) ? amplitude : 0.0f; break;
            case 5: ring[i] = 0.0f; break;
            default: ring[i] = juce::jlimit (-1.0f, 1.0f, 3.0f * amplitude * std::sin (v)) + 0.2f * amplitude; break;
        }
    }
    return ring;
}

const std::pair<float, float> scales[] = { { 0.7f, 1.0f }, { 0.85f, 1.0f }, { 1.0f, 1.0f }, { 1.37f, 1.0f },
                                           { 2.0f, 1.0f }, { 0.85f, 2.0f }, { 1.0f, 1.5f } };
} // namespace

// The scope's picture against the stroked trace: the ink (light above the chrome) the same within
// 2 %, each column's ink centred within a third of a pixel, and no block of 4 x 4 pixels differing
// by more than 24 levels on average (a dense noise trace, where the renderer's stroke outlines and
// the spans round each joint a little differently, reaches 16; a caption left out, 63). Wherever
// the reference drawn without a part, or with its trace a pixel low, fails that comparison with
// the whole reference, the picture must fail it as well.
struct Likeness
{
    Ink ink;
    double block = 0.0;

    bool alike() const { return std::abs (ink.total - 1.0) <= 0.02 && ink.centreShift <= 0.35 && block <= 24.0; }
    juce::String describe() const
    {
        return "ink " + juce::String (ink.total, 4) + ", centre shift " + juce::String (ink.centreShift, 3) + " px, block "
               + juce::String (block, 2);
    }
};

Likeness likeness (const juce::Image& a, const juce::Image& b, const juce::Image& chrome)
{
    return { compareInk (a, b, chrome), blockDifference (a, b) };
}

TEST (LivePictures, TheScopeShowsWhatTheStrokedTraceShowedButForAntiAliasing)
{
    std::mt19937 random (5006);
    int compared = 0, faultsShown = 0, faultsTold = 0;
    for (const auto& scale : scales)
    {
        // Named copies: the lambdas below capture them, which a structured binding may not be.
        const float s = scale.first, pixelScale = scale.second;
        const Layout layout (s);
        const auto chrome = chromeOf (layout, pixelScale);
        for (int sample = 0; sample < 14; ++sample)
        {
            const auto ring = randomRing (random, sample % 7);
            const auto trace = LiveGraphMath::scopeTrace (ring.data(), (int) (random() % LiveGraphMath::scopeRingSize));
            const auto name = "scope-" + juce::String (s) + "-" + juce::String (pixelScale) + "-" + juce::String (sample);
            SCOPED_TRACE (name.toStdString());

            ScopePicture picture;
            picture.set (trace, layout.screen, layout.inner, s, UiTheme::cyan, layout.caption);
            const auto made = paintOver (chrome, pixelScale, [&] (juce::Graphics& g) { picture.draw (g, chrome, pixelScale, 1); });
            const auto reference = [&] (Fault fault) {
                return paintOver (chrome, pixelScale, [&] (juce::Graphics& g) { drawScopeReference (g, layout, trace, fault); });
            };
            const auto whole = reference (Fault::none);
            if (sample < 2 || sample == 10)
                widgets::keep (besideEachOther (made, whole), name);
            const auto same = likeness (made, whole, chrome);
            EXPECT_TRUE (same.alike()) << same.describe();
            for (const auto fault : { Fault::noFill, Fault::noGlow, Fault::noLine, Fault::noCaption, Fault::traceOnePixelLow })
            {
                const auto faulty = reference (fault);
                if (likeness (faulty, whole, chrome).alike())
                    continue;  // nothing to see: no fill under a flat trace
                ++faultsShown;
                const auto apart = likeness (made, faulty, chrome);
                faultsTold += apart.alike() ? 0 : 1;
                EXPECT_FALSE (apart.alike()) << "fault " << (int) fault << ": " << apart.describe();
            }
            ++compared;
        }
    }
    EXPECT_EQ (compared, 7 * 14);
    EXPECT_GT (faultsShown, 7 * 14 * 4);
    EXPECT_EQ (faultsTold, faultsShown);
}

// The meter's bar against the renderer's gradient-filled rounded rectangle and segment lines: no
// block of 4 x 4 pixels differs by more than 6 levels on average (4.25 at most measured); a bar
// without its segments, a pixel short or with its gradient stretched along the bar instead of the
// meter differs by more than 10 (13.7 at the least: a bar a pixel short at scale 1).
TEST (LivePictures, TheMeterShowsWhatTheFilledBarShowedButForAntiAliasing)
{
    std::mt19937 random (5007);
    int compared = 0;
    for (const auto& scale : scales)
    {
        // Named copies: the lambdas below capture them, which a structured binding may not be.
        const float s = scale.first, pixelScale = scale.second;
        const Layout layout (s);
        const auto chrome = chromeOf (layout, pixelScale);
        std::vector<float> levels { 0.0f, 0.001f, 0.02f, 0.5f, 1.0f, 1.7f };
        for (int i = 0; i < 8; ++i)
            levels.push_back (std::uniform_real_distribution<float> (0.0f, 1.1f) (random));
        for (const float level : levels)
        {
            const auto name = "meter-" + juce::String (s) + "-" + juce::String (pixelScale) + "-" + juce::String (level, 3);
            SCOPED_TRACE (name.toStdString());
            MeterPicture picture;
            picture.set (layout.meter, s, level);
            const auto made = paintOver (chrome, pixelScale, [&] (juce::Graphics& g) { picture.draw (g, chrome, pixelScale, 1); });
            const auto reference = [&] (Fault fault) {
                return paintOver (chrome, pixelScale, [&] (juce::Graphics& g) { drawMeterReference (g, layout, level, fault); });
            };
            if (level == 0.5f)
                widgets::keep (besideEachOther (made, reference (Fault::none)), name);
            EXPECT_LE (blockDifference (made, reference (Fault::none)), 6.0);
            for (const auto fault : { Fault::noSegments, Fault::barOnePixelShort, Fault::gradientAlongBar })
            {
                // A full bar's gradient spans the meter either way; a sliver of a bar has no room to differ.
                if (level < 0.05f || (fault == Fault::gradientAlongBar && level > 0.95f))
                    continue;
                EXPECT_GT (blockDifference (made, reference (fault)), 10.0) << "fault " << (int) fault;
            }
            ++compared;
        }
    }
    EXPECT_EQ (compared, 7 * 14);
}

namespace
{
using Editor = CorvelleAudioProcessorEditor;

std::array<float, 1024> windowRing (std::mt19937& random)
{
    const auto ring = randomRing (random, (int) (random() % 7));
    std::array<float, 1024> shown {};
    std::copy (ring.begin(), ring.begin() + (long) juce::jmin (ring.size(), shown.size()), shown.begin());
    return shown;
}

void sizeAt (Editor& e, float scale)
{
    e.setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt (928.0f * scale));
}
} // namespace

// Seeded random sequences of scopes and meter levels, a tick each, painted as a window peer paints
// (the dirty list whole, or split in two paints by a random line across it, or a tick left
// unpainted before the next; now and then part of the scope again with nothing changed), now and
// then at a new size: each state matches a fresh window on the
// same scope and level, pixel for pixel outside the status line and the preset display (their own
// cadences).
TEST (LivePictures, RandomScopesAndLevelsEndAsAFreshWindowPaintsThem)
{
    static_assert (LiveGraphMath::scopeRingSize == 1024, "the probe's ring");
    const float sizes[] = { 0.7f, 0.85f, 1.0f, 1.37f };
    int compared = 0;
    auto p = makeProcessor();
    for (unsigned seed = 1; seed <= 3; ++seed)
    {
        std::mt19937 random (seed * 104729u);
        auto e = openEditor (*p);
        sizeAt (*e, 0.85f);
        auto& recorder = RepaintRecorder::attach (*e);
        EditorProbe::tick (*e);
        auto image = paintWhole (*e);
        recorder.take();

        for (int state = 0; state < 12; ++state)
        {
            if (random() % 5 == 0)
                sizeAt (*e, sizes[random() % 4]);
            const auto ring = windowRing (random);
            const float level = std::uniform_real_distribution<float> (0.0f, 1.2f) (random);
            EditorProbe::showScope (*e, ring, level);
            EditorProbe::tick (*e);
            if (random() % 4 == 0)
            {
                // A tick left unpainted: the next one must repaint what both changed.
                EditorProbe::showScope (*e, windowRing (random), 0.3f);
                EditorProbe::tick (*e);
                EditorProbe::showScope (*e, ring, level);
                EditorProbe::tick (*e);
            }
            if (image.getBounds() != e->getLocalBounds())
            {
                recorder.take();
                image = paintWhole (*e);
            }
            else if (random() % 2 == 0)
                recorder.paintPending (image);
            else
            {
                // Two paints, each of the dirty list on one side of a line across it.
                auto areas = recorder.take();
                const auto bounds = areas.getBounds();
                const int cut = bounds.getX() + (int) (random() % (unsigned) juce::jmax (1, bounds.getWidth()));
                for (const auto side : { bounds.withRight (cut), bounds.withLeft (cut) })
                {
                    auto part = areas;
                    part.clipTo (side);
                    if (part.isEmpty())
                        continue;
                    juce::Graphics g (image);
                    g.reduceClipRegion (part);
                    e->paintEntireComponent (g, true);
                }
            }

            if (random() % 3 == 0)
            {
                // Part of the scope painted again with nothing changed, as when a tooltip over it
                // closes: a picture made straight in the window's pixels has no copy of its own yet.
                const auto scope = EditorProbe::scopeArea (*e);
                const auto corner = scope.getPosition() + juce::Point<int> ((int) (random() % (unsigned) scope.getWidth()),
                                                                             (int) (random() % (unsigned) scope.getHeight()));
                juce::Graphics g (image);
                g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom (corner.x, corner.y, scope.getRight() + 4, scope.getBottom() + 4));
                e->paintEntireComponent (g, true);
            }

            auto fresh = openEditor (*p);
            fresh->setSize (e->getWidth(), e->getHeight());
            EditorProbe::showScope (*fresh, ring, level);
            EditorProbe::tick (*fresh);
            EditorProbe::showScope (*fresh, ring, level);
            EditorProbe::tick (*fresh);
            const auto truth = paintWhole (*fresh);
            juce::RectangleList<int> ownCadence (EditorProbe::statusBar (*e));
            ownCadence.add (EditorProbe::presetDisplay (*e).getBounds());
            const int differing = widgets::differingPixels (image, truth, ownCadence);
            if (differing != 0)
                widgets::keep (besideEachOther (image, truth), "live-seed" + juce::String (seed) + "-state" + juce::String (state));
            ASSERT_EQ (differing, 0) << "seed " << seed << ", state " << state;
            ++compared;
        }
    }
    EXPECT_EQ (compared, 3 * 12);
}
