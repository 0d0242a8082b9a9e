// The Recent view keeps its rows still while the user browses it, though every audition moves its
// preset to the top of the library's recent list; the new order shows when the view is entered
// again or the browser opens.
#include "BrowserTestKit.h"
#include "EditorProbe.h"

using namespace browsertest;

namespace
{
// Clicks the first sidebar row that matches, handing over a copy as the sidebar's own click does:
// the click rebuilds the sidebar's rows.
template <typename Matches>
void clickSidebarRow (LibraryBrowser& browser, Matches matches)
{
    for (const auto& item : browser.sidebar->items)
        if (matches (item))
        {
            const auto clicked = item;
            browser.sidebar->onItemClicked (clicked);
            return;
        }
}

// A browser whose owner notes every load as the window does, showing the Recent view of five
// presets loaded A first and E last.
struct RecentRig : Rig
{
    RecentRig() : Rig (presets())
    {
        browser->callbacks.onLoad = [this] (int i)
        {
            loads.push_back (i);
            library.noteLoaded (library.entries[(size_t) i].id);
        };
        for (const auto* name : { "A", "B", "C", "D", "E" })
            ids.add (juce::String ("Recent/") + name + ".preset");
        for (const auto& id : ids)
            library.noteLoaded (id);
        enterView (PresetLibrary::scopeRecent);
    }

    static std::vector<Entry> presets()
    {
        std::vector<Entry> list;
        for (const auto* name : { "A", "B", "C", "D", "E", "F" })
            list.push_back (entry (juce::String ("Recent/") + name + ".preset", name, 1));
        return list;
    }

    void enterView (int scope)
    {
        clickSidebarRow (*browser, [scope] (const auto& item) { return ! item.header && ! item.isCategory && item.scope == scope; });
    }

    juce::String shown() const
    {
        juce::String names;
        for (int row = 0; row < browser->getNumRows(); ++row)
            names << browser->entryForRow (row)->name;
        return names;
    }

    void click (int row) { browser->listBoxItemClicked (row, mouseAt (browser->list, { 200.0f, 5.0f })); }

    juce::StringArray ids;
};
} // namespace

TEST (BrowserRecentView, AuditionsKeepTheRowsStillAndTheLibraryRecordsEachLoad)
{
    RecentRig rig;
    ASSERT_EQ (rig.shown(), "EDCBA");

    // Clicks on rows 3, 1 and 4, then the arrow keys from there: each loads the row it names.
    for (const int row : { 3, 1, 4 })
    {
        rig.click (row);
        EXPECT_EQ (rig.shown(), "EDCBA") << row;
        EXPECT_EQ (rig.loads.back(), rig.library.indexOfId (rig.ids[4 - row])) << row;
    }
    rig.browser->selectRowSilently (4, false);
    rig.searchKey (juce::KeyPress::upKey);
    testkit::pumpMessages (LibraryBrowser::loadDelayMs + 120);
    rig.searchKey (juce::KeyPress::upKey);
    testkit::pumpMessages (LibraryBrowser::loadDelayMs + 120);
    EXPECT_EQ (rig.browser->list.getSelectedRow(), 2);
    EXPECT_EQ (rig.shown(), "EDCBA");
    EXPECT_EQ (rig.loads.back(), rig.library.indexOfId (rig.ids[2]));

    // The library has every load in order, newest first.
    const juce::StringArray newestFirst { rig.ids[2], rig.ids[1], rig.ids[0], rig.ids[3], rig.ids[4] };
    EXPECT_EQ (rig.library.recent.joinIntoString (" | "), newestFirst.joinIntoString (" | "));
}

TEST (BrowserRecentView, TheNewOrderShowsWhenTheViewIsEnteredOrTheBrowserOpens)
{
    {
        RecentRig rig;
        rig.click (3);  // B
        EXPECT_EQ (rig.shown(), "EDCBA");
        rig.enterView (PresetLibrary::scopeRecent);
        EXPECT_EQ (rig.shown(), "BEDCA");
    }
    {
        RecentRig rig;
        rig.click (4);  // A
        rig.enterView (PresetLibrary::scopeAll);
        rig.enterView (PresetLibrary::scopeRecent);
        EXPECT_EQ (rig.shown(), "AEDCB");
    }
    {
        RecentRig rig;
        rig.click (2);  // C
        rig.browser->setVisible (false);
        rig.browser->setVisible (true);
        EXPECT_EQ (rig.shown(), "CEDBA");
        // Choosing a category inside the view keeps the order held.
        rig.click (4);  // A
        clickSidebarRow (*rig.browser, [] (const auto& item) { return item.isCategory && item.category == 1; });
        EXPECT_EQ (rig.browser->query.category, 1);
        EXPECT_EQ (rig.shown(), "CEDBA");
    }
}

TEST (BrowserRecentView, APresetLoadedElsewhereJoinsAtTheTopAndTheOthersKeepTheirRows)
{
    RecentRig rig;
    rig.click (4);  // A, from the list
    // F comes from the window's previous and next buttons or a file: it is new to the view.
    rig.library.noteLoaded (rig.ids[4].replace ("E", "F"));
    EXPECT_EQ (rig.shown(), "FEDCBA");

    // Outside the Recent view the held order plays no part.
    rig.enterView (PresetLibrary::scopeAll);
    rig.library.noteLoaded (rig.ids[1]);
    rig.enterView (PresetLibrary::scopeRecent);
    EXPECT_EQ (rig.shown(), "BFAEDC");
}

// The window's previous and next buttons step through the Recent view's rows in the order shown,
// with the browser open or closed, though every step moves its preset to the top of the list.
TEST (BrowserRecentView, PreviousAndNextWalkTheRowsInTheOrderShown)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& library = p->presetLibrary->library;
    auto& browser = EditorProbe::browser (*editor);

    ASSERT_EQ (fillRecentWithFactoryPresets (library, 4).size(), 4);

    for (const bool open : { true, false })
    {
        SCOPED_TRACE (open ? "browser open" : "browser closed");
        EditorProbe::presetDisplay (*editor).triggerClick();  // opens
        testkit::pumpMessages (5);
        ASSERT_TRUE (browser.isVisible());
        clickSidebarRow (browser, [] (const auto& item) { return ! item.header && ! item.isCategory && item.scope == PresetLibrary::scopeRecent; });
        juce::StringArray shown;
        for (int row = 0; row < browser.getNumRows(); ++row)
            shown.add (browser.entryForRow (row)->id);
        ASSERT_EQ (shown.size(), 4);
        ASSERT_TRUE (EditorProbe::loadEntry (*editor, library.indexOfId (shown[0])));
        if (! open)
        {
            EditorProbe::presetDisplay (*editor).triggerClick();  // closes
            testkit::pumpMessages (5);
        }
        ASSERT_EQ (browser.isVisible(), open);

        // Next three times, next again wraps to the top, previous wraps back to the bottom.
        for (const auto& [delta, row] : { std::pair { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 0 }, { -1, 3 }, { -1, 2 } })
        {
            EditorProbe::stepPreset (*editor, delta);
            EXPECT_EQ (EditorProbe::currentPresetId (*editor), shown[row]) << row;
        }
        if (open)
        {
            EditorProbe::presetDisplay (*editor).triggerClick();  // closes
            testkit::pumpMessages (5);
        }
    }
}
