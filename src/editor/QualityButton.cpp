/*
 * Paints the quality button from three public fields that are set from outside. The fields are
 * plain values without setters, so a change shows only at the next repaint. Body, border, dots,
 * word and chevron are drawn in that order, and hover, press and focus alter colours but no
 * positions.
 */
#include "editor/QualityButton.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

using namespace PaintHelpers;

QualityButton::QualityButton() : juce::Button ("Quality") {}

juce::String QualityButton::qualityWord (int quality)
{
    return quality == 1 ? "STANDARD" : quality == 2 ? "STUDIO" : "ECO";
}

void QualityButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth(), h = (float) getHeight(), s = scale;
    const auto area = framed (w, h);
    // The radius follows the height up to a cap of 5, reached at a height of about 19.
    const float r = juce::jmin (0.28f * (h - 1.0f), 5.0f);
    const float cy = (h - 1.0f) * 0.5f + 0.5f;

    auto base = juce::Colour (highlighted ? 0xff292d35 : 0xff181d25);
    if (down)
        base = base.brighter (0.14f);
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.05f), 0.5f, base.darker (0.1f), h - 0.5f));
    g.fillRoundedRectangle (area, r);
    // Keyboard focus takes precedence over hover for the border colour.
    g.setColour (hasKeyboardFocus (false) ? alpha (UiTheme::cyan, 0xcc)
                                          : juce::Colour (highlighted ? 0xff3a4452 : 0xff2a313c));
    g.drawRoundedRectangle (area, r, 1.0f);

    // One dot lit in ECO, two in STANDARD, three in STUDIO; dot 0 is the lowest.
    const float d = juce::jmax (4.0f * s, 3.0f);
    for (int i = 0; i < 3; ++i)
    {
        // The factor 1 - i puts dot 0 at 6.5 * s below the middle, dot 1 on it and dot 2 above.
        const juce::Point<float> c (10.0f * s + 0.5f, cy + (float) (1 - i) * 6.5f * s);
        if (activeQuality >= i)
        {
            // The faint halo goes down first, so the solid dot lies over it.
            g.setColour (alpha (UiTheme::cyan, 0x4c));
            fillDisc (g, c, 1.9f * d);
            g.setColour (UiTheme::cyan);
        }
        else
        {
            g.setColour (juce::Colour (0xff3a4452));
        }
        fillDisc (g, c, d);
    }

    g.setColour (UiTheme::textHi);
    // The word keeps clear of the dots on the left and the chevron on the right; the nested clamps
    // stop a very narrow button from producing a negative width.
    UiTheme::drawFitted (g, qualityWord (shownQuality),
                         { 19.0f * s, 0.0f, juce::jmax (juce::jmax (w - 19.0f * s, 0.0f) - 15.0f * s, 0.0f), h },
                         juce::Justification::centred, 12.0f * s, "Demi Bold", 0.08f);

    const float vw = 6.0f * s, vh = 0.55f * vw;
    // At scale 1 the chevron is 6 wide and 3.3 high, centred 9.5 from the right edge.
    const juce::Point<float> vc (w - 0.5f - 9.0f * s, cy + 0.5f);
    juce::Path chevron;
    chevron.startNewSubPath (vc.x - vw * 0.5f, vc.y - vh * 0.5f);
    chevron.lineTo (vc.x, vc.y + vh * 0.5f);
    chevron.lineTo (vc.x + vw * 0.5f, vc.y - vh * 0.5f);
    g.setColour (UiTheme::cyan.withMultipliedAlpha (highlighted ? 1.0f : 0.8f));
    g.strokePath (chevron, roundStroke (1.5f));
}
