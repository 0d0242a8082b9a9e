/*
 * Checks how Spire's two filters are reduced to the engine's single filter and its global
 * high-pass. Cutoff knobs are first turned into hertz by spireFilterFd; the other tests run whole
 * value sets through translate and look at cutoff, resonance, mode, type and notes. Which of the
 * two filters was chosen is not reported directly, so the routing tests give them different modes
 * or resonances and read the choice from the written parameter.
 */
#include "import/SpireTranslateKit.h"

using namespace tw::test::spire;
using PresetImport::spireFilterFd;

TEST (SpireFilter, CutoffKnobToHertz)
{
    // The expected values follow a table with one entry per 0.1 of the knob. Between entries the
    // frequency is interpolated logarithmically, so 0.45 gives the geometric mean of its
    // neighbours. Outside the table it moves an octave per 0.1: half a step down divides by the
    // square root of 2, one step above 0.8 doubles. Knob 7 is held at 1, two steps above 0.8,
    // hence the factor 4.
    EXPECT_NEAR (spireFilterFd (1, 0.05f), 45.9f / std::sqrt (2.0f), 0.01);
    EXPECT_NEAR (spireFilterFd (1, 0.45f), std::sqrt (353.8f * 695.5f), 0.05);
    EXPECT_NEAR (spireFilterFd (3, 0.9f), 2 * 5659.2f, 0.5);
    EXPECT_NEAR (spireFilterFd (2, 0.3f), 161.8f, 0.01);
    EXPECT_NEAR (spireFilterFd (4, 0.8f), 5657.5f, 0.1);
    EXPECT_NEAR (spireFilterFd (9, 0.5f), 695.5f, 0.01); // unknown families read the first table
    EXPECT_NEAR (spireFilterFd (1, 7.0f), 4 * 5590.6f, 1);
}

TEST (SpireFilter, AnEmptyMapIsTheStateVariableLowPassNear18kHz)
{
    const auto p = translate ({});
    // The open knob gives 22362 Hz, raised by 7 semitones to 33506 Hz; times 0.54 that is the
    // 18093 Hz written as a plain number below.
    const float fc = 5590.6f * 4 * std::exp2 (7.0f / 12);
    EXPECT_NEAR (param (p, "filter_cutoff"), 0.54f * fc, 1);
    EXPECT_NEAR (param (p, "filter_cutoff"), 18093, 1);
    EXPECT_NEAR (param (p, "filter_res"), 0.7071f, 1e-4);
    EXPECT_EQ (param (p, "filter_mode"), 0);
    EXPECT_EQ (param (p, "filter_type"), 0);
    EXPECT_EQ (param (p, "filter_keytrack"), 0);
}

TEST (SpireFilter, ASilentPresetBecomesASineAtTheFilterCorner)
{
    // A mixer level of 0.03 still counts as silent. The corner of 695.5 Hz lies 28.93 semitones
    // above 130.81 Hz, rounded to 29 with -7 cents left over; the written tune of 17 is those 29
    // less an octave.
    const auto p = translate ({ { "mix_osc1", 0.03f }, { "flt1_cut", 0.5f } });
    EXPECT_EQ (param (p, "osc1_wave"), 3);
    EXPECT_EQ (param (p, "osc1_tune"), 17);
    EXPECT_NEAR (param (p, "osc1_fine"), 100 * (12 * std::log2 (695.5f / 130.81f) - 29), 0.05);
    EXPECT_NEAR (param (p, "osc1_fine"), -7, 0.5);
    EXPECT_FLOAT_EQ (param (p, "osc1_level"), 0.8f);
    // The filter is opened because the sine already stands at its corner; filtering it there again
    // would weaken it.
    EXPECT_EQ (param (p, "filter_cutoff"), 20000);
    EXPECT_EQ (param (p, "filter_type"), 0);
    EXPECT_EQ (param (p, "filter_keytrack"), 0);
    EXPECT_TRUE (hasNote (p, "no audible oscillator in the original - rebuilt with a sine"));

    // Without a filter the sine takes oscillator 1's octave.
    const auto q = translate ({ { "mix_osc1", 0 }, { "flt1_type", 0 }, { "osc1_oct", 0.75f } });
    EXPECT_EQ (param (q, "osc1_tune"), 24);
    EXPECT_EQ (param (q, "osc1_wave"), 3);
}

TEST (SpireFilter, RoutingOfTwoFilters)
{
    // Filter 1 a low-pass at resonance 0, filter 2 a band-pass (family 1, mode 1): the written mode tells them apart.
    const SpireValues both { { "flt1_type", code (1) }, { "flt2_type", code (1) }, { "flt2_mode", code (1) }, { "flt1_cut", 0.5f } };
    // Takes the extra values by copy and adds the shared filter pair, so the cases do not affect
    // each other.
    auto with = [&] (SpireValues extra) { extra.insert (both.begin(), both.end()); return translate (extra); };

    auto p = with ({ { "flt_rout", 1 }, { "flt_balance", 0.5f } });
    EXPECT_EQ (param (p, "filter_mode"), 0);
    EXPECT_TRUE (hasNote (p, "parallel filters approximated with one"));
    EXPECT_TRUE (hasNote (p, "oscillator filter routing not mapped"));

    // With the balance this close to filter 2, that filter alone is reproduced, and the note about
    // approximating parallel filters must be gone.
    p = with ({ { "flt_rout", 1 }, { "flt_balance", 0.99f } });
    EXPECT_EQ (param (p, "filter_mode"), 1);
    EXPECT_EQ (p.note, "oscillator filter routing not mapped");

    p = with ({ { "flt_balance", 0.4f } });
    EXPECT_EQ (param (p, "filter_mode"), 0);
    EXPECT_EQ (p.note, "");

    // A serial high-pass second filter becomes the global high-pass.
    p = translate ({ { "flt2_type", code (1) }, { "flt2_mode", code (2) }, { "flt2_cut", cutoffKnob (1, 150) } });
    EXPECT_EQ (param (p, "filter_mode"), 0);
    EXPECT_NEAR (param (p, "hpf_cutoff"), 150, 0.1);
    EXPECT_TRUE (hasNote (p, "serial filters approximated with one"));

    // Filter 2 off, filter 1 off: filter 2 reproduced when the balance leans to it.
    p = translate ({ { "flt1_type", 0 }, { "flt2_type", code (1) }, { "flt2_mode", code (1) }, { "flt_balance", 0.5f } });
    EXPECT_EQ (param (p, "filter_mode"), 1);
}

TEST (SpireFilter, SerialLowPassesPickTheLowerOrTheModulatedOne)
{
    // Filter 1 at resonance 0 gives a weak ladder (0.1); filter 2 at resonance 0.5 a strong one.
    auto serial = [] (float semitonesBelow, SpireValues extra)
    {
        extra.insert ({ { "flt2_type", code (1) }, { "flt1_cut", 0.5f }, { "flt2_res", 0.5f },
                        { "flt2_cut", cutoffKnob (1, 695.5f * std::exp2 (-semitonesBelow / 12)) } });
        return translate (extra);
    };
    // 2 semitones below is enough for filter 2 to be chosen; half a semitone is not, and filter 1
    // stays.
    EXPECT_GT (param (serial (2, {}), "filter_res"), 0.5f);
    EXPECT_LT (param (serial (0.5f, {}), "filter_res"), 0.5f);

    // Modulation decides when the cutoffs are nearly equal: an envelope on filter 2 alone tips the
    // choice to it, and one on each filter brings it back to filter 1.
    const SpireValues env2OnFilter2 { { "env2_target1", code (47) }, { "env2_amt1", cutoffAmount (24) } };
    EXPECT_GT (param (serial (0.5f, env2OnFilter2), "filter_res"), 0.5f);
    auto bothModulated = env2OnFilter2;
    bothModulated.insert ({ { "env3_target1", code (45) }, { "env3_amt1", cutoffAmount (24) } });
    EXPECT_LT (param (serial (0.5f, bothModulated), "filter_res"), 0.5f);
}

TEST (SpireFilter, ModesWithoutAnEquivalent)
{
    struct Case
    {
        int family, mode;
        int engineMode;
        float cutoff; // 0: not checked
        const char* note;
    } cases[] = {
        { 1, 3, 1, 0, "notch approximated with a band-pass" },
        { 6, 2, 0, 20000, "filter mode mutes the original - filter opened" },
        { 5, 1, 0, 20000, "comb / formant filter not mapped" },
        { 5, 0, 0, 0, "comb / formant filter approximated with a low-pass" },
        { 1, 2, 2, 0, "" },
        { 4, 4, 2, 0, "" },
        { 4, 5, 1, 0, "" },
    };
    for (auto& c : cases)
    {
        // The knob stands at 0.5, far from open, so a cutoff of 20000 can come from the fallback
        // that opens the filter and not from the knob.
        const auto p = translate ({ { "flt1_type", code (c.family) }, { "flt1_mode", code (c.mode) }, { "flt1_cut", 0.5f } });
        EXPECT_EQ (param (p, "filter_mode"), c.engineMode) << c.family << "/" << c.mode;
        if (c.cutoff > 0)
        {
            EXPECT_EQ (param (p, "filter_cutoff"), c.cutoff) << c.family << "/" << c.mode;
        }
        if (*c.note != 0)
        {
            EXPECT_TRUE (hasNote (p, c.note)) << c.family << "/" << c.mode << ": " << p.note;
        }
    }
}

TEST (SpireFilter, ResonanceAndKeyTracking)
{
    // A resonant family-1 low-pass at a low knob is a ladder whose resonance matches the peak.
    auto p = translate ({ { "flt1_cut", 0.4f }, { "flt1_res", 0.5f } });
    EXPECT_EQ (param (p, "filter_type"), 1);
    // Interpolates between two measured peaks: 11.3 belongs to resonance 0.7 and 13.6 to 0.8, so a
    // wanted peak of 11.5 gives about 0.709.
    EXPECT_NEAR (param (p, "filter_res"), 0.7f + 0.1f * (11.5f - 11.3f) / (13.6f - 11.3f), 1e-3);

    // A state-variable family (2) at low resonance keeps the SVT.
    p = translate ({ { "flt1_type", code (2) }, { "flt1_cut", 0.4f }, { "flt1_res", 0.05f } });
    EXPECT_EQ (param (p, "filter_type"), 0);

    // Key tracking is centred on 0.5: 0.9 gives (0.9 - 0.5) * 2 = 0.8, while 0.4 would be negative
    // and becomes 0 with a note.
    p = translate ({ { "flt_keytrack", 0.4f } });
    EXPECT_TRUE (hasNote (p, "negative filter keytracking not mapped"));
    EXPECT_EQ (param (p, "filter_keytrack"), 0);
    p = translate ({ { "flt_keytrack", 0.9f } });
    EXPECT_NEAR (param (p, "filter_keytrack"), 0.8f, 1e-6);

    // A dynamic source on the cutoff is noted.
    p = translate ({ { "slot1_Src1", code (1) }, { "slot1_Trg1", code (45) }, { "slot1_Amt1", 1 } });
    EXPECT_TRUE (hasNote (p, "filter modulation source approximated"));
}
