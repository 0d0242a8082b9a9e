/*
 * Checks how Spire's pitch modulation, velocity, voice mode, glide and arpeggiator become patch
 * parameters, and which note is left when something does not fit. Each test builds a sparse map of
 * knob values, translates it and compares single parameters and the note text; knobs left out take
 * the translator's defaults. The pitch tests read the four modulation slots back through one
 * helper, which also checks where each slot goes.
 */
#include "import/SpireTranslateKit.h"

using namespace tw::test::spire;

namespace
{
struct Slot
{
    int src;
    float amount;
};

// Collects the used slots in ascending order, so s[0] is the lowest slot in use and gaps close up.
// A source of 0 means an empty slot.
std::vector<Slot> slots (const Patch& p)
{
    std::vector<Slot> s;
    for (int k = 1; k <= 4; ++k)
    {
        const auto id = [k] (const char* suffix) { return ("mod" + std::to_string (k) + suffix); };
        // A source missing from the patch reads as NaN, which is not 0, so it does not pass for an
        // empty slot: the destination check below then sees it.
        if (param (p, id ("_src").c_str()) != 0)
        {
            EXPECT_EQ (param (p, id ("_dst").c_str()), 3) << "slot " << k << " goes to the pitch";
            s.push_back ({ int (param (p, id ("_src").c_str())), param (p, id ("_amt").c_str()) });
        }
    }
    return s;
}
} // namespace

TEST (SpirePitchRoutes, WorkedExamples)
{
    // A pitch LFO of 2 semitones at amplitude 0.5.
    auto p = translate ({ { "lfo1_target1", code (5) }, { "lfo1_amt1", pitchAmount (2) } });
    auto s = slots (p);
    ASSERT_EQ (s.size(), 1u);
    EXPECT_EQ (s[0].src, 2);
    EXPECT_NEAR (s[0].amount, 0.04f, 1e-4);

    // The same depth with the LFO's amplitude turned down to 0.1 takes no slot at all and leaves a
    // note instead.
    p = translate ({ { "lfo1_target1", code (5) }, { "lfo1_amt1", pitchAmount (2) }, { "lfo1_amp", 0.1f } });
    EXPECT_TRUE (slots (p).empty());
    EXPECT_TRUE (hasNote (p, "pitch LFO not mapped"));

    // Envelope 1 by 30 semitones: two full slots and a note for the rest.
    p = translate ({ { "env1_target1", code (5) }, { "env1_amt1", pitchAmount (30) } });
    // One full slot is worth 12 semitones, so 30 fill two slots with 12 each and leave 6 for the
    // note.
    s = slots (p);
    ASSERT_EQ (s.size(), 2u);
    EXPECT_EQ (s[0].src, 3);
    EXPECT_EQ (s[0].amount, 1);
    EXPECT_EQ (s[1].amount, 1);
    EXPECT_TRUE (hasNote (p, "pitch envelope not mapped"));

    // LFO, envelope 1 and envelope 3 (the pitch envelope): three slots in that order.
    p = translate ({ { "lfo2_target1", code (5) }, { "lfo2_amt1", pitchAmount (3) }, { "env1_target1", code (5) },
                     { "env1_amt1", pitchAmount (-5) }, { "env3_target2", code (5) }, { "env3_amt2", pitchAmount (7) }, { "env3_att", 0.3f } });
    s = slots (p);
    ASSERT_EQ (s.size(), 3u);
    EXPECT_EQ (s[0].src, 2);
    EXPECT_EQ (s[1].src, 3);
    // The sign of the depth survives: -5 semitones of 12 give about -0.417.
    EXPECT_NEAR (s[1].amount, -5.0f / 12, 1e-4);
    EXPECT_EQ (s[2].src, 4);
    EXPECT_NEAR (s[2].amount, 7.0f / 12, 1e-4);
    EXPECT_NEAR (param (p, "fenv_attack"), 0.18f / 0.9f, 1e-4); // the pitch envelope replaced the blip
    EXPECT_EQ (p.note, "");

    // Envelope 2 on the pitch while envelope 1 drives the cutoff: no source for it.
    p = translate ({ { "env1_target1", code (45) }, { "env1_amt1", cutoffAmount (12) }, { "env2_target1", code (5) },
                     { "env2_amt1", pitchAmount (4) } });
    EXPECT_TRUE (slots (p).empty());
    EXPECT_TRUE (hasNote (p, "pitch envelope not mapped"));

    // Five routes wanted: the matrix takes four.
    p = translate ({ { "lfo1_target1", code (5) }, { "lfo1_amt1", pitchAmount (3) }, { "env1_target1", code (5) },
                     { "env1_amt1", pitchAmount (20) }, { "env4_target1", code (5) }, { "env4_amt1", pitchAmount (22) } });
    // The LFO needs one slot, 20 semitones need two (12 + 8) and 22 need two more (12 + 10), which
    // makes five.
    EXPECT_EQ (slots (p).size(), 4u);
    EXPECT_TRUE (hasNote (p, "pitch envelope not mapped"));
}

TEST (SpireVoice, VelocityModeAndGlide)
{
    // One row gives the knobs, one parameter to read with its wanted value, and the complete note.
    // Rows share parameter ids, so a failure prints the note as well.
    struct Case
    {
        SpireValues values;
        const char* id;
        float value;
        const char* note;
    } cases[] = {
        { { { "velocity", 0.75f } }, "amp_velocity", 0.5f, "" },
        { { { "velocity", 0.2f } }, "amp_velocity", 0, "inverted velocity not mapped" },
        { {}, "amp_velocity", 0, "" },
        { {}, "voice_mode", 0, "" },
        { { { "mode", 0.002f }, { "poly", 0 } }, "voice_mode", 2, "" },
        { { { "mode", 0.002f }, { "poly", 1 } }, "voice_mode", 2, "" },
        { { { "mode", 0.01f }, { "poly", 0 } }, "voice_mode", 1, "" },
        { { { "glide", 0.2f } }, "glide_time", 0, "" },
        { { { "glide", 0.21f } }, "glide_time", 0.0533f, "" },
        { { { "glide", 0.5f } }, "glide_time", 0.25f, "" },
        { { { "glide", 1 } }, "glide_time", 0.25f * std::exp2 (0.5f / 0.13f), "" },
    };
    // Velocity is centred on 0.5: 0.75 gives 2 * 0.75 - 1 = 0.5, while 0.2 falls below the centre
    // and gives 0 with a note. Glide doubles every 0.13 of the knob around 0.25 at 0.5, so 0.21
    // gives 0.25 * 2^(-0.29 / 0.13) = 0.0533; at 0.2 it is already off and reads 0.
    for (auto& c : cases)
    {
        const auto p = translate (c.values);
        EXPECT_NEAR (param (p, c.id), c.value, 1e-3) << c.id << " " << p.note;
        EXPECT_EQ (p.note, c.note) << c.id;
    }
}

TEST (SpireVoice, Arpeggiator)
{
    struct Case
    {
        const char* what;
        SpireValues values;
        // The wanted arp_rate, arp_mode and arp_octaves, as the indices or counts the plug-in's
        // parameters hold.
        int rate, mode, octaves;
        std::vector<const char*> notes;
    } cases[] = {
        { "defaults", {}, 2, 0, 1, { "arpeggiator gate not mapped" } },
        { "speed 13 is 1/8", { { "arp_speed", 0.013f }, { "arp_length", 1 } }, 1, 0, 1, {} },
        { "speed 12 rounds to 1/8", { { "arp_speed", code (12) }, { "arp_length", 1 } }, 1, 0, 1, { "arpeggiator speed rounded" } },
        { "speed 6 rounds to 1/4", { { "arp_speed", code (6) }, { "arp_length", 1 } }, 0, 0, 1, { "arpeggiator speed rounded" } },
        { "down, 3 octaves", { { "arp_mode", code (1) }, { "arp_octave", code (2) }, { "arp_length", 1 } }, 2, 1, 3, {} },
        { "up-down", { { "arp_mode", code (3) }, { "arp_octave", code (9) }, { "arp_length", 1 } }, 2, 2, 4, {} },
        { "random", { { "arp_mode", code (6) }, { "arp_length", 1 } }, 2, 3, 1, {} },
        { "steps: a rest past N is ignored", { { "arp_mode", code (8) }, { "arp_wrap", 0.004f }, { "arp_vel5", 0 }, { "arp_length", 1 } }, 2, 4, 1, {} },
        { "steps: rest and note", { { "arp_mode", code (8) }, { "arp_wrap", 0.004f }, { "arp_vel2", 0 }, { "arp_note3", 0.75f }, { "arp_length", 1 } },
          2, 4, 1, { "arpeggiator rests not mapped", "arpeggiator step notes not mapped" } },
        { "steps: wrap 0 reads one step", { { "arp_mode", code (8) }, { "arp_wrap", 0 }, { "arp_vel2", 0 }, { "arp_length", 1 } }, 2, 4, 1, {} },
    };
    // Most rows set arp_length to 1 because the default length adds the gate note, as the first
    // row shows. A wrap of 0.004 is code 4 (0.004 * 999 = 3.996), so a rest at step 5 is not
    // reported but one at step 2 is. Octave code 2 means 3 octaves, and code 9 stops at 4.
    for (auto& c : cases)
    {
        auto values = c.values;
        // The rows leave the switch out, so it is set on a copy here.
        values["arp_on"] = 1;
        const auto p = translate (values);
        EXPECT_EQ (param (p, "arp_on"), 1) << c.what;
        EXPECT_EQ (param (p, "arp_sync"), 1) << c.what;
        EXPECT_EQ (param (p, "arp_rate"), c.rate) << c.what;
        EXPECT_EQ (param (p, "arp_mode"), c.mode) << c.what;
        EXPECT_EQ (param (p, "arp_octaves"), c.octaves) << c.what;
        // The whole text is compared, so an extra note or another order of notes fails too.
        EXPECT_EQ (p.note, joined (c.notes)) << c.what;
    }
    // A switch at exactly 0.5 still reads as off; then no rate is written and the length adds no
    // note.
    const auto off = translate ({ { "arp_on", 0.5f }, { "arp_length", 0 } });
    EXPECT_EQ (param (off, "arp_on"), 0);
    EXPECT_FALSE (written (off, "arp_rate"));
    EXPECT_EQ (off.note, "");
}
