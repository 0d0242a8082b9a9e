// The browser's children, layout, keys, timer and the actions its children trigger.
#include "library/LibraryBrowser.h"

#include "editor/Expiry.h"
#include "editor/UiTheme.h"
#include "library/BrowserChipBar.h"
#include "library/BrowserDetailsPanel.h"
#include "library/BrowserListHeader.h"
#include "library/BrowserSearchEditor.h"
#include "library/BrowserSidebar.h"

namespace
{
// Command is a flag of its own on macOS and the same as Ctrl elsewhere, so listing both covers
// each platform.
constexpr int anyModifier = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                            | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

bool noModifier (const juce::KeyPress& key) { return ! key.getModifiers().testFlags (anyModifier); }

// Clicking the control leaves the keyboard focus where it is, so typing stays in the search box.
void keepFocusElsewhere (juce::Component& c)
{
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
}

void setupBox (juce::ComboBox& box, const juce::String& title, const juce::String& tooltip)
{
    box.setTitle (title);
    box.setTooltip (tooltip);
    box.getProperties().set ("fontScale", 0.42);
    box.setColour (juce::ComboBox::arrowColourId, UiTheme::cyan);
    box.setJustificationType (juce::Justification::centredLeft);
    keepFocusElsewhere (box);
}
} // namespace

LibraryBrowser::LibraryBrowser (PresetLibrary& lib, Callbacks cb)
    : library (lib), callbacks (std::move (cb))
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // The children come before the listener and the timer, since a library notification goes on to
    // refresh the list and the details.
    buildChildren();
    if (! library.listeners.contains (this))
        library.addListener (this);
    startTimer (timerPeriodMs);
}

LibraryBrowser::~LibraryBrowser()
{
    // Undoes each link that leads back to this object, so that neither the timer, the library nor
    // the list can call it while its members are being destroyed.
    stopTimer();
    library.removeListener (this);
    list.removeMouseListener (this);
    list.setModel (nullptr);
}

void LibraryBrowser::buildChildren()
{
    sidebar = std::make_unique<Sidebar>();
    // The bank is passed on by reference. The copy that Sidebar::mouseDown makes keeps it valid
    // while the refresh replaces the sidebar's items.
    sidebar->onItemClicked = [this] (const Sidebar::Item& item) { sidebarItemClicked (item.isCategory, item.category, item.scope, item.bank); };
    addAndMakeVisible (*sidebar);

    searchBox = std::make_unique<SearchEditor>();
    searchBox->setName ("Search");
    searchBox->setTitle ("Search presets");
    searchBox->getProperties().set ("search", true);
    searchBox->setMultiLine (false);
    searchBox->setScrollbarsShown (false);
    searchBox->setReturnKeyStartsNewLine (false);
    searchBox->setJustification (juce::Justification::centredLeft);
    searchBox->onKey = [this] (const juce::KeyPress& key) { return searchKey (key); };
    searchBox->onTextChange = [this] { searchTextChanged(); };
    addAndMakeVisible (*searchBox);

    clearButton.setTitle ("Clear search");
    clearButton.setTooltip ("Clear the search");
    clearButton.getProperties().set ("clearX", true);
    keepFocusElsewhere (clearButton);
    clearButton.onClick = [this] { clearSearch(); };
    // Added without being made visible; it shows only while there is search text.
    addChildComponent (clearButton);

    setupBox (bankBox, "Bank", "Show only one bank of the selected library");
    bankBox.onChange = [this] { bankChanged(); };
    addAndMakeVisible (bankBox);

    setupBox (sortBox, "Sort order", "Order of the result list");
    // Each id is a sort mode plus one, as sortChanged and the list header assume. A new entry must
    // keep to that rule.
    sortBox.addItem ("Sort by name", 1);
    sortBox.addItem ("Sort by bank", 2);
    sortBox.addItem ("Sort by category", 3);
    sortBox.setSelectedId (1, juce::dontSendNotification);
    sortBox.onChange = [this] { sortChanged(); };
    addAndMakeVisible (sortBox);

    chipBar = std::make_unique<ChipBar>();
    chipBar->onChipClicked = [this] (const ChipBar::Chip& chip) { chipClicked (chip.fromText, chip.value); };
    addAndMakeVisible (*chipBar);

    listHeader = std::make_unique<ListHeader> (*this);
    addAndMakeVisible (*listHeader);

    list.setModel (this);
    list.setTitle ("Presets");
    list.setMultipleSelectionEnabled (false);
    list.setOutlineThickness (0);
    list.setRowSelectedOnMouseDown (true);
    // With true the browser also hears the mouse events of the list's nested children, which the
    // hover tracking needs because the rows lie inside the list.
    list.addMouseListener (this, true);
    addAndMakeVisible (list);

    clearFiltersButton.setButtonText ("Clear filters");
    clearFiltersButton.setName ("Clear filters");
    clearFiltersButton.setMouseClickGrabsKeyboardFocus (false);
    clearFiltersButton.onClick = [this] { clearFilters(); };
    addChildComponent (clearFiltersButton);

    detailsPanel = std::make_unique<DetailsPanel> (*this);
    addAndMakeVisible (*detailsPanel);

    const auto footerButton = [this] (juce::TextButton& b, const char* text, const char* tip, std::function<void()>& action)
    {
        b.setButtonText (text);
        b.setTooltip (tip);
        keepFocusElsewhere (b);
        // The reference leads to a member of callbacks, which lives as long as the browser.
        // Passing a local function here would leave the button with a dangling reference.
        b.onClick = [&action] { if (action) action(); };
        addAndMakeVisible (b);
    };
    footerButton (importButton, "IMPORT...", "Import Spire, Serum 2 and Diva presets", callbacks.onImport);
    footerButton (saveButton, "SAVE...", "Save the current sound as a user preset", callbacks.onSave);
    footerButton (revertButton, "REVERT", "Go back to the sound that was active when the browser opened", callbacks.onRevert);
    footerButton (doneButton, "DONE", "Close the browser (Esc)", callbacks.onClose);
    doneButton.getProperties().set ("segment", true);
    doneButton.setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void LibraryBrowser::resized()
{
    // The order of the cuts decides who owns the corners: the footer takes the full width first,
    // then the sidebar and the details take the full height above it, and the middle column gets
    // what is left.
    const float s = fontScale;
    auto area = getLocalBounds();
    footerArea = area.removeFromBottom (r (48));
    sidebarArea = area.removeFromLeft (r (232));
    detailsArea = area.removeFromRight (r (300));

    // The scale must be set before the bounds, because setBounds can run Sidebar::resized, which
    // reads it.
    sidebar->fontScale = s;
    sidebar->setBounds (sidebarArea);

    auto c = area.withTrimmedLeft (r (16)).withTrimmedRight (r (16));
    layoutSearchRow (c.removeFromTop (r (54)));

    chipBar->fontScale = s;
    chipBar->setBounds (c.removeFromTop (r (36)));
    c.removeFromTop (r (4));
    listHeader->setBounds (c.removeFromTop (r (24)));
    list.setBounds (c.withHeight (juce::jmax (0, c.getHeight() - r (6))));
    listArea = list.getBounds();
    list.setRowHeight (juce::jmax (1, r (26)));
    list.getVerticalScrollBar().setAutoHide (true);
    list.getViewport()->setScrollBarThickness (r (9));

    // 70 is half the button's width of 140, which centres it over the list.
    clearFiltersButton.setBounds (listArea.getX() + listArea.getWidth() / 2 - r (70), listArea.getY() + r (150), r (140), r (30));
    detailsPanel->setBounds (detailsArea);
    layoutFooter();
}

void LibraryBrowser::layoutSearchRow (juce::Rectangle<int> row)
{
    // The row is filled from the right and the search box takes the rest: if r returned its
    // argument, a row 600 wide would lose 498 to the count, the two boxes and the gaps, leaving
    // 102.
    const int ch = r (32);
    const int y = row.getY() + r (4) + (row.getHeight() - ch) / 2;
    const auto takeRight = [&row, y, ch] (int width)
    {
        auto piece = row.removeFromRight (width);
        return juce::Rectangle<int> (piece.getX(), y, piece.getWidth(), ch);
    };
    countArea = takeRight (r (112));
    row.removeFromRight (r (8));
    sortBox.setBounds (takeRight (r (150)));
    row.removeFromRight (r (8));
    bankBox.setBounds (takeRight (r (210)));
    row.removeFromRight (r (10));
    searchBox->setBounds (row.getX(), y, row.getWidth(), ch);

    const auto font = UiTheme::font (13.5f * fontScale, "Medium", 0.0f);
    searchBox->setFont (font);
    searchBox->applyFontToAllText (font);
    searchBox->setIndents (r (32), 0);
    // The right border keeps the text clear of the clear button, which starts 30 scaled units
    // before the box's right edge.
    searchBox->setBorder (juce::BorderSize<int> (0, 0, 0, r (30)));

    const int side = r (22);
    clearButton.setBounds (searchBox->getRight() - r (30), y + (ch - side) / 2, side, side);
}

void LibraryBrowser::layoutFooter()
{
    const auto inner = footerArea.withTrimmedLeft (r (16)).withTrimmedRight (r (16));
    const int w = juce::jmax (0, footerArea.getWidth() - r (32)), h = r (28);
    auto row = juce::Rectangle<int> (inner.getX() + (inner.getWidth() - w) / 2, inner.getY() + (inner.getHeight() - h) / 2, w, h);
    // Buttons are cut from the right as well, so spare width gathers at the left of the footer.
    doneButton.setBounds (row.removeFromRight (r (88)));
    row.removeFromRight (r (8));
    revertButton.setBounds (row.removeFromRight (r (88)));
    row.removeFromRight (r (8));
    saveButton.setBounds (row.removeFromRight (r (88)));
    row.removeFromRight (r (8));
    importButton.setBounds (row.removeFromRight (r (100)));
}

//==============================================================================
bool LibraryBrowser::keyPressed (const juce::KeyPress& key)
{
    // A key arrives here only when the focused child did not use it; the search box handles its
    // own Escape in searchKey. Escape with a modifier is not taken as a wish to close.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && noModifier (key))
    {
        if (callbacks.onClose)
            callbacks.onClose();
        return true;
    }

    const auto mods = key.getModifiers();
    const bool commandAlone = mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown();
    if (commandAlone && (key.getKeyCode() == 'f' || key.getKeyCode() == 'F'))
    {
        searchBox->grabKeyboardFocus();
        searchBox->selectAll();
        return true;
    }

    const auto c = key.getTextCharacter();
    // Typing anywhere in the browser goes to the search box. Alt is not excluded, since Option
    // types characters on a Mac.
    if (c >= 0x20 && ! mods.isCtrlDown() && ! mods.isCommandDown())
    {
        // The box was offered this key before it came here, so it is not inserted a second time.
        if (searchBox->hasKeyboardFocus (true))
            return false;
        searchBox->grabKeyboardFocus();
        // Moving the caret to the end also drops any selection, which insertTextAtCaret would
        // otherwise replace with the new character.
        searchBox->setCaretPosition (searchBox->getTotalNumChars());
        searchBox->insertTextAtCaret (juce::String::charToString (c));
        return true;
    }
    return false;
}

bool LibraryBrowser::isInsideList (const juce::Component* c) const
{
    return c == &list || (c != nullptr && list.isParentOf (c));
}

void LibraryBrowser::repaintRow (int row)
{
    if (row >= 0)
        list.repaintRow (row);
}

void LibraryBrowser::mouseMove (const juce::MouseEvent& e)
{
    if (! isInsideList (e.eventComponent))
        return;
    // The event's position is relative to whichever part of the list is under the pointer, so it
    // is converted to the list's own coordinates first.
    const auto p = e.getEventRelativeTo (&list).getPosition();
    int row = -1;
    if (p.x >= 0 && p.x < list.getWidth())
    {
        row = list.getRowContainingPosition (p.x, p.y);
        if (row >= getNumRows())
            row = -1;
    }
    if (row != hoverRow)
    {
        // Both the row left and the row entered are redrawn; repaintRow ignores the -1 that stands
        // for none.
        repaintRow (hoverRow);
        hoverRow = row;
        repaintRow (hoverRow);
    }
}

void LibraryBrowser::mouseExit (const juce::MouseEvent& e)
{
    if (! isInsideList (e.eventComponent))
        return;
    const auto p = e.getEventRelativeTo (&list).getPosition();
    if (list.getLocalBounds().contains (p))
        return;  // only passed between the list's own parts
    if (hoverRow >= 0)
    {
        repaintRow (hoverRow);
        hoverRow = -1;
    }
}

//==============================================================================
void LibraryBrowser::libraryChanged()
{
    // While the browser is hidden the flag only waits, and visibilityChanged does the refresh when
    // it is shown again. Refreshes caused by the library pass true, those caused by a change to
    // the query pass false.
    dirty = true;
    // Entry positions may differ after a change, so the current preset is found again by its id.
    currentIndex = library.indexOfId (currentId);
    if (isVisible())
        refresh (true);
    updateDetails (true);
    repaint (footerArea);
}

void LibraryBrowser::libraryFavoritesChanged()
{
    dirty = true;
    if (isVisible())
        refresh (true);
}

void LibraryBrowser::libraryRecentChanged()
{
    // Other views do not depend on the recent list. In the Recent view the refresh still keeps the
    // rows in place, because the order is held.
    if (query.scope != PresetLibrary::scopeRecent)
        return;
    dirty = true;
    if (isVisible())
        refresh (true);
}

void LibraryBrowser::visibilityChanged()
{
    if (isVisible())
    {
        // An opening shows the recent list as it is now.
        dirty = dirty || recentOrder.isBehind (library);
        // This has to follow the isBehind test, which is false as soon as no order is held.
        recentOrder.release();
    }
    if (isVisible() && dirty)
        refresh (true);
}

void LibraryBrowser::timerCallback()
{
    // Nothing runs while the browser is not on screen, so a message that ran out in the meantime
    // goes at the first tick after it is back.
    if (! isShowing())
        return;
    if (library.scanning)
        repaint (footerArea);
    expireTransientMessage (juce::Time::getMillisecondCounter());
}

void LibraryBrowser::expireTransientMessage (juce::uint32 now)
{
    if (transientMessage.isNotEmpty() && Expiry::reached (now, transientExpiryMs))
    {
        transientMessage.clear();
        repaint (footerArea);
    }
}

//==============================================================================
void LibraryBrowser::sidebarItemClicked (bool isCategory, int category, int scope, const juce::String& bank)
{
    // Category and scope are independent: choosing one leaves the other as it was, and both narrow
    // the result.
    if (isCategory)
        query.category = category;
    else
    {
        // The folder was picked from the banks of the old scope. It is kept when the same scope is
        // clicked again.
        if (scope != query.scope || bank != query.scopeBank)
            query.folder.clear();
        query.scope = scope;
        query.scopeBank = bank;
        recentOrder.release();  // entering a view shows the recent list as it is now
    }
    refresh (false);
}

void LibraryBrowser::searchTextChanged()
{
    query.text = searchBox->getText();
    clearButton.setVisible (query.text.isNotEmpty());
    refresh (false);
}

bool LibraryBrowser::searchKey (const juce::KeyPress& key)
{
    if (! noModifier (key))
        return false;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        // Return loads the selected row, or the first one when none is selected, and closes the
        // browser. With an empty result the key is used up but the browser stays open.
        const int n = getNumRows();
        if (n == 0)
            return true;
        int row = list.getSelectedRow (0);
        if (row < 0)
            row = 0;
        if (row < n)
            requestLoad (result.indices[(size_t) row]);
        if (callbacks.onClose)
            callbacks.onClose();
        return true;
    }
    if (code == juce::KeyPress::escapeKey)
    {
        if (callbacks.onClose)
            callbacks.onClose();
        return true;
    }
    // Up and Down move by one row, Page Up and Page Down by ten. A delta of 0 means another key,
    // which returns false so that the text box handles it.
    const int delta = code == juce::KeyPress::upKey ? -1 : code == juce::KeyPress::downKey ? 1
                    : code == juce::KeyPress::pageUpKey ? -10 : code == juce::KeyPress::pageDownKey ? 10 : 0;
    if (delta == 0)
        return false;
    moveSelection (delta);
    return true;
}

void LibraryBrowser::clearSearch()
{
    searchBox->clear();  // its undo history too
    searchBox->grabKeyboardFocus();
    query.text.clear();
    clearButton.setVisible (false);
    refresh (false);
}

void LibraryBrowser::bankChanged()
{
    const int i = bankBox.getSelectedId();
    // Ids from 2 on stand for bankItems, so id 5 picks the item at position 3. An id below 2 or
    // past the end gives an empty folder, which means no bank filter.
    query.folder = i >= 2 && (size_t) (i - 2) < bankItems.size() ? bankItems[(size_t) (i - 2)].first : juce::String();
    refresh (false);
}

void LibraryBrowser::sortChanged()
{
    query.sortMode = sortBox.getSelectedId() - 1;
    refresh (false);
    // The header marks the title of the current sort mode, so it must be redrawn too.
    listHeader->repaint();
}

void LibraryBrowser::chipClicked (bool fromText, int value)
{
    // The value has two meanings: for a chip from the text it is a position in the recognised
    // filters, otherwise it is the tag bits to toggle.
    if (fromText)
    {
        removeRecognisedWords (value);
        return;
    }
    // Exclusive or switches the tag on or off: a mask of 5 with value 4 becomes 1, and a second
    // click makes it 5 again.
    query.tagMask = (uint16_t) (query.tagMask ^ (uint16_t) value);
    refresh (false);
}

void LibraryBrowser::removeRecognisedWords (int filterIndex)
{
    const auto& recognised = result.parsedQuery.recognised;
    if (filterIndex < 0 || (size_t) filterIndex >= recognised.size())
        return;

    const auto remove = juce::StringArray::fromTokens (recognised[(size_t) filterIndex].token, " ", "");
    juce::StringArray raw, words;
    // Spaces, commas, semicolons and tabs separate words, but a quoted phrase stays one word.
    // Neighbouring separators give empty words, which the loop below drops.
    raw.addTokens (searchBox->getText(), " ,;\t", "\"");
    for (const auto& w : raw)
        if (w.trim().isNotEmpty())
            words.add (w);

    // Removes the first run of words that equals the token, ignoring case. With "warm deep bass
    // pad" and the token "deep bass" the match is at start 1 and "warm pad" remains. A later
    // repeat stays in the text.
    for (int start = 0; remove.size() > 0 && start + remove.size() <= words.size(); ++start)
    {
        bool match = true;
        for (int k = 0; k < remove.size() && match; ++k)
            match = words[start + k].equalsIgnoreCase (remove[k]);
        if (match)
        {
            words.removeRange (start, remove.size());
            break;
        }
    }

    const auto text = words.joinIntoString (" ");
    // The box is set silently, so the query text and the clear button are updated by hand and
    // refresh runs once.
    searchBox->setText (text, juce::dontSendNotification);
    query.text = text;
    clearButton.setVisible (text.isNotEmpty());
    refresh (false);
}

void LibraryBrowser::clearFilters()
{
    // Everything that narrows the result is reset, while the sort mode stays. Category -1 stands
    // for all categories.
    query.text.clear();
    query.folder.clear();
    query.scopeBank.clear();
    query.tagMask = 0;
    query.category = -1;
    query.scope = PresetLibrary::scopeAll;
    searchBox->setText ({}, juce::dontSendNotification);
    clearButton.setVisible (false);
    refresh (false);
    searchBox->grabKeyboardFocus();
}
