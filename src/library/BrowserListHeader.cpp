/*
 * Derives the column positions from the header's width and turns a click on a title into a sort
 * order for the browser's query, its sort box and its list.
 */
#include "library/BrowserListHeader.h"

LibraryBrowser::ListHeader::Columns LibraryBrowser::ListHeader::columns() const
{
    Columns c;
    // The right-hand columns are measured back from the right edge and the name takes the rest: if
    // r returned its argument, a width of 900 would give format 822, bank 626 and category 498.
    c.name = browser.r (40);
    c.format = getWidth() - browser.r (64) - browser.r (14);
    c.bank = c.format - browser.r (196);
    c.category = c.bank - browser.r (128);
    return c;
}

void LibraryBrowser::ListHeader::mouseDown (const juce::MouseEvent& e)
{
    const auto c = columns();
    const int x = e.x;
    int mode = -1;
    if (x >= c.name && x < c.category)
        mode = PresetLibrary::sortByName;
    else if (x >= c.category && x < c.bank)
        mode = PresetLibrary::sortByCategory;
    else if (x >= c.bank && x < c.format)
        mode = PresetLibrary::sortByBank;
    if (mode < 0)
        return;
    browser.query.sortMode = mode;
    // Box ids are the mode plus one; without a notification sortChanged does not refresh a second
    // time.
    browser.sortBox.setSelectedId (mode + 1, juce::dontSendNotification);
    browser.refresh (false);
    repaint();
}
