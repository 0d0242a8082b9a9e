/*
 * Builds the three display orders of a preset list as stable sorts of entry positions over keys
 * computed once beforehand, so numbers of up to ten digits inside names sort by value and entries
 * with equal keys keep their list order.
 */
#include "library/PresetOrder.h"

#include "library/PresetLibrary.h"

#include <algorithm>
#include <numeric>

std::string naturalKey (const juce::String& text)
{
    const std::string lower = text.toLowerCase().toStdString();
    std::string key;
    key.reserve (lower.size() + 16);
    for (size_t i = 0; i < lower.size();)
    {
        if (lower[i] < '0' || lower[i] > '9')
        {
            key += lower[i++];
            continue;
        }
        size_t end = i;
        while (end < lower.size() && lower[end] >= '0' && lower[end] <= '9')
            ++end;
        // Stops at the last digit of the run, so "000" keeps one zero and gets the same key as
        // "0"; for "007" one digit is left and nine zeros go before it.
        size_t first = i;
        while (first + 1 < end && lower[first] == '0')
            ++first;
        const size_t digits = end - first;
        if (digits <= 9)
            key.append (10 - digits, '0');
        key.append (lower, first, digits);
        i = end;
    }
    return key;
}

void PresetLibrary::computeSortRanks (const std::vector<Entry>& list, std::vector<std::vector<int>>& ranks)
{
    const size_t n = list.size();
    std::vector<std::string> nameKeys (n), bankKeys (n);
    for (size_t i = 0; i < n; ++i)
    {
        nameKeys[i] = naturalKey (list[i].name);
        // The byte 1 sorts below printable characters, so bank "Ab" with whatever folder comes
        // before bank "Ab 2".
        bankKeys[i] = naturalKey (list[i].bank) + '\x01' + list[i].folder.toStdString();
    }

    ranks.resize (3);
    for (auto& r : ranks)
    {
        r.resize (n);
        // Positions are written afresh, so ranks may arrive holding the orders of an older list.
        std::iota (r.begin(), r.end(), 0);
    }

    std::stable_sort (ranks[0].begin(), ranks[0].end(), [&] (int a, int b) { return nameKeys[(size_t) a] < nameKeys[(size_t) b]; });
    std::stable_sort (ranks[1].begin(), ranks[1].end(), [&] (int a, int b)
    {
        const auto& ea = list[(size_t) a];
        const auto& eb = list[(size_t) b];
        if (ea.kind != eb.kind)
            return ea.kind < eb.kind;
        if (const int c = bankKeys[(size_t) a].compare (bankKeys[(size_t) b]); c != 0)
            return c < 0;
        return nameKeys[(size_t) a] < nameKeys[(size_t) b];
    });
    std::stable_sort (ranks[2].begin(), ranks[2].end(), [&] (int a, int b)
    {
        const auto ca = list[(size_t) a].category, cb = list[(size_t) b].category;
        if (ca != cb)
            return ca < cb;
        return nameKeys[(size_t) a] < nameKeys[(size_t) b];
    });
}
