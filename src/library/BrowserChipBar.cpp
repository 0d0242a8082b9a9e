/*
 * Fits a row of chips into the bar's width, draws them and turns mouse input into chip clicks,
 * with one count chip standing in for those that do not fit. Layout sets the visible flags and
 * bounds that painting and hit testing then read, so it has to run again after the chips, the font
 * scale or the size change. A click on a chip and a choice in the count chip's menu both end in
 * the same callback, which gets a copy of the chip.
 */
#include "library/BrowserChipBar.h"

#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"
#include "editor/WindowMenus.h"

#include <cmath>

namespace
{
juce::Font chipFont (float s, bool plain) { return UiTheme::font (11.5f * s, plain ? "Medium" : "Demi Bold", 0.02f); }
} // namespace

float LibraryBrowser::ChipBar::plainTextWidth (const juce::String& text) const
{
    return chipFont (fontScale, true).getStringWidthFloat (text);
}

float LibraryBrowser::ChipBar::chipWidth (const Chip& chip) const
{
    const float h = 24.0f * fontScale;
    // A removable chip is wider by 0.45 of its height. At scale 1, h is 24, so a label 50 wide
    // gives ceil(50 + 22.8 + 10.8) = 84, against 73 for the other styles.
    const float extra = chip.style == 2 ? 0.45f * h : 0.0f;
    return std::ceil (chipFont (fontScale, chip.style == 0).getStringWidthFloat (chip.label) + 0.95f * h + extra);
}

std::pair<float, int> LibraryBrowser::ChipBar::place (float width)
{
    const float s = fontScale, h = 24.0f * s, y = ((float) getHeight() - h) * 0.5f;
    float x = 0.0f;
    int hidden = 0;
    // Active filters first, then the plain tag chips.
    for (const bool plainPass : { false, true })
        for (auto& chip : chips)
        {
            if ((chip.style == 0) != plainPass)
                continue;
            const float w = chipWidth (chip);
            // A chip that does not fit leaves the pen where it is and the loop goes on, so a
            // narrower chip later in the order may still take the space.
            chip.visible = x + w <= width;
            if (chip.visible)
            {
                chip.bounds = { x, y, w, h };
                x += w + 6.0f * s;
            }
            else
                ++hidden;
        }
    return { x, hidden };
}

void LibraryBrowser::ChipBar::layout()
{
    const float s = fontScale, h = 24.0f * s, W = (float) getWidth();
    // The first try uses the full width; room for the count chip is given up only when something
    // has to be hidden.
    if (place (W).second == 0)
    {
        overflowBounds = {};
        hiddenCount = 0;
        return;
    }
    const float reserve = std::ceil (0.95f * h + plainTextWidth ("+00"));
    // The pen already includes the gap after the last chip, so the count chip starts right at x.
    // Taking one gap and the reserve off the width keeps a count of up to two digits inside the
    // bar.
    const auto [x, hidden] = place (W - reserve - 6.0f * s);
    overflowText = "+" + juce::String (hidden);
    overflowBounds = { x, ((float) getHeight() - h) * 0.5f, std::ceil (0.95f * h + plainTextWidth (overflowText)), h };
    hiddenCount = hidden;
}

void LibraryBrowser::ChipBar::paint (juce::Graphics& g)
{
    const float textHeight = 11.5f * fontScale;
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i].visible)
            StudioLookAndFeel::drawChip (g, chips[i].bounds, chips[i].label, chips[i].colour,
                                         (StudioLookAndFeel::ChipStyle) juce::jlimit (0, 2, chips[i].style),
                                         (int) i == hoverIndex, textHeight);
    if (hiddenCount > 0)
        StudioLookAndFeel::drawChip (g, overflowBounds, overflowText, UiTheme::cyan, StudioLookAndFeel::ChipStyle::plain,
                                     hoverIndex == overflowIndex, textHeight);
}

int LibraryBrowser::ChipBar::chipAt (juce::Point<float> p) const
{
    for (size_t i = 0; i < chips.size(); ++i)
        if (chips[i].visible && chips[i].bounds.contains (p))
            return (int) i;
    return hiddenCount > 0 && overflowBounds.contains (p) ? overflowIndex : -1;
}

void LibraryBrowser::ChipBar::mouseMove (const juce::MouseEvent& e)
{
    const int hit = chipAt (e.position);
    if (hit == hoverIndex)
        return;
    hoverIndex = hit;
    repaint();
    // The count chip's index is positive too, so it also gets the pointing hand.
    setMouseCursor (hit >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void LibraryBrowser::ChipBar::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex == -1)
        return;
    hoverIndex = -1;
    repaint();
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void LibraryBrowser::ChipBar::mouseDown (const juce::MouseEvent& e)
{
    const int hit = chipAt (e.position);
    if (hit == overflowIndex)
        showOverflowMenu();
    else if (hit >= 0 && onChipClicked)
    {
        const Chip copy = chips[(size_t) hit];  // the browser replaces the chips while it acts
        onChipClicked (copy);
    }
}

void LibraryBrowser::ChipBar::showOverflowMenu()
{
    juce::PopupMenu menu;
    // Item ids are the chip index plus one, because a menu closed without a choice reports 0.
    // Active filters appear ticked.
    for (size_t i = 0; i < chips.size(); ++i)
        if (! chips[i].visible)
            menu.addItem ((int) i + 1, chips[i].label, true, chips[i].style != 0);
    // The menu answers later, when the bar may already be deleted; the safe pointer is null by
    // then.
    juce::Component::SafePointer<ChipBar> safe (this);
    WindowMenus::show (menu, *this, juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (overflowBounds.toNearestInt())),
                       [safe] (int result)
                       {
                           if (safe != nullptr)
                               safe->menuChosen (result);
                       });
}

void LibraryBrowser::ChipBar::menuChosen (int result)
{
    if (result <= 0 || (size_t) result > chips.size() || ! onChipClicked)
        return;
    const Chip copy = chips[(size_t) result - 1];
    onChipClicked (copy);
}
