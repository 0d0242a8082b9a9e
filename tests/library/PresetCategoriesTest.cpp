// Bank, folder, kind, init patches, categories, tags and search text derived from an entry.
#include "LibraryTestKit.h"

namespace
{
using Entry = PresetLibrary::Entry;

// Registered while statics are initialised, so the locale is set before the first test of the
// whole program runs. GoogleTest takes ownership of the object, so it must not be deleted here.
static auto* const pinnedLocale = ::testing::AddGlobalTestEnvironment (new tw::test::PinnedLocale);

// The counterpart of fileEntry for built-in sounds. The kind has to be set before finaliseEntry,
// which derives the bank and the init mark with regard to it.
Entry factoryEntry (const juce::String& name)
{
    Entry e;
    e.id = "factory:" + name;
    e.name = name;
    e.kind = PresetLibrary::factoryKind;
    PresetLibrary::finaliseEntry (e);
    return e;
}

TEST (PresetCategories, NamesGiveCategoriesByCodeThenKeyword)
{
    struct Case { const char* name; const char* category; };
    // Position matters in several pairs. "Bass Drum Sub" is Bass because its first word decides,
    // but with "Deep" in front it becomes Drums & Perc; "String Stab" and "Big string stab" differ
    // in the same way. In "XY ZQ WR PD Dream" the short unknown codes are passed over until PD is
    // reached, and in "Hero LD" a code at the end counts too.
    const Case cases[] = {
        { "BS Deep Growl", "Bass" },
        { "Bass Growl", "Bass" },
        { "Ep Rhodes", "Keys & Bells" },
        { "01 Bass", "Bass" },
        { "XY ZQ WR PD Dream", "Pad" },
        { "Init", "Other" },
        { "Deep Bass Drum Sub", "Drums & Perc" },
        { "Bass Drum Sub", "Bass" },
        { "My stabstring", "Strings & Brass" },
        { "Big string stab", "Chords & Stabs" },
        { "String Stab", "Strings & Brass" },
        { "LD Hero", "Lead" },
        { "Hero LD", "Lead" },
        { "Soft Whistle Lead", "Lead" },
        { "Glass Harp Pluck", "Pluck" },
        { "Tech House Kick", "Drums & Perc" },
        { "Thunder Impact", "FX & Drones" },
        { "ABCDEF PD Dream", "Pad" },            // a long unknown code ends the code rule, "pd" is a keyword
        { "Sub", "Bass" },
        { "Sweet Dreams", "Other" },
        { "Cinematic Ocean Pad", "Pad" },
        { "Rave Stab", "Chords & Stabs" },
        { "\xc3\x98sub", "Other" },  // Ø is a letter here, so the word is not "sub"
    };
    for (const auto& c : cases)
    {
        // The id has no folder and the fingerprint is left at zero, so the name alone decides.
        Entry e = tw::test::fileEntry ("x.preset", juce::String::fromUTF8 (c.name));
        EXPECT_EQ (PresetLibrary::getCategoryName (e.category), c.category) << c.name;
    }
}

TEST (PresetCategories, FolderKeywordsAndTheFingerprintDecideLast)
{
    // "Hero" says nothing about the category, so the folder "Pads" supplies it.
    auto e = tw::test::fileEntry ("Synths/Pads/Hero.preset", "Hero");
    EXPECT_EQ (PresetLibrary::getCategoryName (e.category), "Pad");

    Entry noisy;
    noisy.id = "a.preset";
    noisy.name = "Thing";
    noisy.kind = PresetLibrary::userKind;
    // Fingerprint bytes are fractions of 255: 102 / 255 is 0.4 and 77 / 255 is about 0.3. Neither
    // name nor folder gives a category here, which leaves the decision to these values.
    noisy.fingerprint[10] = 102;  // noise 0.4
    noisy.fingerprint[2] = 77;    // length 0.3
    noisy.fingerprint[3] = 0;
    PresetLibrary::finaliseEntry (noisy);
    EXPECT_EQ (PresetLibrary::getCategoryName (noisy.category), "Drums & Perc");

    // The copy starts out as Drums & Perc. Finalising it again must replace that category, so
    // finaliseEntry can be called repeatedly on one entry.
    Entry slow = noisy;
    slow.fingerprint = {};
    slow.fingerprint[1] = 160;
    slow.fingerprint[2] = 160;
    slow.flags = 1;  // Mono
    PresetLibrary::finaliseEntry (slow);
    EXPECT_EQ (slow.category, PresetLibrary::otherCategory);
    // The Mono flag is the only difference between the two results: the same fingerprint is Other
    // with it and Pad without it.
    slow.flags = 0;
    PresetLibrary::finaliseEntry (slow);
    EXPECT_EQ (PresetLibrary::getCategoryName (slow.category), "Pad");
}

TEST (PresetCategories, IdsPlaceEntriesInBanksAndFolders)
{
    struct Case { const char* id; int kind; const char* bank; const char* folder; };
    // A bank needs the exact prefix "Imported/" followed by a folder; a file directly below it, or
    // a lower-case "imported", stays with the user's own. The part up to the underscore is dropped
    // when it starts with the bank name, so "Spirex_Pads" gives "Pads", while "Diva_" would leave
    // nothing and becomes "Diva".
    const Case cases[] = {
        { "Imported/Serum 2/Serum 2_Basics/Leads/Acid.preset", 2, "Serum 2", "Basics / Leads" },
        { "Imported/Serum 2/Serum 2 Factory/x.preset", 2, "Serum 2", "Serum 2 Factory" },
        { "Imported/Spire/Spirex_Pads/y.preset", 2, "Spire", "Pads" },
        { "Imported/Diva/Diva_/z.preset", 2, "Diva", "Diva" },
        { "Imported/Diva/z.preset", 2, "Diva", "" },
        { "Imported/z.preset", 1, "User", "Imported" },
        { "imported/a/b/c.preset", 1, "User", "imported / a / b" },
        { "Synths/Leads/Hero.preset", 1, "User", "Synths / Leads" },
        { "Top.preset", 1, "User", "" },
    };
    for (const auto& c : cases)
    {
        const auto e = tw::test::fileEntry (c.id, "Hero");
        // fileEntry sets userKind for every id, so kind 2 shows that finaliseEntry changed it.
        EXPECT_EQ (e.kind, c.kind) << c.id;
        EXPECT_EQ (e.bank, c.bank) << c.id;
        EXPECT_EQ (e.folder, c.folder) << c.id;
    }
    const auto hero = tw::test::fileEntry ("Synths/Leads/Hero.preset", "Hero");
    // The search text is the lower-case name, a space and the displayed folder. The bank is not
    // part of it.
    EXPECT_EQ (hero.searchText, "hero synths / leads");

    const auto factory = factoryEntry ("Glass Bell");
    EXPECT_EQ (factory.bank, "Factory");
    EXPECT_EQ (factory.folder, "");
    EXPECT_EQ (factory.kind, PresetLibrary::factoryKind);
}

TEST (PresetCategories, OnlyImportedInitPatchesAreMarked)
{
    struct Case { const char* name; bool init; };
    // The whole trimmed name has to match: a number may follow "Init" but another word may not,
    // and three dashes count while two do not.
    const Case cases[] = {
        { "Init", true }, { "Init 2", true }, { "INIT (3)", true }, { "  init  ", true }, { "---", true },
        { "-Empty-", true }, { "Initial", false }, { "Init Bass", false }, { "--", false }, { "Lead", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (tw::test::fileEntry ("Imported/Serum 2/Bank/a.preset", c.name).initPatch, c.init) << c.name;
        // The same names in the user's own folders stay visible, because the mark hides an entry
        // from the search.
        EXPECT_FALSE (tw::test::fileEntry ("Mine/a.preset", c.name).initPatch) << c.name;
    }
    EXPECT_FALSE (factoryEntry ("Init").initPatch);
}

TEST (PresetCategories, TagsFollowTheFingerprintAndFlags)
{
    Entry e;
    e.id = "t.preset";
    e.name = "Thing";
    e.kind = PresetLibrary::userKind;
    e.fingerprint = { 200, 10, 220, 20, 0, 140, 140, 120, 60, 0, 0, 0 };
    // Flags 1, 4 and 8 give the tags Mono, Glide and Synced; the other seven tags come from the
    // fingerprint bytes.
    e.flags = 1 | 4 | 8;
    PresetLibrary::finaliseEntry (e);
    // Bright, Punchy, Long, Wide, Dirty, Spacious, Moving, Mono, Glide, Synced.
    EXPECT_EQ (e.tags, 1 | 8 | 32 | 64 | 128 | 256 | 512 | 1024 | 4096 | 8192);

    // Finalises the same entry with opposite values. Tags are rebuilt rather than added to: with
    // bytes 5 to 8 at zero, Wide, Dirty, Spacious and Moving are gone.
    e.fingerprint = { 50, 150, 60, 200, 0, 0, 0, 0, 0, 0, 0, 0 };
    e.flags = 2;
    PresetLibrary::finaliseEntry (e);
    EXPECT_EQ (e.tags, 2 | 4 | 16 | 2048);  // Dark, Soft, Short, Legato
}

TEST (PresetCategories, Vocabulary)
{
    EXPECT_EQ (PresetLibrary::getCategoryName (0), "Bass");
    EXPECT_EQ (PresetLibrary::getCategoryName (10), "Other");
    EXPECT_EQ (PresetLibrary::getCategoryName (11), "");
    EXPECT_EQ (PresetLibrary::getCategoryName (-1), "");
    EXPECT_EQ (PresetLibrary::getTagName (1), "Bright");
    EXPECT_EQ (PresetLibrary::getTagName (8192), "Synced");
    // A tag name belongs to exactly one known bit: 3 has two bits set, and 16384 is the bit after
    // the last tag, 8192.
    for (int bad : { 0, 3, 16384, -1 })
        EXPECT_EQ (PresetLibrary::getTagName (bad), "") << bad;
}
} // namespace
