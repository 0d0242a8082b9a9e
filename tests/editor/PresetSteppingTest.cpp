// The browser's owner side: the previous and next buttons through the browser's filtered list or
// the whole library (wrapping at both ends), the position label, loads that fail, Revert, and the
// undo steps of one browser opening.
#include "BrowserTestKit.h"
#include "EditorProbe.h"
#include "editor/PresetFiles.h"

#include <gtest/gtest.h>

namespace
{
// Steps through presets with a real processor and its editor, then compares the preset id kept in
// the processor's state with the library entry expected. The processor owns the library, the
// editor is opened on the processor, and the fixture keeps references into both, so the order of
// the members matters. Each test changes the browser's query or replaces the library's entries,
// loads a starting preset and then acts through EditorProbe or the browser's callbacks. Expected
// neighbours come from the same filter and sort mode the browser uses, not from fixed names.
struct PresetStepping : ::testing::Test
{
    // Declared first, so it is built before makeProcessor runs and destroyed after the editor and
    // the processor.
    browsertest::FreshDataFolder data;
    std::unique_ptr<CorvelleAudioProcessor> p = makeProcessor();
    std::unique_ptr<CorvelleAudioProcessorEditor> editor = openEditor (*p);
    PresetLibrary& library = p->presetLibrary->library;
    LibraryBrowser& browser = EditorProbe::browser (*editor);

    void SetUp() override
    {
        // A scan that is still running is waited out first, so the entries installed next go in
        // while no scan is under way.
        testkit::pumpMessagesUntil ([this] { return ! library.scanning; }, 20000);
        browsertest::install (library, {});
    }

    // Looks the index up on each call, because install replaces the entries and an index kept from
    // before may then mean another preset.
    int factory (const char* name) const { return library.indexOfId (juce::String ("factory:") + name); }
    juce::String currentId() const { return p->apvts.state.getProperty ("presetId").toString(); }

    // Starts from a default query and copies only the browser's sort mode, so category, scope and
    // search text set in the browser do not narrow the result. Call it again after the sort mode
    // changes.
    std::vector<int> wholeLibrary() const
    {
        PresetLibrary::Query all;
        all.sortMode = browser.query.sortMode;
        return library.filter (all).indices;
    }

    // Setting the category alone leaves browser.result as it was; the refresh rebuilds it from the
    // query, including any scope or text set beforehand.
    void filterBy (int category)
    {
        browser.query.category = category;
        browser.refresh (false);
    }
};
} // namespace

TEST_F (PresetStepping, WithoutFiltersTheButtonsWalkTheWholeLibraryAndWrap)
{
    const auto order = wholeLibrary();
    ASSERT_GT (order.size(), 50u);
    // Starting on the last entry makes the first step forward wrap to the front and the step back
    // wrap to the end; only the third step is an ordinary one.
    ASSERT_TRUE (EditorProbe::loadEntry (*editor, order.back()));
    EditorProbe::stepPreset (*editor, 1);
    EXPECT_EQ (currentId(), library.entries[(size_t) order.front()].id);
    EditorProbe::stepPreset (*editor, -1);
    EXPECT_EQ (currentId(), library.entries[(size_t) order.back()].id);
    EditorProbe::stepPreset (*editor, -1);
    EXPECT_EQ (currentId(), library.entries[(size_t) order[order.size() - 2]].id);
    EXPECT_TRUE (EditorProbe::positionLabel (*editor).isEmpty());

    // A sound the library does not hold (no id, and a name no factory preset has): next is the
    // first entry, previous the last.
    const auto forgetSound = [this] {
        // Both properties have to change: with the id gone, a name that matches a factory preset
        // could still place the sound in the list.
        p->apvts.state.removeProperty ("presetId", nullptr);
        p->apvts.state.setProperty ("presetName", "Sketch of my own", nullptr);
    };
    forgetSound();
    EditorProbe::stepPreset (*editor, 1);
    EXPECT_EQ (currentId(), library.entries[(size_t) order.front()].id);
    // The step before gave the state a library id again, so the sound must be forgotten a second
    // time.
    forgetSound();
    EditorProbe::stepPreset (*editor, -1);
    EXPECT_EQ (currentId(), library.entries[(size_t) order.back()].id);

    // In the browser's sort order, open or not.
    browser.query.sortMode = PresetLibrary::sortByCategory;
    // The browser is not refreshed after the new sort mode, so the buttons must follow the query
    // itself and not an older result.
    const auto byCategory = wholeLibrary();
    ASSERT_TRUE (EditorProbe::loadEntry (*editor, byCategory[10]));
    EditorProbe::stepPreset (*editor, 1);
    EXPECT_EQ (currentId(), library.entries[(size_t) byCategory[11]].id);
}

TEST_F (PresetStepping, AFilteredBrowserListIsSteppedWithItsPositionLabel)
{
    filterBy (2);  // Pad
    // A copy, so a later refresh of the browser cannot change the rows the test expects.
    const auto rows = browser.result.indices;
    ASSERT_GE (rows.size(), 3u);
    ASSERT_TRUE (browser.result.filtersActive);
    ASSERT_TRUE (EditorProbe::loadEntry (*editor, rows.back()));

    EditorProbe::stepPreset (*editor, 1);  // wraps to the first row
    EXPECT_EQ (currentId(), library.entries[(size_t) rows.front()].id);
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    // Positions count from 1: with 24 pads the first row would read "1 / 24 · Pad".
    EXPECT_EQ (EditorProbe::positionLabel (*editor), "1 / " + juce::String ((int) rows.size()) + dot + "Pad");
    EXPECT_EQ (EditorProbe::statusMessage (*editor), EditorProbe::positionLabel (*editor));

    EditorProbe::stepPreset (*editor, -1);  // and back to the last
    EXPECT_EQ (currentId(), library.entries[(size_t) rows.back()].id);
    EXPECT_TRUE (EditorProbe::positionLabel (*editor).startsWith (juce::String ((int) rows.size()) + " / "));

    // A current sound outside the filtered list steps through the whole library instead.
    ASSERT_TRUE (EditorProbe::loadEntry (*editor, factory ("Sub Bass")));
    EditorProbe::stepPreset (*editor, 1);
    const auto order = wholeLibrary();
    // The remainder covers Sub Bass being last in the order, where the next entry is the first.
    // The Pad filter is still set here, which is why the expected order comes from wholeLibrary.
    const auto at = std::find (order.begin(), order.end(), factory ("Sub Bass")) - order.begin();
    EXPECT_EQ (currentId(), library.entries[(size_t) order[(size_t) (at + 1) % order.size()]].id);
    EXPECT_TRUE (EditorProbe::positionLabel (*editor).isEmpty());
}

TEST_F (PresetStepping, TheLabelNamesPositionTotalAndFiltersOnce)
{
    // More than a thousand entries make the total need its thousands separator, and the four-digit
    // padding makes sorting by name agree with counting, so "Pad 0011" has index 11.
    std::vector<PresetLibrary::Entry> pads;
    for (int i = 0; i < 1204; ++i)
        pads.push_back (browsertest::entry ("Pads/Pad " + juce::String (i).paddedLeft ('0', 4) + ".preset",
                                            "Pad " + juce::String (i).paddedLeft ('0', 4), 2));
    browsertest::install (library, std::move (pads), false);
    for (const auto& e : library.entries)
        library.favorites[e.id.toStdString()] = true;
    browser.query.scope = PresetLibrary::scopeFavorites;
    // The search text asks for favourites as the scope already does; all 1204 rows stay, and the
    // label must still say Favorites only once.
    browser.query.text = "favourites";
    // Comes last because its refresh is what applies the scope and the text as well.
    filterBy (2);
    ASSERT_EQ (browser.result.indices.size(), 1204u);
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    EXPECT_EQ (EditorProbe::listPositionLabel (*editor, browser.result.indices[11]), "12 / 1,204" + dot + "Favorites" + dot + "Pad");
}

TEST_F (PresetStepping, ThreeLoadsAndARevertInOneOpeningAreOneUndoStep)
{
    // A reference to the live stack of the current slot, while the size below is a copy to compare
    // with.
    const auto& undo = p->history.stacks[(size_t) p->getCurrentSlot()].undo;
    const auto before = undo.size();
    const auto opening = p->getCurrentPresetName();
    // triggerClick posts its click as a message, so the browser opens only once messages are
    // pumped.
    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (5);
    ASSERT_TRUE (browser.isVisible());
    for (const char* name : { "Glass Bell", "Sub Bass", "Warm Analog Pad" })
        browser.callbacks.onLoad (factory (name));
    EXPECT_EQ (p->getCurrentPresetName(), "Warm Analog Pad");
    EXPECT_EQ (undo.size(), before + 1);
    // Revert merges into the same step, which, back at the opening sound, changes nothing and
    // goes; one more audition makes one step again.
    browser.callbacks.onRevert();
    EXPECT_EQ (p->getCurrentPresetName(), opening);
    EXPECT_EQ (undo.size(), before);
    browser.callbacks.onLoad (factory ("Glass Bell"));
    EXPECT_EQ (undo.size(), before + 1);
    EXPECT_EQ (undo.back().label, "Load Glass Bell");

    // A new opening starts a new step.
    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (5);
    // The first click closed the open browser; this one opens it again, and that ends the merging
    // of loads into the earlier step.
    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (5);
    ASSERT_TRUE (browser.isVisible());
    browser.callbacks.onLoad (factory ("Glass Bell"));
    EXPECT_EQ (undo.size(), before + 2);
}

// Revert brings back an edited sound: the EDITED mark shows with it, not up to six ticks later.
TEST_F (PresetStepping, RevertShowsTheEditedMarkAtOnce)
{
    auto* cutoff = p->apvts.getParameter ("filter_cutoff");
    // The value is normalised, so this halves the knob's position, not its frequency. The six
    // ticks that follow let the periodic edited check run.
    cutoff->setValueNotifyingHost (cutoff->getValue() * 0.5f);
    for (int i = 0; i < 6; ++i)
        EditorProbe::tick (*editor);
    ASSERT_TRUE (EditorProbe::editedFlag (*editor));

    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (5);
    ASSERT_TRUE (browser.isVisible());
    browser.callbacks.onLoad (factory ("Glass Bell"));
    for (int i = 0; i < 6; ++i)
        EditorProbe::tick (*editor);
    ASSERT_FALSE (EditorProbe::editedFlag (*editor));
    ASSERT_FALSE ((bool) EditorProbe::presetDisplay (*editor).getProperties()["edited"]);

    // No tick follows, so the revert itself has to set both the editor's flag and the property the
    // button draws from.
    browser.callbacks.onRevert();
    EXPECT_TRUE (EditorProbe::editedFlag (*editor));
    EXPECT_TRUE ((bool) EditorProbe::presetDisplay (*editor).getProperties()["edited"]);
}

TEST_F (PresetStepping, AMissingOrUnreadableFileSaysSoAndRescans)
{
    const auto root = library.getPresetsRoot();
    root.getChildFile ("Broken.preset").replaceWithText ("not xml at all");
    // Gone.preset is listed but never written, while Broken.preset exists without being XML, which
    // gives one case for each message.
    browsertest::install (library, { browsertest::entry ("Gone.preset", "Gone", 2), browsertest::entry ("Broken.preset", "Broken", 2) });
    // A good preset is loaded first, so the checks below can show that failed loads leave its name
    // and id in place.
    ASSERT_TRUE (EditorProbe::loadEntry (*editor, factory ("Glass Bell")));

    EXPECT_FALSE (EditorProbe::loadEntry (*editor, library.indexOfId ("Gone.preset")));
    EXPECT_EQ (EditorProbe::presetBarNotice (*editor), "Preset file is missing - rescanning library");
    EXPECT_EQ (browser.transientMessage, "Preset file is missing - rescanning library");
    EXPECT_TRUE (library.scanning || library.rescanPending);
    // No messages are pumped between the two loads, so the installed list still holds
    // Broken.preset when its index is looked up.
    EXPECT_FALSE (EditorProbe::loadEntry (*editor, library.indexOfId ("Broken.preset")));
    EXPECT_EQ (EditorProbe::presetBarNotice (*editor), "Preset could not be read - rescanning library");
    EXPECT_EQ (p->getCurrentPresetName(), "Glass Bell");
    EXPECT_EQ (currentId(), "factory:Glass Bell");

    // An index the library does not hold fails silently.
    EXPECT_FALSE (EditorProbe::loadEntry (*editor, -1));
    EXPECT_FALSE (EditorProbe::loadEntry (*editor, (int) library.entries.size()));
    // The rescan the failed loads asked for is let finish before its file is deleted.
    testkit::pumpMessagesUntil ([this] { return ! library.scanning; }, 20000);
    root.getChildFile ("Broken.preset").deleteFile();
}

TEST_F (PresetStepping, WithAnEmptyLibraryTheButtonsStepThroughTheFactoryNames)
{
    browsertest::install (library, {}, false);
    // Loaded by its place among the factory names, since the library has no entry to look up.
    ASSERT_TRUE (p->loadFactoryPreset (CorvelleAudioProcessor::getFactoryPresetNames().indexOf ("Init")));
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    EditorProbe::stepPreset (*editor, -1);
    EXPECT_EQ (p->getCurrentPresetName(), names[names.indexOf ("Init") - 1]);
    EXPECT_EQ (currentId(), "factory:" + names[names.indexOf ("Init") - 1]);
}

TEST_F (PresetStepping, TheFavouriteButtonTogglesOnlyAPresetTheLibraryLists)
{
    ASSERT_TRUE (EditorProbe::loadEntry (*editor, factory ("Glass Bell")));
    EditorProbe::toggleFavourite (*editor);
    EXPECT_TRUE (library.isFavorite ("factory:Glass Bell"));
    EditorProbe::toggleFavourite (*editor);
    EXPECT_FALSE (library.isFavorite ("factory:Glass Bell"));
    // An id that no entry carries: toggling must not leave a favourite behind for it.
    p->apvts.state.setProperty ("presetId", "Nowhere.preset", nullptr);
    EditorProbe::toggleFavourite (*editor);
    EXPECT_FALSE (library.isFavorite ("Nowhere.preset"));
}
