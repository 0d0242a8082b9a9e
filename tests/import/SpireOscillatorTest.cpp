/*
 * Checks how Spire oscillator values turn into pitch, wave, level, unison and noise parameters.
 * All tests but the last translate a sparse map, where missing values take neutral defaults, then
 * read the patch by parameter name and look for notes on what was approximated. Levels are 0.45
 * times the mix gain, times a unison gain for rows that play in unison. The last test calls the
 * detune and mix functions directly.
 */
#include "import/SpireTranslateKit.h"

using namespace tw::test::spire;

TEST (SpireOscillators, AnEmptyMapIsOneSawAtNeutralPitchWithoutNotes)
{
    // A missing mix_osc1 gives the same level as mix 0.5, a gain of 1 on 0.45, while oscillators 2
    // to 4 default to silence.
    const auto p = translate ({});
    EXPECT_EQ (param (p, "osc1_wave"), 0);
    EXPECT_FLOAT_EQ (param (p, "osc1_level"), 0.45f);
    EXPECT_EQ (param (p, "osc1_tune"), 0);
    EXPECT_NEAR (param (p, "osc1_fine"), 0, 1e-4);
    EXPECT_EQ (param (p, "osc1_shape"), 0.5f);
    for (auto* id : { "osc2_level", "osc3_level", "osc4_level", "noise_level", "unison_detune" })
        EXPECT_EQ (param (p, id), 0) << id;
    for (auto* id : { "osc1_unison", "osc2_unison", "osc3_unison", "osc4_unison", "unison_voices", "unison_free" })
        EXPECT_EQ (param (p, id), 1) << id;
    EXPECT_EQ (p.source, "Spire");
    EXPECT_EQ (p.name, "Test");
    EXPECT_EQ (p.bank, "Bank");
    EXPECT_EQ (p.note, "");
}

// Pitch is summed, then split into semitones and cents. Octave 0.75 is +24 and note 17/22 is +6,
// so 30 is over the limit and drops an octave to 18. Fine 139/198 is 139 - 99 = 40 cents, and the
// resulting 24.4 is left alone. Fine 1.005 is held at 99 cents, which becomes 1 semitone minus 1
// cent. Transpose 70/128 is 70 - 64 = 6.
TEST (SpireOscillators, WorkedExamples)
{
    // Rows are packed: with oscillator 1 muted, oscillator 2 lands in osc1_level. Modulation from
    // a resting control is added in: the mod wheel at 0.5 raises the pitch by 24, and macro 1 at
    // full pushes CtrlA from 0.3 past the middle, where type 4 turns into a pulse.
    const Example cases[] = {
        { "mix below 0.04 silences oscillator 1", { { "mix_osc1", 0.03f }, { "flt1_cut", 0.5f } }, { { "osc1_wave", 3 } }, {} },
        { "+30 semitones folds to +18", { { "osc1_oct", 0.75f }, { "osc1_note", 17.0f / 22.0f } }, { { "osc1_tune", 18 } }, { "pitch beyond +-24 folded" } },
        { "+24.4 stays", { { "osc1_oct", 0.75f }, { "pitch_fine", 139.0f / 198.0f } }, { { "osc1_tune", 24 }, { "osc1_fine", 40 } }, {} },
        { "FM at CtrlA 0.3 is Glass", { { "osc1_type", code (2) }, { "osc1_ctrlA", 0.3f } },
          { { "osc1_wave", 6 }, { "osc1_shape", 0.5f }, { "osc1_level", 0.72f } }, { "FM oscillator approximated" } },
        { "FM at CtrlA 0.2 is Fold", { { "osc1_type", code (2) }, { "osc1_ctrlA", 0.2f } }, { { "osc1_wave", 5 }, { "osc1_shape", 0.72f } }, {} },
        { "FM at CtrlA 0 is a plain sine", { { "osc1_type", code (2) } }, { { "osc1_wave", 3 }, { "osc1_level", 0.72f } }, {} },
        { "hard FM above 0.85 is bright Glass", { { "osc1_type", code (5) }, { "osc1_ctrlA", 0.9f } }, { { "osc1_wave", 6 }, { "osc1_shape", 1 } }, { "hard-FM oscillator approximated" } },
        { "AM/sync is a narrow pulse", { { "osc1_type", code (3) } }, { { "osc1_wave", 1 }, { "osc1_shape", 0.05f } }, { "AM/sync oscillator approximated" } },
        { "type 4 past the middle is a pulse", { { "osc1_type", code (4) }, { "osc1_ctrlA", 0.7f } }, { { "osc1_wave", 1 }, { "osc1_shape", 0.32f } }, {} },
        { "vowel is Hollow", { { "osc1_type", code (6) } }, { { "osc1_wave", 7 } }, { "vowel oscillator approximated" } },
        { "type codes past 6 play as 6", { { "osc1_type", code (40) } }, { { "osc1_wave", 7 } }, {} },
        { "classic at CtrlA 0.6 is a square", { { "osc1_ctrlA", 0.6f } }, { { "osc1_wave", 1 }, { "osc1_shape", 0.5f } }, {} },
        { "classic morph", { { "osc1_ctrlA", 0.3f }, { "osc1_wtmix", 0.5f } }, { { "osc1_wave", 0 } },
          { "classic saw/square morph approximated", "wavetable mix not mapped" } },
        { "wavetable 4 is a bright sine", { { "osc1_wtmix", 0.9f }, { "osc1_wave", code (4) } }, { { "osc1_wave", 3 }, { "osc1_shape", 0.8f } },
          { "wavetable approximated with the nearest Tonewarden wave" } },
        { "an unknown wavetable stays classic", { { "osc1_wtmix", 0.9f }, { "osc1_wave", code (5) } }, { { "osc1_wave", 0 } }, { "wavetable mix not mapped" } },
        { "mod wheel to pitch raises by 24", { { "slot1_Src1", code (17) }, { "slot1_Trg1", code (5) }, { "slot1_Amt1", 1 }, { "mod_wheel", 0.5f } },
          { { "osc1_tune", 24 } }, {} },
        { "macro to CtrlA moves the shape", { { "slot1_Src1", code (26) }, { "slot1_Trg1", code (6) }, { "slot1_Amt1", 1 }, { "macro1", 1 }, { "osc1_type", code (4) }, { "osc1_ctrlA", 0.3f } },
          { { "osc1_wave", 1 } }, { "static CtrlA modulation added to the shape" } },
        { "fine 1.02 is unusable", { { "osc1_fine", 1.02f } }, { { "osc1_tune", 0 }, { "osc1_fine", 0 } }, {} },
        { "fine 1.005 is clamped to +99 cents", { { "osc1_fine", 1.005f } }, { { "osc1_tune", 1 }, { "osc1_fine", -1 } }, {} },
        { "transpose", { { "pitch_shift", 70.0f / 128.0f } }, { { "osc1_tune", 6 } }, {} },
        { "a muted oscillator yields no row", { { "osc1_mute", 1 }, { "mix_osc2", 0.5f } }, { { "osc1_level", 0.45f }, { "osc2_level", 0 } }, {} },
        { "key tracking off", { { "osc1_key", 0 } }, {}, { "fixed-pitch oscillator played from the key" } },
    };
    for (auto& c : cases)
        check (c, false);
}

TEST (SpireOscillators, UnisonFollowsTheLoudestUnisonOscillatorAndLevelsEveryUnisonRow)
{
    // Mix 0.25 keeps the level below 1, out of reach of the normalising tested further down: 0.45
    // * 0.47 * 3.05 is about 0.65.
    auto p = translate ({ { "osc1_ucnt", 1 }, { "mix_osc1", 0.25f } });
    EXPECT_EQ (param (p, "unison_voices"), 8);
    EXPECT_TRUE (hasNote (p, "unison reduced from 9 to 8 voices"));
    EXPECT_NEAR (param (p, "osc1_level"), 0.45f * 0.47f * std::pow (10.0f, 9.7f / 20), 1e-4);
    EXPECT_GT (param (p, "unison_detune"), 0);

    // Equal levels: the first keeps the choice; both rows get the chosen voice count's gain.
    p = translate ({ { "osc1_ucnt", code (3) }, { "mix_osc1", 0.25f }, { "osc2_ucnt", code (5) }, { "mix_osc2", 0.25f },
                     { "osc1_uwid", 0.3f }, { "mix_osc3", 0.25f } });
    // Code 3 stands for four voices. Both unison rows get its 6.9 dB, 0.2115 * 2.21 = 0.47, while
    // oscillator 3 has no unison and stays at 0.2115.
    EXPECT_EQ (param (p, "unison_voices"), 4);
    EXPECT_NEAR (param (p, "unison_spread"), 0.3f, 1e-6);
    EXPECT_TRUE (hasNote (p, "unison per oscillator approximated (global unison)"));
    const float gain = std::pow (10.0f, 6.9f / 20);
    EXPECT_NEAR (param (p, "osc1_level"), 0.45f * 0.47f * gain, 1e-4);
    EXPECT_NEAR (param (p, "osc2_level"), 0.45f * 0.47f * gain, 1e-4);
    EXPECT_NEAR (param (p, "osc3_level"), 0.45f * 0.47f, 1e-4);
    EXPECT_EQ (param (p, "osc3_unison"), 0);
    EXPECT_EQ (param (p, "osc1_unison"), 1);
    EXPECT_EQ (param (p, "osc4_unison"), 0);

    // Loud unison rows are normalised so the loudest is 1.
    p = translate ({ { "osc1_ucnt", code (7) }, { "mix_osc1", 1 }, { "mix_osc2", 0.5f } });
    // Mix 1 gives 0.45 * 2.03 = 0.91 before the unison gain, which takes it past 1. Scaling back
    // to 1 also pulls oscillator 2 below its usual 0.45.
    EXPECT_FLOAT_EQ (param (p, "osc1_level"), 1);
    EXPECT_LT (param (p, "osc2_level"), 0.45f);
}

TEST (SpireOscillators, NoiseOscillatorsAddToTheNoiseLevel)
{
    const auto p = translate ({ { "osc2_type", code (1) }, { "mix_osc2", 1 }, { "osc3_type", code (1) }, { "mix_osc3", 1 } });
    // Each noise oscillator adds 0.33 * 0.45 * 2.03 = 0.30 and takes no oscillator row. The note
    // appears once for both.
    EXPECT_NEAR (param (p, "noise_level"), 2 * 0.33f * 0.45f * 2.03f, 1e-4);
    EXPECT_EQ (p.note, "noise colour not mapped");
    EXPECT_EQ (param (p, "osc2_level"), 0);
}

TEST (SpireOscillators, UnisonDetuneTables)
{
    using PresetImport::spireUnisonCents;
    EXPECT_NEAR (spireUnisonCents (2, 0.5f, 0.5f), 4.79f, 1e-4);           // two voices at the centre
    EXPECT_NEAR (spireUnisonCents (7, 0.5f, 0.5f), 4.79f * 2.25f, 1e-4);   // many voices, density factor 1
    // The factors 4 and 1.92 are blended 3 to 1 on a log scale to about 3.33, so the result is
    // about 247 cents.
    EXPECT_NEAR (spireUnisonCents (4, 1.0f, 0.0f), 49.5f * 1.5f * std::exp (0.75f * std::log (4.0f) + 0.25f * std::log (1.92f)), 1e-3);
    // The gain reaches 0 at 0.04, which is why the worked example at 0.03 is silent.
    EXPECT_NEAR (PresetImport::spireMixGain (0.04f), 0, 1e-6);
    EXPECT_NEAR (PresetImport::spireMixGain (1.0f), 2.03f, 1e-6);
}
