// Repeats within a run are decided on the whole key (source, name and every translated value at
// four decimals); the hash only finds candidates. Names whose hashes meet stay two sounds.
#include "ImportTestKit.h"
#include "import/ImportFixtures.h"
#include "import/ImportNames.h"
#include "import/ImportRunContext.h"
#include "import/SoundRepeats.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>

using namespace PresetImport;

namespace
{
const juce::String ding = juce::String (juce::CharPointer_UTF8 ("\xe4\xb8\x81\xe4\xb9\xa5")); // U+4E01 U+4E65
const juce::String kao = juce::String (juce::CharPointer_UTF8 ("\xe4\xb8\x82\xe4\xb8\x80"));  // U+4E02 U+4E00

// The key text a run compares: source, name and each value at four decimals.
juce::String wholeKey (const Patch& patch)
{
    auto key = patch.source + "|" + patch.name;
    for (const auto& [id, value] : patch.params)
        key << "|" << id << "=" << juce::String ((double) value, 4, false);
    return key;
}

Patch patch (const juce::String& name, std::map<juce::String, float> params, const juce::String& source = "Diva")
{
    Patch p;
    p.name = name;
    p.source = source;
    p.bank = "Bank";
    p.params = std::move (params);
    return p;
}

const ImportRunContext& context()
{
    static const CorvelleAudioProcessor processor;
    static const auto c = ImportRunContext::from (processor, "PARAMETERS");
    return c;
}

// Keeps a sound as a run keeps one it renders (its whole key) or one already imported (a digest).
bool keep (SoundRepeats& repeats, const Patch& p, bool digestOnly)
{
    return digestOnly ? repeats.repeatsKeepingDigest (p) : repeats.repeats (p);
}

// A sound from small alphabets of names and values, so that repeats are frequent; half of the
// names are pairs built to share a hash (two characters c, d and c + 1, d - 101 hash alike).
Patch randomSound (juce::Random& rng)
{
    const auto c = (juce::juce_wchar) (0x4e01 + rng.nextInt (4)), d = (juce::juce_wchar) (0x4e65 + rng.nextInt (3));
    const bool shifted = rng.nextBool();
    const auto name = juce::String::charToString (shifted ? c + 1 : c) + juce::String::charToString (shifted ? d - 101 : d);
    std::map<juce::String, float> params;
    for (const char* id : { "filter_cutoff", "osc1_level", "amp_attack", "stray_id" })
        if (rng.nextInt (3) != 0)
            params[id] = (float) rng.nextInt (3) * 0.25f + (rng.nextBool() ? 0.00001f : 0.0f);
    return patch (name, params, rng.nextInt (4) == 0 ? "Spire" : "Diva");
}
} // namespace

TEST (SoundRepeats, DecidedOnTheWholeKey)
{
    const auto base = patch ("Pad", { { "filter_cutoff", 1200.0f }, { "osc1_level", 0.5f } });
    auto withOther = base;
    withOther.params["not_a_parameter"] = 1.0f; // names no parameter of the processor: still in the key

    const struct
    {
        const char* what;
        Patch later;
        bool repeat;
    } cases[] = {
        { "the same sound", base, true },
        { "the same in another bank", [&] { auto p = base; p.bank = "Other"; return p; }(), true },
        { "a value equal at four decimals", [&] { auto p = base; p.params["osc1_level"] = 0.50001f; return p; }(), true },
        { "a value apart at four decimals", [&] { auto p = base; p.params["osc1_level"] = 0.5001f; return p; }(), false },
        { "another name", [&] { auto p = base; p.name = "Pad 2"; return p; }(), false },
        { "another source", [&] { auto p = base; p.source = "Spire"; return p; }(), false },
        { "a value left out", patch ("Pad", { { "filter_cutoff", 1200.0f } }), false },
        { "a value added", [&] { auto p = base; p.params["amp_attack"] = 0.01f; return p; }(), false },
        { "a value for no parameter added", withOther, false },
        { "a name that runs into the other's values", patch ("Padfilter_cutoff1200.0000osc1_level0.5000", {}), false },
        { "a name that spells the other's values", patch ("Pad|filter_cutoff=1200.0000|osc1_level=0.5000", {}), false },
    };
    ASSERT_EQ (wholeKey (cases[0].later), wholeKey (cases[std::size (cases) - 1].later)); // one key text, two keys
    // Each sound kept whole (one to be rendered) or as its key's digest (one already imported).
    for (const auto& c : cases)
        for (const bool earlierDigest : { false, true })
            for (const bool laterDigest : { false, true })
            {
                SoundRepeats repeats (context());
                ASSERT_FALSE (keep (repeats, base, earlierDigest));
                EXPECT_EQ (keep (repeats, c.later, laterDigest), c.repeat)
                    << c.what << (earlierDigest ? ", earlier as a digest" : "") << (laterDigest ? ", later as a digest" : "");
            }

    // Names whose hashes meet: the hash is 101 times one character plus the next.
    const auto a = patch (ding, { { "filter_cutoff", 800.0f } }), b = patch (kao, { { "filter_cutoff", 800.0f } });
    ASSERT_EQ (soundHash (a), soundHash (b));
    SoundRepeats repeats (context());
    EXPECT_FALSE (repeats.repeats (a));
    EXPECT_FALSE (repeats.repeats (b));
    EXPECT_TRUE (repeats.repeats (b));

    SoundRepeats others (context());
    EXPECT_FALSE (others.repeats (withOther));
    EXPECT_TRUE (others.repeats (withOther));
    auto otherValue = withOther;
    otherValue.params["not_a_parameter"] = 2.0f;
    EXPECT_FALSE (others.repeats (otherValue));
}

// Against the whole computation: a set of key texts. Small alphabets of names and values, and
// pairs of names built to share a hash, so that both repeats and hash meetings are frequent.
TEST (SoundRepeats, AgreeWithASetOfWholeKeysOverRandomSounds)
{
    for (const juce::int64 seed : { 11, 12, 13 })
    {
        juce::Random rng (seed);
        SoundRepeats repeats (context());
        std::set<juce::String> keys;
        std::map<std::uint64_t, std::set<juce::String>> keysOfHash;
        int meetings = 0, repeated = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const auto p = randomSound (rng);

            const bool expected = ! keys.insert (wholeKey (p)).second;
            auto& alike = keysOfHash[soundHash (p)];
            alike.insert (wholeKey (p));
            meetings += ! expected && alike.size() > 1 ? 1 : 0;
            repeated += expected ? 1 : 0;
            ASSERT_EQ (repeats.repeats (p), expected) << "seed " << seed << ", sound " << i << ": " << wholeKey (p);
        }
        EXPECT_GT (meetings, 100);
        EXPECT_GT (repeated, 300);
        EXPECT_EQ (repeats.size(), keys.size());
    }
}

// The same with sounds kept as digests among those kept whole, as a re-import keeps the sounds
// already imported among those it renders: a repeat of either kind is found, and only a repeat.
TEST (SoundRepeats, DigestsAmongWholeKeysAgreeWithASetOfWholeKeys)
{
    for (const juce::int64 seed : { 31, 32, 33 })
    {
        juce::Random rng (seed);
        SoundRepeats repeats (context());
        std::set<juce::String> keys;
        int repeated = 0, digests = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const auto p = randomSound (rng);
            const bool digestOnly = rng.nextBool();
            const bool expected = ! keys.insert (wholeKey (p)).second;
            repeated += expected ? 1 : 0;
            digests += ! expected && digestOnly ? 1 : 0;
            ASSERT_EQ (keep (repeats, p, digestOnly), expected) << "seed " << seed << ", sound " << i << ": " << wholeKey (p);
        }
        EXPECT_GT (repeated, 300);
        EXPECT_GT (digests, 50);
        EXPECT_EQ (repeats.size() + (size_t) digests, keys.size()); // the digests' sounds keep no whole key
    }
}

// The two names of one hash with the same settings, imported: two presets, no repeat.
TEST (SoundRepeats, TwoNamesOfOneHashImportAsTwoPresets)
{
    juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("Bank");
    ASSERT_TRUE (in.createDirectory());
    const auto body = importfixture::divaPreset (1, 1, 0);
    for (const auto& name : { ding, kao })
        ASSERT_TRUE (in.getChildFile (name + ".h2p").replaceWithText (body));

    CorvelleAudioProcessor processor;
    const auto summary = processor.importPresets ({ in }, {}, scratch.getFile().getChildFile ("out"));
    EXPECT_EQ (summary.presetsImported, 2);
    EXPECT_EQ (summary.duplicates, 0);
    const auto bank = scratch.getFile().getChildFile ("out/Imported/Diva/Bank");
    EXPECT_TRUE (bank.getChildFile (ding + ".preset").existsAsFile());
    EXPECT_TRUE (bank.getChildFile (kao + ".preset").existsAsFile());
    importkit::pumpMessages();
    scratch.getFile().deleteRecursively();
}
