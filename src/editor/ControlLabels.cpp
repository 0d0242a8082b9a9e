/*
 * Works out the room for text around controls: caption widths from the spacing of their centres,
 * and gaps from the window scale. Both gap functions compare the design height with the height
 * really drawn, and leave the design's gap only where the minimum font height takes over.
 */
#include "editor/ControlLabels.h"

#include "editor/UiTheme.h"

#include <cmath>
#include <cstdlib>

std::vector<juce::Rectangle<int>> fitControlLabelBoxes (const std::vector<juce::Rectangle<int>>& wanted, int gap)
{
    std::vector<juce::Rectangle<int>> boxes;
    boxes.reserve (wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
    {
        const auto a = wanted[i];
        int width = a.getWidth();
        for (size_t j = 0; j < wanted.size(); ++j)
        {
            const auto b = wanted[j];
            const int distance = std::abs (b.getCentreX() - a.getCentreX());
            // Boxes on one centre are alternatives shown one at a time (rate or note value).
            if (j == i || distance == 0 || a.getY() >= b.getBottom() || b.getY() >= a.getBottom())
                continue;
            // Measured between wanted boxes, not ones already narrowed, so their order does not
            // matter. Centres 40 apart with a gap of 4 allow 36; centres closer than the gap give
            // 0.
            width = juce::jmin (width, juce::jmax (0, distance - gap));
        }
        boxes.push_back (a.withSizeKeepingCentre (width, a.getHeight()));
    }
    return boxes;
}

int captionGap (float s)
{
    const float designHeight = 9.5f * s;  // the captions' text height in design units
    const float drawnHeight = juce::jmax (UiTheme::minimumFontHeight, designHeight);
    const int designGap = juce::jmax (2, juce::roundToInt (4.0f * s));
    if (drawnHeight <= designHeight)
        return designGap;
    return juce::jmax (designGap, (int) std::ceil (drawnHeight * 2.0f / 3.0f));
}

int labelRoomBeside (float s, float designHeight)
{
    const float drawnHeight = juce::jmax (UiTheme::minimumFontHeight, designHeight * s);
    if (drawnHeight <= designHeight * s)
        return 1;
    // Rounded up: a drawn height of 10 keeps 4 pixels.
    return (int) std::ceil (drawnHeight / 3.0f);
}
