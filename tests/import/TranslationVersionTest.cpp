// A re-import trusts a preset's mark only while the translation that wrote it is the one running:
// the marks fold in translationVersion. This test keeps that version honest: it translates a fixed
// set of Diva, Serum 2 and Spire sources and compares a fingerprint of every sound (name, notes and
// each value at four decimals) with the one recorded for the current version. A change of any
// translator changes the fingerprint; raise translationVersion, then record the new fingerprint.
#include "import/ImportFixtures.h"
#include "import/ImportedSources.h"
#include "import/SerumFixtures.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock serum (std::initializer_list<std::pair<const char*, juce::var>> modules, const juce::String& name)
{
    const auto bytes = tw::test::serumFile (tw::test::cbor (tw::test::serumSound (modules)), "{\"presetName\": \"" + name + "\"}");
    return { bytes.data(), bytes.size() };
}

std::vector<std::pair<juce::String, juce::MemoryBlock>> sources()
{
    using tw::test::serumModule;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;
    for (int osc = 0; osc < 5; ++osc)
        for (int filter = 0; filter < 5; ++filter)
            for (int effect = 0; effect < 5; ++effect)
                files.emplace_back ("Diva " + juce::String (osc * 25 + filter * 5 + effect) + ".h2p",
                                    importfixture::bytesOf (importfixture::divaPreset (osc, filter, effect)));

    juce::Array<juce::var> sine;
    for (const auto v : tw::test::sineCycle())
        sine.add (v);
    files.emplace_back ("Plain.SerumPreset", serum ({}, "Plain"));
    files.emplace_back ("Shaped.SerumPreset",
                        serum ({ { "Env0", serumModule ({ { "kParamAttack", 0.2 }, { "kParamRelease", 0.8 } }) },
                                 { "Oscillator0", serumModule ({ { "kParamOctave", 1.0 }, { "kParamUnison", 4.0 } },
                                                               { { "WTOsc0", serumModule ({}, { { "embeddedWTData", sine } }) } }) },
                                 { "Oscillator1", serumModule ({ { "kParamEnable", 1.0 }, { "kParamType", "kOsc_Noise" } }) } },
                               "Shaped"));

    using tw::test::spirePlainSound;
    files.emplace_back ("Bank.sbf", tw::test::toBlock (tw::test::spireBank (
                                        { tw::test::spireRecord ("Warm Pad", spirePlainSound ({ { "env1_att", 0.3f } }), 0),
                                          tw::test::spireRecord ("Mix", tw::test::spireFullMixSound(), 0) })));
    files.emplace_back ("Echo.spf2", importfixture::bytesOf (tw::test::spireJson (spirePlainSound ({ { "del_wet", 0.3f } }))));
    return files;
}
} // namespace

TEST (TranslationVersion, TheTranslationsOfThisVersionAreTheRecordedOnes)
{
    juce::String all;
    int sounds = 0;
    for (const auto& [name, bytes] : sources())
    {
        const auto outcome = importfixture::importBytes (name, bytes);
        ASSERT_TRUE (outcome.ok) << name << ": " << outcome.error;
        for (const auto& patch : outcome.patches)
        {
            all << patch.name << "|" << patch.note;
            for (const auto& [id, value] : patch.params)
                all << "|" << id << "=" << juce::String ((double) value, 4, false);
            all << "\n";
            ++sounds;
        }
    }
    EXPECT_EQ (sounds, 130);
    const auto fingerprint = juce::String::toHexString ((juce::int64) PresetImport::hashText (all, 0)).paddedLeft ('0', 16);

    // The version and the fingerprint of its translations.
    const std::pair<int, juce::String> recorded { 1, "6e5921ec67d08aed" };
    EXPECT_EQ (PresetImport::translationVersion, recorded.first) << "record the fingerprint of the new version below";
    EXPECT_EQ (fingerprint, recorded.second)
        << "the translators' output changed: raise translationVersion (src/import/ImportedSources.h), so that re-imports "
           "render the sounds of older presets again, and record the new version with this fingerprint";
}
