#include "editor/StatusBar.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

StatusBar::StatusBar()
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    setTitle ("Status");
}

void StatusBar::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight(), s = scale;
    const float a = juce::jmax (w - 20.0f * s, 0.0f);
    const auto area = PaintHelpers::framed (w, h);

    g.fillAll (UiTheme::bgBottom);
    g.setColour (UiTheme::wellFill);
    g.fillRoundedRectangle (area, 5.0f * s);
    g.setColour (UiTheme::wellEdge);
    g.drawRoundedRectangle (area, 5.0f * s, 1.0f);

    const float column1 = 0.42f * a;
    const auto fitted = UiTheme::fitFont (title, column1, 11.0f * s, "Demi Bold", 0.01f, 0.8f);
    g.setColour (UiTheme::textHi);
    g.setFont (fitted.font);
    g.drawText (title, juce::Rectangle<float> (10.0f * s, 0.0f, column1, h), juce::Justification::centredLeft, false);

    // The value only when it fits beside the title at full width; never squeezed.
    if (value.isNotEmpty())
    {
        const auto valueText = juce::String::fromUTF8 ("   \xc2\xb7   ") + value;
        const auto valueFont = UiTheme::font (11.0f * s, "Medium", 0.01f);
        const float needed = UiTheme::font (11.0f * s, "Demi Bold", 0.01f).getStringWidthFloat (title)
                             + valueFont.getStringWidthFloat (valueText);
        if (column1 >= needed)
        {
            g.setColour (UiTheme::textLo);
            g.setFont (valueFont);
            g.drawText (valueText,
                        juce::Rectangle<float> (10.0f * s + fitted.width, 0.0f, juce::jmax (column1 - fitted.width, 0.0f), h),
                        juce::Justification::centredLeft, false);
        }
    }

    if (message.isNotEmpty())
    {
        g.setColour (UiTheme::cyan);
        UiTheme::drawFitted (g, message, { 10.0f * s + 0.43f * a, 0.0f, 0.27f * a, h }, juce::Justification::centred,
                             11.0f * s, "Demi Bold", 0.01f);
    }

    g.setColour (UiTheme::textLo);
    UiTheme::drawFitted (g, hint, { 10.0f * s + 0.71f * a, 0.0f, juce::jmax (0.29f * a, 0.0f), h },
                         juce::Justification::centredRight, 11.0f * s, "Medium", 0.01f);
}
