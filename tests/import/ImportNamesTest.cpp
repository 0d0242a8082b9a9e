// The run's rules for names: numbering prefixes go, placeholders are recognised, repeats hash alike.
#include "import/ImportNames.h"
#include "processor/UntrustedXml.h"

#include <cstring>

#include <gtest/gtest.h>

using namespace PresetImport;

TEST (ImportNames, CleanUpRemovesBankNumbering)
{
    // A number goes only with at least two digits, a separator and a name after it. "1_Init" has
    // one digit, "2022Lead" no separator and "12_" no name. Outer blanks are trimmed before
    // underscores become spaces, so "12_" keeps a trailing space.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "01_Init", "Init" },           { "1_Init", "1 Init" },         { "  12 Pad_Name_ ", "Pad Name " },
        { "007_Bass", "Bass" },          { "12_", "12 " },               { "99 Red Balloons", "Red Balloons" },
        { "2022Lead", "2022Lead" },      { "Lead_Sync", "Lead Sync" },
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ (cleanImportName (raw), juce::String (clean)) << raw;
}

TEST (ImportNames, PlaceholdersAndRealSounds)
{
    // Names are cleaned first, as in an import: "01_Init" counts because it becomes "Init", while
    // "1_Init" below becomes "1 Init" and does not.
    for (const char* name : { "INIT (2)", "Init", "init 3", "-x-", "---", "Thanks!", "Thank you :)", "Enjoy!",
                              "More at: home", "more at", "01_Init" })
        EXPECT_TRUE (isPlaceholderName (cleanImportName (name))) << name;
    // Near misses: a placeholder word followed by more words is a real name, and two dashes are
    // too few.
    for (const char* name : { "Initial Pad", "1_Init", "Thank you for listening", "More at the shop", "--",
                              "Init Bass 2", "Enjoy the Silence" })
        EXPECT_FALSE (isPlaceholderName (cleanImportName (name))) << name;
}

TEST (ImportNames, RepeatsHashAlikeAcrossBanksButNotAcrossSources)
{
    Patch a;
    a.source = "Spire";
    a.bank = "Bank A";
    a.name = "Pad";
    a.params = { { "osc1_level", 0.5f }, { "filter_cutoff", 1200.0f } };
    auto b = a;
    b.bank = "Bank B";
    // Both levels read 0.5000 at four decimals, whereas the cutoffs 1200.0 and 1200.5 below stay
    // apart.
    b.params["osc1_level"] = 0.50001f; // the same at four decimals
    auto c = a;
    c.source = "Diva";
    auto d = a;
    d.params["filter_cutoff"] = 1200.5f;

    EXPECT_EQ (soundHash (a), soundHash (b));
    EXPECT_NE (soundHash (a), soundHash (c));
    EXPECT_NE (soundHash (a), soundHash (d));
}

TEST (ImportNames, LongNamesAreCutToTheirFirstCharacters)
{
    // Takes two bytes in UTF-8, so 256 of them show that the limit counts characters, not bytes.
    const auto accented = juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"));
    const struct
    {
        // The second name has 403 characters. Its number goes before the cut: cutting to 256 first
        // would leave only 253. The last name sits exactly on the limit and stays whole.
        juce::String raw, clean;
    } cases[] = {
        { juce::String::repeatedString ("a", 100000), juce::String::repeatedString ("a", 256) },
        { "01_" + juce::String::repeatedString ("b_", 200), juce::String::repeatedString ("b ", 128) },
        { juce::String::repeatedString (accented, 300), juce::String::repeatedString (accented, 256) },
        { juce::String::repeatedString ("c", 256), juce::String::repeatedString ("c", 256) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cleanImportName (c.raw), c.clean) << c.raw.substring (0, 20);
}

TEST (ImportNames, NamesArePrintableWhateverTheyArriveAs)
{
    const auto bad = juce::String (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
    // What a decoder that writes surrogates as they come makes of an escaped emoji: bytes no UTF-8 text holds.
    const juce::juce_wchar halves[] = { 'W', 0xd83c, 0xdf0a, 0 };
    const juce::juce_wchar nonCharacter[] = { 'N', 0xffff, 0 };
    const struct
    {
        // Each control character becomes one space, so "\r\n" gives two. That happens before
        // trimming and number removal, or the 0x7f would hide the "01_". The two surrogate halves
        // take three bytes each and every byte is replaced, hence six; the non-character is
        // replaced once.
        juce::String raw, clean;
    } cases[] = {
        { "Pad" + juce::String::charToString (1) + "Lead", "Pad Lead" },
        { "Tab\tName\r\nEnd", "Tab Name  End" },
        { juce::String::charToString (0x7f) + "01_Keys", "Keys" },
        { juce::String (juce::CharPointer_UTF32 (halves)), "W" + juce::String::repeatedString (bad, 6) },
        { juce::String (juce::CharPointer_UTF32 (nonCharacter)), "N" + bad },
        { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8c\x8a")), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8c\x8a")) },
    };
    for (const auto& c : cases)
    {
        const auto clean = cleanImportName (c.raw);
        EXPECT_EQ (clean, c.clean) << c.clean;
        // The pointer refers to the text held by `clean`, so the result needs a name that outlives
        // both uses.
        const char* bytes = clean.toRawUTF8();
        EXPECT_TRUE (Corvelle::isValidUtf8 (bytes, std::strlen (bytes))) << c.clean;
    }
}
