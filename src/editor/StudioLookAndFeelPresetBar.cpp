// The preset display's face and the preset browser's chips.
#include "editor/PaintHelpers.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"

using namespace PaintHelpers;

// Lays the face out from both ends: the dot is fixed at the left, the reserved space and the
// "EDITED" mark eat into the right, and the names take what is left. Sizes are shares of the
// height, so the bar scales as a whole.
void StudioLookAndFeel::drawPresetBar (juce::Graphics& g, juce::TextButton& button, bool highlighted)
{
    const float H = (float) button.getHeight(), W = (float) button.getWidth();
    const auto accent = button.findColour (juce::TextButton::buttonOnColourId);
    // The dot colour is read as a 64-bit integer before it is narrowed, because an opaque ARGB
    // value is too large for a signed 32-bit one.
    const auto& props = button.getProperties();

    // Category dot with its glow; a display without a category shows only a black glow.
    const juce::Colour dot ((juce::uint32) (juce::int64) props.getWithDefault ("dot", 0));
    const float dd = 0.24f * H;
    const juce::Point<float> dotCentre (0.48f * H, H * 0.5f);
    g.setColour (alpha (dot, 0x40));
    fillDisc (g, dotCentre, 1.9f * dd);
    g.setColour (dot);
    fillDisc (g, dotCentre, dd);

    float right = W - (float) (int) props.getWithDefault ("reserveRight", 0) - 0.15f * H;
    if (flag (button, "edited"))
    {
        // The mark takes 1.95 heights. With W = 300, H = 40 and nothing reserved, the right edge
        // is 294, the mark starts at 216, and the names must end at 212.
        const float markX = right - 1.95f * H;
        g.setColour (UiTheme::amber);
        fillDisc (g, { markX + 0.12f * H, H * 0.5f }, 0.15f * H);
        g.setFont (UiTheme::font (0.29f * H, "Demi Bold", 0.14f));
        g.drawText ("EDITED", juce::Rectangle<float> (markX + 0.3f * H, 0.0f, 1.65f * H, H),
                    juce::Justification::centredLeft, true);
        right = markX - 0.1f * H;
    }

    // The floor of 10 pixels keeps the text width positive when the mark and the reserved space
    // use up the bar.
    const float x0 = 0.88f * H, tw = juce::jmax (right - x0, 10.0f);
    const auto sub = props["sub"].toString();
    if (sub.isNotEmpty())
    {
        g.setColour (highlighted ? accent.brighter (0.15f) : accent);
        g.setFont (UiTheme::font (0.42f * H, "Demi Bold", 0.02f));
        // The name sits at the bottom of its box and the second line at the top of the next, so
        // the two stay close together at every height.
        g.drawText (button.getButtonText(), juce::Rectangle<float> (x0, 0.07f * H, tw, H * 0.5f),
                    juce::Justification::bottomLeft, true);
        g.setColour (UiTheme::textLo);
        g.setFont (UiTheme::font (0.29f * H, "Medium", 0.03f));
        g.drawText (sub, juce::Rectangle<float> (x0, 0.58f * H, tw, 0.34f * H), juce::Justification::topLeft, true);
    }
    else
    {
        // A "sub" that is present but empty lands here, and the name takes the full height in a
        // larger font.
        g.setColour (accent);
        g.setFont (UiTheme::font (0.46f * H, "Demi Bold", 0.02f));
        g.drawText (button.getButtonText(), juce::Rectangle<float> (x0, 0.0f, tw, H),
                    juce::Justification::centredLeft, true);
    }
}

// The colour argument matters only for tinted and removable chips; plain ones use fixed greys.
void StudioLookAndFeel::drawChip (juce::Graphics& g, juce::Rectangle<float> b, const juce::String& text,
                                  juce::Colour colour, ChipStyle style, bool hovered, float fontHeight)
{
    const float h = b.getHeight(), corner = h * 0.5f;
    const bool plain = style == ChipStyle::plain;
    // Inset by half a pixel so that the one-pixel outline stays within the chip's bounds.
    const juce::Rectangle<float> outline (b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 1.0f, 0.0f),
                                          juce::jmax (h - 1.0f, 0.0f));
    if (plain)
    {
        g.setColour (alpha (juce::Colours::white, hovered ? 0x0f : 0x06));
        g.fillRoundedRectangle (b, corner);
        g.setColour (juce::Colour (hovered ? 0xff3a4452 : 0xff272e39));
    }
    else
    {
        g.setColour (alpha (colour, hovered ? 0x3d : 0x29));
        g.fillRoundedRectangle (b, corner);
        g.setColour (alpha (colour, 0xb2));
    }
    g.drawRoundedRectangle (outline, corner, 1.0f);

    auto textArea = juce::Rectangle<float> (b.getX() + 0.45f * h, b.getY(), juce::jmax (b.getWidth() - 0.9f * h, 0.0f), h);
    if (style == ChipStyle::removable)
    {
        const float c = 0.22f * h;
        // At a height of 20 the cross is 4.4 pixels wide and ends about 8.5 pixels from the right
        // edge.
        const auto cross = juce::Rectangle<float> (c, c).withCentre ({ b.getRight() - h * 0.5f - 0.15f * c, b.getCentreY() });
        g.setColour (hovered ? juce::Colours::white : alpha (UiTheme::textHi, 0xbf));
        g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.3f);
        g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, 1.3f);
        // Gives up the room the cross needs. At a height of 20 this is 7.9 pixels, so the text
        // ends about 4 pixels before the cross.
        textArea.setWidth (juce::jmax (textArea.getWidth() - (0.175f * h + c), 0.0f));
    }

    g.setFont (UiTheme::font (fontHeight, plain ? "Medium" : "Demi Bold", 0.02f));
    g.setColour (! plain ? juce::Colours::white : hovered ? UiTheme::textHi : UiTheme::textMid);
    g.drawText (text, textArea, juce::Justification::centred, true);
}
