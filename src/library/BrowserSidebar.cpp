/*
 * Stacks the sidebar's rows and maps the pointer to them. resized gives each item its bounds,
 * which painting and itemAt then read, so new items have empty bounds and cannot be hit until it
 * has run.
 */
#include "library/BrowserSidebar.h"

void LibraryBrowser::Sidebar::resized()
{
    const float s = fontScale, W = (float) getWidth();
    float y = 10.0f * s;
    bool first = true;
    for (auto& item : items)
    {
        if (item.header)
        {
            // Only a heading that is not first gets the gap above. At scale 1 the first heading
            // starts at 10 and its first row at 38; after one row a second heading starts at 75.
            const float g = first ? 0.0f : 12.0f * s;
            item.bounds = { 14.0f * s, y + g, W - 28.0f * s, 26.0f * s };
            y += g + 28.0f * s;
        }
        else
        {
            item.bounds = { 8.0f * s, y, W - 16.0f * s, 25.0f * s };
            y += 25.0f * s;
        }
        first = false;
    }
}

int LibraryBrowser::Sidebar::itemAt (juce::Point<float> p) const
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& b = items[i].bounds;
        // Right and bottom edges are excluded, so a point on the edge between two rows belongs to
        // the lower one.
        if (! items[i].header && p.x >= b.getX() && p.y >= b.getY() && p.x < b.getRight() && p.y < b.getBottom())
            return (int) i;
    }
    return -1;
}

void LibraryBrowser::Sidebar::mouseMove (const juce::MouseEvent& e)
{
    const int i = itemAt (e.position);
    if (i != hoverIndex)
    {
        hoverIndex = i;
        repaint();
    }
}

void LibraryBrowser::Sidebar::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex != -1)
    {
        hoverIndex = -1;
        repaint();
    }
}

void LibraryBrowser::Sidebar::mouseDown (const juce::MouseEvent& e)
{
    const int i = itemAt (e.position);
    if (i >= 0 && onItemClicked)
    {
        const Item copy = items[(size_t) i];  // the browser rebuilds the rows while it acts
        onItemClicked (copy);
    }
}
