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
        ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return browser().isVisible(); }, testkit::windowDeadlineMs));
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
    }

    void chooseRecent()
    {
        auto& sidebar = *browser().sidebar;
        for (const auto& item : sidebar.items)
            if (! item.header && ! item.isCategory && item.scope == PresetLibrary::scopeRecent)
            {
                input.clickAt (sidebar.localPointToGlobal (item.bounds.getCentre()).roundToInt());
                testkit::pumpMessagesUntil ([this] { return browser().query.scope == PresetLibrary::scopeRecent; },
                                            testkit::windowDeadlineMs);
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
        testkit::pumpMessagesUntil ([this] { return ! browser().isVisible(); }, testkit::windowDeadlineMs);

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
    testkit::pumpMessagesUntil ([this] { return ! browser().isVisible(); }, testkit::windowDeadlineMs);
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
            testkit::pumpMessagesUntil ([&] { return playing() == shown[row]; }, testkit::windowDeadlineMs);  // past the audition delay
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

// A musician's machine under load: the window is still busy with the first click when the second
// arrives. The framework counts clicks by the X server's times of the presses, not by when the
// window gets round to them, so the row still loads and the browser closes.
TEST_F (RecentView, ADoubleClickOnABusyWindowStillLoadsAndCloses)
{
    openBrowser();
    chooseRecent();
    const auto shown = shownRows();
    ASSERT_EQ (shown.size(), 6);
    const int row = 3;
    ASSERT_NE (playing(), shown[row]);

    input.moveTo (rowOnScreen (row));
    const int presses = FakeInput::pressesTaken();
    input.button (true);
    input.button (false, 1, 40);
    input.button (true, 1, 160);
    input.button (false, 1, 40);
    // The first press taken in, the window works for a second without looking at its input; the
    // rest of the double click arrives meanwhile.
    ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return FakeInput::pressesTaken() > presses; }, testkit::windowDeadlineMs));
    for (const auto busyUntil = juce::Time::getMillisecondCounterHiRes() + 1000.0; juce::Time::getMillisecondCounterHiRes() < busyUntil;)
    {
    }
    input.waitForPresses (presses + 2);
    testkit::pumpMessagesUntil ([this] { return ! browser().isVisible(); }, testkit::windowDeadlineMs);

    EXPECT_EQ (playing(), shown[row]);
    EXPECT_FALSE (browser().isVisible()) << "the double click was taken as two single clicks";
}
