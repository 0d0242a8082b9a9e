// The sidebar's rows: headings, scope icons, category dots, labels and counts.
#include "library/BrowserSidebar.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

using namespace PaintHelpers;

namespace
{
// Four rounded squares in a box of side q at (x, y).
void fillGrid (juce::Graphics& g, float x, float y, float q)
{
    // The squares cover 0.04 to 0.42 and 0.58 to 0.96 of the side, which leaves equal margins and
    // a gap of 0.16 between them.
    const float side = 0.38f * q;
    for (const float dx : { 0.04f, 0.58f })
        for (const float dy : { 0.04f, 0.58f })
            g.fillRoundedRectangle (x + dx * q, y + dy * q, side, side, 0.25f * side);
}
} // namespace

void LibraryBrowser::Sidebar::paint (juce::Graphics& g)
{
    // A hoverIndex of -1 equals no position, so no row is then drawn as hovered.
    for (size_t i = 0; i < items.size(); ++i)
        paintItem (g, items[i], (int) i == hoverIndex);
}

void LibraryBrowser::Sidebar::paintItem (juce::Graphics& g, const Item& item, bool hovered) const
{
    const float s = fontScale;
    const auto b = item.bounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    if (item.header)
    {
        g.setColour (UiTheme::textLo);
        UiTheme::drawFitted (g, item.label, { x, y + 6.0f * s, w, juce::jmax (0.0f, h - 6.0f * s) }, juce::Justification::centredLeft,
                             9.5f * s, "Demi Bold", 0.16f);
        return;
    }

    // Selection wins over hover: a selected row under the pointer looks the same as one without
    // it.
    if (item.selected)
    {
        g.setColour (alpha (UiTheme::cyan, 0x1a));
        g.fillRoundedRectangle (b, 5.0f * s);
        g.setColour (UiTheme::cyan);
        // The bar is centred in the height, with 0.22 of it free above and 0.22 below.
        g.fillRoundedRectangle (x, y + 0.22f * h, 2.5f * s, 0.56f * h, 1.2f * s);
    }
    else if (hovered)
    {
        g.setColour (alpha (juce::Colours::white, 0x09));
        g.fillRoundedRectangle (b, 5.0f * s);
    }

    const float q = 13.0f * s;
    const juce::Rectangle<float> box (x + 12.0f * s, y + h * 0.5f - 6.5f * s, q, q);
    // Category rows with a number get a dot in the category's colour, dimmed to about a third when
    // the count is 0. The one with category -1 gets the grid below, as the scope for everything
    // does.
    if (item.isCategory && item.category >= 0)
    {
        g.setColour (UiTheme::categoryColour (item.category).withAlpha ((juce::uint8) (item.count != 0 ? 0xff : 0x59)));
        // 18.5 is the icon box's left edge of 12 plus half its side of 13, so dots and scope icons
        // share one centre line.
        fillDisc (g, { x + 18.5f * s, y + h * 0.5f }, 8.0f * s);
    }
    else if (item.isCategory)
    {
        g.setColour (item.selected ? UiTheme::cyan : UiTheme::textLo);
        fillGrid (g, box.getX() + s, box.getY() + s, 11.0f * s);
    }
    else
        paintScopeIcon (g, item, box);

    // Label and count share this width. At scale 1 a row 216 wide gives 172; a count 20 wide then
    // leaves 144 for the label, with 8 between the two. The clamps keep a very narrow row from
    // giving negative widths.
    const float c = juce::jmax (0.0f, juce::jmax (0.0f, w - 34.0f * s) - 10.0f * s);
    const auto countText = UiTheme::withThousands (item.count);
    const auto countFont = UiTheme::font (10.5f * s, "Medium", 0.02f);
    const float countW = countFont.getStringWidthFloat (countText);
    g.setFont (countFont);
    g.setColour (item.selected ? UiTheme::cyan : UiTheme::textLo);
    g.drawText (countText, juce::Rectangle<float> (x + 34.0f * s, y, c, h), juce::Justification::centredRight, false);

    // The order of the tests matters: an empty row that is not selected stays dim even under the
    // pointer.
    g.setColour (item.selected ? UiTheme::textHi : item.count == 0 ? UiTheme::textLo : hovered ? UiTheme::textHi : UiTheme::textMid);
    UiTheme::drawFitted (g, item.label, { x + 34.0f * s, y, juce::jmax (0.0f, c - 8.0f * s - countW), h },
                         juce::Justification::centredLeft, 12.5f * s, item.selected ? "Demi Bold" : "Medium", 0.01f);
}

void LibraryBrowser::Sidebar::paintScopeIcon (juce::Graphics& g, const Item& item, juce::Rectangle<float> box) const
{
    const float q = box.getWidth(), cx = box.getCentreX(), cy = box.getCentreY();
    const auto colour = item.selected ? UiTheme::cyan
                      : item.scope == PresetLibrary::scopeFavorites ? alpha (UiTheme::gold, 0xd9) : UiTheme::textLo;
    // The floor of 1 already applies at the default scale of 0.85, where q is 11.05 and 0.09 of it
    // is just under 1.
    const auto stroke = roundStroke (juce::jmax (0.09f * q, 1.0f));
    g.setColour (colour);
    switch (item.scope)
    {
        case PresetLibrary::scopeAll:
            fillGrid (g, box.getX(), box.getY(), q);
            break;
        case PresetLibrary::scopeFavorites:
        {
            const float outer = 0.58f * q;
            g.strokePath (star ({ cx, cy + 0.06f * outer }, outer, 0.45f * outer), stroke);
            break;
        }
        case PresetLibrary::scopeRecent:
        {
            const float d = 0.88f * q;
            juce::Path clock;
            clock.addEllipse (cx - d * 0.5f, cy - d * 0.5f, d, d);
            // One line from twelve o'clock to the centre and on to the lower right makes both
            // hands.
            clock.startNewSubPath (cx, cy - 0.3f * d);
            clock.lineTo (cx, cy);
            clock.lineTo (cx + 0.22f * d, cy + 0.1f * d);
            g.strokePath (clock, stroke);
            break;
        }
        case PresetLibrary::scopeFactory:
        {
            juce::Path diamond;
            diamond.addQuadrilateral (cx, cy - 0.46f * q, cx + 0.46f * q, cy, cx, cy + 0.46f * q, cx - 0.46f * q, cy);
            g.strokePath (diamond, stroke);
            fillDisc (g, { cx, cy }, 0.22f * q);
            break;
        }
        case PresetLibrary::scopeUser:
        {
            juce::Path person;
            const float head = 0.36f * q;
            person.addEllipse (cx - head * 0.5f, box.getY() + 0.26f * q - head * 0.5f, head, head);
            const float rx = 0.36f * q, ry = 0.38f * q;
            // JUCE measures arc angles clockwise from the top, so this is the upper half of an
            // ellipse centred on the box's bottom edge: the shoulders. The final true starts a new
            // sub-path, without which a line would join them to the head.
            person.addCentredArc (cx, box.getY() + q, rx, ry, 0.0f, -juce::MathConstants<float>::halfPi,
                                  juce::MathConstants<float>::halfPi, true);
            g.strokePath (person, stroke);
            break;
        }
        // Other scopes, such as an imported bank, show the first letter of their label in a frame.
        default:
        {
            const auto square = box.reduced (0.02f * q);
            juce::Path frame;
            frame.addRoundedRectangle (square, 0.22f * q);
            g.strokePath (frame, stroke);
            g.setFont (UiTheme::font (0.62f * q, "Bold", 0.0f));
            g.drawText (item.label.substring (0, 1).toUpperCase(), square.translated (0.0f, 0.02f * q), juce::Justification::centred, false);
            break;
        }
    }
}
