// The browser painted at its design size: sidebar, header with the sort marker, count, details panel.
#include "BrowserTestKit.h"
#include "WidgetImages.h"
#include "common/FuzzSeeds.h"

#include "editor/UiTheme.h"
#include "library/ImportNoteLines.h"
#include "library/SimilarSounds.h"

using namespace browsertest;

namespace
{
Entry withFingerprint (Entry e, std::initializer_list<int> bytes, uint8_t flags = 0)
{
    size_t k = 0;
    for (const int b : bytes)
        e.fingerprint[k++] = (uint8_t) b;
    e.flags = flags;
    return e;
}

// A preset file with an import note in its root element.
juce::File writePreset (const juce::File& root, const juce::String& id, const juce::String& importNote)
{
    auto f = root.getChildFile (id);
    f.getParentDirectory().createDirectory();
    const auto text = juce::String ("<?xml version=\"1.0\"?>\n<!-- written by a test -->\n<PARAMETERS presetName=\"x\" importNote=\"" + importNote
                       + "\">\n  <PARAM id=\"filter_cutoff\" value=\"1000\"/>\n</PARAMETERS>\n");
    f.replaceWithText (text);
    tw::test::saveSeed ("ImportNoteFuzzer", text);
    return f;
}

// The details panel's entry: a bright, wide, long pad with two notes from its import.
std::vector<Entry> detailsEntries()
{
    return {
        withFingerprint (entry ("Imported/Diva/Pads/Halo Pad.preset", "Halo Pad", 2, 2048 | 1 | 64 | 32, PresetLibrary::importedKind),
                         { 255, 40, 200, 180, 20, 3, 2, 128, 10, 0, 0, 0 }),
        withFingerprint (entry ("Pads/Halo Twin.preset", "Halo Twin", 2), { 250, 40, 200, 180, 20, 3, 2, 128, 10, 0, 0, 0 }),
        withFingerprint (entry ("Keys/Halo Keys.preset", "Halo Keys", 4), { 255, 40, 200, 180, 20, 3, 2, 128, 10, 0, 0, 0 }),
    };
}

int countColour (const juce::Image& img, juce::Rectangle<int> area, juce::Colour c, int tolerance = 12)
{
    return widgets::countNear (img, area, c, tolerance);
}
} // namespace

TEST (LibraryBrowserPaint, SidebarHeadingsRowsAndHeaderMarkerAtTheDesignSize)
{
    Rig rig (detailsEntries());
    auto& b = *rig.browser;
    const auto& items = b.sidebar->items;
    ASSERT_TRUE (items[0].header);
    EXPECT_EQ (items[0].label, "LIBRARY");
    EXPECT_EQ (items[0].bounds, juce::Rectangle<float> (14.0f, 10.0f, 232.0f - 28.0f, 26.0f));
    EXPECT_EQ (items[1].bounds.getY(), 38.0f);
    size_t scopes = 0;
    while (! items[1 + scopes].header)
        ++scopes;
    EXPECT_EQ (items[1 + scopes].label, "CATEGORY");
    EXPECT_EQ (items[1 + scopes].bounds.getY(), 38.0f + (float) scopes * 25.0f + 12.0f);

    const auto img = widgets::paint (b);
    widgets::keep (img, "browser-1372x668");
    // Heading letters in textLo inside the first heading, the selected "All presets" row lit in cyan.
    EXPECT_GT (countColour (img, { 14, 16, 100, 20 }, UiTheme::textLo, 30), 5);
    EXPECT_GT (countColour (img, { 8, 40, 4, 20 }, UiTheme::cyan, 10), 10);  // its accent bar
    // The sort marker: a cyan triangle right of "NAME" in the header.
    const auto header = b.listHeader->getBounds();
    const int nameRight = header.getX() + b.r (40) + 15;
    EXPECT_GT (countColour (img, { nameRight, header.getY(), 30, header.getHeight() }, UiTheme::cyan, 10), 4);

    // A click on the BANK title sorts by bank and moves the marker there.
    const auto cols = b.listHeader->columns();
    b.listHeader->mouseDown (mouseAt (*b.listHeader, { (float) cols.bank + 10.0f, 10.0f }));
    EXPECT_EQ (b.query.sortMode, PresetLibrary::sortByBank);
    EXPECT_EQ (b.sortBox.getSelectedId(), 2);
    const auto sorted = widgets::paint (b);
    EXPECT_EQ (countColour (sorted, { nameRight, header.getY(), 30, header.getHeight() }, UiTheme::cyan, 10), 0);
    EXPECT_GT (countColour (sorted, { header.getX() + cols.bank + 15, header.getY(), 30, header.getHeight() }, UiTheme::cyan, 10), 4);

    // FORMAT never sorts; CATEGORY does.
    b.listHeader->mouseDown (mouseAt (*b.listHeader, { (float) cols.format + 10.0f, 10.0f }));
    EXPECT_EQ (b.query.sortMode, PresetLibrary::sortByBank);
    b.listHeader->mouseDown (mouseAt (*b.listHeader, { (float) cols.category + 10.0f, 10.0f }));
    EXPECT_EQ (b.query.sortMode, PresetLibrary::sortByCategory);
    EXPECT_EQ (b.sortBox.getSelectedId(), 3);
}

TEST (LibraryBrowserPaint, CountReadsOfTheLibraryTotalWithoutInitPatches)
{
    std::vector<Entry> many;
    for (int i = 0; i < 5678 + 3; ++i)
        many.push_back (entry ("Imported/Diva/Bank/P" + juce::String (i) + ".preset",
                               i < 3 ? juce::String ("Init") : (i < 1234 + 3 ? "Velvet " : "Copper ") + juce::String (i), 10, 0,
                               PresetLibrary::importedKind));
    Rig rig (std::move (many), false);
    auto& b = *rig.browser;
    EXPECT_EQ (b.resultCountText(), "5,678 presets");
    rig.type ("velvet");
    ASSERT_EQ (b.getNumRows(), 1234);
    EXPECT_EQ (b.resultCountText(), "1,234 of 5,678");
    const auto img = widgets::paint (b);
    widgets::keep (img, "browser-count");
    EXPECT_GT (countColour (img, b.countArea, UiTheme::textMid, 20), 20);
}

TEST (LibraryBrowserPaint, EmptyListExplainsItselfAndTheFooterShowsScanProgress)
{
    Rig rig;
    auto& b = *rig.browser;
    rig.type ("zzzz");
    ASSERT_EQ (b.getNumRows(), 0);
    const auto img = widgets::paint (b);
    widgets::keep (img, "browser-empty");
    const auto area = b.listArea;
    // The magnifier and the two lines in the list's middle.
    EXPECT_GT (widgets::countPainted (img, { area.getCentreX() - 12, area.getY() + 52, 30, 30 }), 20);
    EXPECT_GT (countColour (img, { area.getX(), area.getY() + 94, area.getWidth(), 22 }, UiTheme::textHi, 20), 20);

    // While scanning: the progress track and label after the key hints.
    rig.library.scanning = true;
    auto shared = std::make_shared<PresetLibrary::ScanShared>();
    shared->toParse = 400;
    shared->parsed = 200;
    rig.library.scanShared = shared;
    const auto scanning = widgets::paint (b);
    rig.library.scanning = false;
    rig.library.scanShared = nullptr;
    widgets::keep (scanning, "browser-scanning");
    EXPECT_GT (countColour (scanning, b.footerArea.withTrimmedRight (500), UiTheme::cyan, 10), 100);
}

TEST (SimilarSounds, NearestFingerprintsFirstSameCategoryAheadNamesOnce)
{
    // Fingerprints prepared so the distances to entry 0 are known: 3 is equal (-0.45, same category);
    // 7 and 8 tie 51 off in attack (-0.21, the earlier first); 1 is 51 off in brightness (-0.19); 4 is
    // equal in another category (0); 2 is 1's sound with another voice mode (0.01); 5 repeats the
    // shown name, 6 is an init patch, 9 (-0.14) repeats 1's name in other letters: none is listed.
    const auto e = [] (const char* id, const char* name, int category, std::initializer_list<int> fp, uint8_t flags = 0)
    {
        return withFingerprint (entry (id, name, category), fp, flags);
    };
    std::vector<Entry> list {
        e ("a.preset", "Shown", 2, { 100, 100, 100 }),
        e ("b.preset", "Brighter", 2, { 151, 100, 100 }),
        e ("c.preset", "Brighter Mono", 2, { 151, 100, 100 }, 1),
        e ("d.preset", "Twin", 2, { 100, 100, 100 }),
        e ("e.preset", "Other Kind", 0, { 100, 100, 100 }),
        e ("f.preset", "SHOWN", 2, { 100, 100, 100 }),
        e ("g.preset", "Init", 2, { 100, 100, 100 }),
        e ("h.preset", "Tie One", 2, { 100, 151, 100 }),
        e ("i.preset", "Tie Two", 2, { 100, 151, 100 }),
        e ("j.preset", "brighter", 2, { 160, 100, 100 }),
    };
    list[6].initPatch = true;
    EXPECT_FLOAT_EQ (SimilarSounds::distance (list[0], list[3]), -0.45f);
    EXPECT_NEAR (SimilarSounds::distance (list[0], list[1]), 1.3f * 51.0f / 255.0f - 0.45f, 1e-5f);
    EXPECT_NEAR (SimilarSounds::distance (list[0], list[2]), 1.3f * 51.0f / 255.0f + 0.2f - 0.45f, 1e-5f);

    const auto found = SimilarSounds::find (list, 0);
    const std::vector<int> expected { 3, 7, 8, 1, 4, 2 };
    EXPECT_EQ (found, expected);

    // More than eight distinct names: eight are listed.
    std::vector<Entry> crowd { e ("s.preset", "Shown", 2, { 0 }) };
    for (int i = 0; i < 12; ++i)
        crowd.push_back (e (("n" + std::to_string (i) + ".preset").c_str(), ("Near " + std::to_string (i)).c_str(), 2, { i }));
    const auto eight = SimilarSounds::find (crowd, 0);
    ASSERT_EQ (eight.size(), 8u);
    EXPECT_EQ (eight.front(), 1);
    EXPECT_EQ (eight.back(), 8);
    EXPECT_TRUE (SimilarSounds::find (crowd, 99).empty());
}

TEST (ImportNoteLines, SplitTrimCapitaliseAndReadOnlyTheRootTag)
{
    const auto lines = ImportNoteLines::split ("  filter slope approximated ; ;unison spread guessed  ");
    EXPECT_EQ (lines, juce::StringArray ({ "Filter slope approximated", "Unison spread guessed" }));

    const struct
    {
        const char* text;
        int lines;
    } cases[] = {
        { R"(<PARAMETERS importNote="a; b"><PARAM id="x" value="1"/></PARAMETERS>)", 2 },
        { R"(<?xml version="1.0"?><!-- c > d --><PARAMETERS importNote='a &gt; b'>)", 1 },  // the rest may be cut off
        { R"(<PARAMETERS importNote="a; b)", 0 },                                             // no end of the tag
        { "no markup at all", 0 },
        { "<!-- never closed", 0 },
        { "", 0 },
        // Character references no string can hold stay as written: the reader once walked past the
        // note's end.
        { R"(<PARAMETERS importNote="a&#xa0000000; b">)", 2 },
        { R"(<PARAMETERS importNote="a&#x1a0&tmt>;.&#x191A7.">)", 1 },
        { R"(<PARAMETERS importNote="a&#x41;; b">)", 2 },
    };
    for (const auto& c : cases)
        tw::test::saveSeed ("ImportNoteFuzzer", juce::String (c.text));
    for (const auto& c : cases)
        EXPECT_EQ (ImportNoteLines::readFromText (c.text, strlen (c.text)).size(), c.lines) << c.text;
    // A document type before the root declares nothing the note can use.
    const char* entity = R"(<!DOCTYPE x [<!ENTITY e "boom">]><PARAMETERS importNote="&e;">)";
    EXPECT_FALSE (ImportNoteLines::readFromText (entity, strlen (entity)).joinIntoString ("").containsIgnoreCase ("boom"));

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tw-notes", "", false);
    const auto file = writePreset (folder, "Imported/Diva/A.preset", "osc drift dropped; env curve bent");
    EXPECT_EQ (ImportNoteLines::read (file), juce::StringArray ({ "Osc drift dropped", "Env curve bent" }));
    EXPECT_TRUE (ImportNoteLines::read (folder).isEmpty());                       // a folder
    EXPECT_TRUE (ImportNoteLines::read (folder.getChildFile ("missing")).isEmpty());
    // A huge file: only its beginning is read, and a root tag longer than that gives nothing.
    juce::String big = R"(<PARAMETERS importNote=")";
    big << juce::String::repeatedString ("x", 200000) << R"(">)";
    const auto bigFile = folder.getChildFile ("big.preset");
    bigFile.replaceWithText (big);
    EXPECT_TRUE (ImportNoteLines::read (bigFile).isEmpty());
    folder.deleteRecursively();
}

TEST (LibraryBrowserDetails, ShowsTheSelectionWithBarsNotesAndSimilarSoundsThatLoadOnClick)
{
    Rig rig (detailsEntries());
    auto& b = *rig.browser;
    auto& in = *b.detailsPanel;
    writePreset (rig.library.presetsRoot, "Imported/Diva/Pads/Halo Pad.preset", " filter slope approximated ;; unison spread guessed ");

    EXPECT_TRUE (in.shownId.isEmpty());
    EXPECT_FALSE (in.favoriteButton.isVisible());
    b.setCurrentPreset ("factory:Init");
    EXPECT_EQ (in.shownId, "factory:Init");  // nothing selected: the preset playing
    EXPECT_FALSE (in.revealButton.isVisible());
    EXPECT_EQ (in.favoriteButton.getBounds(), juce::Rectangle<int> (18, 352, 300 - 36, 28));

    b.selectRowSilently (rig.rowOf ("Imported/Diva/Pads/Halo Pad.preset"), true);
    b.updateDetails (false);
    ASSERT_EQ (in.shownId, "Imported/Diva/Pads/Halo Pad.preset");
    ASSERT_FALSE (in.similarIds.isEmpty());
    EXPECT_EQ (in.similarIds[0], "Pads/Halo Twin.preset");
    EXPECT_EQ (in.noteLines, juce::StringArray ({ "Filter slope approximated", "Unison spread guessed" }));
    EXPECT_EQ (in.getTooltip(), "Import notes:\nFilter slope approximated\nUnison spread guessed");
    EXPECT_TRUE (in.revealButton.isVisible());
    EXPECT_EQ (in.favoriteButton.getWidth(), (300 - 36 - 8) / 2);
    EXPECT_EQ (in.favoriteButton.getButtonText(), "Add to Favorites");
    in.favoriteButton.triggerClick();
    testkit::pumpMessages (5);
    EXPECT_TRUE (rig.library.isFavorite (in.shownId));
    in.update();
    EXPECT_EQ (in.favoriteButton.getButtonText(), "Favorite");

    const auto img = widgets::paint (b);
    widgets::keep (img, "browser-details");
    const int x0 = b.detailsArea.getX(), trackX = x0 + 108, trackW = 300 - 36 - 90;
    const auto pad = UiTheme::categoryColour (2);
    // Brightness 255: filled to the track's end in the category colour; Width 3: the 6-pixel minimum;
    // Movement 2: the empty track.
    EXPECT_TRUE (widgets::colourNear (img, trackX + trackW - 4, 218 + 9, pad, 24));
    EXPECT_TRUE (widgets::colourNear (img, trackX + 3, 218 + 3 * 20 + 9, pad.withAlpha ((juce::uint8) 0x73).overlaidWith (pad), 90));
    EXPECT_LT (img.getPixelAt (trackX + 10, 218 + 3 * 20 + 9).getBrightness(), 0.15f);
    EXPECT_LT (img.getPixelAt (trackX + 3, 218 + 4 * 20 + 9).getBrightness(), 0.15f);
    // The notes in amber under the buttons, the similar sounds below them.
    EXPECT_GT (widgets::countNear (img, { x0 + 18, 394, 100, 14 }, UiTheme::amber, 30), 10);
    ASSERT_EQ (in.similarRowBounds.size(), 5u);  // the rows that fit above the bottom, of eight
    EXPECT_EQ (in.similarIds.size(), 8);
    const auto firstRow = in.similarRowBounds[0];
    EXPECT_NEAR (firstRow.getY(), 412.0f + 2 * 16.0f + 12.0f + 20.0f, 0.01f);
    EXPECT_GT (widgets::countNear (img, firstRow.translated ((float) x0, 0.0f).toNearestInt(), UiTheme::textHi, 30), 20);

    // A click on a similar sound loads it at once and selects its row, without touching pending loads.
    const int token = b.loadToken;
    in.mouseDown (mouseAt (in, firstRow.getCentre()));
    ASSERT_EQ (rig.loads.size(), 1u);
    EXPECT_EQ (rig.loads[0], rig.library.indexOfId ("Pads/Halo Twin.preset"));
    EXPECT_EQ (b.loadToken, token);
    EXPECT_EQ (b.selectedId, "Pads/Halo Twin.preset");
    EXPECT_EQ (b.list.getSelectedRow(), rig.rowOf ("Pads/Halo Twin.preset"));
    EXPECT_EQ (in.shownId, "Pads/Halo Twin.preset");
    in.mouseDown (mouseAt (in, { 5.0f, 5.0f }));  // not on a row
    EXPECT_EQ (rig.loads.size(), 1u);
}
