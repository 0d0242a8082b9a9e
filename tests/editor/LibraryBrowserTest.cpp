// The preset browser driven as a user would: keys, clicks, chips, delayed auditions.
#include "BrowserTestKit.h"
#include "WidgetImages.h"

#include "editor/Expiry.h"
#include "library/CategoryPill.h"

using namespace browsertest;

namespace
{
std::vector<Entry> padsAndBasses()
{
    return {
        entry ("Pads/Warm Pad.preset", "Warm Pad", 2, 2 | 32),
        entry ("Pads/Glass Pad.preset", "Glass Pad", 2, 1),
        entry ("Pads/Night Pad.preset", "Night Pad", 2),
        entry ("Bass/Sub Bass.preset", "Sub Bass", 0, 1024),
        entry ("Bass/Rubber Bass.preset", "Rubber Bass", 0),
        entry ("Leads/Saw Lead.preset", "Saw Lead", 1, 1),
    };
}

// Runs the message loop until the browser has asked for n loads; returns the elapsed milliseconds.
double waitForLoads (Rig& rig, size_t n, int timeoutMs = 2000)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    testkit::pumpMessagesUntil ([&] { return rig.loads.size() >= n; }, timeoutMs);
    return juce::Time::getMillisecondCounterHiRes() - start;
}
} // namespace

TEST (LibraryBrowser, LaysOutTheDesignAtScaleOne)
{
    Rig rig;
    auto& b = *rig.browser;
    EXPECT_EQ (b.footerArea, juce::Rectangle<int> (0, 620, 1372, 48));
    EXPECT_EQ (b.sidebarArea, juce::Rectangle<int> (0, 0, 232, 620));
    EXPECT_EQ (b.detailsArea, juce::Rectangle<int> (1072, 0, 300, 620));
    EXPECT_EQ (b.searchBox->getY(), 15);
    EXPECT_EQ (b.searchBox->getHeight(), 32);
    EXPECT_EQ (b.bankBox.getWidth(), 210);
    EXPECT_EQ (b.sortBox.getWidth(), 150);
    EXPECT_EQ (b.countArea, juce::Rectangle<int> (1072 - 16 - 112, 15, 112, 32));
    EXPECT_EQ (b.list.getRowHeight(), 26);
    EXPECT_EQ (b.doneButton.getRight(), 1372 - 16);
    EXPECT_EQ (b.chipBar->getBounds(), juce::Rectangle<int> (248, 54, 808, 36));
    EXPECT_EQ (b.listHeader->getY(), 94);
    EXPECT_EQ (b.listArea, juce::Rectangle<int> (248, 118, 808, 620 - 118 - 6));
}

TEST (LibraryBrowser, TypingFromTheListFiltersAndCtrlFSelectsTheSearch)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    const auto all = b.getNumRows();
    rig.type ("pad");
    EXPECT_EQ (b.searchBox->getText(), "pad");
    EXPECT_EQ (b.query.text, "pad");
    EXPECT_LT (b.getNumRows(), all);
    for (int row = 0; row < b.getNumRows(); ++row)
        EXPECT_EQ (b.entryForRow (row)->category, 2) << b.entryForRow (row)->name;
    EXPECT_TRUE (b.clearButton.isVisible());
    EXPECT_TRUE (rig.loads.empty());  // filtering never loads

    rig.type (" glass");
    ASSERT_EQ (b.getNumRows(), 1);
    EXPECT_EQ (rig.rowId (0), "Pads/Glass Pad.preset");

    // Ctrl+F selects the whole search text; Ctrl+Shift+F and Ctrl+letters type nothing.
    EXPECT_TRUE (b.keyPressed (key ('f', juce::ModifierKeys::commandModifier)));
    EXPECT_EQ (b.searchBox->getHighlightedRegion().getLength(), b.searchBox->getTotalNumChars());
    EXPECT_FALSE (b.keyPressed (key ('f', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier)));

    b.clearButton.triggerClick();
    testkit::pumpMessages (5);
    EXPECT_TRUE (b.searchBox->isEmpty());
    EXPECT_EQ (b.getNumRows(), all);
    EXPECT_FALSE (b.clearButton.isVisible());
}

TEST (LibraryBrowser, ArrowKeysAuditionOnlyTheFinalRowAfterTheDelay)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    ASSERT_GE (b.getNumRows(), 10);

    // Three quick moves: no load while moving, one load of the last row, 110 ms after the last move.
    double lastMove = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        rig.searchKey (juce::KeyPress::downKey);
        lastMove = juce::Time::getMillisecondCounterHiRes();
        if (i < 2)
            testkit::pumpMessages (40);
    }
    testkit::pumpMessages (60);
    EXPECT_TRUE (rig.loads.empty());
    EXPECT_EQ (b.list.getSelectedRow(), 2);
    waitForLoads (rig, 1);
    const auto waited = juce::Time::getMillisecondCounterHiRes() - lastMove;
    ASSERT_EQ (rig.loads.size(), 1u);
    EXPECT_EQ (rig.loads[0], b.result.indices[2]);
    EXPECT_GE (waited, 105.0);
    EXPECT_LT (waited, 400.0);
    testkit::pumpMessages (200);
    EXPECT_EQ (rig.loads.size(), 1u);

    // Page down moves ten rows; a row selected and moved back within the delay loads the final one.
    rig.searchKey (juce::KeyPress::pageDownKey);
    EXPECT_EQ (b.list.getSelectedRow(), 12);
    rig.searchKey (juce::KeyPress::upKey);
    waitForLoads (rig, 2);
    testkit::pumpMessages (150);
    ASSERT_EQ (rig.loads.size(), 2u);
    EXPECT_EQ (rig.loads[1], b.result.indices[11]);

    // A click during the delay loads at once and cancels the pending load.
    rig.searchKey (juce::KeyPress::downKey);
    b.listBoxItemClicked (5, mouseAt (b.list, { 200.0f, 5.0f }));
    ASSERT_EQ (rig.loads.size(), 3u);
    EXPECT_EQ (rig.loads[2], b.result.indices[5]);
    testkit::pumpMessages (200);
    EXPECT_EQ (rig.loads.size(), 3u);

    // Modified arrows are the text box's own.
    rig.searchKey (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (b.list.getSelectedRow(), 12);
}

TEST (LibraryBrowser, MovesStartFromThePlayingPresetAndStopAtTheEnds)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    const int n = b.getNumRows();
    b.setCurrentPreset (rig.rowId (4));
    rig.searchKey (juce::KeyPress::downKey);
    EXPECT_EQ (b.list.getSelectedRow(), 5);

    b.selectRowSilently (-1, false);
    EXPECT_TRUE (b.selectedId.isEmpty());
    b.setCurrentPreset (rig.rowId (n - 1));
    rig.searchKey (juce::KeyPress::downKey);
    EXPECT_EQ (b.list.getSelectedRow(), n - 1);
    waitForLoads (rig, 1);
    ASSERT_EQ (rig.loads.size(), 1u);
    EXPECT_EQ (rig.loads[0], b.result.indices[(size_t) n - 1]);

    // Nothing selected, playing preset not listed: Up starts from the last row, Down from the first.
    b.selectRowSilently (-1, false);
    b.setCurrentPreset ("not/listed.preset");
    rig.searchKey (juce::KeyPress::upKey);
    EXPECT_EQ (b.list.getSelectedRow(), n - 1);
    b.selectRowSilently (-1, false);
    rig.searchKey (juce::KeyPress::pageUpKey);
    EXPECT_EQ (b.list.getSelectedRow(), n - 10);
}

TEST (LibraryBrowser, ReturnKeepsTheSoundAndClosesEscapeCloses)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;

    // Return with nothing selected loads the first row and closes.
    rig.searchKey (juce::KeyPress::returnKey);
    ASSERT_EQ (rig.loads.size(), 1u);
    EXPECT_EQ (rig.loads[0], b.result.indices[0]);
    EXPECT_EQ (rig.closes, 1);

    // With a row selected, Return keeps that one; the pending audition is cancelled.
    rig.searchKey (juce::KeyPress::downKey);
    rig.searchKey (juce::KeyPress::downKey);
    rig.searchKey (juce::KeyPress::returnKey);
    ASSERT_EQ (rig.loads.size(), 2u);
    EXPECT_EQ (rig.loads[1], b.result.indices[1]);
    EXPECT_EQ (rig.closes, 2);
    testkit::pumpMessages (200);
    EXPECT_EQ (rig.loads.size(), 2u);

    // Escape closes from the search box and from the browser; Shift+Escape does not.
    rig.searchKey (juce::KeyPress::escapeKey);
    EXPECT_EQ (rig.closes, 3);
    EXPECT_TRUE (b.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.closes, 4);
    EXPECT_FALSE (b.keyPressed (key (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)));
    rig.searchKey (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (rig.closes, 4);
    EXPECT_EQ (rig.reverts, 0);

    // Return in the list loads the selected row and closes; an invalid row only closes.
    b.returnKeyPressed (3);
    EXPECT_EQ (rig.loads.back(), b.result.indices[3]);
    EXPECT_EQ (rig.closes, 5);
    b.returnKeyPressed (-1);
    EXPECT_EQ (rig.loads.size(), 3u);
    EXPECT_EQ (rig.closes, 6);

    // Return over an empty list does nothing and keeps the browser open.
    rig.type ("zzzzzz");
    ASSERT_EQ (b.getNumRows(), 0);
    rig.searchKey (juce::KeyPress::returnKey);
    EXPECT_EQ (rig.loads.size(), 3u);
    EXPECT_EQ (rig.closes, 6);
    EXPECT_TRUE (b.clearFiltersButton.isVisible());

    // The footer buttons reach their callbacks.
    b.importButton.triggerClick();
    b.saveButton.triggerClick();
    b.revertButton.triggerClick();
    b.doneButton.triggerClick();
    testkit::pumpMessages (5);
    EXPECT_EQ (std::make_tuple (rig.imports, rig.saves, rig.reverts, rig.closes), std::make_tuple (1, 1, 1, 7));
}

TEST (LibraryBrowser, ClicksLoadAtOnceStarTogglesFavouriteDoubleClickCloses)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    const auto id = rig.rowId (2);

    b.listBoxItemClicked (2, mouseAt (b.list, { 10.0f, 5.0f }));  // the star column
    EXPECT_TRUE (rig.library.isFavorite (id));
    EXPECT_TRUE (rig.loads.empty());
    b.listBoxItemClicked (2, mouseAt (b.list, { 10.0f, 5.0f }));
    EXPECT_FALSE (rig.library.isFavorite (id));

    b.listBoxItemClicked (2, mouseAt (b.list, { 300.0f, 5.0f }));
    ASSERT_EQ (rig.loads.size(), 1u);
    EXPECT_EQ (rig.loads[0], b.result.indices[2]);

    // Double click on the playing row only closes; on another row it loads, then closes.
    b.setCurrentPreset (id);
    b.listBoxItemDoubleClicked (2, mouseAt (b.list, { 300.0f, 5.0f }, 2));
    EXPECT_EQ (rig.loads.size(), 1u);
    EXPECT_EQ (rig.closes, 1);
    b.listBoxItemDoubleClicked (3, mouseAt (b.list, { 300.0f, 5.0f }, 2));
    EXPECT_EQ (rig.loads.size(), 2u);
    EXPECT_EQ (rig.closes, 2);
    b.listBoxItemDoubleClicked (3, mouseAt (b.list, { 10.0f, 5.0f }, 2));
    EXPECT_EQ (rig.closes, 2);
}

TEST (LibraryBrowser, TagChipsToggleAndOverflowIntoACountChip)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    auto& bar = *b.chipBar;
    ASSERT_EQ (bar.chips.size(), 14u);  // one per tag, none from text
    EXPECT_EQ (bar.hiddenCount, 0);

    const auto chipCentre = [&bar] (const juce::String& label)
    {
        for (const auto& c : bar.chips)
            if (c.label == label)
                return c.bounds.getCentre();
        return juce::Point<float> (-1.0f, -1.0f);
    };
    bar.mouseDown (mouseAt (bar, chipCentre ("Mono")));
    EXPECT_EQ (b.query.tagMask, 1024);
    ASSERT_GT (b.getNumRows(), 0);
    for (int row = 0; row < b.getNumRows(); ++row)
        EXPECT_NE (b.entryForRow (row)->tags & 1024, 0);
    EXPECT_EQ (bar.chips[10].style, 1);
    EXPECT_EQ (bar.chips[10].bounds.getX(), 0.0f);  // active filters come first
    EXPECT_EQ (bar.chips[0].style, 0);
    bar.mouseDown (mouseAt (bar, chipCentre ("Mono")));
    EXPECT_EQ (b.query.tagMask, 0);
    EXPECT_EQ (bar.chips[10].style, 0);
    EXPECT_EQ (bar.chips[0].bounds.getX(), 0.0f);

    // A narrower bar hides what does not fit behind "+N", placed after the last chip that fits.
    bar.setSize (420, bar.getHeight());
    ASSERT_GT (bar.hiddenCount, 0);
    EXPECT_EQ (bar.overflowText, "+" + juce::String (bar.hiddenCount));
    float lastRight = 0.0f;
    int hidden = 0;
    for (const auto& c : bar.chips)
    {
        if (c.visible)
            lastRight = juce::jmax (lastRight, c.bounds.getRight());
        hidden += c.visible ? 0 : 1;
    }
    EXPECT_EQ (hidden, bar.hiddenCount);
    EXPECT_NEAR (bar.overflowBounds.getX(), lastRight + 6.0f, 0.01f);
    EXPECT_LE (bar.overflowBounds.getRight(), 420.0f);
    EXPECT_EQ (bar.chipAt (bar.overflowBounds.getCentre()), LibraryBrowser::ChipBar::overflowIndex);

    // Choosing a hidden chip in the menu acts as a click on it.
    size_t hiddenChip = 0;
    while (bar.chips[hiddenChip].visible)
        ++hiddenChip;
    const int tag = bar.chips[hiddenChip].value;
    bar.menuChosen ((int) hiddenChip + 1);
    EXPECT_EQ (b.query.tagMask, tag);
    bar.menuChosen (0);
    bar.menuChosen (1000);
    EXPECT_EQ (b.query.tagMask, tag);
}

TEST (LibraryBrowser, ChipOfARecognisedWordRemovesOnlyItsFirstOccurrence)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    rig.type ("warm pad pad");
    ASSERT_FALSE (b.chipBar->chips.empty());
    const auto first = b.chipBar->chips[0];
    EXPECT_TRUE (first.fromText);
    EXPECT_EQ (first.label, "Pad");
    EXPECT_EQ (first.style, 2);
    // "warm" is a tag word: its chip replaces the tag's plain chip, with a remove cross.
    const auto dark = std::find_if (b.chipBar->chips.begin(), b.chipBar->chips.end(), [] (const auto& c) { return c.label == "Dark"; });
    ASSERT_NE (dark, b.chipBar->chips.end());
    EXPECT_TRUE (dark->fromText);
    EXPECT_EQ (dark->style, 2);

    b.chipBar->mouseDown (mouseAt (*b.chipBar, first.bounds.getCentre()));
    EXPECT_EQ (b.searchBox->getText(), "warm pad");
    EXPECT_EQ (b.query.text, "warm pad");
}

TEST (LibraryBrowser, SidebarScopesBankBoxAndClearFilters)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    b.sortBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (b.query.sortMode, PresetLibrary::sortByCategory);

    // Choose the bank "Pads", then a category where it has nothing: the bank stays, counting 0.
    int padsId = -1;
    for (size_t k = 0; k < b.bankItems.size(); ++k)
        if (b.bankItems[k].first == "Pads")
            padsId = (int) k + 2;
    ASSERT_GE (padsId, 2);
    b.bankBox.setSelectedId (padsId, juce::sendNotificationSync);
    EXPECT_EQ (b.query.folder, "Pads");
    EXPECT_EQ (b.getNumRows(), 3);

    const auto& items = b.sidebar->items;
    const auto bassRow = std::find_if (items.begin(), items.end(), [] (const auto& it) { return it.isCategory && it.category == 0; });
    ASSERT_NE (bassRow, items.end());
    b.sidebar->mouseDown (mouseAt (*b.sidebar, bassRow->bounds.getCentre()));
    EXPECT_EQ (b.query.category, 0);
    EXPECT_EQ (b.getNumRows(), 0);
    EXPECT_EQ (b.bankBox.getText(), "Pads  (0)");
    EXPECT_EQ (b.bankBox.getTooltip(), "Bank: Pads  (0)");
    EXPECT_TRUE (b.clearFiltersButton.isVisible());

    int selectedCategoryRows = 0;
    for (const auto& it : b.sidebar->items)
        selectedCategoryRows += it.isCategory && it.selected ? 1 : 0;
    EXPECT_EQ (selectedCategoryRows, 1);

    // Another scope clears the bank; the same scope again keeps it.
    const auto scopeRow = [&b] (int scope)
    {
        for (const auto& it : b.sidebar->items)
            if (! it.header && ! it.isCategory && it.scope == scope)
                return it.bounds.getCentre();
        return juce::Point<float>();
    };
    b.sidebar->mouseDown (mouseAt (*b.sidebar, scopeRow (PresetLibrary::scopeAll)));
    EXPECT_EQ (b.query.folder, "Pads");
    b.sidebar->mouseDown (mouseAt (*b.sidebar, scopeRow (PresetLibrary::scopeUser)));
    EXPECT_TRUE (b.query.folder.isEmpty());
    EXPECT_EQ (b.query.scope, PresetLibrary::scopeUser);

    b.clearFiltersButton.setVisible (true);
    b.clearFiltersButton.triggerClick();
    testkit::pumpMessages (5);
    EXPECT_EQ (b.query.scope, PresetLibrary::scopeAll);
    EXPECT_EQ (b.query.category, -1);
    EXPECT_TRUE (b.query.folder.isEmpty());
    EXPECT_EQ (b.query.sortMode, PresetLibrary::sortByCategory);  // the order stays
}

TEST (LibraryBrowser, RefreshKeepsTheSelectionWhileItMatchesAndCountsTheHint)
{
    Rig rig (padsAndBasses());
    auto& b = *rig.browser;
    const int row = rig.rowOf ("Pads/Night Pad.preset");
    b.selectRowSilently (row, true);
    rig.type ("pad");
    EXPECT_EQ (b.selectedId, "Pads/Night Pad.preset");
    EXPECT_EQ (b.list.getSelectedRow(), rig.rowOf ("Pads/Night Pad.preset"));
    rig.type (" glass");
    EXPECT_TRUE (b.selectedId.isEmpty());
    EXPECT_EQ (b.list.getSelectedRow(), -1);

    const int shown = (int) rig.library.entries.size() - rig.library.initCount;
    EXPECT_EQ (b.searchBox->getTextToShowWhenEmpty(),
               "Search " + juce::String (shown) + " presets" + juce::String::fromUTF8 ("\xe2\x80\xa6"));

    // The tooltip of a row without a folder holds no " / ".
    const auto tip = b.getTooltipForRow (rig.rowOf ("Pads/Glass Pad.preset"));
    EXPECT_TRUE (tip.startsWith (juce::String::fromUTF8 ("Glass Pad  \xc2\xb7  User / Pads  \xc2\xb7  Click: listen")));
    rig.type (juce::String());
    b.searchBox->setText ({}, true);
    testkit::pumpMessages (5);
    const auto factoryTip = b.getTooltipForRow (rig.rowOf ("factory:Init"));
    EXPECT_FALSE (factoryTip.contains (" / "));
    EXPECT_TRUE (b.getTooltipForRow (-1).isEmpty());
}

TEST (LibraryBrowser, HintCountsThousandsWithoutInitPatches)
{
    std::vector<Entry> many;
    for (int i = 0; i < 1234; ++i)
        many.push_back (entry ("Imported/Diva/Bank/P" + juce::String (i) + ".preset", i < 2 ? "Init" : "Sound " + juce::String (i), 10, 0,
                               PresetLibrary::importedKind));
    Rig rig (std::move (many), false);
    ASSERT_EQ (rig.library.initCount, 2);
    EXPECT_EQ (rig.browser->searchBox->getTextToShowWhenEmpty(), juce::String::fromUTF8 ("Search 1,232 presets\xe2\x80\xa6"));
}

TEST (LibraryBrowser, LibraryChangesRefreshAVisibleBrowserKeepingItsScroll)
{
    Rig rig (padsAndBasses(), true, 1372, 400);
    auto& b = *rig.browser;
    b.list.setVerticalPosition (0.5);
    const int top = b.list.getRowContainingPosition (10, 2);
    ASSERT_GT (top, 0);
    rig.library.listeners.call ([] (PresetLibrary::Listener& l) { l.libraryChanged(); });
    EXPECT_FALSE (b.dirty);
    EXPECT_EQ (b.list.getRowContainingPosition (10, 2), top);

    b.setVisible (false);
    rig.library.listeners.call ([] (PresetLibrary::Listener& l) { l.libraryFavoritesChanged(); });
    EXPECT_TRUE (b.dirty);
    b.setVisible (true);
    EXPECT_FALSE (b.dirty);
}

// The millisecond counter wraps after about 49.7 days: a message set just before the wrap lives
// its 4 s across it, neither vanishing at once nor staying for ever.
TEST (LibraryBrowser, TransientMessageLivesItsTimeAcrossTheCounterWrap)
{
    Rig rig;
    auto& b = *rig.browser;
    for (const juce::uint32 setAt : { 1000u, 0xffffff00u, 0xfffff060u, 0xffffffffu })
    {
        SCOPED_TRACE (setAt);
        b.transientMessage = "Preset file is missing - rescanning library";
        b.transientExpiryMs = Expiry::after (setAt, 4000);
        for (const juce::uint32 later : { 0u, 1u, 10u, 3999u })
        {
            b.expireTransientMessage (setAt + later);
            EXPECT_TRUE (b.transientMessage.isNotEmpty()) << later;
        }
        b.expireTransientMessage (setAt + 4000u);
        EXPECT_TRUE (b.transientMessage.isEmpty());
    }
}

TEST (LibraryBrowser, TransientMessageExpiresAtTheFirstTickAfterItsTime)
{
    Rig rig;
    auto& b = *rig.browser;
    b.transientMessage = "Preset file is missing - rescanning library";
    b.transientExpiryMs = juce::Time::getMillisecondCounter() + 50;
    b.timerCallback();
    EXPECT_TRUE (b.transientMessage.isNotEmpty());
    // Not on screen (no window): the tick does nothing, as for a hidden browser.
    juce::Thread::sleep (60);
    b.timerCallback();
    EXPECT_TRUE (b.transientMessage.isNotEmpty());
}

TEST (CategoryPill, TextIsTheColourATenthTowardsWhite)
{
    EXPECT_EQ (categoryPillTextColour (juce::Colour (0xff3fd2ff)).getARGB(), 0xff50d6ffu);
    EXPECT_EQ (categoryPillTextColour (juce::Colour (0xff000000)).getARGB(), 0xff171717u);

    // Drawn: the pill's letters reach that colour; an unknown category has the grey and no text.
    const auto img = widgets::draw (200, 40, [] (juce::Graphics& g) { drawCategoryPill (g, { 10.0f, 20.0f }, 3, 30.0f, 180.0f, 20.0f); });
    widgets::keep (img, "category-pill");
    EXPECT_GT (widgets::countNear (img, { 0, 0, 200, 40 }, juce::Colour (0xff50d6ff), 8), 5);
    const auto none = widgets::draw (200, 40, [] (juce::Graphics& g) { drawCategoryPill (g, { 10.0f, 20.0f }, 11, 30.0f, 180.0f, 20.0f); });
    EXPECT_EQ (widgets::countNear (none, { 0, 0, 200, 40 }, categoryPillTextColour (juce::Colour (0xff8995a4)), 8), 0);
    EXPECT_GT (widgets::countPainted (none, { 10, 5, 27, 30 }), 10);  // the empty pill, 0.9 x height wide
}

TEST (CategoryPill, ANameWiderThanTheRoomIsCutToTheMaximumWidth)
{
    const auto img = widgets::draw (300, 40, [] (juce::Graphics& g) { drawCategoryPill (g, { 10.0f, 20.0f }, 5, 20.0f, 60.0f, 12.0f); });
    EXPECT_GT (widgets::countPainted (img, { 60, 10, 9, 20 }), 0);
    EXPECT_EQ (widgets::countPainted (img, { 71, 0, 229, 40 }), 0);
}

TEST (LibraryBrowser, APendingAuditionOutlivedByItsBrowserDoesNothing)
{
    {
        Rig rig (padsAndBasses());
        rig.searchKey (juce::KeyPress::downKey);
        rig.searchKey (juce::KeyPress::downKey);
    }
    testkit::pumpMessages (200);  // the delayed loads fire into a destroyed browser: nothing happens
    SUCCEED();
}
