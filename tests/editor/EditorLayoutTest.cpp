// Where the layout puts things at the default width, how the keyboard strip comes and goes, and
// that the chrome is painted once per layout.
#include "EditorProbe.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

TEST (EditorLayout, DefaultWidthPlacesTheDesignScaled)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    // 1190 is 0.85 of the 1400 width set further down, so each expected rectangle is a scaled and
    // rounded design one.
    ASSERT_EQ (editor->getWidth(), 1190);
    EXPECT_EQ (EditorProbe::topBar (*editor), juce::Rectangle<int> (12, 8, 1166, 39));
    EXPECT_EQ (EditorProbe::cutoff (*editor).getBounds(), juce::Rectangle<int> (887, 184, 39, 39));
    EXPECT_EQ (EditorProbe::step (*editor, 0), juce::Rectangle<int> (506, 209, 22, 49));
    // The cells share an edge: the first spans 506 to 528 and the second starts at 528. Rounding
    // makes one 22 wide and the other 21.
    EXPECT_EQ (EditorProbe::step (*editor, 1), juce::Rectangle<int> (528, 209, 21, 49));
    EXPECT_EQ (EditorProbe::chorusMix (*editor), juce::Rectangle<int> (435, 528, 41, 41));
    EXPECT_EQ (EditorProbe::statusBar (*editor), juce::Rectangle<int> (12, 764, 1149, 19));
    EXPECT_EQ ((int) EditorProbe::reserveRight (*editor), 26);

    // At 1400 the scale is 1, so these are the design's own numbers. For the cutoff, 1043 * 0.85 =
    // 886.55 gives the 887 above, and 46 * 0.85 = 39.1 gives 39.
    editor->setSize (1400, 928);
    EXPECT_EQ (EditorProbe::cutoff (*editor).getBounds(), juce::Rectangle<int> (1043, 216, 46, 46));
    EXPECT_EQ (EditorProbe::chorusMix (*editor), juce::Rectangle<int> (512, 620, 48, 48));
}

TEST (EditorLayout, WithoutTheKeyboardTheStripIsGoneAndTheStatusBarMovesUp)
{
    auto p = makeProcessor();
    // Set before the window opens, so its very first layout already lacks the strip.
    p->apvts.state.setProperty ("uiKeyboard", false, nullptr);
    auto editor = openEditor (*p);
    EXPECT_TRUE (EditorProbe::keyboardStrip (*editor).isEmpty());
    EXPECT_FALSE (EditorProbe::keyboard (*editor).isVisible());
    // 737 * 0.85 = 626.45, so the bar sits at 626 instead of 764, while the cutoff knob below
    // stays where it was.
    EXPECT_EQ (EditorProbe::statusBar (*editor).getY(), juce::roundToInt (737 * 0.85f));
    EXPECT_EQ (EditorProbe::cutoff (*editor).getBounds(), juce::Rectangle<int> (887, 184, 39, 39));
}

TEST (EditorLayout, OctaveButtonsShiftTheKeyboardRange)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& keys = EditorProbe::keyboard (*editor);
    EXPECT_EQ (keys.getRangeStart(), 36);
    EXPECT_EQ (keys.getRangeEnd(), 96);
    // Three octaves take the start from 36 to 72 and the other presses change nothing. The end
    // would be 72 + 60 = 132 but stops at 127, the highest MIDI note.
    for (int i = 0; i < 5; ++i)
        EditorProbe::octave (*editor, true);
    EXPECT_EQ (keys.getRangeStart(), 72);
    EXPECT_EQ (keys.getRangeEnd(), 127);
    // Five octaves down reach 12; the three extra presses must leave it there.
    for (int i = 0; i < 8; ++i)
        EditorProbe::octave (*editor, false);
    EXPECT_EQ (keys.getRangeStart(), 12);
    EXPECT_EQ (keys.getRangeEnd(), 72);
}

TEST (EditorChrome, PaintedOncePerLayoutAndReused)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
    EXPECT_EQ (EditorProbe::chromeRenders (*editor), 1);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
    EXPECT_EQ (EditorProbe::chromeRenders (*editor), 1);

    // A new size makes the kept chrome stale, so the next paint renders it once more.
    editor->setSize (1400, 928);
    juce::Image larger (juce::Image::ARGB, 1400, 928, true);
    juce::Graphics g (larger);
    editor->paintEntireComponent (g, true);
    EXPECT_EQ (EditorProbe::chromeRenders (*editor), 2);
}
