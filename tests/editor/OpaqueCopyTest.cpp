// An opaque picture copied straight into a software renderer's pixels ends exactly as the
// renderer's own drawing of it: seeded random targets (ARGB and RGB), places, clips (lists of
// rectangles, holes, paths), origins, scales, opacities and transparency layers, each drawn both
// ways and compared pixel for pixel. The copy is taken where it may be, and left to the renderer
// where it may not; a picture is made straight in the target's pixels only where it lands whole.
#include "WidgetImages.h"
#include "editor/OpaqueCopy.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
struct Case
{
    juce::Image::PixelFormat format;
    int width, height;
    juce::Image picture;
    juce::RectangleList<int> clip;
    juce::Rectangle<int> hole;
    bool pathClip, layer;
    float opacity, scale;
    juce::Point<int> origin;
    juce::Point<float> place;  // in the scaled space, before the 1 / scale of a picture in display pixels

    static Case random (std::mt19937& rng)
    {
        auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
        Case c;
        c.format = pick (0, 1) == 0 ? juce::Image::ARGB : juce::Image::RGB;
        c.width = pick (1, 90);
        c.height = pick (1, 70);
        c.picture = widgets::randomOpaque (rng, pick (1, 60), pick (1, 50));
        for (int i = pick (1, 4); i > 0; --i)
            c.clip.addWithoutMerging ({ pick (-10, 80), pick (-10, 60), pick (0, 60), pick (0, 50) });
        c.hole = pick (0, 2) == 0 ? juce::Rectangle<int> (pick (0, 60), pick (0, 50), pick (0, 30), pick (0, 30)) : juce::Rectangle<int>();
        c.pathClip = pick (0, 7) == 0;
        c.layer = pick (0, 7) == 0;
        c.opacity = pick (0, 7) == 0 ? 0.5f : 1.0f;
        const float scales[] = { 1.0f, 1.0f, 1.25f, 1.5f, 2.0f };
        c.scale = scales[pick (0, 4)];
        c.origin = { pick (-20, 20), pick (-20, 20) };
        // Whole display pixels mostly, and now and then a place between them (halves round up).
        const float between[] = { 0.0f, 0.0f, 0.0f, 0.0f, 0.37f, 0.5f, -0.5f };
        c.place = { (float) pick (-30, 70) + between[pick (0, 6)], (float) pick (-30, 60) + between[pick (0, 6)] };
        return c;
    }

    enum class Way { renderer, copy, madeInPlace };

    // Draws the case's picture over a fixed background: by the renderer, through the direct copy
    // where it takes it, or written straight into the pixels wholeTarget gives (as a live picture
    // is made there) where it gives them. Returns the target and whether the shortcut drew.
    std::pair<juce::Image, bool> draw (Way way) const
    {
        juce::Image target (format, width, height, false);
        bool copied = false;
        {
            juce::Graphics g (target);
            g.setGradientFill (juce::ColourGradient (juce::Colours::teal, 0.0f, 0.0f, juce::Colours::orange, (float) width, (float) height, false));
            g.fillAll();
            g.reduceClipRegion (clip);
            g.excludeClipRegion (hole);
            if (pathClip)
            {
                juce::Path p;
                p.addEllipse (0.0f, 0.0f, (float) width, (float) height);
                g.reduceClipRegion (p);
            }
            g.setOrigin (origin);
            g.addTransform (juce::AffineTransform::scale (scale));
            if (layer)
                g.beginTransparencyLayer (0.7f);
            g.setOpacity (opacity);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            const auto t = juce::AffineTransform::translation (place).scaled (1.0f / scale);
            if (way == Way::madeInPlace)
                copied = writeInPlace (g, t);
            else
                copied = way == Way::copy && OpaqueCopy::draw (g, picture, t);
            if (! copied)
                g.drawImageTransformed (picture, t);
            if (layer)
                g.endTransparencyLayer();
        }
        return { target, copied };
    }

    bool writeInPlace (juce::Graphics& g, const juce::AffineTransform& t) const
    {
        juce::Image pixels;
        juce::Point<int> topLeft;
        if (! OpaqueCopy::wholeTarget (g, { picture.getWidth(), picture.getHeight() }, t, pixels, topLeft))
            return false;
        const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (pixels, topLeft.x, topLeft.y, picture.getWidth(), picture.getHeight(), juce::Image::BitmapData::readWrite);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                to.setPixelColour (x, y, from.getPixelColour (x, y));
        return true;
    }
};

} // namespace

TEST (OpaqueCopy, EndsAsTheRenderersOwnDrawingOverSeededRandomTargetsClipsAndPlaces)
{
    int copied = 0, leftToTheRenderer = 0;
    for (unsigned seed = 1; seed <= 600; ++seed)
    {
        std::mt19937 rng (seed);
        const auto c = Case::random (rng);
        const auto [byCopy, didCopy] = c.draw (Case::Way::copy);
        const auto [byRenderer, unused] = c.draw (Case::Way::renderer);
        ASSERT_EQ (widgets::differingPixels (byCopy, byRenderer), 0) << "seed " << seed << (didCopy ? " (copied)" : " (renderer)");
        (didCopy ? copied : leftToTheRenderer) += 1;
    }
    // Both ways were taken often enough for the comparison to mean something.
    EXPECT_GT (copied, 300);
    EXPECT_GT (leftToTheRenderer, 60);
}

// A live picture written whole straight into the pixels wholeTarget gives ends as the renderer
// draws it; where the clip leaves out any of it, or the copy would not be exact, none are given.
TEST (OpaqueCopy, GivesThePixelsToMakeAPictureInPlaceOnlyWhereItLandsWhole)
{
    int inPlace = 0, refused = 0;
    for (unsigned seed = 1; seed <= 600; ++seed)
    {
        std::mt19937 rng (seed);
        auto c = Case::random (rng);
        // Half of the time a picture that lies within the target, and then half of the time a
        // clip that takes it whole, as a repaint of a live picture's own area does.
        if (seed % 2 == 0)
        {
            c.width = 130;
            c.height = 110;
            c.origin = {};
            c.place = { (float) (seed % 17), (float) (seed % 13) };
            if (seed % 4 == 0)
                c.clip = juce::Rectangle<int> (-40, -40, 300, 300);
        }
        const auto [made, tookIt] = c.draw (Case::Way::madeInPlace);
        const auto [byRenderer, unused] = c.draw (Case::Way::renderer);
        if (tookIt)
        {
            ASSERT_EQ (widgets::differingPixels (made, byRenderer), 0) << "seed " << seed;
        }
        (tookIt ? inPlace : refused) += 1;
    }
    EXPECT_GT (inPlace, 30);
    EXPECT_GT (refused, 100);
}

TEST (OpaqueCopy, LeavesToTheRendererWhatItCannotCopyExactly)
{
    juce::Image target (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (target);
    const auto opaque = juce::Image (juce::Image::ARGB, 8, 8, true);
    const auto rgb = juce::Image (juce::Image::RGB, 8, 8, true);
    const auto place = juce::AffineTransform::translation (3.0f, 4.0f);

    EXPECT_TRUE (OpaqueCopy::draw (g, opaque, place));
    EXPECT_FALSE (OpaqueCopy::draw (g, rgb, place)) << "only ARGB pictures are copied";
    EXPECT_FALSE (OpaqueCopy::draw (g, opaque, juce::AffineTransform::scale (1.5f))) << "resampled";
    EXPECT_FALSE (OpaqueCopy::draw (g, opaque, juce::AffineTransform::rotation (0.3f))) << "rotated";
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (0.5f);
        EXPECT_FALSE (OpaqueCopy::draw (g, opaque, place)) << "blended by an opacity";
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path ellipse;  // not a list of rectangles
        ellipse.addEllipse (0.0f, 0.0f, 30.0f, 30.0f);
        g.reduceClipRegion (ellipse);
        EXPECT_FALSE (OpaqueCopy::draw (g, opaque, place)) << "clipped by a path";
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<int> (100, 100, 5, 5));
        EXPECT_TRUE (OpaqueCopy::draw (g, opaque, place)) << "nothing visible: nothing to draw either way";
    }
}
