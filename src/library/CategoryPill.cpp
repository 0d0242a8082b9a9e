/*
 * Sizes the pill to its text up to maxWidth and derives fill, outline and text from one category
 * colour.
 */
#include "library/CategoryPill.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"
#include "library/PresetLibrary.h"

using namespace PaintHelpers;

juce::Colour categoryPillTextColour (juce::Colour c)
{
    // Takes an eleventh off the distance to 255: a channel of 35 becomes 55, and 255 stays as it
    // is.
    const auto lift = [] (juce::uint8 channel) { return (juce::uint8) (255.0 - (255.0 - channel) * 10.0 / 11.0); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

void drawCategoryPill (juce::Graphics& g, juce::Point<float> leftCentre, int category, float h, float maxWidth,
                       float textHeight)
{
    // A number outside the categories gives a grey pill without text, 0.9 of its height wide
    // unless maxWidth is less.
    const bool known = category >= 0 && category < PresetLibrary::numCategories;
    const auto c = known ? UiTheme::categoryColour (category) : juce::Colour (0xff8995a4);
    const auto text = known ? PresetLibrary::getCategoryName (category) : juce::String();
    const auto font = UiTheme::font (textHeight, "Demi Bold", 0.03f);
    const float w = juce::jmin (font.getStringWidthFloat (text) + 0.9f * h, maxWidth);
    const juce::Rectangle<float> pill (leftCentre.x, leftCentre.y - h * 0.5f, w, h);

    g.setColour (alpha (c, 0x21));
    g.fillRoundedRectangle (pill, h * 0.5f);
    g.setColour (alpha (c, 0x4c));
    g.drawRoundedRectangle (pill.getX() + 0.5f, pill.getY() + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f),
                            h * 0.5f, 1.0f);
    g.setColour (categoryPillTextColour (c));
    g.setFont (font);
    // The text area is 0.1 h wider than the measured text, so an ellipsis appears only once
    // maxWidth has cut the pill.
    g.drawText (text, juce::Rectangle<float> (pill.getX() + 0.4f * h, pill.getY(), juce::jmax (0.0f, w - 0.8f * h), h),
                juce::Justification::centred, true);
}
