/*
 * Configures the framework's keyboard component and paints its keys. The base class calls the two
 * draw methods with a key's area and its held and hovered state. Each paints from back to front,
 * so a later fill covers an earlier one and the order of the steps shows in the picture.
 */
#include "editor/ProKeyboard.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

ProKeyboard::ProKeyboard (juce::MidiKeyboardState& state)
    : juce::MidiKeyboardComponent (state, juce::KeyboardComponentBase::horizontalKeyboard)
{
    setAvailableRange (0, 127);
    // Matches labelFor, where note 60 gives 60 / 12 - 1 = 4.
    setOctaveForMiddleC (4);
    setScrollButtonsVisible (false);
    // Lower on a key plays louder.
    setVelocity (0.85f, true);
    // The base class hands this colour back to drawWhiteNote as lineColour.
    setColour (keySeparatorLineColourId, juce::Colour (0xff3a4552));
    setColour (mouseOverKeyOverlayColourId, PaintHelpers::alpha (UiTheme::cyan, 0x24));
    setColour (keyDownOverlayColourId, PaintHelpers::alpha (UiTheme::cyan, 0x8c));
}

juce::String ProKeyboard::labelFor (int midiNote)
{
    // Negative notes need their own test, since -12 % 12 is 0 as well. Note 0 gives "C-1" and note
    // 120 gives "C9".
    if (midiNote < 0 || midiNote % 12 != 0)
        return {};
    return "C" + juce::String (midiNote / 12 - 1);
}

void ProKeyboard::drawWhiteNote (int midiNote, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                 bool isOver, juce::Colour lineColour, juce::Colour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // Held is tested before hovered, so a pressed key under the mouse shows the held colours.
    const juce::uint32 top = isDown ? 0xff8fe6ff : isOver ? 0xffdee4eb : 0xffdde3ea;
    const juce::uint32 bottom = isDown ? 0xff3fb6d6 : isOver ? 0xffb6c0cb : 0xffb4bec9;
    g.setGradientFill (juce::ColourGradient (juce::Colour (top), x + w * 0.5f, y, juce::Colour (bottom), x + w * 0.5f,
                                             y + h, false));
    g.fillRect (area);

    g.setColour (juce::Colour (0x33000000));
    g.fillRect (x, y, w, 1.5f);
    g.setColour (PaintHelpers::alpha (lineColour, 0x8c));
    // Centred half a pixel inside the right edge, the 0.8 wide line stays within this key's area.
    g.drawLine (x + w - 0.5f, y, x + w - 0.5f, y + h, 0.8f);
    g.setColour (juce::Colour (0xff7d8a96));
    g.fillRect (x, y + h - 1.5f, w, 1.5f);

    const auto label = labelFor (midiNote);
    if (label.isNotEmpty())
    {
        g.setColour (juce::Colour (0xff3c4655));
        // The text grows with the key until the 16 cap, reached at a width of about 38.
        g.setFont (UiTheme::font (juce::jmin (0.42f * w, 16.0f), "Bold", 0.0f));
        g.drawText (label, juce::Rectangle<float> (x, y, w, juce::jmax (h - 3.0f, 0.0f)),
                    juce::Justification::centredBottom, true);
    }

    if (isDown)
    {
        // Painted last, so the translucent bar tints the dark bottom edge instead of being cut by
        // it.
        g.setColour (juce::Colour (0x8c5fe0ff));
        g.fillRect (x, y + h - 4.0f, w, 4.0f);
    }
}

void ProKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                 juce::Colour)
{
    // Taking 0.6 off each side leaves a gap beside the key; the clamp keeps a key narrower than
    // 1.2 from getting a negative width.
    const juce::Rectangle<float> b (area.getX() + 0.6f, area.getY(), juce::jmax (area.getWidth() - 1.2f, 0.0f),
                                    area.getHeight());
    const juce::uint32 top = isDown ? 0xff5fe0ff : isOver ? 0xff424852 : 0xff202833;
    const juce::uint32 bottom = isDown ? 0xff216f88 : isOver ? 0xff1b1e23 : 0xff05080d;
    g.setGradientFill (juce::ColourGradient (juce::Colour (top), b.getCentreX(), b.getY(), juce::Colour (bottom),
                                             b.getCentreX(), b.getBottom(), false));
    g.fillRoundedRectangle (b, 1.6f);

    if (! isDown)
    {
        // The lighter strip covers the top 12 % of the key and is left out while it is held.
        g.setColour (juce::Colour (0xd939455a));
        g.fillRect (b.getX() + 1.0f, b.getY(), juce::jmax (b.getWidth() - 2.0f, 0.0f), juce::jmax (0.12f * b.getHeight(), 0.0f));
    }
    g.setColour (juce::Colour (0xff020407));
    g.drawRoundedRectangle (b, 1.6f, 0.8f);
}
