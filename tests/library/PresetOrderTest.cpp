// Natural sort keys and the three result orders.
#include "LibraryTestKit.h"

#include "library/PresetOrder.h"

namespace
{
using Entry = PresetLibrary::Entry;

// The defaults describe a plain user preset, so a test spells out only the fields its order
// depends on.
Entry entry (const char* name, uint8_t kind = PresetLibrary::userKind, const char* bank = "User",
             const char* folder = "", int category = 10)
{
    Entry e;
    e.name = name;
    e.kind = kind;
    e.bank = bank;
    e.folder = folder;
    e.category = category;
    return e;
}

// Each order lists entry indices from first to last; it does not give the position of each entry.
// Turning them into names makes a failure readable.
std::vector<juce::String> namesInOrder (const std::vector<Entry>& list, const std::vector<int>& order)
{
    std::vector<juce::String> names;
    for (int i : order)
        names.push_back (list[(size_t) i].name);
    return names;
}

TEST (PresetOrder, NaturalKeys)
{
    // Digit runs are padded to ten places, so a plain text comparison puts 2 before 10.
    EXPECT_EQ (naturalKey ("Pad 2"), "pad 0000000002");
    EXPECT_EQ (naturalKey ("Pad 10"), "pad 0000000010");
    EXPECT_EQ (naturalKey ("Pad 02"), naturalKey ("pad 2"));
    EXPECT_EQ (naturalKey ("0"), "0000000000");
    EXPECT_EQ (naturalKey ("000"), "0000000000");
    EXPECT_EQ (naturalKey ("12345678901"), "12345678901");  // 11 digits stay as they are
    EXPECT_EQ (naturalKey ("a1b22"), "a0000000001b0000000022");
    EXPECT_EQ (naturalKey (""), "");
}

TEST (PresetOrder, NamesSortNaturallyAndStably)
{
    const std::vector<Entry> list { entry ("Bass 10"), entry ("bass 1"), entry ("Bass 9"), entry ("Twin"),
                                    entry ("twin"), entry ("Pad 12345678901"), entry ("Pad 9999999999") };
    std::vector<std::vector<int>> ranks;
    PresetLibrary::computeSortRanks (list, ranks);
    ASSERT_EQ (ranks.size(), 3u);
    // The 11-digit number is not padded, so it compares as text and its leading 1 puts it before
    // 9999999999. "Twin" and "twin" have equal keys and keep their list order.
    EXPECT_EQ (namesInOrder (list, ranks[0]),
               (std::vector<juce::String> { "bass 1", "Bass 9", "Bass 10", "Pad 12345678901", "Pad 9999999999", "Twin", "twin" }));
}

TEST (PresetOrder, BankOrderPutsFactoryThenUserThenImported)
{
    // Bank and folder are compared separately, before the name. Joined with a blank, bank "A" with
    // folder "B" would equal bank "A B", and "A B" would then come first by name.
    const std::vector<Entry> list {
        entry ("Z imported", PresetLibrary::importedKind, "A"),
        entry ("Y user", PresetLibrary::userKind, "User", "Zeta"),
        entry ("X factory", PresetLibrary::factoryKind, "Factory"),
        entry ("A B", PresetLibrary::importedKind, "A B"),
        entry ("A with B", PresetLibrary::importedKind, "A", "B"),
        entry ("W user", PresetLibrary::userKind, "User", "Alpha"),
    };
    std::vector<std::vector<int>> ranks;
    PresetLibrary::computeSortRanks (list, ranks);
    EXPECT_EQ (namesInOrder (list, ranks[1]),
               (std::vector<juce::String> { "X factory", "W user", "Y user", "Z imported", "A with B", "A B" }));
}

TEST (PresetOrder, CategoryOrderThenName)
{
    const std::vector<Entry> list { entry ("b", 1, "User", "", 10), entry ("a", 1, "User", "", 2),
                                    entry ("c", 1, "User", "", 0), entry ("a", 1, "User", "", 10) };
    std::vector<std::vector<int>> ranks { { 9, 9 } };  // storage is reused, contents replaced
    PresetLibrary::computeSortRanks (list, ranks);
    // Categories 0 and 2 lead with entries 2 and 1. Entries 3 and 0 share category 10, so their
    // names decide: "a" before "b".
    EXPECT_EQ (ranks[2], (std::vector<int> { 2, 1, 3, 0 }));

    // An empty list still gives three orders. Indices left from the previous call would point past
    // its end.
    PresetLibrary::computeSortRanks ({}, ranks);
    ASSERT_EQ (ranks.size(), 3u);
    for (const auto& r : ranks)
        EXPECT_TRUE (r.empty());
}
} // namespace
