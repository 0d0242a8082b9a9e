// Button styles chosen by component properties: display, clear, badge, icon, star, plain,
// segmented and toggle buttons, chevrons and the star-before-text style.
#include "WidgetImages.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"

using widgets::colourNear;
using widgets::over;

namespace
{
juce::Colour withAlpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); }

// A text button with style properties, drawn by the window's look and feel.
struct StyledButton : widgets::Styled<juce::TextButton, StudioLookAndFeel>
{
    juce::TextButton& button = component;

    StyledButton (const juce::String& text, int w, int h, std::initializer_list<std::pair<const char*, juce::var>> props)
        : Styled (w, h)
    {
        button.setButtonText (text);
        for (const auto& [name, value] : props)
            button.getProperties().set (name, value);
    }
};

// Pixels of a colour, to tell which of two places holds a glyph.
int inArea (const juce::Image& img, juce::Rectangle<int> r, juce::Colour c) { return widgets::countNear (img, r, c, 40); }
} // namespace

TEST (StudioButtons, DisplayFieldShowsAccentTextAndEditedMark)
{
    StyledButton b ("Warm Pad", 240, 30, { { "lcd", true } });
    const auto img = b.image ("button-lcd");
    EXPECT_TRUE (colourNear (img, 20, 15, UiTheme::screenFill));
    EXPECT_TRUE (colourNear (img, 120, 0, UiTheme::wellEdge));
    EXPECT_GT (inArea (img, { 60, 0, 120, 30 }, UiTheme::cyan), 20);  // text inset by 2 h on both sides
    EXPECT_EQ (inArea (img, { 0, 0, 58, 30 }, UiTheme::cyan), 0);
    EXPECT_EQ (inArea (img, { 0, 0, 240, 30 }, UiTheme::amber), 0);

    b.button.getProperties().set ("edited", true);
    b.button.getProperties().set ("active", true);
    const auto edited = b.image ("button-lcd-edited");
    EXPECT_GT (inArea (edited, { 240 - 66, 0, 66, 30 }, UiTheme::amber), 10);  // mark 2.2 h wide at the right end
    // Active: the outline turns to the accent at alpha 0x8c.
    EXPECT_TRUE (colourNear (edited, 120, 0, over (widgets::canvas, withAlpha (UiTheme::cyan, 0x8c)), 4));
}

TEST (StudioButtons, StyleOrderDecidesWhenPropertiesCombine)
{
    // "lcd" comes before "clearX": a display, no cross.
    StyledButton both ("Name", 120, 30, { { "lcd", true }, { "clearX", true } });
    const auto img = both.image ("button-lcd-clear");
    EXPECT_TRUE (colourNear (img, 10, 15, UiTheme::screenFill));

    StyledButton clear ("", 30, 30, { { "clearX", true } });
    const auto cross = clear.image ("button-clear");
    EXPECT_TRUE (colourNear (cross, 15, 15, UiTheme::textMid, 40));  // the cross's centre
    EXPECT_TRUE (colourNear (cross, 15, 8, over (widgets::canvas, withAlpha (juce::Colours::white, 0x14)), 3));
    EXPECT_TRUE (colourNear (cross, 2, 2, widgets::canvas));
}

TEST (StudioButtons, BadgeIsATintedPillWithBoldText)
{
    StyledButton b ("NEW", 60, 20, { { "badge", true } });
    const auto img = b.image ("button-badge");
    EXPECT_TRUE (colourNear (img, 3, 10, over (widgets::canvas, withAlpha (UiTheme::cyan, 0x29)), 4));
    EXPECT_GT (inArea (img, { 6, 0, 48, 20 }, UiTheme::cyan.brighter (0.2f)), 5);
    EXPECT_TRUE (colourNear (img, 0, 0, widgets::canvas));  // rounded ends
}

TEST (StudioButtons, IconButtonsDrawUndoOrRedoArrows)
{
    // Undo's arrowhead sits upper left, redo's upper right; only "redo" is redo.
    const auto heads = [] (const juce::var& value, const juce::String& name)
    {
        StyledButton b ("Undo", 40, 40, { { "icon", value } });
        const auto img = b.image (name);
        return std::pair<int, int> (inArea (img, { 4, 4, 16, 16 }, UiTheme::textMid),
                                    inArea (img, { 20, 4, 16, 16 }, UiTheme::textMid));
    };
    const auto undo = heads ("undo", "button-undo");
    const auto redo = heads ("redo", "button-redo");
    const auto other = heads ("", "button-icon-empty");
    EXPECT_GT (undo.first, undo.second);
    EXPECT_GT (redo.second, redo.first);
    EXPECT_EQ (other, undo);

    StyledButton disabled ("Undo", 40, 40, { { "icon", "undo" } });
    disabled.button.setEnabled (false);
    const auto img = disabled.image ("button-undo-disabled");
    EXPECT_EQ (inArea (img, { 4, 4, 32, 32 }, UiTheme::textMid), 0);
}

TEST (StudioButtons, FavouriteStarFilledOnlyWhenOn)
{
    StyledButton b ("", 30, 30, { { "star", true } });
    const auto off = b.image ("button-star-off");
    EXPECT_TRUE (colourNear (off, 15, 15, widgets::canvas));
    EXPECT_EQ (inArea (off, { 0, 0, 30, 30 }, UiTheme::gold), 0);
    b.button.setToggleState (true, juce::dontSendNotification);
    const auto on = b.image ("button-star-on");
    EXPECT_TRUE (colourNear (on, 15, 15, UiTheme::gold));
}

TEST (StudioButtons, ToggleLightTextStripAndSegment)
{
    // A toggle keeps a strip of 0.62 h at its left for the light, lit or not.
    StyledButton t ("SYNC", 100, 30, {});
    t.button.setClickingTogglesState (true);
    const auto offImg = t.image ("button-toggle-off");
    const int lightX = (int) (0.48f * 29.0f + 0.5f);
    EXPECT_TRUE (colourNear (offImg, lightX, 15, juce::Colour (0xff2c333e)));
    t.button.setToggleState (true, juce::dontSendNotification);
    const auto onImg = t.image ("button-toggle-on");
    EXPECT_TRUE (colourNear (onImg, lightX, 15, UiTheme::cyan));
    EXPECT_GT (widgets::countNear (onImg, { 19, 0, 81, 30 }, juce::Colours::white, 30), 10);  // lit text is white
    EXPECT_EQ (widgets::countNear (onImg, { 0, 0, 19, 30 }, juce::Colours::white, 30), 0);

    // A segment is lit by its state though clicking does not toggle it, and has no light.
    StyledButton s ("POLY", 100, 30, { { "segment", true } });
    s.button.setToggleState (true, juce::dontSendNotification);
    const auto seg = s.image ("button-segment-on");
    EXPECT_FALSE (colourNear (seg, lightX, 15, UiTheme::cyan, 40));
    EXPECT_GT (widgets::countNear (seg, { 0, 0, 100, 30 }, juce::Colours::white, 30), 10);
    EXPECT_TRUE (colourNear (seg, 50, 0, over (over (widgets::canvas, juce::Colour (0xff181d25)),
                                                 withAlpha (UiTheme::cyan, 0xa6)), 16));

    // Without "segment" the same state is not lit: the text stays in textMid.
    StyledButton plain ("POLY", 100, 30, {});
    plain.button.setToggleState (true, juce::dontSendNotification);
    const auto unlit = plain.image ("button-plain");
    EXPECT_EQ (widgets::countNear (unlit, { 0, 0, 100, 30 }, juce::Colours::white, 30), 0);
    EXPECT_GT (widgets::countNear (unlit, { 0, 0, 100, 30 }, UiTheme::textMid, 30), 10);
}

TEST (StudioButtons, ChevronDirectionFollowsItsValue)
{
    const auto tipSide = [] (int v, const juce::String& name)
    {
        StyledButton b ("", 30, 30, { { "chevron", v } });
        const auto img = b.image (name);
        return std::pair<int, int> (inArea (img, { 8, 12, 7, 6 }, UiTheme::textMid),
                                    inArea (img, { 15, 12, 7, 6 }, UiTheme::textMid));
    };
    const auto right = tipSide (1, "button-chevron-right");
    const auto left = tipSide (-1, "button-chevron-left");
    EXPECT_GT (right.second, right.first);  // +1: the tip at the middle row is to the right
    EXPECT_GT (left.first, left.second);
}

TEST (StudioButtons, StarBeforeTextFilledByItsValue)
{
    StyledButton b ("Favourites", 140, 30, { { "iconStar", true } });
    const auto on = b.image ("button-iconstar-on");
    EXPECT_GT (widgets::countNear (on, { 0, 0, 140, 30 }, UiTheme::gold, 10), 10);
    EXPECT_GT (widgets::countNear (on, { 0, 0, 140, 30 }, UiTheme::textHi, 30), 10);
    b.button.getProperties().set ("iconStar", false);
    const auto off = b.image ("button-iconstar-off");
    EXPECT_EQ (widgets::countNear (off, { 0, 0, 140, 30 }, UiTheme::gold, 10), 0);
}

TEST (StudioButtons, TextFontsFollowTheButtonHeight)
{
    StudioLookAndFeel lnf;
    juce::TextButton b ("x");
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (b, 30).getHeight(), 0.46f * 30.0f);
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (b, 10).getHeight(), 9.0f);   // 8 at least, and the theme's 9
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (b, 100).getHeight(), 32.0f);
    b.getProperties().set ("lcd", true);
    EXPECT_FLOAT_EQ (lnf.getTextButtonFont (b, 40).getHeight(), 20.0f);
}
