/*
 * Runs the Spire importers from raw input to finished patches, first for a binary bank and then
 * for a JSON preset. The calls share one patch list, which successful imports append to and failed
 * ones leave alone.
 */
#include "common/FuzzSeeds.h"
#include "import/SpireFixtures.h"
#include "import/SpireImport.h"
#include "import/SpireTranslateKit.h"

using namespace tw::test::spire;

TEST (SpireImport, FilesBecomeNamedSpirePatchesOfTheirBank)
{
    std::vector<PresetImport::Patch> patches;
    juce::String error;
    // Init is a placeholder name, so three records give two patches.
    const auto bank = tw::test::spireBank ({ tw::test::spireRecord ("Bass", { { "mix_osc1", 0.75f } }, 0.0f),
                                             tw::test::spireRecord ("Init"), tw::test::spireRecord ("Lead", { { "mix_osc1", 0.5f } }, 0.0f) });
    tw::test::saveSeed ("SpireFuzzer", tw::test::toBlock (bank));
    ASSERT_TRUE (PresetImport::importSpire (tw::test::toBlock (bank), "MyBank", "MyBank", patches, error)) << error;
    ASSERT_EQ (patches.size(), 2u);
    EXPECT_EQ (patches[0].name, "Bass");
    EXPECT_EQ (patches[1].name, "Lead");
    EXPECT_EQ (patches[0].bank, "MyBank");
    EXPECT_EQ (patches[0].source, "Spire");
    // Mix 0.75 gives a gain of 1.52 over the base level 0.45, and mix 0.5 a gain of 1.
    EXPECT_NEAR (param (patches[0], "osc1_level"), 0.45f * 1.52f, 1e-5);
    EXPECT_NEAR (param (patches[1], "osc1_level"), 0.45f, 1e-5);

    const auto json = tw::test::spireJson ({ { "osc1_type", 2.0f / 999 } });
    tw::test::saveSeed ("SpireFuzzer", json);
    ASSERT_TRUE (PresetImport::importSpireJson (json, "Bell", "Folder", patches, error));
    EXPECT_EQ (patches.back().name, "Bell");
    EXPECT_EQ (param (patches.back(), "osc1_wave"), 3);

    EXPECT_FALSE (PresetImport::importSpire (juce::MemoryBlock ("abc", 3), "X", "Y", patches, error));
    EXPECT_EQ (error, "not a Spire preset");
    EXPECT_FALSE (PresetImport::importSpireJson ("{}", "X", "Y", patches, error));
    EXPECT_EQ (error, "Spire JSON without parameters");
    // Two from the bank and one from the JSON: the failed calls added nothing.
    EXPECT_EQ (patches.size(), 3u);
}
