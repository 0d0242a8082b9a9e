// The browser's rebuild from its query: search, sidebar rows, chips, bank box, selection, scroll.
#include "library/LibraryBrowser.h"

#include "editor/UiTheme.h"
#include "library/BrowserChipBar.h"
#include "library/BrowserSearchEditor.h"
#include "library/BrowserSidebar.h"

// Runs the query once and feeds the single Result to the sidebar, chips, bank box and list. The
// helpers read the member result, so it has to be replaced before they are called.
void LibraryBrowser::refresh (bool keepScroll)
{
    // Kept as an id, since the new result can hold the same entry on another row or not at all.
    const auto keptId = selectedId;
    currentIndex = library.indexOfId (currentId);
    result = library.filter (query);
    // Has to follow filter(), whose indices it receives, and come before restoreSelection updates
    // the list.
    if (query.scope == PresetLibrary::scopeRecent)
        recentOrder.arrange (result.indices, library);
    else
        recentOrder.release();
    dirty = false;

    refreshSidebar();
    refreshChips();
    refreshBankBox();
    restoreSelection (keptId, keepScroll);

    // An empty list without a filter has nothing to clear, so the button needs both conditions.
    clearFiltersButton.setVisible (result.indices.empty() && result.filtersActive);
    // filter() skips init patches, so they are left out here too: 1,000 entries with 1 init patch
    // are announced as 999.
    const int shownTotal = (int) library.entries.size() - library.initCount;
    searchBox->setTextToShowWhenEmpty ("Search " + UiTheme::withThousands (shownTotal) + " presets" + juce::String::fromUTF8 ("\xe2\x80\xa6"),
                                       UiTheme::textLo);
    updateDetails (false);
    list.repaint();
    repaint();
}

void LibraryBrowser::refreshSidebar()
{
    std::vector<Sidebar::Item> items;
    const auto heading = [] (const char* label)
    {
        Sidebar::Item h;
        h.header = true;
        h.label = label;
        return h;
    };
    items.push_back (heading ("LIBRARY"));
    for (const auto& li : result.libraryItems)
    {
        Sidebar::Item it;
        it.label = li.label;
        it.count = li.count;
        it.scope = li.kind;
        it.bank = li.id;
        // The fixed rows have an empty id, so they match only while scopeBank is empty too; bank
        // rows share one kind and are told apart by their id.
        it.selected = li.kind == query.scope && li.id == query.scopeBank;
        items.push_back (it);
    }
    items.push_back (heading ("CATEGORY"));
    // Row -1 is "All categories". The tests on c < 0 also keep -1 from being used as an index into
    // categoryCounts.
    for (int c = -1; c < PresetLibrary::numCategories; ++c)
    {
        Sidebar::Item it;
        it.label = c < 0 ? juce::String ("All categories") : PresetLibrary::getCategoryName (c);
        it.count = c < 0 ? result.total : result.categoryCounts[c];
        it.isCategory = true;
        it.category = c;
        // Follows the clicked category only; one typed into the search box appears as a chip
        // instead.
        it.selected = c < 0 ? query.category < 0 : query.category == c;
        items.push_back (it);
    }
    sidebar->fontScale = fontScale;
    sidebar->items = std::move (items);
    sidebar->resized();
    sidebar->repaint();
}

// Builds the typed filters first, in typing order, then the tag chips at fixed places. Style 2
// marks a filter from the text, 1 a tag set in the mask, 0 a tag that is off. For a typed chip,
// value is an index into recognised; otherwise it is the tag bit.
void LibraryBrowser::refreshChips()
{
    std::vector<ChipBar::Chip> chips;
    const auto& recognised = result.parsedQuery.recognised;
    for (size_t i = 0; i < recognised.size(); ++i)
    {
        const auto& f = recognised[i];
        if (f.kind == PresetLibrary::tagFilter)
            continue;
        ChipBar::Chip chip;
        chip.label = f.label;
        chip.colour = f.kind == PresetLibrary::categoryFilter ? UiTheme::categoryColour (f.value)
                    : f.kind == PresetLibrary::favoritesFilter ? UiTheme::gold : UiTheme::cyan;
        chip.style = 2;
        chip.fromText = true;
        chip.value = (int) i;
        chips.push_back (chip);
    }
    // Covers the bits 1 to 8192, the same ones that tagWords() in the search can yield.
    for (int b = 0; b < 14; ++b)
    {
        const int tag = 1 << b;
        ChipBar::Chip chip;
        chip.label = PresetLibrary::getTagName (tag);
        chip.colour = UiTheme::cyan;
        chip.value = tag;
        for (size_t i = 0; i < recognised.size(); ++i)
            if (recognised[i].kind == PresetLibrary::tagFilter && recognised[i].value == tag)
            {
                chip.style = 2;
                chip.fromText = true;
                chip.value = (int) i;
            }
        // A tag that is both typed and set in the mask is shown as typed.
        if (! chip.fromText)
            chip.style = (query.tagMask & tag) != 0 ? 1 : 0;
        chips.push_back (chip);
    }
    chipBar->fontScale = fontScale;
    chipBar->chips = std::move (chips);
    chipBar->layout();
    chipBar->repaint();
}

void LibraryBrowser::refreshBankBox()
{
    const auto& folders = result.folders;
    // Item k has id k + 2, as id 1 is "All banks": a folder at k = 3 gives 5. A folder not in the
    // list gives 1.
    const auto chosenIn = [this] (const std::vector<std::pair<juce::String, int>>& items)
    {
        int id = 1;
        for (size_t k = 0; k < items.size(); ++k)
            if (items[k].first == query.folder)
                id = (int) k + 2;
        return id;
    };

    // The comparison covers the counts as well, because they are part of the item texts.
    if (bankItems == folders && bankBox.getNumItems() > 0)
    {
        bankBox.setSelectedId (chosenIn (bankItems), juce::dontSendNotification);
        return;
    }

    bankItems = folders;
    bankBox.clear (juce::dontSendNotification);
    bankBox.addItem ("All banks", 1);
    for (size_t k = 0; k < bankItems.size(); ++k)
        bankBox.addItem (bankItems[k].first + "  (" + UiTheme::withThousands (bankItems[k].second) + ")", (int) k + 2);
    int chosen = chosenIn (bankItems);
    // The chosen folder has no match under the other filters, so it gets a row of its own to keep
    // the choice visible. With three folders (ids 2 to 4) it gets id 5.
    if (query.folder.isNotEmpty() && chosen == 1)
    {
        chosen = (int) bankItems.size() + 2;
        bankBox.addItem (query.folder + "  (0)", chosen);
        bankItems.push_back ({ query.folder, 0 });
    }
    bankBox.setSelectedId (chosen, juce::dontSendNotification);
    bankBox.setEnabled (! bankItems.empty());
    bankBox.setTooltip (chosen >= 2 ? "Bank: " + bankBox.getText() : juce::String ("Show only one bank of the selected library"));
}

void LibraryBrowser::restoreSelection (const juce::String& keptId, bool keepScroll)
{
    // Marks the selection changes below as coming from the rebuild; it must be lowered again on
    // the way out.
    silentSelection = true;
    list.updateContent();
    int keptRow = -1;
    // Goes from id to entry index to row; a negative row means the entry is not shown, and its id
    // is then dropped.
    if (keptId.isNotEmpty())
        keptRow = rowOfEntry (library.indexOfId (keptId));
    if (keptRow >= 0)
        list.selectRow (keptRow, true, true);
    else
    {
        list.deselectAllRows();
        selectedId.clear();
    }

    if (! keepScroll)
    {
        if (keptRow >= 0)
            list.scrollToEnsureRowIsOnscreen (keptRow);
        else
            list.setVerticalPosition (0.0);
    }
    silentSelection = false;
}
