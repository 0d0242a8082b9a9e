// The on-screen keyboard's key drawing: labels, idle, hovered and held keys.
#include "WidgetImages.h"
#include "editor/ProKeyboard.h"

#include <cmath>

using widgets::colourNear;

namespace
{
// Keys 48..72 (15 white keys) at 40 pixels per white key.
struct Keys
{
    juce::MidiKeyboardState state;
    ProKeyboard keyboard { state };

    explicit Keys (juce::MidiKeyboardState* external = nullptr)
        : keyboard (external != nullptr ? *external : state)
    {
        keyboard.setAvailableRange (48, 72);
        keyboard.setKeyWidth (40.0f);
        keyboard.setBounds (0, 0, 600, 100);
    }

    juce::Rectangle<int> key (int note) const { return keyboard.getRectangleForKey (note).toNearestInt(); }
};

const juce::Colour labelColour { 0xff3c4655 };

// The midpoint of a vertical gradient between two colours.
juce::Colour middleOf (juce::uint32 top, juce::uint32 bottom) { return juce::Colour (top).interpolatedWith (juce::Colour (bottom), 0.5f); }
} // namespace

TEST (ProKeyboard, OctaveLabelsOnCKeysOnly)
{
    struct Case
    {
        int note;
        const char* label;
    };
    for (const auto& c : { Case { 0, "C-1" }, Case { 12, "C0" }, Case { 60, "C4" }, Case { 120, "C9" }, Case { 61, "" },
                           Case { 59, "" }, Case { 127, "" } })
        EXPECT_EQ (ProKeyboard::labelFor (c.note), c.label) << c.note;

    Keys k;
    const auto img = widgets::paint (k.keyboard);
    widgets::keep (img, "keyboard");
    for (int note : { 48, 60, 72 })
    {
        const auto r = k.key (note);
        EXPECT_GT (widgets::countNear (img, r.withTrimmedTop (r.getHeight() - 22).withTrimmedBottom (3), labelColour, 12), 10)
            << note;
    }
    for (int note : { 50, 52, 53, 55, 57, 59 })
    {
        const auto r = k.key (note);
        EXPECT_EQ (widgets::countNear (img, r.withTrimmedTop (r.getHeight() - 22), labelColour, 12), 0) << note;
    }
}

TEST (ProKeyboard, IdleHeldAndBlackKeysDrawnInTheirColours)
{
    Keys k;
    const auto white = k.key (62), black = k.key (61);
    const auto idle = widgets::paint (k.keyboard);
    EXPECT_TRUE (colourNear (idle, white.getCentreX(), white.getY() + white.getHeight() * 3 / 4,
                             juce::Colour (0xffdde3ea).interpolatedWith (juce::Colour (0xffb4bec9), 0.75f), 6));
    EXPECT_TRUE (colourNear (idle, white.getCentreX(), white.getBottom() - 1, juce::Colour (0xff7d8a96), 4));
    // Black key: the sheen over its top 12 %, the dark gradient below.
    EXPECT_TRUE (colourNear (idle, black.getCentreX(), black.getY() + 2,
                             widgets::over (juce::Colour (0xff202833), juce::Colour (0xd939455a)), 6));

    // Held by incoming MIDI, as the keyboard state receives it.
    k.state.processNextMidiEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    k.state.processNextMidiEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    const auto held = widgets::paint (k.keyboard);
    widgets::keep (held, "keyboard-held");
    EXPECT_TRUE (colourNear (held, white.getCentreX(), white.getCentreY(), middleOf (0xff8fe6ff, 0xff3fb6d6), 6));
    // The pressed bar over the bottom 4 pixels.
    EXPECT_GT (held.getPixelAt (white.getCentreX(), white.getBottom() - 2).getBlue(), 200);
    // A held black key shows no sheen: its top is the bright cyan of the gradient.
    EXPECT_TRUE (colourNear (held, black.getCentreX(), black.getY() + 2, juce::Colour (0xff5fe0ff), 12));
}

