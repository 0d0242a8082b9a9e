// The result list: rows, clicks, selection and the delayed audition of keyboard moves.
#include "library/LibraryBrowser.h"

#include "editor/Expiry.h"
#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"
#include "library/BrowserDetailsPanel.h"
#include "library/CategoryPill.h"

using namespace PaintHelpers;

// Rows go through two index steps: result.indices gives a library index, which then picks from
// library.entries. With indices {7, 3, 9}, row 2 means entries[9]. Both steps are range-checked,
// so a result listing an entry the library no longer has gives nullptr instead of a read past the
// end. The pointer leads into library.entries, so don't keep it across a change of that container.
const PresetLibrary::Entry* LibraryBrowser::entryForRow (int row) const
{
    if (row < 0 || (size_t) row >= result.indices.size())
        return nullptr;
    const int index = result.indices[(size_t) row];
    return index >= 0 && (size_t) index < library.entries.size() ? &library.entries[(size_t) index] : nullptr;
}

// The reverse of entryForRow, by linear search: with indices {7, 3, 9}, entry 3 is row 1. An entry
// the filters have left out gives -1, as does a negative index such as currentIndex before any
// preset is known.
int LibraryBrowser::rowOfEntry (int entryIndex) const
{
    if (entryIndex < 0)
        return -1;
    const auto it = std::find (result.indices.begin(), result.indices.end(), entryIndex);
    return it == result.indices.end() ? -1 : (int) (it - result.indices.begin());
}

int LibraryBrowser::getNumRows()
{
    return (int) result.indices.size();
}

void LibraryBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto* e = entryForRow (row);
    if (e == nullptr)
        return;
    const float s = fontScale, W = (float) width, h = (float) height;
    const bool hovered = row == hoverRow;
    // Compares library indices, not rows, so the mark follows the preset when the list is sorted
    // or filtered anew. The nullptr check above has already proved the row to be in range.
    const bool playing = result.indices[(size_t) row] == currentIndex;

    if (row % 2 == 1)
    {
        g.setColour (alpha (juce::Colours::white, 0x04));
        g.fillRect (0, 0, width, height);
    }
    const juce::Rectangle<float> plate (2.0f * s, 0.0f, juce::jmax (0.0f, W - 4.0f * s), h);
    if (rowIsSelected)
    {
        g.setColour (alpha (UiTheme::cyan, 0x1a));
        g.fillRoundedRectangle (plate, 4.0f * s);
        g.setColour (UiTheme::cyan);
        g.fillRoundedRectangle (2.0f * s, 0.18f * h, 2.5f * s, 0.64f * h, 1.2f * s);
    }
    else if (hovered)
    {
        g.setColour (alpha (juce::Colours::white, 0x09));
        g.fillRoundedRectangle (plate, 4.0f * s);
    }

    const float outer = 6.5f * s;
    const auto starShape = star ({ (float) r (8) + 12.5f * s, h * 0.5f + 0.06f * outer }, outer, 0.45f * outer);
    if (library.isFavorite (e->id))
    {
        g.setColour (UiTheme::gold);
        g.fillPath (starShape);
    }
    else
    {
        g.setColour (alpha (UiTheme::textLo, rowIsSelected || hovered ? 0xd9 : 0x52));
        g.strokePath (starShape, roundStroke (juce::jmax (1.0f, 1.1f * s)));
    }

    // Columns are placed from the right edge and the name gets what is left. At scale 1 and width
    // 800, bank starts at 722, folder at 526 and category at 398, leaving the name 348 from x =
    // 40. In a very narrow list nameW goes negative, hence the clamp where the name is drawn.
    const int xB = width - r (14) - r (64), xF = xB - r (196), xC = xF - r (128);
    float nameX = (float) r (40), nameW = (float) (xC - r (10) - r (40));
    if (playing)
    {
        g.setColour (UiTheme::cyan);
        const float heights[] = { 5.5f, 10.0f, 7.2f };
        // The bars share a baseline 5 units below the middle, so each top is the baseline minus
        // its height; the tallest, 10 units, ends up centred in the row.
        for (int k = 0; k < 3; ++k)
            g.fillRoundedRectangle ((float) r (40) + 4.0f * s * (float) k, h * 0.5f + 5.0f * s - heights[k] * s, 2.0f * s,
                                    heights[k] * s, 0.8f * s);
        const float shift = juce::jmin (nameW, 16.0f * s);
        nameX += shift;
        nameW -= shift;
    }

    g.setFont (UiTheme::font (13.0f * s, playing ? "Demi Bold" : "Medium", 0.0f));
    g.setColour (playing ? UiTheme::cyan : rowIsSelected ? juce::Colours::white : UiTheme::textHi);
    g.drawText (e->name, juce::Rectangle<float> (nameX, 0.0f, juce::jmax (0.0f, nameW), h), juce::Justification::centredLeft, true);

    drawCategoryPill (g, { (float) xC, h * 0.5f }, e->category, 18.0f * s, (float) (r (128) - r (12)), 10.0f * s);

    g.setFont (UiTheme::font (12.0f * s, "Medium", 0.0f));
    g.setColour (rowIsSelected ? UiTheme::textMid : UiTheme::textLo);
    g.drawText (e->folder.isEmpty() ? juce::String::fromUTF8 ("\xe2\x80\x94") : e->folder,
                juce::Rectangle<int> (xF, 0, r (196) - r (10), height), juce::Justification::centredLeft, true);

    g.setFont (UiTheme::font (9.5f * s, "Demi Bold", 0.12f));
    g.setColour (UiTheme::textLo);
    g.drawText (e->bank.toUpperCase(), juce::Rectangle<int> (xB, 0, r (64), height), juce::Justification::centredRight, false);
}

juce::String LibraryBrowser::getTooltipForRow (int row)
{
    const auto* e = entryForRow (row);
    if (e == nullptr)
        return {};
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7");
    auto text = e->name + "  " + dot + "  " + e->bank;
    if (e->folder.isNotEmpty())
        text << " / " << e->folder;
    return text + "  " + dot + "  Click: listen " + dot + " Double-click: load & close";
}

//==============================================================================
void LibraryBrowser::requestLoad (int entryIndex)
{
    ++loadToken;
    pendingLoad.cancel();
    if (callbacks.onLoad)
        callbacks.onLoad (entryIndex);
    updateDetails (false);
}

// The strip left of r(40) - r(4) belongs to the star: 34 - 3 = 31 pixels at scale 0.85. A click
// there toggles the favourite and loads nothing; anywhere else it loads at once, without the delay
// that keyboard moves get.
void LibraryBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    const auto* entry = entryForRow (row);
    if (entry == nullptr)
        return;
    if (e.x < r (40) - r (4))
    {
        library.setFavorite (entry->id, ! library.isFavorite (entry->id));
        return;
    }
    requestLoad (result.indices[(size_t) row]);
}

// JUCE reports the single click first, so the entry has often been loaded by now, and the
// currentIndex test avoids loading it twice. The star strip is excluded so that toggling a
// favourite quickly doesn't close the browser.
void LibraryBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (e.x < r (40) - r (4) || entryForRow (row) == nullptr)
        return;
    const int index = result.indices[(size_t) row];
    if (index != currentIndex)
        requestLoad (index);
    if (callbacks.onClose)
        callbacks.onClose();
}

// Going through requestLoad also drops an audition still waiting from an arrow key, so a quick
// arrow and Return load once. The browser closes even when no valid row is selected.
void LibraryBrowser::returnKeyPressed (int lastRowSelected)
{
    if (entryForRow (lastRowSelected) != nullptr)
        requestLoad (result.indices[(size_t) lastRowSelected]);
    if (callbacks.onClose)
        callbacks.onClose();
}

// The list calls this for its own selection changes and also from within selectRowSilently, which
// the flag filters out. selectedId has to be set before scheduleLoad, whose delayed call compares
// against it; clearing it for an invalid row makes a waiting load lapse.
void LibraryBrowser::selectedRowsChanged (int lastRowSelected)
{
    if (silentSelection)
        return;
    const auto* e = entryForRow (lastRowSelected);
    selectedId = e != nullptr ? e->id : juce::String();
    updateDetails (false);
    // A selection made with the mouse loads through its click, at once.
    if (e != nullptr && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        scheduleLoad (selectedId);
}

// Two guards decide whether the delayed call still counts. The token catches a newer load: after
// moves at 0 and 50 ms only the second loads, at about 160 ms. The selectedId test catches a
// selection changed silently, which leaves the token alone.
void LibraryBrowser::scheduleLoad (const juce::String& id)
{
    const int token = ++loadToken;
    pendingLoad.callAt (Expiry::after (juce::Time::getMillisecondCounter(), loadDelayMs), [this, token, id]
    {
        if (loadToken != token || selectedId != id)
            return;
        // onLoad runs the owner's code, which could delete the browser; the safe pointer then
        // turns null and no member is touched afterwards.
        juce::Component::SafePointer<LibraryBrowser> safe (this);
        // Looked up only now, because the library may have been reordered during the wait and an
        // index taken earlier could mean another preset.
        const int index = library.indexOfId (id);
        if (index >= 0 && callbacks.onLoad)
            callbacks.onLoad (index);
        if (safe != nullptr)
            updateDetails (false);
    });
}

void LibraryBrowser::moveSelection (int delta)
{
    const int n = getNumRows();
    if (n == 0)
        return;
    int start = list.getSelectedRow (0);
    if (start < 0)
        start = rowOfEntry (currentIndex);
    // With nothing selected and the playing preset not listed, start just outside the list. For 10
    // rows, +1 goes from -1 to row 0, and -1 goes from 10 to row 9.
    if (start < 0)
        start = delta < 1 ? n : -1;
    selectRowSilently (juce::jlimit (0, n - 1, start + delta), true);
    updateDetails (false);
    scheduleLoad (selectedId);
}

// The list reports a selection while selectRow is still running, so the flag must be up around
// these calls or each would schedule an audition. As that callback is skipped, selectedId is set
// here instead. Don't return before the flag is lowered, or later user selections would be
// ignored. The list's second argument means "don't scroll", hence the negation.
void LibraryBrowser::selectRowSilently (int row, bool scrollIntoView)
{
    silentSelection = true;
    if (const auto* e = entryForRow (row))
    {
        list.selectRow (row, ! scrollIntoView, true);
        selectedId = e->id;
    }
    else if (row >= 0 && row < getNumRows())
        list.selectRow (row, ! scrollIntoView, true);
    else
    {
        list.deselectAllRows();
        selectedId.clear();
    }
    silentSelection = false;
}

// Both id and index must match to skip the update: after a library change the same id can sit at
// another index, and the rows find the playing preset by index. A negative index marks no row as
// playing.
void LibraryBrowser::setCurrentPreset (const juce::String& id)
{
    const int index = library.indexOfId (id);
    if (id == currentId && index == currentIndex)
        return;
    currentId = id;
    currentIndex = index;
    list.repaint();
    updateDetails (false);
    detailsPanel->repaint();
}
