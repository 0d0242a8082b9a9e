#pragma once

#include "library/PresetLibrary.h"

#include <vector>

// The order of the browser's Recent view while the user browses it. Every audition notes its
// preset as loaded, which moves it to the top of the library's recent list; re-sorting the rows
// at once would move the row under the pointer (the second click of a double click would land on
// another preset, the arrow keys would bounce between the top rows). So the view shows the recent
// list as it was when the view was entered or the browser opened, until one of those happens again.
// The library itself records every load as it comes.
class HeldRecentOrder
{
public:
    // The next arrange takes the library's order afresh.
    void release() noexcept { held = false; }
    // True when an order is held and the library's has moved on since it was taken.
    bool isBehind (const PresetLibrary& library) const { return held && order != library.recent; }

    // Puts the rows (entry positions of the library) in the held order; takes the library's current
    // order first when none is held. Rows the held order does not know were loaded since it was
    // taken: they come first, in the library's order.
    void arrange (std::vector<int>& rows, const PresetLibrary& library);

private:
    juce::StringArray order;
    bool held = false;
};
