// Spire files written by the fixture writer go through the import command and the render tool as
// a user would take them: every sound found is written as a preset that plays audibly, and the
// full import writes presets that play at the factory loudness.
#include "ImportTestKit.h"
#include "common/RunTool.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>

namespace
{
// ASSERT_TRUE returns from the enclosing function, so it needs a void one. A failed write
// therefore ends this helper and marks the test as failed, while the calling test runs on.
void writeBytes (const juce::File& f, const tw::test::Bytes& b) { ASSERT_TRUE (f.replaceWithData (b.data(), b.size())); }

} // namespace

// Covers the three containers in one run: a bank (.sbf), a single record (.spf) and JSON text
// (.spf2). With --parse-only the presets land directly under Spire/ in the output folder, and each
// must render audibly; loudness is left to the next test.
TEST (SpireDriver, BanksRecordsAndJsonImportAndPlay)
{
    using tw::test::spirePlainSound;
    // The temporary path serves as a folder here: createDirectory on "in" also creates the missing
    // parent.
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in"), out = scratch.getFile().getChildFile ("out");
    ASSERT_TRUE (in.createDirectory());
    // Three records go in, but the tool must report two sounds, because the "Init" placeholder is
    // dropped. With Pluck and Bell that makes the total of 4 checked below.
    writeBytes (in.getChildFile ("Factory.sbf"),
                tw::test::spireBank ({ tw::test::spireRecord ("Init", spirePlainSound(), 0),
                                       tw::test::spireRecord ("Warm Pad", spirePlainSound ({ { "osc1_ucnt", 0.004004f }, { "env1_att", 0.3f },
                                                                                             { "rev_wet", 0.4f }, { "chr_wet", 0.3f } }), 0),
                                       tw::test::spireRecord ("Bass", spirePlainSound ({ { "osc1_oct", 0.375f }, { "flt1_cut", 0.45f },
                                                                                         { "flt1_res", 0.5f } }), 0) }));
    writeBytes (in.getChildFile ("Pluck.spf"),
                tw::test::spireRecord ("Pluck", spirePlainSound ({ { "env1_sus", 0 }, { "env1_dec", 0.5f }, { "del_wet", 0.4f } }), 0));
    ASSERT_TRUE (in.getChildFile ("Bell.spf2").replaceWithText (tw::test::spireJson ({ { "osc1_type", 2.0f / 999 }, { "osc1_ctrlA", 0.4f } })));

    // Both paths are quoted because the command line is one string, and a space in a path would
    // otherwise split it into two arguments.
    const auto r = runTool ("tonewarden-import", "--parse-only -o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("Factory.sbf: 2 sounds")) << r.out;
    EXPECT_TRUE (r.out.contains ("sounds: 4, files failed: 0")) << r.out;

    // Sounds from a bank are filed under the bank's name (Factory), single files under the name of
    // the folder that held them (in).
    for (auto* name : { "Spire/Factory/Warm Pad.preset", "Spire/Factory/Bass.preset", "Spire/in/Pluck.preset", "Spire/in/Bell.preset" })
    {
        const auto preset = out.getChildFile (name);
        ASSERT_TRUE (preset.existsAsFile()) << name << "\n" << r.out;
        importkit::expectPresetPlays (preset, scratch.getFile().getChildFile ("out.wav"));
    }
    EXPECT_FALSE (out.getChildFile ("Spire/Factory/Init.preset").exists());
}

// Runs the import without --parse-only, so the presets land under Imported/Spire and their played
// loudness must meet the processor's target. The input folder has a space in its name, which also
// exercises the quoting and the folder name taken over for single files.
TEST (SpireDriver, FilesAndABankImportAndPlayAtTheFactoryLoudness)
{
    using tw::test::spireFullMixSound;
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("Spire Sounds"), out = scratch.getFile().getChildFile ("out");
    ASSERT_TRUE (in.createDirectory());
    writeBytes (in.getChildFile ("Studio.sbf"),
                tw::test::spireBank ({ tw::test::spireRecord ("Init", tw::test::spirePlainSound(), 0),
                                       tw::test::spireRecord ("Saw", spireFullMixSound(), 0),
                                       // No unison, one oscillator each: copies with free phases would play
                                       // louder or softer than in the import's fixed-seed measurement.
                                       tw::test::spireRecord ("Pad", spireFullMixSound ({ { "env1_att", 0.3f },
                                                                                         { "rev_wet", 0.4f } }), 0),
                                       tw::test::spireRecord ("Keys", spireFullMixSound ({ { "env1_sus", 0.6f }, { "env1_dec", 0.4f } }), 0) }));
    writeBytes (in.getChildFile ("Bell.spf"),
                tw::test::spireRecord ("Bell", spireFullMixSound ({ { "osc1_type", 2.0f / 999 }, { "osc1_ctrlA", 0.4f }, { "env1_sus", 0 },
                                                                    { "env1_dec", 0.6f } }), 0));
    ASSERT_TRUE (in.getChildFile ("Echo Lead.spf2").replaceWithText (
        tw::test::spireJson (spireFullMixSound ({ { "del_wet", 0.3f }, { "osc1_oct", 0.625f } }))));

    const auto r = runTool ("tonewarden-import", "-o " + out.getFullPathName().quoted() + " " + in.getFullPathName().quoted());
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("files found: 3")) << r.out;
    // Three files give five presets: Saw, Pad and Keys from the bank, whose fourth record Init is
    // dropped, plus Bell and Echo Lead.
    EXPECT_TRUE (r.out.contains ("presets imported: 5")) << r.out;
    EXPECT_TRUE (r.out.contains ("files failed: 0")) << r.out;
    // The target is read from the processor instead of being written here, so the test follows a
    // change of that value. The tool has to print it with one decimal for the text comparison to
    // match.
    const float target = CorvelleAudioProcessor::getImportLoudnessTarget();
    EXPECT_TRUE (r.out.contains ("loudness target: " + juce::String (target, 1) + " LUFS")) << r.out;

    const auto imported = out.getChildFile ("Imported/Spire");
    EXPECT_FALSE (imported.getChildFile ("Studio/Init.preset").exists());  // the bank reader drops its placeholder
    for (auto* name : { "Studio/Saw.preset", "Studio/Pad.preset", "Studio/Keys.preset", "Spire Sounds/Bell.preset",
                        "Spire Sounds/Echo Lead.preset" })
    {
        const auto preset = imported.getChildFile (name);
        ASSERT_TRUE (preset.existsAsFile()) << name << "\n" << r.out;
        const auto xml = juce::parseXML (preset);
        // Fatal, because the failure message below dereferences the parsed preset.
        ASSERT_NE (xml, nullptr) << name;
        // Loudness may differ from the target by up to 1.0 either way. The streamed text is
        // evaluated just when the check fails, and shows the master gain and import notes that
        // explain the miss.
        EXPECT_NEAR (importkit::playedLoudness (preset), target, 1.0)
            << name << " at master gain " << xml->getChildByAttribute ("id", "master_gain")->getStringAttribute ("value")
            << ", notes: " << xml->getStringAttribute ("importNote");
    }
}
