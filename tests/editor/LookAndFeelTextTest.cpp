// Text fields, menus, combo boxes, scrollbars, tooltips, the preset display and the browser chips.
#include "WidgetImages.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"

using widgets::colourNear;
using widgets::over;

namespace
{
// The cast picks JUCE's 0 to 255 overload of withAlpha. A plain int would be ambiguous between
// that one and the float overload taking 0 to 1.
juce::Colour withAlpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); }

// Fixes the look-and-feel argument, so each test names only the component it paints.
template <typename ComponentType>
using Styled = widgets::Styled<ComponentType, StudioLookAndFeel>;
} // namespace

// One editor is painted three times and its state carries over, so the read-only image still has
// the "search" property set. A new check that needs a plain field must come before that property
// or use its own editor.
TEST (StudioTextField, WellOutlineShadeAndSearchGlass)
{
    Styled<juce::TextEditor> t (200, 30);
    const auto plain = t.image ("text-field");
    EXPECT_TRUE (colourNear (plain, 100, 15, UiTheme::wellFill));
    EXPECT_TRUE (colourNear (plain, 100, 0, UiTheme::wellEdge));
    // The inner top shade, 1 high at y 0.5: over the fill in the first full row.
    EXPECT_TRUE (colourNear (plain, 100, 1, over (UiTheme::wellFill, withAlpha (juce::Colours::black, 0x26)), 4));
    // Baseline for the search glass: with no textLo in the left 30 pixels now, pixels of that
    // colour found after "search" is set must come from the glass.
    EXPECT_EQ (widgets::countNear (plain, { 0, 0, 30, 30 }, UiTheme::textLo, 30), 0);

    t.component.getProperties().set ("search", true);
    const auto search = t.image ("text-field-search");
    EXPECT_GT (widgets::countNear (search, { 5, 5, 20, 20 }, UiTheme::textLo, 40), 5);

    // Read-only never shows the focused outline; without focus it is the normal outline.
    t.component.setReadOnly (true);
    const auto readOnly = t.image ("text-field-readonly");
    EXPECT_TRUE (colourNear (readOnly, 100, 0, UiTheme::wellEdge));
}

TEST (StudioComboBox, WellArrowMarkerFontAndLabel)
{
    Styled<juce::ComboBox> c (150, 30);
    c.component.addItem ("Saw", 1);
    c.component.setSelectedId (1, juce::dontSendNotification);
    const auto img = c.image ("combo");
    // The 16.8 high text, centred in 30, spans about y 6.6 to 23.4, so y 25 samples bare fill
    // below it.
    EXPECT_TRUE (colourNear (img, 80, 25, UiTheme::wellFill));
    EXPECT_TRUE (colourNear (img, 80, 0, UiTheme::wellEdge));
    // The open arrow at about x = w' - 0.48 h', in the arrow colour at alpha 0xcc while idle.
    const auto arrowColour = over (UiTheme::wellFill, withAlpha (UiTheme::cyan, 0xcc));
    // For a 150 by 30 box the formula gives about 150 - 14.4 = 135.6, inside the searched columns
    // 130 to 143.
    EXPECT_GT (widgets::countNear (img, { 130, 8, 14, 14 }, arrowColour, 25), 4);
    // The corner must hold no cyan before "marker" is set, otherwise the count after it would
    // prove nothing.
    EXPECT_EQ (widgets::countNear (img, { 140, 0, 10, 8 }, UiTheme::cyan, 10), 0);

    c.component.getProperties().set ("marker", true);
    const auto marked = c.image ("combo-marker");
    EXPECT_GT (widgets::countNear (marked, { 140, 0, 10, 8 }, UiTheme::cyan, 10), 3);

    // The label: x = max(hb / 3, 6), width w - hb - x, text in textHi, centred left.
    c.component.resized();
    // The label is reached through the box's children. The ASSERT below ends the test if none is
    // found, before the pointer is used.
    juce::Label* label = nullptr;
    for (auto* child : c.component.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    // With hb = 30, x = max(10, 6) = 10 and the width is 150 - 30 - 10 = 110.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (10, 0, 110, 30));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), UiTheme::textHi);
    EXPECT_FLOAT_EQ (label->getMinimumHorizontalScale(), 0.8f);

    // Font: the box height times "fontScale" (0.56 when absent), 8 to 36, never below the theme's 9.
    struct Case
    {
        int h;
        // A void value means the property is left unset, so the default factor applies.
        juce::var scale;
        float height;
    };
    // Worked through: 10 * 0.56 = 5.6 is raised to 8 and then to the theme's 9; 100 * 0.56 = 56 is
    // cut to 36; 30 * 0.56 = 16.8 and 30 * 0.4 = 12 pass unchanged.
    for (const auto& k : { Case { 10, {}, 9.0f }, Case { 100, {}, 36.0f }, Case { 30, {}, 16.8f }, Case { 30, 0.4, 12.0f } })
    {
        // A new box for each case keeps a "fontScale" from one case out of the next.
        juce::ComboBox box;
        box.setSize (100, k.h);
        if (! k.scale.isVoid())
            box.getProperties().set ("fontScale", k.scale);
        EXPECT_NEAR (c.lnf.getComboBoxFont (box).getHeight(), k.height, 1e-4) << k.h;
    }
}

TEST (StudioPopupMenu, BackgroundOutlineHeaderAndFonts)
{
    StudioLookAndFeel lnf;
    const auto img = widgets::draw (200, 100, [&] (juce::Graphics& g)
    {
        // The background has to be drawn first, since both calls paint into the same image and it
        // would cover the header text.
        lnf.drawPopupMenuBackground (g, 200, 100);
        lnf.drawPopupMenuSectionHeader (g, { 0, 10, 200, 24 }, "FILTERS");
    });
    widgets::keep (img, "popup-menu");
    // y 60 lies below the header, which takes rows 10 to 33, so only the background is sampled.
    EXPECT_TRUE (colourNear (img, 100, 60, lnf.findColour (juce::PopupMenu::backgroundColourId)));
    EXPECT_TRUE (colourNear (img, 0, 50, UiTheme::panelEdge));
    EXPECT_TRUE (colourNear (img, 199, 50, UiTheme::panelEdge));
    // Header text in textLo, bottom-left from x 12.
    EXPECT_GT (widgets::countNear (img, { 12, 10, 80, 22 }, UiTheme::textLo, 30), 5);
    // The strip starts at x 1 to leave out the outline in column 0 and ends at x 10, just short of
    // the text.
    EXPECT_EQ (widgets::countNear (img, { 1, 10, 10, 22 }, UiTheme::textLo, 30), 0);

    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 15.0f);
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedBackgroundColourId), withAlpha (UiTheme::cyan, 0x29));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::textColourId), UiTheme::textHi);
}

TEST (StudioScrollbar, ThinThumbOnlyNeverButtons)
{
    StudioLookAndFeel lnf;
    juce::ScrollBar bar (true);
    EXPECT_FALSE (lnf.areScrollbarButtonsVisible());
    EXPECT_EQ (lnf.getMinimumScrollbarThumbSize (bar), 24);
    const auto img = widgets::draw (10, 100, [&] (juce::Graphics& g)
    {
        // The thumb starts at 20 and is 60 long, so it spans 20 to 80; an inset of 2 at both ends
        // gives the 22 to 78 checked below. The last two flags are mouse over and mouse down.
        lnf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 60, false, false);
    });
    // Thumb 0.42 of the width, centred: x 2.9 .. 7.1, from y 22 to 78.
    EXPECT_TRUE (colourNear (img, 5, 50, over (widgets::canvas, withAlpha (juce::Colours::white, 0x26))));
    // Beside and above the thumb the bare canvas must show, so a painted track would fail here.
    EXPECT_TRUE (colourNear (img, 1, 50, widgets::canvas));
    EXPECT_TRUE (colourNear (img, 5, 15, widgets::canvas));
    const auto down = widgets::draw (10, 100, [&] (juce::Graphics& g)
    {
        lnf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 60, true, true);
    });
    EXPECT_TRUE (colourNear (down, 5, 50, over (widgets::canvas, withAlpha (juce::Colours::white, 0x57))));
    // At 0.62 the thumb spans x 1.9 to 8.1 and covers column 2 fully. The idle thumb starts at 2.9
    // and barely touches that column, so this pixel proves the widening.
    EXPECT_TRUE (colourNear (down, 2, 50, over (widgets::canvas, withAlpha (juce::Colours::white, 0x57))));  // 0.62 wide
    const auto none = widgets::draw (10, 100, [&] (juce::Graphics& g)
    {
        // A thumb size of 0 must leave the whole image unpainted.
        lnf.drawScrollbar (g, bar, 0, 0, 10, 100, true, 20, 0, false, false);
    });
    EXPECT_EQ (widgets::countPainted (none, none.getBounds()), 0);
}

TEST (StudioTooltip, BoundsOpenAwayFromTheCentreAndStayInside)
{
    StudioLookAndFeel lnf;
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const auto shortTip = lnf.getTooltipBounds ("Cutoff", { 100, 100 }, parent);
    // 27 is one line of 17 plus 10, the same sum that gives at least 78 for the four or more lines
    // of the long tip.
    EXPECT_EQ (shortTip.getHeight(), 27);
    // The mouse is in the upper-left quarter, so the tip opens 18 right of it and 18 below.
    EXPECT_EQ (shortTip.getPosition(), juce::Point<int> (118, 118));
    EXPECT_LT (shortTip.getWidth(), 100);

    const juce::String longText = juce::String::repeatedString ("A long description of a control. ", 12);
    const auto longTip = lnf.getTooltipBounds (longText, { 900, 700 }, parent);
    // The long text reaches the width limit of 320 and has to wrap, which the height check then
    // confirms.
    EXPECT_EQ (longTip.getWidth(), 320);
    EXPECT_GE (longTip.getHeight(), 17 * 4 + 10);
    // Lower-right quarter: above and to the left of the mouse.
    EXPECT_EQ (longTip.getRight(), 900 - 12);
    EXPECT_EQ (longTip.getBottom(), 700 - 8);

    // Never outside the parent; a parent smaller than the tip gives its own size.
    const auto edge = lnf.getTooltipBounds (longText, { 5, 795 }, parent);
    EXPECT_TRUE (parent.contains (edge));
    const juce::Rectangle<int> tiny (50, 50, 100, 40);
    // The result must equal the parent including its origin at 50, 50, not just its size.
    EXPECT_EQ (lnf.getTooltipBounds (longText, { 60, 60 }, tiny), tiny);

    const auto img = widgets::draw (200, 40, [&] (juce::Graphics& g) { lnf.drawTooltip (g, "Cutoff frequency", 200, 40); });
    widgets::keep (img, "tooltip");
    EXPECT_TRUE (colourNear (img, 5, 20, over (widgets::canvas, juce::Colour (0xf0141920))));
    EXPECT_TRUE (colourNear (img, 100, 0, UiTheme::panelEdge.brighter (0.2f), 4));
    EXPECT_GT (widgets::countNear (img, { 11, 5, 178, 30 }, UiTheme::textHi, 40), 10);
}

TEST (StudioPresetDisplay, DotNameSubtitleAndEditedMark)
{
    Styled<juce::TextButton> p (400, 40);
    p.component.setButtonText ("Warm Analog Pad");
    p.component.getProperties().set ("lcd", true);
    p.component.getProperties().set ("sub", juce::String::fromUTF8 ("Factory \xc2\xb7 Pad"));
    // The ARGB value does not fit a signed 32-bit int, and juce::var has no unsigned constructor,
    // hence the 64-bit cast.
    p.component.getProperties().set ("dot", (juce::int64) 0xffa08fff);
    const auto img = p.image ("preset-display");
    const float H = 40.0f;
    EXPECT_TRUE (colourNear (img, (int) (0.48f * H), 20, UiTheme::violet));               // category dot
    EXPECT_GT (widgets::countNear (img, { 35, 2, 200, 18 }, UiTheme::cyan, 30), 10);         // name in the accent
    EXPECT_GT (widgets::countNear (img, { 35, 23, 200, 14 }, UiTheme::textLo, 30), 5);       // subtitle
    // No amber anywhere before "edited" is set, so the amber counted later belongs to the mark.
    EXPECT_EQ (widgets::countNear (img, { 0, 0, 400, 40 }, UiTheme::amber, 30), 0);

    p.component.getProperties().set ("edited", true);
    p.component.getProperties().set ("reserveRight", 60);
    const auto edited = p.image ("preset-display-edited");
    // The mark starts 1.95 H left of the reserved margin and never enters it.
    const int right = 400 - 60 - (int) (0.15f * H);
    // right is 400 - 60 - 6 = 334 and 1.95 H is 78, so the mark is searched in columns 256 to 333.
    // The next check covers 335 to the right edge.
    EXPECT_GT (widgets::countNear (edited, { right - 78, 0, 78, 40 }, UiTheme::amber, 30), 10);
    EXPECT_EQ (widgets::countNear (edited, { right + 1, 0, 400 - right - 1, 40 }, UiTheme::amber, 30), 0);

    // No "dot": only a black glow over the display's face.
    p.component.getProperties().remove ("dot");
    const auto noDot = p.image ("preset-display-nodot");
    EXPECT_TRUE (colourNear (noDot, (int) (0.48f * H), 20, over (UiTheme::screenFill, withAlpha (juce::Colours::black, 0x40))));
}

TEST (StudioChips, PlainTintedAndRemovable)
{
    // Text, tint, size and font height stay fixed, so the images differ only by style and hover
    // state.
    const auto chip = [] (StudioLookAndFeel::ChipStyle style, bool hovered, const juce::String& name)
    {
        const auto img = widgets::draw (120, 24, [&] (juce::Graphics& g)
        {
            StudioLookAndFeel::drawChip (g, { 0.0f, 0.0f, 120.0f, 24.0f }, "Bass", UiTheme::mint, style, hovered, 11.5f);
        });
        widgets::keep (img, name);
        return img;
    };
    const auto plain = chip (StudioLookAndFeel::ChipStyle::plain, false, "chip-plain");
    EXPECT_TRUE (colourNear (plain, 14, 12, over (widgets::canvas, withAlpha (juce::Colours::white, 0x06))));
    EXPECT_TRUE (colourNear (plain, 60, 0, juce::Colour (0xff272e39), 20));
    EXPECT_GT (widgets::countNear (plain, { 10, 0, 100, 24 }, UiTheme::textMid, 30), 5);

    // This chip is drawn hovered, so the fill alpha and white text expected below hold for that
    // state.
    const auto tinted = chip (StudioLookAndFeel::ChipStyle::tinted, true, "chip-tinted");
    EXPECT_TRUE (colourNear (tinted, 14, 12, over (widgets::canvas, withAlpha (UiTheme::mint, 0x3d))));
    EXPECT_GT (widgets::countNear (tinted, { 10, 0, 100, 24 }, juce::Colours::white, 30), 5);

    // Removable: a cross at the right end (centre w - h/2 - 0.15 c).
    const auto removable = chip (StudioLookAndFeel::ChipStyle::removable, false, "chip-removable");
    EXPECT_GT (widgets::countNear (removable, { 100, 8, 10, 8 }, UiTheme::textHi, 90), 3);
    // The same area and tolerance on a chip without a cross must give nothing, which shows that
    // the pixels counted above are not label text.
    EXPECT_EQ (widgets::countNear (tinted, { 100, 8, 10, 8 }, UiTheme::textHi, 90), 0);

    // Narrower than 0.9 h: no room for text.
    const auto narrow = widgets::draw (30, 24, [] (juce::Graphics& g)
    {
        // The limit is 0.9 * 24 = 21.6, so a chip 20 wide falls just under it.
        StudioLookAndFeel::drawChip (g, { 0.0f, 0.0f, 20.0f, 24.0f }, "Bass", UiTheme::mint,
                                     StudioLookAndFeel::ChipStyle::plain, false, 11.5f);
    });
    // The count covers all 30 columns, so text spilling past the chip's right end at 20 would be
    // caught too.
    EXPECT_EQ (widgets::countNear (narrow, { 0, 0, 30, 24 }, UiTheme::textMid, 30), 0);
}
