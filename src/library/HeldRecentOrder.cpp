/*
 * Sorts rows by their place in a copy of the recent list, kept until release.
 */
#include "library/HeldRecentOrder.h"

#include <algorithm>

void HeldRecentOrder::arrange (std::vector<int>& rows, const PresetLibrary& library)
{
    if (! held)
    {
        order = library.recent;
        held = true;
    }
    const auto place = [&] (int entry)
    {
        if (entry < 0 || entry >= (int) library.entries.size())
            return -1;
        return order.indexOf (library.entries[(size_t) entry].id);
    };
    // Unknown rows have place -1 and come first; stability keeps their incoming order.
    std::stable_sort (rows.begin(), rows.end(), [&] (int a, int b) { return place (a) < place (b); });
}
