#pragma once

// Paint-to-image helpers for the window's widgets: paint a component (or a drawing call) into an
// opaque image, read colours at probe pixels, count pixels of a colour in an area, keep PNGs for
// looking at, and compare against golden images.
//
// Golden images live in tests/editor/golden/. After an intended change of the look, regenerate them:
//   TW_UPDATE_GOLDEN=1 build/tests/tw_editor_tests --gtest_filter='*Golden*'
// and look at the new PNGs before committing them. TW_WIDGET_PNG_DIR=/some/dir writes every
// picture the tests paint into that folder.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>

namespace widgets
{
// Background every picture starts from, so blended colours have a known base.
inline const juce::Colour canvas { 0xff000000 };

// Paints the component and its children at the given scale onto `canvas`.
juce::Image paint (juce::Component& c, float scale = 1.0f);
// Runs a drawing call on a w x h image filled with `canvas`.
juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& drawing);

// What a colour looks like drawn over another, as the renderer blends it.
inline juce::Colour over (juce::Colour below, juce::Colour top) { return below.overlaidWith (top); }

::testing::AssertionResult colourNear (const juce::Image& img, int x, int y, juce::Colour expected, int tolerance = 3);
// Pixels in the area whose channels all lie within tolerance of the colour.
int countNear (const juce::Image& img, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6);
// Pixels that differ between two pictures of one size, outside the excluded areas; every pixel
// of a when the sizes differ.
inline int differingPixels (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& excluded = {})
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    int n = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
    {
        // Most rows are alike byte for byte.
        if (da.pixelFormat == db.pixelFormat
            && std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) == 0)
            continue;
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y) && ! excluded.containsPoint ({ x, y }))
                ++n;
    }
    return n;
}
// Two pictures of one size, pixel for pixel alike.
inline bool samePicture (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && differingPixels (a, b) == 0;
}
// An opaque ARGB picture of seeded random pixels.
template <typename Random>
juce::Image randomOpaque (Random& rng, int w, int h)
{
    juce::Image picture (juce::Image::ARGB, w, h, false);
    juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))
                ->setARGB (255, (juce::uint8) rng(), (juce::uint8) rng(), (juce::uint8) rng());
    return picture;
}
// Pixels in the area that differ from the canvas.
int countPainted (const juce::Image& img, juce::Rectangle<int> area);
// Leftmost and rightmost column in the row holding the colour; {-1, -1} for none.
juce::Range<int> spanInRow (const juce::Image& img, int y, juce::Colour colour, int tolerance = 6);

// Writes the picture as <name>.png into TW_WIDGET_PNG_DIR when that is set.
void keep (const juce::Image& img, const juce::String& name);
// Compares with golden/<name>.png (a few stray pixels of anti-aliasing allowed); rewrites it when
// TW_UPDATE_GOLDEN is set.
void expectMatchesGolden (const juce::Image& img, const juce::String& name);

// A control of the given type drawn with its own look and feel (of type LookAndFeelType).
template <typename ComponentType, typename LookAndFeelType>
struct Styled
{
    LookAndFeelType lnf;
    ComponentType component;

    Styled (int w, int h)
    {
        component.setBounds (0, 0, w, h);
        component.setLookAndFeel (&lnf);
    }
    ~Styled() { component.setLookAndFeel (nullptr); }

    // Paints the control and keeps the picture under the name.
    juce::Image image (const juce::String& name)
    {
        const auto img = paint (component);
        keep (img, name);
        return img;
    }
};
} // namespace widgets
