// Serum 2 LFOs as the engine sees them: envelope-mode LFOs as one-shot filter or pitch envelopes,
// and a running LFO on the cutoff as the engine's first LFO.
#include "import/SerumSteps.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PresetImport;

namespace
{
// An id the patch does not hold reads as NaN, which equals nothing, so a misspelt or unwritten
// parameter fails the comparison instead of passing as 0.
float value (const Patch& p, const char* id) { return srPatchValue (p, id, std::nanf ("")); }

// Peak 1 at half the cycle and 0 at its end: the whole amount becomes envelope depth, with no end
// level left to lift the base cutoff.
const SrCurve triangle { { 0, 0 }, { 0.5, 1 }, { 1, 0 } };

struct Fixture
{
    Patch patch;
    Builder builder { patch };
    NoteList notes;
    Fixture()
    {
        // The 1000 Hz is set after the neutral values so that they cannot replace it; the lifted
        // cutoff and the LFO depth below are worked out from this base.
        initNeutral (builder);
        patch.set ("filter_cutoff", 1000);
    }
};
} // namespace

TEST (SerumLfoRules, EnvelopeModeOnTheCutoff)
{
    // The factor 136.8 is 11.4 octaves of 12 semitones, so amount 0.25 gives 34.2. The decay is
    // half of the 2 s cycle, while the attack stays at 1 ms although the triangle needs 1 s to
    // reach its peak.
    Fixture f;
    ASSERT_TRUE (srLfoFilterEnvelope (f.builder, triangle, 0.25f, 2.0, true, f.notes));
    EXPECT_FLOAT_EQ (value (f.patch, "filter_env_semis"), 0.25f * 136.8f);
    EXPECT_FLOAT_EQ (value (f.patch, "filter_cutoff"), 1000);
    EXPECT_FLOAT_EQ (value (f.patch, "fenv_attack"), 0.001f);
    EXPECT_FLOAT_EQ (value (f.patch, "fenv_decay"), 1.0f);
    EXPECT_FLOAT_EQ (value (f.patch, "fenv_sustain"), 0);
    EXPECT_FLOAT_EQ (value (f.patch, "fenv_release"), 0.05f);
    EXPECT_EQ (f.notes.texts.joinIntoString ("; "), "LFO envelope mode -> filter envelope; LFO envelope time fixed at 120 BPM");

    // A curve resting above its floor lifts the base cutoff by its end level.
    Fixture g;
    // The fall from 1 to 0.25 gives 0.75 * 0.5 * 136.8 = 51.3 semitones. The end level leaves 0.25
    // * 0.5 = 0.125 of 11.4 octaves, which raises 1000 Hz to about 2685 Hz. The time is not
    // synced, so the tempo note is absent.
    ASSERT_TRUE (srLfoFilterEnvelope (g.builder, { { 0, 1 }, { 0.5, 0.5 }, { 1, 0.25 } }, 0.5f, 1e9, false, g.notes));
    EXPECT_NEAR (value (g.patch, "filter_env_semis"), 0.75f * 0.5f * 136.8f, 1e-3);
    EXPECT_NEAR (value (g.patch, "filter_cutoff"), 1000 * std::exp2 (0.125f * 11.4f), 0.05);
    EXPECT_FLOAT_EQ (value (g.patch, "fenv_decay"), 5) << "held by the builder";
    EXPECT_EQ (g.notes.texts.joinIntoString ("; "), "LFO envelope mode -> filter envelope");

    // A curve ending at its peak gives nothing.
    Fixture h;
    EXPECT_FALSE (srLfoFilterEnvelope (h.builder, { { 0, 1 }, { 0.5, 0.5 }, { 1, 1 } }, 1, 2, true, h.notes));
    EXPECT_EQ (value (h.patch, "filter_env_semis"), 0);
    EXPECT_TRUE (h.notes.texts.isEmpty());
}

TEST (SerumLfoRules, EnvelopeModeOnPitch)
{
    // The amount goes in as a share of 128 semitones and comes out as one of 12: -6 gives -0.5,
    // and 24 saturates at 1 with its own note. A sweep of 0.4 is dropped silently even when the
    // filter envelope is taken, whereas 6 is then refused with a note.
    struct Case
    {
        float semitones;
        bool taken;
        bool placed;
        float amount;
        const char* notes;
    } cases[] = {
        { 0.4f, false, false, 0, "" },
        { 24, false, true, 1, "pitch envelope (LFO envelope mode) limited to 12 st" },
        { -6, false, true, -0.5f, "pitch envelope (LFO envelope mode) via the filter envelope" },
        { 12, false, true, 1, "pitch envelope (LFO envelope mode) via the filter envelope" },
        { 6, true, false, 0, "pitch envelope not mapped (filter envelope in use)" },
        { 0.4f, true, false, 0, "" },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        EXPECT_EQ (srLfoPitchEnvelope (f.builder, triangle, c.semitones / 128, 0.004, false, c.taken, f.notes), c.placed) << c.semitones;
        EXPECT_EQ (f.notes.texts.joinIntoString ("; "), c.notes) << c.semitones;
        EXPECT_NEAR (value (f.patch, "mod1_amt"), c.amount, 1e-5) << c.semitones;
        EXPECT_EQ (value (f.patch, "mod1_src"), c.placed ? 4 : 0);
        EXPECT_EQ (value (f.patch, "mod1_dst"), c.placed ? 3 : 0);
        if (c.placed)
        {
            EXPECT_FLOAT_EQ (value (f.patch, "fenv_decay"), 0.005f) << "half a cycle, at least 5 ms";
        }
    }
    Fixture synced;
    srLfoPitchEnvelope (synced.builder, triangle, 0.1f, 1, true, false, synced.notes);
    EXPECT_EQ (synced.notes.texts[0], "LFO envelope time fixed at 120 BPM");
}

TEST (SerumLfoRules, RunningLfoOnTheCutoff)
{
    // Periods are in seconds, synced ones at 120 BPM, where a beat lasts 0.5 s. A length without a
    // matching note value keeps lfo_sync at 0 and holds the rate. Both 30 Hz and a period of 0 end
    // at the 20 Hz ceiling; 1e9 s and NaN leave the depth at 0.
    struct Case
    {
        const char* what;
        double period;
        bool synced;
        bool written;
        float rate, sync;
        const char* note;
    } cases[] = {
        { "1 beat", 0.5, true, true, 2, 4, "" },
        { "dotted 1/8", 0.375, true, true, 1 / 0.375f, 11, "" },
        { "1.2 beats", 0.6, true, true, 1 / 0.6f, 0, "LFO note value not available - rate fixed at 120 BPM" },
        { "30 Hz free", 1 / 30.0, false, true, 20, 0, "" },
        { "stopped", 1e9, false, false, 0, 0, "" },
        { "not a number", std::nan (""), true, false, 0, 0, "" },
        { "no time", 0, false, true, 20, 0, "" },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        srLfoOnCutoff (f.builder, -1, c.period, c.synced, f.notes);
        EXPECT_EQ (f.notes.texts.joinIntoString ("; "), c.note) << c.what;
        EXPECT_EQ (value (f.patch, "lfo_sync"), c.sync) << c.what;
        if (! c.written)
        {
            EXPECT_EQ (value (f.patch, "lfo_depth"), 0) << c.what;
            continue;
        }
        EXPECT_NEAR (value (f.patch, "lfo_rate"), c.rate, 1e-4) << c.what;
        EXPECT_EQ (value (f.patch, "lfo_shape"), 1) << c.what;
        // Amount -1 reaches 5.7 octaves, half of 11.4, below 1000 Hz: a drop of about 981 Hz,
        // which over 1500 is a depth of 0.654.
        EXPECT_NEAR (value (f.patch, "lfo_depth"), 1000 * (1 - std::exp2 (-5.7f)) / 1500, 1e-5) << c.what;
    }

    // A cutoff high enough saturates the depth.
    Fixture f;
    f.patch.set ("filter_cutoff", 20000);
    srLfoOnCutoff (f.builder, 0.5f, 1, false, f.notes);
    EXPECT_EQ (value (f.patch, "lfo_depth"), 1);
}
