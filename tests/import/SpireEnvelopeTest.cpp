/*
 * Checks how Spire envelopes and LFOs become the engine's amplitude envelope, filter envelope and
 * two LFOs. Single envelopes are computed directly with spireEnvelope, which returns times and
 * sustain and adds its remarks to a note list; the rest goes through translate, where sources
 * compete for the cutoff and values are limited to the engine's ranges. Expected numbers are
 * mostly written as formulas, so that a failing case shows which factor moved.
 */
#include "import/SpireTranslateKit.h"

using namespace tw::test::spire;
using PresetImport::NoteList;
using PresetImport::spireEnvelope;

TEST (SpireEnvelopes, AnEmptyEnvelopeIsShortAndFull)
{
    // Remarks are collected in this list, and an empty one at the end proves that the defaults
    // translate without loss.
    NoteList n;
    const auto e = spireEnvelope ({}, 1, false, n, 0);
    // Times come out divided by 0.9, as in the worked examples below: 0.01 / 0.9 gives 0.0111 and
    // 0.005 / 0.9 gives 0.00556.
    EXPECT_NEAR (e.attack, 0.0111f, 1e-4);
    EXPECT_NEAR (e.decay, 0.00556f, 1e-5);
    EXPECT_FLOAT_EQ (e.sustain, 1);
    EXPECT_NEAR (e.release, 0.00556f, 1e-5);
    EXPECT_TRUE (n.texts.isEmpty());

    const auto p = translate ({});
    EXPECT_NEAR (param (p, "amp_attack"), 0.0111f, 1e-4);
    EXPECT_NEAR (param (p, "amp_release"), 0.00556f, 1e-5);
    // No envelope on the cutoff: the filter envelope is a short blip without depth.
    const std::pair<const char*, float> blip[] = { { "fenv_attack", 0.001f }, { "fenv_decay", 0.2f }, { "fenv_sustain", 0 },
                                                   { "fenv_release", 0.2f }, { "filter_env_semis", 0 } };
    for (auto [id, v] : blip)
        EXPECT_NEAR (param (p, id), v, 1e-6) << id;
}

TEST (SpireEnvelopes, WorkedExamples)
{
    // Each row sets a few values and checks just the stages they affect. A slope time of 0.02 adds
    // 0.0155 to the 0.005 decay, (0.005 + 0.0155) / 0.9 = 0.0228, and its level replaces the
    // sustain; at 0.01 the stage is ignored. For filter use with decay curve 1 the time also
    // depends on the depth: 0.26 at 12 semitones, 0.60 at -60.
    struct Case
    {
        const char* what;
        SpireValues values;
        bool filterUse;
        // Cutoff movement in semitones, passed on to spireEnvelope; it is 0 in the rows that are
        // not for filter use.
        float depth;
        float attack, decay, sustain, release; // negative: not checked
        const char* note;
    } cases[] = {
        { "sustain 0.001 is silence", { { "env1_sus", 0.001f } }, false, 0, -1, -1, 0, -1, "" },
        { "sustain 0.8 is full", { { "env1_sus", 0.8f } }, false, 0, -1, -1, 1, -1, "" },
        { "sustain 0.5 is -3.5 dB", { { "env1_sus", 0.5f } }, false, 0, -1, -1, std::pow (10.0f, -3.5f / 20), -1, "" },
        { "decay curve 0", { { "env1_dec", 0.5f }, { "env1_dec_crv", 0 } }, false, 0, -1, 0.5f * 1.55f / 0.9f, -1, -1, "" },
        { "decay curve 0.5", { { "env1_dec", 0.5f }, { "env1_dec_crv", 0.5f } }, false, 0, -1, 0.5f * 1.98f / 0.9f, -1, -1, "" },
        { "decay curve 1", { { "env1_dec", 0.5f } }, false, 0, -1, 0.5f / 0.9f, -1, -1, "" },
        { "release curve 0.5", { { "env1_rel", 0.5f }, { "env1_rel_crv", 0.5f } }, false, 0, -1, -1, -1, 0.73f * 1.67f / 0.9f, "" },
        { "release curve 1", { { "env1_rel", 0.5f }, { "env1_rel_crv", 1 } }, false, 0, -1, -1, -1, 0.73f * 0.44f / 0.9f, "" },
        { "slope 0.01 is none", { { "env1_slt", 0.01f }, { "env1_sll", 0.5f } }, false, 0, -1, -1, 1, -1, "" },
        { "slope 0.02 adds its stage", { { "env1_slt", 0.02f }, { "env1_sll", 0.5f } }, false, 0, -1,
          (0.005f + std::exp (std::log (0.01f) + 0.4f * (std::log (0.03f) - std::log (0.01f)))) / 0.9f, std::pow (10.0f, -3.5f / 20), -1,
          "envelope slope stage approximated" },
        { "attack 0.7 is beyond 5 s", { { "env1_att", 0.7f } }, false, 0, 5.165f / 0.9f, -1, -1, -1, "envelope time beyond the Tonewarden range" },
        { "filter use, decay curve 0.5: the plain decay", { { "env2_dec", 0.5f }, { "env2_dec_crv", 0.5f }, { "env2_sus", 0 } }, true, 12, -1,
          0.5f * 1.98f / 0.9f, 0, -1, "" },
        { "filter use, decay curve 1: the slope", { { "env2_dec", 0.5f }, { "env2_sus", 0 } }, true, 12, -1, 1.2f * 0.5f / 2.3f * std::log (2.718f), 0, -1, "" },
        { "filter use, deep", { { "env2_dec", 0.5f }, { "env2_sus", 0 } }, true, -60, -1, 1.2f * 0.5f / 2.3f * std::log (10.0f), 0, -1, "" },
    };
    for (auto& c : cases)
    {
        NoteList n;
        // The filter rows set env2_ values and the others env1_ values, so the envelope number has
        // to follow the flag.
        const int env = c.filterUse ? 2 : 1;
        const auto e = spireEnvelope (c.values, env, c.filterUse, n, c.depth);
        // Both arrays must keep the order attack, decay, sustain, release, because the loop
        // compares them by index.
        const float got[] = { e.attack, e.decay, e.sustain, e.release }, want[] = { c.attack, c.decay, c.sustain, c.release };
        for (int i = 0; i < 4; ++i)
            if (want[i] >= 0)
            {
                // The tolerance is relative, with a small constant added so that an expected 0
                // still has some room.
                EXPECT_NEAR (got[i], want[i], want[i] * 1e-3 + 1e-6) << c.what << " [" << i << "]";
            }
        // Compares the full note text, so a row with an empty note also fails when an unexpected
        // remark appears.
        EXPECT_EQ (n.texts.joinIntoString ("; "), c.note) << c.what;
    }
    // The writer clamps to the engine's range.
    EXPECT_EQ (param (translate ({ { "env1_att", 0.7f } }), "amp_attack"), 5);
}

TEST (SpireEnvelopes, TheEnvelopeMovingTheCutoffMostBecomesTheFilterEnvelope)
{
    // Envelope 2 moves the cutoff by 12 semitones against 10 for envelope 1, so it wins and the
    // other leaves a note. Velocity is centred on 0.5: 0.8 gives (0.8 - 0.5) * 2 = 0.6.
    auto p = translate ({ { "env1_target1", code (45) }, { "env1_amt1", cutoffAmount (10) },
                          { "env2_target1", code (45) }, { "env2_amt1", cutoffAmount (12) }, { "env2_dec", 0.5f },
                          { "env2_vel1", 0.8f }, { "flt1_cut", 0.4f } });
    EXPECT_NEAR (param (p, "filter_env_semis"), 12, 1e-3);
    EXPECT_TRUE (hasNote (p, "second filter envelope not mapped"));
    EXPECT_NEAR (param (p, "fenv_velocity"), 0.6f, 1e-5);
    // 0.2 is the decay of the unused filter envelope, so a longer one shows that envelope 2's own
    // decay was taken.
    EXPECT_GT (param (p, "fenv_decay"), 0.2f);

    // Uses the third envelope and its second target slot, so that the search is not tied to the
    // first slot. Velocity 0.2 lies below the centre of 0.5, which the engine cannot express,
    // hence 0 and a note.
    p = translate ({ { "env3_target2", code (45) }, { "env3_amt2", cutoffAmount (-20) }, { "env3_vel1", 0.2f }, { "flt1_cut", 0.4f } });
    EXPECT_NEAR (param (p, "filter_env_semis"), -20, 1e-3);
    EXPECT_TRUE (hasNote (p, "inverted envelope velocity not mapped"));
    EXPECT_EQ (param (p, "fenv_velocity"), 0);

    // Below 0.3 semitones no envelope counts.
    p = translate ({ { "env2_target1", code (45) }, { "env2_amt1", cutoffAmount (0.25f) } });
    EXPECT_EQ (param (p, "filter_env_semis"), 0);
    EXPECT_NEAR (param (p, "fenv_decay"), 0.2f, 1e-6);

    // A negative envelope on a filter that is wide open says so.
    p = translate ({ { "env2_target1", code (45) }, { "env2_amt1", cutoffAmount (-24) }, { "flt1_type", code (2) }, { "flt1_cut", 0.9f } });
    EXPECT_EQ (param (p, "filter_cutoff"), 20000);
    EXPECT_TRUE (hasNote (p, "negative filter envelope on an open filter"));
}

// Synced rates are checked at 120 BPM, which is 2 beats per second: 64 beats give 2 / 64 Hz and a
// dotted half of 3 beats gives 2 / 3 Hz. Where a matching note value exists lfo_sync is set;
// otherwise it stays 0 and the fixed rate stands in, with a note.
TEST (SpireLfos, RatesShapesAndNoteValues)
{
    struct Case
    {
        const char* what;
        SpireValues lfo;
        // A rate of 0 or less is not checked; the shape rows use -1.
        float rate;
        int sync, shape;
        std::vector<const char*> notes;
    } cases[] = {
        { "time 0: 64 beats, no note value", { { "lfo1_sync", 1 }, { "lfo1_time", 0 } }, 2.0f / 64, 0, 1, { "LFO note value not available - rate fixed at 120 BPM" } },
        { "s = 5: 1/2.", { { "lfo1_sync", 1 }, { "lfo1_time", 0.006f } }, 2.0f / 3, 9, 1, {} },
        { "s = 4: 1/1", { { "lfo1_sync", 1 }, { "lfo1_time", 0.005f } }, 0.5f, 2, 1, {} },
        { "default time: 32 beats", { { "lfo1_sync", 1 } }, 0.0625f, 0, 1, { "LFO note value not available - rate fixed at 120 BPM" } },
        { "s = 21: 24 Hz limited", { { "lfo1_sync", 1 }, { "lfo1_time", code (21) } }, 20, 0, 1,
          { "LFO note value not available - rate fixed at 120 BPM", "LFO rate limited to 20 Hz" } },
        { "free default", {}, std::exp2 (2.508f), 0, 1, {} },
        { "free knob 1", { { "lfo1_rate", 1 } }, std::exp2 (4.32f), 0, 1, {} },
        { "form 2 is Square", { { "lfo1_form", code (2) } }, -1, 0, 3, {} },
        { "form 4 is Saw", { { "lfo1_form", code (4) } }, -1, 0, 2, {} },
        { "form 5 is Sine", { { "lfo1_form", code (5) } }, -1, 0, 0, { "LFO shape approximated" } },
        { "fade-in and symmetry", { { "lfo1_fadein", 0.1f }, { "lfo1_sym", 0.7f } }, -1, 0, 1, { "LFO fade-in not mapped", "LFO symmetry / offset not mapped" } },
    };
    for (auto& c : cases)
    {
        auto values = c.lfo;
        // The rows name no target, so a cutoff route is added to make LFO 1 the one written to
        // lfo_*. The half-closed filter keeps the depth well under its limit, which would
        // otherwise add a note and break the exact comparison below.
        values.insert ({ { "lfo1_target1", code (45) }, { "lfo1_amt1", cutoffAmount (12) }, { "flt1_cut", 0.5f } });
        const auto p = translate (values);
        if (c.rate > 0)
        {
            EXPECT_NEAR (param (p, "lfo_rate"), c.rate, c.rate * 1e-4) << c.what;
        }
        EXPECT_EQ (param (p, "lfo_sync"), c.sync) << c.what;
        EXPECT_EQ (param (p, "lfo_shape"), c.shape) << c.what;
        EXPECT_EQ (p.note, joined (c.notes)) << c.what;
    }
}

TEST (SpireLfos, CutoffAndPitchLfos)
{
    // LFO 1 at -10 semitones and LFO 2 at 0 on the cutoff: LFO 1 leads; its depth follows the cutoff.
    auto p = translate ({ { "lfo1_target1", code (45) }, { "lfo1_amt1", cutoffAmount (-10) }, { "lfo1_form", code (4) },
                          { "lfo2_target1", code (45) }, { "lfo2_amt1", 0.5f }, { "lfo2_form", code (2) }, { "flt1_cut", 0.5f } });
    EXPECT_EQ (param (p, "lfo_shape"), 2);
    const float fc = param (p, "filter_cutoff");
    const float d = 10 * 0.5f * 0.48f;
    // The depth is 10 * 0.5 * 0.48 = 2.4 semitones, turned into a downward share of the cutoff: 1
    // - 2^(-0.2) = 0.129. The cutoff is read from the result, so this holds whatever value was
    // written there.
    EXPECT_NEAR (param (p, "lfo_depth"), (1 - std::exp2 (-d / 12)) * fc / 1500, 1e-4);

    // A shallow cutoff LFO writes its rate but no depth.
    p = translate ({ { "lfo1_target1", code (45) }, { "lfo1_amt1", cutoffAmount (0.1f) }, { "lfo1_rate", 0.5f } });
    EXPECT_NEAR (param (p, "lfo_rate"), std::exp2 (0.7f), 1e-3);
    EXPECT_EQ (param (p, "lfo_depth"), 0);

    // Open filter and 24 semitones: limited.
    p = translate ({ { "lfo1_target1", code (45) }, { "lfo1_amt1", cutoffAmount (24) }, { "lfo1_amp", 1 } });
    EXPECT_EQ (param (p, "lfo_depth"), 1);
    EXPECT_TRUE (hasNote (p, "LFO cutoff depth limited"));

    // One Spire LFO on both cutoff and pitch drives both engine LFOs alike.
    p = translate ({ { "lfo3_target1", code (45) }, { "lfo3_amt1", cutoffAmount (12) }, { "lfo3_target2", code (5) },
                     { "lfo3_amt2", pitchAmount (1) }, { "lfo3_rate", 0.3f }, { "lfo3_form", code (1) } });
    for (auto [a, b] : { std::pair { "lfo_rate", "lfo2_rate" }, { "lfo_sync", "lfo2_sync" }, { "lfo_shape", "lfo2_shape" } })
        EXPECT_EQ (param (p, a), param (p, b)) << a;
    EXPECT_EQ (param (p, "lfo2_depth"), 1);

    // Without sounding oscillators there is no pitch modulation at all.
    p = translate ({ { "mix_osc1", 0 }, { "lfo1_target1", code (5) }, { "lfo1_amt1", 1 } });
    EXPECT_EQ (param (p, "lfo2_depth"), 0);
    EXPECT_EQ (param (p, "mod1_src"), 0);
}
