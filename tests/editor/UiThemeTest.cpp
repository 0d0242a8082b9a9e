// The theme: text in the bundled family really draws (JUCE on Linux draws nothing for a missing
// family), the fitting rules, number grouping and the colours as they come out of a painting.
#include "editor/KeyWords.h"
#include "editor/UiTheme.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Counts pixels that differ clearly from the background colour.
int inkedPixels (const juce::Image& image, juce::Colour background)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            const int diff = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                             + std::abs (c.getBlue() - background.getBlue());
            if (diff > 60)
                ++count;
        }
    return count;
}
} // namespace

// "Avenir Next" where the system has it (macOS), the bundled family everywhere else; this
// machine lacks it, so the window draws in the bundled family.
TEST (UiTheme, TheDesignFamilyIsUsedOnlyWhereInstalled)
{
    EXPECT_EQ (UiTheme::chooseFamily ({ "Helvetica", "Avenir Next", "Menlo" }), "Avenir Next");
    EXPECT_EQ (UiTheme::chooseFamily ({ "DejaVu Sans", "Avenir", "Avenir Next Condensed" }), "Inter");
    EXPECT_EQ (UiTheme::chooseFamily ({}), "Inter");
    ASSERT_FALSE (juce::Font::findAllTypefaceNames().contains ("Avenir Next"));
    EXPECT_EQ (UiTheme::family(), "Inter");
}

// The texts that name keys: Ctrl on Linux and Windows, the command sign on macOS.
TEST (KeyWords, TheCommandKeyIsNamedAsThePlatformNamesIt)
{
    using KeyWords::Style;
    EXPECT_EQ (KeyWords::command ('Z', false, Style::ctrl), "Ctrl+Z");
    EXPECT_EQ (KeyWords::command ('Z', true, Style::ctrl), "Shift+Ctrl+Z");
    EXPECT_EQ (KeyWords::command ('Z', false, Style::macOS), juce::String::fromUTF8 ("\xe2\x8c\x98Z"));
    EXPECT_EQ (KeyWords::command ('Z', true, Style::macOS), juce::String::fromUTF8 ("\xe2\x87\xa7\xe2\x8c\x98Z"));
    EXPECT_EQ (KeyWords::command ('Z', true), "Shift+Ctrl+Z");  // this machine
}

TEST (UiTheme, EveryStyleIsTheBundledFamilyAndDrawsText)
{
    for (const char* style : { "Regular", "Medium", "Demi Bold", "Bold" })
    {
        SCOPED_TRACE (style);
        const auto f = UiTheme::font (14.0f, style, 0.0f);
        ASSERT_NE (f.getTypefacePtr(), nullptr);
        EXPECT_EQ (f.getTypefacePtr()->getName(), "Inter");
        EXPECT_GT (f.getStringWidthFloat ("CUTOFF"), 20.0f);

        juce::Image image (juce::Image::RGB, 120, 30, true);
        juce::Graphics g (image);
        g.fillAll (UiTheme::bgBottom);
        g.setColour (UiTheme::textHi);
        UiTheme::drawFitted (g, "CUTOFF – 1·2 −3", { 0.0f, 0.0f, 120.0f, 30.0f }, juce::Justification::centred, 14.0f, style, 0.0f);
        EXPECT_GT (inkedPixels (image, UiTheme::bgBottom), 60);
    }
    // Heavier styles are wider: the weights are really different faces.
    EXPECT_LT (UiTheme::font (20, "Regular").getStringWidthFloat ("MMMM"),
               UiTheme::font (20, "Bold").getStringWidthFloat ("MMMM"));
    EXPECT_EQ (UiTheme::font (20, "Demi Bold").getTypefacePtr()->getStyle().removeCharacters (" "), "SemiBold");
}

TEST (UiTheme, FontFloorsItsHeightAtNine)
{
    EXPECT_FLOAT_EQ (UiTheme::font (5.0f, "Medium", 0.0f).getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (UiTheme::font (9.0f, "Medium", 0.0f).getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (UiTheme::font (23.5f, "Medium", 0.1f).getHeight(), 23.5f);
    EXPECT_FLOAT_EQ (UiTheme::font (23.5f, "Medium", 0.1f).getExtraKerningFactor(), 0.1f);
}

TEST (UiTheme, FitFontKeepsKerningThenDropsItThenSqueezes)
{
    const juce::String text = "FILTER ENVELOPE";
    const float kerned = UiTheme::font (14, "Bold", 0.2f).getStringWidthFloat (text);
    const float plain = UiTheme::font (14, "Bold", 0.0f).getStringWidthFloat (text);
    ASSERT_GT (kerned, plain + 5.0f);

    auto roomy = UiTheme::fitFont (text, kerned + 1.0f, 14, "Bold", 0.2f, 0.8f);
    EXPECT_TRUE (roomy.fits);
    EXPECT_FLOAT_EQ (roomy.font.getExtraKerningFactor(), 0.2f);
    EXPECT_NEAR (roomy.width, kerned, 0.01f);

    auto unkerned = UiTheme::fitFont (text, (kerned + plain) * 0.5f, 14, "Bold", 0.2f, 0.8f);
    EXPECT_TRUE (unkerned.fits);
    EXPECT_FLOAT_EQ (unkerned.font.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (unkerned.font.getHorizontalScale(), 1.0f);

    auto squeezed = UiTheme::fitFont (text, plain * 0.9f, 14, "Bold", 0.2f, 0.8f);
    EXPECT_TRUE (squeezed.fits);
    EXPECT_NEAR (squeezed.font.getHorizontalScale(), 0.9f, 1e-4f);
    EXPECT_NEAR (squeezed.width, plain * 0.9f, 0.01f);
    EXPECT_NEAR (squeezed.font.getStringWidthFloat (text), plain * 0.9f, 0.5f);

    auto nothing = UiTheme::fitFont (text, 0.0f, 14, "Bold", 0.2f, 0.8f);
    EXPECT_FALSE (nothing.fits);
    EXPECT_FLOAT_EQ (nothing.font.getHorizontalScale(), 0.8f);

    auto empty = UiTheme::fitFont ({}, 0.0f, 14, "Bold", 0.2f, 0.8f);
    EXPECT_TRUE (empty.fits);
    EXPECT_FLOAT_EQ (empty.width, 0.0f);
}

TEST (UiTheme, DrawFittedShrinksThenOverflowsInsteadOfCuttingOrEllipsis)
{
    // A text too long even at 0.8 scale is drawn smaller, whole, inside its area; one too long even
    // at the smallest height is drawn whole at that height, past the area's right edge.
    const juce::String text = "WIDE WIDE WIDE WIDE";
    const float plain = UiTheme::font (16, "Regular").getStringWidthFloat (text);
    const auto rightmostDrawn = [&] (float areaWidth) {
        juce::Image image (juce::Image::RGB, (int) plain + 20, 24, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        UiTheme::drawFitted (g, text, { 0.0f, 0.0f, areaWidth, 24.0f }, juce::Justification::centredLeft, 16.0f, "Regular", 0.0f);
        int rightmost = 0;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (data.getPixelColour (x, y).getBrightness() > 0.3f)
                    rightmost = std::max (rightmost, x);
        return rightmost;
    };
    const float half = plain * 0.5f;
    EXPECT_GT (rightmostDrawn (half), (int) (half * 0.9f));
    EXPECT_LE (rightmostDrawn (half), (int) half + 1);

    // 0.8 scale at the smallest height: 0.8 * 7 / 16 of the plain width.
    const float smallest = plain * 0.8f * UiTheme::minimumFittedHeight / 16.0f;
    EXPECT_GT (rightmostDrawn (plain * 0.2f), (int) (smallest * 0.9f));
    EXPECT_LT (rightmostDrawn (plain * 0.2f), (int) (smallest * 1.05f) + 2);
}

TEST (UiTheme, WithThousandsGroupsDigits)
{
    const std::pair<int, const char*> cases[] = { { 1234567, "1,234,567" }, { -1000, "-1,000" }, { 1000, "1,000" },
                                                  { 999, "999" }, { 0, "0" }, { -5, "-5" },
                                                  { INT_MIN, "-2,147,483,648" }, { INT_MAX, "2,147,483,647" } };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (UiTheme::withThousands (value), juce::String (text)) << value;
}

TEST (UiTheme, PaletteAndCategoryColoursAsPainted)
{
    // Read back from painted pixels, so a wrong constant or a wrong channel order both show.
    const std::pair<juce::Colour, juce::uint32> palette[] = {
        { UiTheme::cyan, 0xff3fd2ff }, { UiTheme::amber, 0xffffb347 }, { UiTheme::mint, 0xff4fe3a8 },
        { UiTheme::magenta, 0xffff58be }, { UiTheme::violet, 0xffa08fff }, { UiTheme::gold, 0xffffd166 },
        { UiTheme::bgBottom, 0xff07090c }, { UiTheme::panelEdge, 0xff252c37 }, { UiTheme::textHi, 0xffeef2f7 },
        { UiTheme::categoryColour (0), 0xffff6b5e }, { UiTheme::categoryColour (8), 0xff6c8cff },
        { UiTheme::categoryColour (11), 0xff8995a4 }, { UiTheme::categoryColour (-1), 0xff8995a4 },
    };
    for (const auto& [colour, argb] : palette)
    {
        juce::Image image (juce::Image::ARGB, 4, 4, true);
        juce::Graphics g (image);
        g.fillAll (colour);
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), argb) << std::hex << argb;
    }
}
