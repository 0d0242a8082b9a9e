// The details panel's choice of entry, its similar sounds and notes, buttons and mouse.
#include "library/BrowserDetailsPanel.h"

#include "editor/UiTheme.h"
#include "library/ImportNoteLines.h"
#include "library/SimilarSounds.h"

LibraryBrowser::DetailsPanel::DetailsPanel (LibraryBrowser& owner) : browser (owner)
{
    setWantsKeyboardFocus (false);
    // Together with the same settings on the buttons, this keeps a click in the panel from taking
    // the keyboard focus away from where it was.
    setMouseClickGrabsKeyboardFocus (false);

    favoriteButton.getProperties().set ("segment", true);
    favoriteButton.getProperties().set ("iconStar", false);
    favoriteButton.setColour (juce::TextButton::buttonOnColourId, UiTheme::gold);
    favoriteButton.setTooltip ("Add or remove this preset from your favorites");
    favoriteButton.onClick = [this] { toggleFavorite(); };

    revealButton.setTooltip ("Show the preset file in its folder");
    revealButton.onClick = [this] { reveal(); };

    for (auto* b : { &favoriteButton, &revealButton })
    {
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }
}

const PresetLibrary::Entry* LibraryBrowser::DetailsPanel::shownEntry() const
{
    // The entry is looked up by id on each call, so a changed order of the library does no harm
    // and an id that is gone gives nullptr. The pointer is good only as long as the entries are
    // not changed.
    const int i = browser.library.indexOfId (shownId);
    return i >= 0 && (size_t) i < browser.library.entries.size() ? &browser.library.entries[(size_t) i] : nullptr;
}

void LibraryBrowser::updateDetails (bool force)
{
    juce::String candidate;
    // A selection still in the library wins, then the current sound; with neither, the candidate
    // stays empty and the panel shows its hint.
    if (selectedId.isNotEmpty() && library.indexOfId (selectedId) >= 0)
        candidate = selectedId;
    else if (library.indexOfId (currentId) >= 0)
        candidate = currentId;

    auto& in = *detailsPanel;
    // Finding similar sounds and reading notes from disk happen only for a new id. With force they
    // are repeated for the same one.
    if (force || candidate != in.shownId)
    {
        // The id must be set before shownEntry is called below, which looks up this very id.
        in.shownId = candidate;
        in.similarIds.clear();
        in.noteLines.clear();
        const int index = library.indexOfId (candidate);
        if (const auto* e = in.shownEntry())
        {
            // Ids are kept instead of indices, since an index may point to another sound once the
            // library changes.
            for (const int i : SimilarSounds::find (library.entries, index))
                in.similarIds.add (library.entries[(size_t) i].id);
            if (e->kind != PresetLibrary::factoryKind)
                in.noteLines = ImportNoteLines::read (library.presetsRoot.getChildFile (e->id));
        }
        in.setTooltip (in.noteLines.isEmpty() ? juce::String() : "Import notes:\n" + in.noteLines.joinIntoString ("\n"));
    }
    in.update();
}

void LibraryBrowser::DetailsPanel::update()
{
    const auto* e = shownEntry();
    const bool favourite = e != nullptr && browser.library.isFavorite (e->id);
    favoriteButton.setVisible (e != nullptr);
    const juce::String text = favourite ? "Favorite" : "Add to Favorites";
    if (favoriteButton.getButtonText() != text)
        favoriteButton.setButtonText (text);
    favoriteButton.getProperties().set ("iconStar", favourite);
    // Without a notification, setting the state here cannot act as a click and toggle the
    // favourite back.
    favoriteButton.setToggleState (favourite, juce::dontSendNotification);
    revealButton.setVisible (e != nullptr && e->kind != PresetLibrary::factoryKind);
    // Hiding or showing the reveal button changes the width of the favourite button, so the layout
    // is redone even though the panel's size is the same.
    resized();
    repaint();
}

void LibraryBrowser::DetailsPanel::resized()
{
    const int m = browser.r (18), y = browser.r (352), h = browser.r (28), W = getWidth();
    if (revealButton.isVisible())
    {
        // The margins and the gap come off first and the rest is halved: with W 300, m 18 and g 8,
        // each button is 128 wide, at 18 and at 154, which leaves 18 on the right.
        const int g = browser.r (8), w2 = (W - 2 * m - g) / 2;
        favoriteButton.setBounds (m, y, w2, h);
        revealButton.setBounds (m + g + w2, y, w2, h);
    }
    else
        favoriteButton.setBounds (m, y, W - 2 * m, h);
}

void LibraryBrowser::DetailsPanel::toggleFavorite()
{
    if (const auto* e = shownEntry())
        browser.library.setFavorite (e->id, ! browser.library.isFavorite (e->id));
}

void LibraryBrowser::DetailsPanel::reveal()
{
    const auto* e = shownEntry();
    if (e != nullptr && e->kind != PresetLibrary::factoryKind)
        browser.library.presetsRoot.getChildFile (e->id).revealToUser();
}

//==============================================================================
int LibraryBrowser::DetailsPanel::similarRowAt (juce::Point<float> p) const
{
    for (size_t i = 0; i < similarRowBounds.size(); ++i)
    {
        const auto& b = similarRowBounds[i];
        // The right and bottom edges do not count, so a point on the border of two touching rows
        // belongs to the lower one only.
        if (p.x >= b.getX() && p.y >= b.getY() && p.x < b.getRight() && p.y < b.getBottom())
            return (int) i;
    }
    return -1;
}

void LibraryBrowser::DetailsPanel::mouseMove (const juce::MouseEvent& e)
{
    const int row = similarRowAt (e.position);
    if (row == hoverIndex)
        return;
    hoverIndex = row;
    setMouseCursor (row >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void LibraryBrowser::DetailsPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex == -1)
        return;
    hoverIndex = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void LibraryBrowser::DetailsPanel::mouseDown (const juce::MouseEvent& e)
{
    const int row = similarRowAt (e.position);
    if (row < 0 || row >= similarIds.size())
        return;
    // This is a copy, as the load callback may lead to a new list of similar sounds while the id
    // is still needed.
    const auto id = similarIds[row];
    int index = browser.library.indexOfId (id);
    if (index < 0)
        return;
    // Loads at once, like a click in the list, but leaves pending keyboard loads alone.
    if (browser.callbacks.onLoad)
        browser.callbacks.onLoad (index);
    // Loading may have changed the library, so the index is looked up again, and a pending refresh
    // runs before the row is asked for.
    index = browser.library.indexOfId (id);
    if (browser.dirty)
        browser.refresh (true);
    browser.selectRowSilently (browser.rowOfEntry (index), true);
    browser.updateDetails (false);
    browser.list.repaint();
}
