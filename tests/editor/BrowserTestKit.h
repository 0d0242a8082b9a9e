#pragma once

// A browser over a library of prepared entries, with its callbacks counted, for driving it with
// synthetic keys and mouse events and painting it into images.
#include "common/MessagePump.h"
#include "editor/StudioLookAndFeel.h"
#include "library/BrowserChipBar.h"
#include "library/BrowserDetailsPanel.h"
#include "library/BrowserListHeader.h"
#include "library/BrowserSearchEditor.h"
#include "library/BrowserSidebar.h"
#include "library/LibraryBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace browsertest
{
using Entry = PresetLibrary::Entry;

// A user preset at id (its folder is the id's folder part) with the given category and tags.
inline Entry entry (const juce::String& id, const juce::String& name, int category, uint16_t tags = 0,
                    uint8_t kind = PresetLibrary::userKind)
{
    Entry e;
    e.id = id;
    e.name = name;
    e.kind = kind;
    PresetLibrary::finaliseEntry (e);
    e.category = category;
    e.tags = tags;
    return e;
}

// Factory entries first, then the given ones.
inline void install (PresetLibrary& library, std::vector<Entry> extra, bool withFactory = true)
{
    auto list = withFactory ? PresetLibrary::makeFactoryEntries() : std::vector<Entry>();
    for (auto& e : extra)
        list.push_back (std::move (e));
    library.sortRanks.clear();
    library.applyEntries (std::move (list));
    library.resultApplied = true;
}

// A left-button event on c at position (relative to c).
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), clicks, false);
}

inline juce::KeyPress key (int code, int modifiers = 0, juce::juce_wchar text = 0)
{
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), text);
}

inline juce::KeyPress typed (char c) { return juce::KeyPress (c, juce::ModifierKeys(), (juce::juce_wchar) c); }

// A data folder of its own for one library, so favourites and recents never leak between tests.
struct FreshDataFolder
{
    FreshDataFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tw-browser-data", "", false);
        folder.createDirectory();
        saved = juce::SystemStats::getEnvironmentVariable ("CW_DATA_DIR", {});
        setenv ("CW_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~FreshDataFolder()
    {
        setenv ("CW_DATA_DIR", saved.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    juce::File folder;
    juce::String saved;
};

struct Rig : FreshDataFolder
{
    explicit Rig (std::vector<Entry> extra = {}, bool withFactory = true, int width = 1372, int height = 668, float scale = 1.0f)
    {
        install (library, std::move (extra), withFactory);
        LibraryBrowser::Callbacks cb;
        cb.onLoad = [this] (int i) { loads.push_back (i); };
        cb.onClose = [this] { ++closes; };
        cb.onImport = [this] { ++imports; };
        cb.onSave = [this] { ++saves; };
        cb.onRevert = [this] { ++reverts; };
        browser = std::make_unique<LibraryBrowser> (library, std::move (cb));
        browser->setLookAndFeel (&lnf);
        browser->fontScale = scale;
        browser->setBounds (0, 0, width, height);
        browser->setVisible (true);  // refreshes: it starts dirty
    }

    ~Rig()
    {
        browser->setLookAndFeel (nullptr);
        browser.reset();
        library.cancelPendingUpdate();
    }

    int rowOf (const juce::String& id) const { return browser->rowOfEntry (library.indexOfId (id)); }
    juce::String rowId (int row) const
    {
        const auto* e = browser->entryForRow (row);
        return e != nullptr ? e->id : juce::String();
    }
    // Types text into the search box as the keyboard would and lets its change message arrive.
    void type (const juce::String& text)
    {
        for (auto c : text)
            browser->keyPressed (typed ((char) c));
        testkit::pumpMessages (5);
    }
    void searchKey (int code, int modifiers = 0) { browser->searchBox->keyPressed (key (code, modifiers)); }

    StudioLookAndFeel lnf;
    PresetLibrary library;
    std::vector<int> loads;
    int closes = 0, imports = 0, saves = 0, reverts = 0;
    std::unique_ptr<LibraryBrowser> browser;
};
} // namespace browsertest
