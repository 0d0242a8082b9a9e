#pragma once

#include "editor/DelayedCall.h"
#include "library/HeldRecentOrder.h"
#include "library/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The preset browser: an overlay of the plug-in window over the shared library. The user narrows
// the list by scope, category, bank, tags and search words, auditions a preset by selecting it
// and keeps it with Return or a double click. The browser itself never loads, saves or imports:
// it asks its owner through the function objects of Callbacks, any of which may be empty.
class LibraryBrowser : public juce::Component,
                       public PresetLibrary::Listener,
                       public juce::ListBoxModel,
                       public juce::Timer
{
public:
    struct Callbacks
    {
        std::function<void (int)> onLoad;  // load library entry i as an audition (the browser stays open)
        std::function<void()> onClose;     // hide the browser
        std::function<void()> onImport;    // import other synthesizers' presets
        std::function<void()> onSave;      // save the current sound as a user preset
        std::function<void()> onRevert;    // back to the sound active when the browser opened
    };

    class Sidebar;
    class SearchEditor;
    class ChipBar;
    class ListHeader;
    class DetailsPanel;

    static constexpr int loadDelayMs = 110;
    static constexpr int timerPeriodMs = 125;

    LibraryBrowser (PresetLibrary& library, Callbacks callbacks);
    ~LibraryBrowser() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    void libraryChanged() override;
    void libraryFavoritesChanged() override;
    void libraryRecentChanged() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::String getTooltipForRow (int row) override;

    void timerCallback() override;
    // Clears the footer's transient message once its expiry time has come (millisecond counter
    // times, right across the counter's wrap).
    void expireTransientMessage (juce::uint32 now);

    //==============================================================================
    // Rebuilds list, sidebar, chips, bank box and hint from the query; keepScroll leaves the list
    // where it is (changes the user did not cause), otherwise the kept row or the top is shown.
    void refresh (bool keepScroll);
    // Chooses the entry the details panel shows; force recomputes its similar sounds and notes.
    void updateDetails (bool force);
    // Selects a row (or none, for an invalid row) without scheduling a load.
    void selectRowSilently (int row, bool scrollIntoView);
    // The preset now playing, by library id.
    void setCurrentPreset (const juce::String& id);
    // Loads the entry with this id 110 ms from now, unless a newer load or selection comes first.
    void scheduleLoad (const juce::String& id);
    // Moves the selection by delta rows (clamped) and schedules its load.
    void moveSelection (int delta);

    // The scaled length of a design length, rounded to whole pixels.
    int r (float designLength) const noexcept { return juce::roundToInt (designLength * fontScale); }
    // The library entry of a result row, nullptr for an invalid row.
    const PresetLibrary::Entry* entryForRow (int row) const;
    int rowOfEntry (int entryIndex) const;
    // "1,234 of 5,678", or "5,678 presets" when every preset is listed (init patches not counted).
    juce::String resultCountText() const;

    //==============================================================================
    PresetLibrary& library;
    Callbacks callbacks;
    float fontScale = 0.85f;
    PresetLibrary::Query query;
    PresetLibrary::Result result;
    bool dirty = true;
    int currentIndex = -1;
    juce::String currentId;
    juce::String selectedId;
    juce::String transientMessage;
    juce::uint32 transientExpiryMs = 0;
    int hoverRow = -1;
    int loadToken = 0;
    DelayedCall pendingLoad;  // the audition scheduleLoad waits for; it goes with the browser
    bool silentSelection = false;
    std::vector<std::pair<juce::String, int>> bankItems;
    HeldRecentOrder recentOrder;  // the Recent view's rows keep still while the user browses them

    std::unique_ptr<Sidebar> sidebar;
    std::unique_ptr<SearchEditor> searchBox;
    juce::TextButton clearButton;
    juce::ComboBox bankBox;
    juce::ComboBox sortBox;
    std::unique_ptr<ChipBar> chipBar;
    std::unique_ptr<ListHeader> listHeader;
    juce::ListBox list;
    juce::TextButton clearFiltersButton;
    std::unique_ptr<DetailsPanel> detailsPanel;
    juce::TextButton importButton, saveButton, revertButton, doneButton;

    juce::Rectangle<int> sidebarArea, listArea, detailsArea, footerArea, countArea;

private:
    void buildChildren();
    void layoutSearchRow (juce::Rectangle<int> row);
    void layoutFooter();

    // What the children's actions do; each ends in a refresh.
    void sidebarItemClicked (bool isCategory, int category, int scope, const juce::String& bank);
    void searchTextChanged();
    bool searchKey (const juce::KeyPress&);
    void clearSearch();
    void bankChanged();
    void sortChanged();
    void chipClicked (bool fromText, int value);
    void removeRecognisedWords (int filterIndex);
    void clearFilters();

    // A load asked for now: cancels pending delayed loads, calls onLoad, updates the details panel.
    void requestLoad (int entryIndex);
    void repaintRow (int row);
    bool isInsideList (const juce::Component* c) const;

    // Parts of refresh.
    void refreshSidebar();
    void refreshChips();
    void refreshBankBox();
    void restoreSelection (const juce::String& keptId, bool keepScroll);

    // Parts of paint. The backdrop (panel, shading, edges) is kept as an image until the size, the
    // scale or the place in the window changes.
    void paintBackdrop (juce::Graphics&);
    void paintPanel (juce::Graphics&) const;
    void paintCount (juce::Graphics&) const;
    void paintEmptyList (juce::Graphics&) const;
    void paintFooter (juce::Graphics&) const;

    juce::Image backdrop;
    juce::String backdropKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryBrowser)
};
