// The preset browser in the window: built hidden over the sections, opened and closed by the
// preset display; its loads are undoable, and the loads and a Revert of one opening merge into
// one step. The top bar's favourite, previous and next buttons work on the same library.
#include "editor/PluginEditor.h"

#include "editor/Expiry.h"
#include "library/BrowserSearchEditor.h"
#include "processor/PluginProcessor.h"

void CorvelleAudioProcessorEditor::setupBrowser()
{
    // The callbacks capture this window; that holds because the window owns the browser.
    LibraryBrowser::Callbacks callbacks;
    callbacks.onLoad = [this] (int entryIndex) { loadLibraryEntry (entryIndex); };
    callbacks.onClose = [this] { closeBrowser(); };
    callbacks.onImport = [this] { startImport(); };
    callbacks.onSave = [this] { savePresetDialog(); };
    callbacks.onRevert = [this] { revertToOpeningSound(); };
    browser = std::make_unique<LibraryBrowser> (library, std::move (callbacks));
    addChildComponent (*browser);
    presetButton.onClick = [this] { toggleBrowser(); };
    favouriteButton.onClick = [this] { toggleFavourite(); };
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
}

void CorvelleAudioProcessorEditor::layoutBrowser()
{
    const float s = scaleFactor;
    // In design units the browser spans the 1400 width less 14 on each side and ends at 730, above
    // the 766 of the window without keyboard, so one rectangle serves both heights.
    browser->setBounds (juce::Rectangle<float> (14.0f * s, 62.0f * s, 1372.0f * s, 668.0f * s).toNearestInt());
    if (std::abs (s - browser->fontScale) > 0.0001f)
    {
        // setBounds lays the browser out only when its size changes, and then still with the old
        // font scale, so the layout is run again here.
        browser->fontScale = s;
        browser->resized();
        browser->repaint();
    }
}

void CorvelleAudioProcessorEditor::toggleBrowser()
{
    if (browser->isVisible())
        closeBrowser();
    else
        openBrowser();
}

void CorvelleAudioProcessorEditor::openBrowser()
{
    // Closing the panel may hand the focus to the meter button; the search box takes it further
    // down.
    if (masterPanel->isVisible())
        toggleMasterPanel();
    // An open browser keeps its snapshot and number, otherwise Revert would return to a later
    // sound than the one it opened with.
    if (browser->isVisible())
        return;
    openingSound = processor.captureSoundSnapshot();
    // A new number gives this opening its own browseKey(), so its loads stay apart from those of
    // earlier openings.
    ++browseCount;
    browser->setCurrentPreset (currentPresetId());
    browser->setVisible (true);
    browser->toFront (false);
    // The rows must be current before centring, which looks up the preset's row and counts the
    // results.
    browser->refresh (false);
    centreBrowserOnCurrentPreset();
    if (browser->isShowing())
        browser->searchBox->grabKeyboardFocus();
    presetButton.getProperties().set ("active", true);
    presetButton.repaint();
}

void CorvelleAudioProcessorEditor::centreBrowserOnCurrentPreset()
{
    // A negative index means that the current preset has no entry, a negative row that the shown
    // list does not contain it; either way selection and scroll position stay as they are.
    const int row = browser->rowOfEntry (browser->currentIndex);
    if (browser->currentIndex < 0 || row < 0)
        return;
    browser->selectRowSilently (row, false);
    const int rows = (int) browser->result.indices.size();
    // At least 1, as the height is divided by it.
    const int rowHeight = browser->list.getRowHeight() < 2 ? 1 : browser->list.getRowHeight();
    int visible = browser->list.getHeight() / rowHeight;
    if (visible < 2)
        visible = 1;
    double position = 0.0;
    // Puts the row in the middle as a fraction of the scrollable rows: row 50 of 100 with 20
    // visible gives (50 - 10) / 80 = 0.5, and row 5 gives a negative value limited to 0. A list
    // that fits stays at 0, which also avoids dividing by zero.
    if (rows > visible)
        position = juce::jlimit (0.0, 1.0, (double) (row - visible / 2) / (double) (rows - visible));
    browser->list.setVerticalPosition (position);
    browser->updateDetails (false);
}

void CorvelleAudioProcessorEditor::closeBrowser()
{
    if (! browser->isVisible())
        return;
    browser->setVisible (false);
    presetButton.getProperties().set ("active", false);
    presetButton.repaint();
    // The panels were not kept current under the browser: bring them up to date, then show them.
    refreshLiveLayer (chromeScale, true);
    // The whole window is repainted, so the areas returned by the refresh can be ignored.
    repaint();
}

juce::String CorvelleAudioProcessorEditor::browseKey() const
{
    return browser->isVisible() ? "browse:" + juce::String (browseCount) : juce::String();
}

bool CorvelleAudioProcessorEditor::loadLibraryEntry (int entryIndex)
{
    bool loaded = false;
    // Declared outside the action so that the code after it can tell which entry was tried and
    // from which file.
    juce::String id;
    juce::File file;
    runUndoable ("Load", browseKey(), true, [&] {
        positionLabel.clear();
        // The cast turns a negative index into a huge one, -1 into 4294967295, so a single
        // comparison rejects both ends. The id then stays empty and no notice appears below.
        if ((size_t) (unsigned) entryIndex >= library.entries.size())
            return false;
        // A copy, so the entry stays valid even if the library's list changes while the preset
        // loads.
        const auto entry = library.entries[(size_t) entryIndex];
        id = entry.id;
        if (entry.kind == PresetLibrary::factoryKind)
            loaded = processor.loadFactoryPreset (entry.factoryIndex);
        else
            loaded = processor.loadPresetFromFile (file = library.getPresetsRoot().getChildFile (entry.id));
        return loaded;
    }, true);

    if (loaded)
    {
        // The id is set only after a successful load; a failed one leaves the current preset's id
        // alone.
        setCurrentPresetId (id);
        library.noteLoaded (id);
        browser->setCurrentPreset (id);
    }
    else if (id.isNotEmpty())
    {
        reportUnloadableEntry (file.existsAsFile() ? "Preset could not be read - rescanning library"
                                                   : "Preset file is missing - rescanning library");
    }
    return loaded;
}

void CorvelleAudioProcessorEditor::reportUnloadableEntry (const juce::String& message)
{
    // The same text goes to the preset bar and the browser's footer, each with its own expiry of 4
    // seconds, so it can be seen with the browser open or closed.
    presetBarNotice = message;
    presetBarNoticeExpiry = Expiry::after (juce::Time::getMillisecondCounter(), 4000);
    browser->transientMessage = message;
    browser->transientExpiryMs = Expiry::after (juce::Time::getMillisecondCounter(), 4000);
    browser->repaint (browser->footerArea);
    library.rescan();
    updatePresetBar();
}

void CorvelleAudioProcessorEditor::revertToOpeningSound()
{
    // Without a valid snapshot there is nothing to go back to.
    if (! openingSound.tree.isValid())
        return;
    // Uses the same key as the loads of this opening, which is what lets them merge.
    runUndoable ("Revert", browseKey(), true, [this] {
        processor.restoreSoundSnapshot (openingSound, true);
        return true;
    }, false);
    // The label gave the list position of the preset that was just left.
    positionLabel.clear();
    // The EDITED mark follows at once, not at the timer's next edited check.
    runEditedCheck();
    updatePresetBar();

    browser->setCurrentPreset (currentPresetId());
    const int index = library.indexOfId (currentPresetId());
    // A dirty list is rebuilt before the row lookup, since rowOfEntry depends on the rows shown.
    if (browser->dirty)
        browser->refresh (true);
    browser->selectRowSilently (browser->rowOfEntry (index), true);
    browser->updateDetails (false);
    browser->list.repaint();
}

void CorvelleAudioProcessorEditor::toggleFavourite()
{
    const auto id = currentPresetId();
    // Acts on the current preset, not on the row selected in the browser; a sound without a
    // library entry cannot be marked.
    const int index = library.indexOfId (id);
    if (index < 0 || (size_t) index >= library.entries.size())
        return;
    library.setFavorite (id, ! library.isFavorite (id));
}
