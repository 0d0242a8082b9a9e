// The browser's Recent view under the X pointer and keyboard: every audition notes its preset as
// loaded, yet the rows the user sees keep their order while they browse, so a double click loads
// the row under the pointer and the arrow keys walk the rows in order. The library still records
// each load, and the new order shows at the next opening.
#include "library/BrowserSearchEditor.h"
#include "library/BrowserSidebar.h"
#include "window/EditorOnScreen.h"

namespace
{
class RecentView : public EditorOnScreen
{
protected:
    void SetUpWindow() override
    {
        // Six factory presets loaded one after another, the last one first in the list.
        ids = fillRecentWithFactoryPresets (processor->presetLibrary->library, 6);
        ASSERT_EQ (ids.size(), 6);
    }

    LibraryBrowser& browser() { return EditorProbe::browser (*editor); }
    PresetLibrary& library() { return processor->presetLibrary->library; }

    void openBrowser()
    {
        ASSERT_FALSE (browser().isVisible());
        input.clickAt (onScreen (EditorProbe::presetDisplay (*editor), 0.5f, 0.5f));
        ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return browser().isVisible(); }, 5000));
        testkit::pumpMessages (100);
    }

    void chooseRecent()
    {
        auto& sidebar = *browser().sidebar;
        for (const auto& item : sidebar.items)
            if (! item.header && ! item.isCategory && item.scope == PresetLibrary::scopeRecent)
            {
                input.clickAt (sidebar.localPointToGlobal (item.bounds.getCentre()).roundToInt());
                testkit::pumpMessages (200);
                break;
            }
        ASSERT_EQ (browser().query.scope, PresetLibrary::scopeRecent);
    }

    // The presets of the rows as the list shows them now, top to bottom.
    juce::StringArray shownRows()
    {
        juce::StringArray shown;
        for (int row = 0; row < browser().getNumRows(); ++row)
            shown.add (browser().entryForRow (row)->id);
        return shown;
    }

    juce::Point<int> rowOnScreen (int row)
    {
        auto& list = browser().list;
        const auto r = list.getRowPosition (row, true);
        return list.localPointToGlobal (r.getCentre()).roundToInt();
    }

    juce::String playing() const { return EditorProbe::currentPresetId (*editor); }

    juce::StringArray ids;
};
} // namespace

TEST_F (RecentView, DoubleClickOnEachRowLoadsThatRowsPreset)
{
    openBrowser();
    chooseRecent();
    ASSERT_EQ (browser().getNumRows(), 6);
    screenshot ("browser-recent");

    juce::StringArray loaded;
    for (int row = 0; row < 6; ++row)
    {
        SCOPED_TRACE (row);
        if (row > 0)
            openBrowser();
        const auto shown = shownRows();
        ASSERT_EQ (shown.size(), 6);

        input.doubleClickAt (rowOnScreen (row));
        testkit::pumpMessagesUntil ([this] { return ! browser().isVisible(); }, 5000);

        EXPECT_EQ (playing(), shown[row]);
        EXPECT_EQ (processor->getCurrentPresetName(), library().entries[(size_t) library().indexOfId (shown[row])].name);
        EXPECT_FALSE (browser().isVisible()) << "a double click keeps the sound and closes";
        loaded.add (shown[row]);
    }

    // Every load was recorded: the last one leads, and none of the six dropped out.
    EXPECT_EQ (library().recent[0], loaded[5]);
    for (const auto& id : ids)
        EXPECT_TRUE (library().recent.contains (id)) << id;

    // The next opening shows the new order: the preset playing now at the top.
    openBrowser();
    EXPECT_EQ (shownRows()[0], loaded[5]);
}

TEST_F (RecentView, ArrowKeysWalkEveryRowInOrderAndBack)
{
    openBrowser();
    chooseRecent();
    // Start on the top row, playing: a double click there keeps the order as it is.
    input.doubleClickAt (rowOnScreen (0));
    testkit::pumpMessagesUntil ([this] { return ! browser().isVisible(); }, 5000);
    openBrowser();
    const auto shown = shownRows();
    ASSERT_EQ (shown.size(), 6);
    ASSERT_EQ (playing(), shown[0]);
    ASSERT_TRUE (browser().searchBox->hasKeyboardFocus (true));

    const auto walk = [&] (KeySym symbol, int from, int to)
    {
        const int step = to > from ? 1 : -1;
        for (int row = from + step; row != to + step; row += step)
        {
            SCOPED_TRACE (row);
            input.tap (symbol);
            testkit::pumpMessagesUntil ([&] { return playing() == shown[row]; }, 5000);  // past the audition delay
            EXPECT_EQ (browser().list.getSelectedRow(), row);
            EXPECT_EQ (playing(), shown[row]);
            EXPECT_EQ (shownRows().joinIntoString (" | "), shown.joinIntoString (" | "));
        }
    };
    walk (XK_Down, 0, 5);
    walk (XK_Up, 5, 0);

    // Each audition was recorded, the last one (the top row) leading.
    EXPECT_EQ (library().recent[0], shown[0]);
    EXPECT_EQ (library().recent[1], shown[1]);
}
