// Translated Spire sounds played through the plug-in: every sound is audible and finite, and a
// preset rebuilt from silence sings at its filter's corner.
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"
#include "import/SpireTranslateKit.h"

using namespace tw::test::spire;

namespace
{
// The patch completed as an import completes it: parameters it leaves out take their defaults.
void load (PluginRender& r, const Patch& patch)
{
    for (auto* p : r.p().getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
    for (const auto& [id, value] : patch.params)
        r.setParam (id.toRawUTF8(), value);
}

juce::AudioBuffer<float> play (const Patch& patch, int key = 60)
{
    PluginRender r (OfflineHost::Settings {});
    load (r, patch);
    return r.render ({ Note { 0.0, 1.5, key, 100 } }, 2.0);
}
} // namespace

TEST (SpireSound, TranslatedSoundsPlayAudibly)
{
    const std::pair<const char*, SpireValues> sounds[] = {
        { "empty", {} },
        { "resonant ladder bass", { { "flt1_cut", 0.35f }, { "flt1_res", 0.6f }, { "env2_target1", 0.045045f }, { "env2_amt1", 0.8f },
                                    { "env2_dec", 0.4f }, { "env2_sus", 0.2f }, { "osc1_oct", 0.375f } } },
        { "detuned pad with effects", { { "osc1_ucnt", 0.006006f }, { "osc1_udet", 0.6f }, { "env1_att", 0.3f }, { "rev_wet", 0.5f },
                                        { "del_wet", 0.3f }, { "chr_wet", 0.4f }, { "mix_osc2", 0.5f }, { "osc2_type", 0.002002f } } },
        { "vibrato lead", { { "lfo1_target1", 0.005005f }, { "lfo1_amt1", 0.7f }, { "osc1_type", 0.005005f }, { "osc1_ctrlA", 0.4f } } },
        { "noise hat", { { "mix_osc1", 0 }, { "mix_osc2", 1 }, { "osc2_type", 0.001001f }, { "flt1_mode", 0.002002f }, { "flt1_cut", 0.7f }, { "env1_sus", 0 }, { "env1_dec", 0.5f } } },
    };
    for (auto& [what, values] : sounds)
    {
        const auto out = play (translate (values));
        ASSERT_TRUE (measure::allFinite (out)) << what;
        const double level = measure::toDb (measure::rms (out.getReadPointer (0), 48000 / 2));
        EXPECT_GT (level, -45.0) << what;
        EXPECT_LT (measure::peak (out.getReadPointer (0), out.getNumSamples()), 4.0) << what;
    }
}

TEST (SpireSound, ASilentPresetIsRebuiltAsASineAtItsFilterCorner)
{
    // Filter 1 at knob 0.5 (695.5 Hz) folded into two octaves of C3: 130.81 Hz * 2^(16.93 / 12).
    const auto out = play (translate ({ { "mix_osc1", 0.03f }, { "flt1_cut", 0.5f } }), 48);
    const double expected = 695.5 / 2;
    const double f = measure::zeroCrossingFrequency (out.getReadPointer (0) + 4800, 48000, 48000.0);
    EXPECT_NEAR (f, expected, expected * 0.005);
}
