// Spire sounds from the fixture writer, completed as an import completes them and matched by the
// import's loudness matching, play at the factory presets' loudness.
#include "import/ImportMatching.h"
#include "import/ImportRunContext.h"
#include "import/SpireFixtures.h"
#include "import/SpireImport.h"

#include <gtest/gtest.h>

#include <cmath>

// Measures each imported sound, sets its gain from that figure, then measures the changed values
// afresh, so the check covers the gain's real effect and not the job's own figures.
TEST (SpireLoudness, ImportedSoundsMatchTheFactoryLoudness)
{
    using tw::test::spireFullMixSound;
    // The records fill with 0 and the plain sound centres only oscillator 1, so Pad and Bass,
    // which turn up oscillator 2, give its octave and note themselves. Bell has no sustain, so it
    // has to be matched on its decay.
    const auto bank = tw::test::spireBank (
        { tw::test::spireRecord ("Saw", spireFullMixSound(), 0),
          tw::test::spireRecord ("Pad", spireFullMixSound ({ { "osc1_ucnt", 0.004004f }, { "env1_att", 0.3f }, { "rev_wet", 0.4f },
                                                           { "mix_osc2", 1 }, { "osc2_ucnt", 0.004004f }, { "osc2_note", 0.5f }, { "osc2_oct", 0.5f } }), 0),
          tw::test::spireRecord ("Bass", spireFullMixSound ({ { "osc1_oct", 0.375f }, { "flt1_cut", 0.6f }, { "flt1_res", 0.2f },
                                                            { "mix_osc2", 1 }, { "osc2_oct", 0.375f }, { "osc2_note", 0.5f } }), 0),
          tw::test::spireRecord ("Bell", spireFullMixSound ({ { "osc1_type", 2.0f / 999 }, { "osc1_ctrlA", 0.4f }, { "env1_sus", 0 },
                                                            { "env1_dec", 0.6f } }), 0) });
    std::vector<PresetImport::Patch> patches;
    juce::String error;
    ASSERT_TRUE (PresetImport::importSpire (tw::test::toBlock (bank), "Fixture", "Fixture", patches, error)) << error;
    ASSERT_EQ (patches.size(), 4u);

    CorvelleAudioProcessor processor;
    const auto context = PresetImport::ImportRunContext::from (processor, processor.apvts.state.getType().toString());
    const float target = CorvelleAudioProcessor::getImportLoudnessTarget();
    for (const auto& patch : patches)
    {
        PresetImport::Job job { patch, context.completeValues (patch.params) };
        PresetImport::measureJob (job, target);
        // Stops the whole test here, as a failed measurement gives matchJobGain nothing to work
        // from.
        ASSERT_TRUE (job.ok) << patch.name;
        // Copied before matchJobGain so that a failure message shows the loudness the gain was
        // worked out from.
        const float measured = job.loudness;
        PresetImport::matchJobGain (job, target);
        // Has to follow matchJobGain, whose new master gain is part of job.values.
        const auto heard = CorvelleAudioProcessor::measureLoudness (job.values, 0, false);
        ASSERT_TRUE (heard.ok) << patch.name;
        EXPECT_NEAR (heard.loudness, target, 1.0) << patch.name << " at master gain " << job.values["master_gain"] << ", measured " << measured << " (peak " << job.peak << "), notes: " << job.patch.note;
    }
}
