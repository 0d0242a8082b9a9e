// The previous and next buttons: a step through the browser's filtered list when it has one,
// else through the whole library in the browser's order, else through the factory names.
#include "editor/PluginEditor.h"

#include "editor/UiTheme.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
// (p + delta) mod n, always in 0..n-1.
int wrapped (int p, int delta, int n)
{
    // In C++ the remainder keeps the sign of the left operand, hence the added n. Stepping back
    // from the first of five gives -1 % 5 = -1, then -1 + 5 = 4, the last one. n must be above
    // zero, so callers rule out empty lists first.
    return ((p + delta) % n + n) % n;
}

// Returns a position in the list, not an entry index, and -1 if the entry is not in it.
int positionOf (const std::vector<int>& indices, int entryIndex)
{
    const auto it = std::find (indices.begin(), indices.end(), entryIndex);
    return it == indices.end() ? -1 : (int) (it - indices.begin());
}
} // namespace

void CorvelleAudioProcessorEditor::stepPreset (int delta)
{
    // target stays -1 until a list has supplied an entry; inList records that it was the filtered
    // one, which decides whether a position label is shown at the end.
    const int current = library.indexOfId (currentPresetId());
    bool inList = false;
    int target = -1;

    if (browser->result.filtersActive)
    {
        // A dirty browser holds an outdated result, so it is refreshed before its indices are
        // searched.
        if (browser->dirty)
            browser->refresh (true);
        const auto& rows = browser->result.indices;
        const int p = positionOf (rows, current);
        // If the filtered list does not contain the current preset, target stays -1 and the whole
        // library is used below.
        if (p >= 0)
        {
            target = rows[(size_t) wrapped (p, delta, (int) rows.size())];
            inList = true;
        }
    }

    if (target < 0)
    {
        // Only the sort mode is copied from the browser; scope, folder and tags stay at their
        // defaults, so they do not narrow this list.
        PresetLibrary::Query all;
        all.sortMode = browser->query.sortMode;
        const auto indices = library.filter (all).indices;
        if (indices.empty())
            return stepFactoryPreset (delta);
        const int p = positionOf (indices, current);
        // With no current position, a step forward starts at the first entry and a step back at
        // the last.
        target = p >= 0 ? indices[(size_t) wrapped (p, delta, (int) indices.size())] : (delta > 0 ? indices.front() : indices.back());
    }

    // A failed load leaves the browser's selection, the label and the status message as they were.
    if (! loadLibraryEntry (target))
        return;
    if (browser->isVisible())
    {
        // The row is looked up after the refresh, so that it belongs to the list now shown.
        if (browser->dirty)
            browser->refresh (true);
        browser->selectRowSilently (browser->rowOfEntry (target), true);
        browser->updateDetails (false);
        browser->list.repaint();
    }
    if (! inList)
        return;
    // The label and the message are set before the two updates that display them, so both appear
    // at once instead of on a later timer tick.
    positionLabel = listPositionLabel (target);
    setStatusMessage (positionLabel);
    updateStatusContext();
    updatePresetBar();
}

juce::String CorvelleAudioProcessorEditor::listPositionLabel (int entryIndex) const
{
    const auto& result = browser->result;
    const auto& query = browser->query;
    const auto& parsed = result.parsedQuery;
    auto label = juce::String (positionOf (result.indices, entryIndex) + 1) + " / " + UiTheme::withThousands ((int) result.indices.size());

    juce::StringArray words;
    switch (query.scope)
    {
        case PresetLibrary::scopeFavorites: words.add ("Favorites"); break;
        case PresetLibrary::scopeRecent: words.add ("Recent"); break;
        case PresetLibrary::scopeFactory: words.add ("Factory"); break;
        case PresetLibrary::scopeUser: words.add ("User"); break;
        case PresetLibrary::scopeBank: words.add (query.scopeBank); break;
        default: break;
    }
    if (query.folder.isNotEmpty())
        words.add (query.folder);
    // A category set in the query itself wins over one parsed from the search text; if both are
    // negative, none is named.
    const int category = query.category >= 0 ? query.category : parsed.category;
    if (category >= 0)
        words.add (PresetLibrary::getCategoryName (category));
    if (parsed.bank.isNotEmpty() && ! words.contains (parsed.bank))
        words.add (parsed.bank);
    if (parsed.favoritesOnly && ! words.contains ("Favorites"))
        words.add ("Favorites");
    // Tags from both sources are merged bit by bit, so a tag set in both is named once: masks 1
    // and 5 give 5, which adds the names for 1 and 4.
    for (int bit = 0; bit < 14; ++bit)
        if (((query.tagMask | parsed.tags) >> bit) & 1)
            words.add (PresetLibrary::getTagName (1 << bit));
    if (! parsed.words.isEmpty())
        words.add (juce::String::fromUTF8 ("\xe2\x80\x9c") + parsed.words.joinIntoString (" ") + juce::String::fromUTF8 ("\xe2\x80\x9d"));

    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    if (! words.isEmpty())
        label << dot << words.joinIntoString (dot);
    return label;
}

void CorvelleAudioProcessorEditor::stepFactoryPreset (int delta)
{
    const int n = factoryNames.size();
    if (n == 0)
        return;
    const int i = factoryNames.indexOf (processor.getCurrentPresetName());
    // A current name that is not a factory name gives i = -1, and the step then starts at one end
    // of the list.
    const int target = i >= 0 ? wrapped (i, delta, n) : (delta > 0 ? 0 : n - 1);
    runUndoable ("Load", {}, true, [this, target] {
        if (! processor.loadFactoryPreset (target))
            return false;
        // The id is set only after the load has succeeded, so a failed load keeps the previous
        // preset's id.
        setCurrentPresetId ("factory:" + factoryNames[target]);
        return true;
    }, true);
}
