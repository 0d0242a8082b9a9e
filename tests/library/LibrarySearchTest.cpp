// The search: query words read as filters, free words, scopes, counts and orders.
#include "LibraryTestKit.h"

namespace
{
using Entry = PresetLibrary::Entry;
using Query = PresetLibrary::Query;
using tw::test::LibraryFolders;

// Sets category and tags by hand after fileEntry has derived them from the name, so the search
// tests don't depend on how names are classified. Category 0 is Bass, tag 1 is Bright and tag 2 is
// Dark.
Entry make (const char* id, const char* name, int category, uint16_t tags = 0)
{
    auto e = tw::test::fileEntry (id, name);
    e.category = category;
    e.tags = tags;
    return e;
}

class LibrarySearch : public ::testing::Test
{
protected:
    // The expected totals below rest on this list: 72 factory entries, six listed file entries and
    // one init patch. applyEntries installs it directly, so no scan runs and no preset files are
    // written.
    void SetUp() override
    {
        auto list = PresetLibrary::makeFactoryEntries();
        list.push_back (make ("Mine/Warm Bass.preset", "Warm Bass", 0, 2));
        list.push_back (make ("Mine/Hell Lead.preset", "Hell Lead", 1, 1));
        list.push_back (make ("Mine/Bright Pad.preset", "Bright Pad", 2, 1));
        list.push_back (make ("Imported/Serum 2/Serum 2_Basics/Leads/Acid.preset", "Acid", 0, 2));
        list.push_back (make ("Imported/Serum 2/Serum 2_Basics/Pads/Air.preset", "Air", 2, 0));
        list.push_back (make ("Imported/Spire/Spire_Bass/Sub.preset", "Sub", 0, 2));
        list.push_back (make ("Imported/Diva/Bank/Init.preset", "Init", 10, 0));  // init patch: never listed
        library->applyEntries (std::move (list));
    }

    PresetLibrary::Result search (const juce::String& text, int scope = PresetLibrary::scopeAll)
    {
        Query q;
        q.text = text;
        q.scope = scope;
        return library->filter (q);
    }

    // Keeps the order of the result's indices, so comparing with a literal list checks the sorting
    // as well as the selection.
    juce::StringArray names (const PresetLibrary::Result& r) const
    {
        juce::StringArray out;
        for (int i : r.indices)
            out.add (library->entries[(size_t) i].name);
        return out;
    }

    // Leaves out factory rows, which may match words such as "bass" too, so that the expected
    // lists name only the entries added in SetUp.
    juce::StringArray fileNames (const PresetLibrary::Result& r) const
    {
        juce::StringArray out;
        for (int i : r.indices)
            if (library->entries[(size_t) i].kind != PresetLibrary::factoryKind)
                out.add (library->entries[(size_t) i].name);
        return out;
    }

    static juce::StringArray labels (const PresetLibrary::Result& r)
    {
        juce::StringArray out;
        for (const auto& f : r.parsedQuery.recognised)
            out.add (f.label);
        return out;
    }

    // Must stay declared before the library: members are built in this order, so the folder
    // variables are set before the library is constructed, and the library is destroyed before the
    // folders are deleted.
    LibraryFolders folders;
    std::unique_ptr<PresetLibrary> library = std::make_unique<PresetLibrary>();
};

TEST_F (LibrarySearch, WordsBecomeChipsOrFreeWords)
{
    struct Case { const char* text; juce::StringArray chips; juce::StringArray words; };
    // A filter word spends its group: in "pad lead" the first category becomes a chip and "lead"
    // stays a free word, and after the star "fav" is a free word too. Quoted text stays one free
    // word with its quotes, and "ser 2" is no bank name, so it splits into two words.
    const Case cases[] = {
        { "bass warm", { "Bass", "Dark" }, {} },
        { "bright hell", { "Bright" }, { "hell" } },
        { "serum 2", { "Serum 2" }, {} },
        { "serum2", { "Serum 2" }, {} },
        { "ser 2", {}, { "ser", "2" } },
        { "pad lead", { "Pad" }, { "lead" } },
        { "factory", { "Factory" }, {} },
        { "\xe2\x98\x85 fav", { "Favorites" }, { "fav" } },
        { "\"warm pad\"", {}, { "\"warm pad\"" } },
        { "  B\xc3\x84SSE ,; Dunkel ", { "Bass", "Dark" }, {} },
    };
    for (const auto& c : cases)
    {
        const auto r = search (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (labels (r), c.chips) << c.text;
        EXPECT_EQ (r.parsedQuery.words, c.words) << c.text;
    }
    const auto serum = search ("serum 2");
    // Has to stop the test on failure, as the next line reads element 0.
    ASSERT_EQ (serum.parsedQuery.recognised.size(), 1u);
    EXPECT_EQ (serum.parsedQuery.recognised[0].token, "serum 2");
    EXPECT_EQ (names (serum), juce::StringArray ({ "Acid", "Air" }));
}

TEST_F (LibrarySearch, FiltersNarrowTheRows)
{
    // Chips compare category and tags, not text: Acid and Sub contain neither word but were made
    // with category 0 and tag 2.
    EXPECT_EQ (fileNames (search ("bass warm")), juce::StringArray ({ "Acid", "Sub", "Warm Bass" }));
    // Bright Pad carries the Bright tag as well; the free word "hell" is what removes it.
    EXPECT_EQ (fileNames (search ("bright hell")), juce::StringArray ({ "Hell Lead" }));
    EXPECT_EQ (names (search ("factory")).size(), 72);
    // No chip is involved here: "mine" is found in the folder part of the search text.
    EXPECT_EQ (names (search ("mine")), juce::StringArray ({ "Bright Pad", "Hell Lead", "Warm Bass" }));
    library->setFavorite ("Mine/Hell Lead.preset", true);
    EXPECT_EQ (names (search ("fav")), juce::StringArray ({ "Hell Lead" }));
}

TEST_F (LibrarySearch, EmptyQueryListsEverythingButInitPatches)
{
    const auto r = search ("");
    EXPECT_FALSE (r.filtersActive);
    // Seven file entries were added, and the init patch is the one left out.
    EXPECT_EQ (r.indices.size(), 72u + 6u);
    EXPECT_EQ (r.total, (int) r.indices.size());
    EXPECT_EQ (library->initCount, 1);
    int initRows = 0;
    for (int i : r.indices)
        initRows += library->entries[(size_t) i].initPatch ? 1 : 0;
    EXPECT_EQ (initRows, 0);

    // The Diva bank holds nothing but the init patch, so it gets no item of its own.
    ASSERT_EQ (r.libraryItems.size(), 7u);  // All, Favorites, Recent, Factory, User, Serum 2, Spire
    EXPECT_EQ (r.libraryItems[4].label, "User");
    EXPECT_EQ (r.libraryItems[4].count, 3);
    EXPECT_EQ (r.libraryItems[5].id, "Serum 2");
    EXPECT_EQ (r.libraryItems[5].count, 2);
    EXPECT_EQ (r.libraryItems[6].label, "Spire");
}

TEST_F (LibrarySearch, CountsIgnoreTheirOwnChoice)
{
    Query q;
    q.category = 0;  // Bass
    // The folder is given in its displayed form, not as the path inside the id.
    q.folder = "Basics / Leads";
    const auto r = library->filter (q);
    EXPECT_EQ (names (r), juce::StringArray ({ "Acid" }));
    EXPECT_EQ (r.categoryCounts[0], 1);  // every category within the folder
    EXPECT_EQ (r.total, 1);
    // Folders of Bass presets, whatever folder is chosen.
    ASSERT_EQ (r.folders.size(), 3u);
    // The three Bass files supply these folders: Acid "Basics / Leads", Sub "Bass" (from
    // "Spire_Bass" without the bank prefix) and Warm Bass "Mine".
    EXPECT_EQ (r.folders[0].first, "Basics / Leads");
    EXPECT_EQ (r.folders[1].first, "Bass");
    EXPECT_EQ (r.folders[2].first, "Mine");
    EXPECT_TRUE (r.filtersActive);
}

TEST_F (LibrarySearch, RecentScopeIsInRecencyOrder)
{
    library->noteLoaded ("Mine/Bright Pad.preset");
    library->noteLoaded ("Imported/Spire/Spire_Bass/Sub.preset");
    library->noteLoaded ("Mine/Warm Bass.preset");
    Query q;
    q.scope = PresetLibrary::scopeRecent;
    // Asks for a name order that would give Bright Pad, Sub, Warm Bass. The Recent scope must
    // override it and put the last loaded preset first.
    q.sortMode = PresetLibrary::sortByName;
    EXPECT_EQ (names (library->filter (q)), juce::StringArray ({ "Warm Bass", "Sub", "Bright Pad" }));
    // A scope that matches no library item gives an empty result rather than falling back to all
    // entries.
    q.scope = 42;
    EXPECT_TRUE (library->filter (q).indices.empty());
}
} // namespace
