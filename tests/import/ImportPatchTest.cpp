/*
 * Checks the layer that turns imported sounds into parameter values: a Builder writes into a Patch
 * under parameter ids, and the tests read the patch back. The builder calls are tried with values
 * past their limits, with modulation routings that must be refused, and against the ranges of a
 * real processor. The rest covers the neutral starting patch, the joining of notes and the choice
 * of the nearest sync division.
 */
#include "import/ImportPatch.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PresetImport;
using Corvelle::ModDestination;
using Corvelle::ModSource;

namespace
{
// The builder writes into the patch beside it, so `patch` must be declared before `b`, and a
// copy's builder would still write to the first patch.
struct Written
{
    Patch patch;
    Builder b { patch };
    // at() throws for an id that was never written, so a missing write fails the test instead of
    // reading as 0.
    float operator[] (const char* id) const { return patch.params.at (id); }
};
} // namespace

TEST (ImportBuilder, OscillatorUnisonAndEnvelopeClampToTheirRanges)
{
    Written w;
    // Only the wave is within its limits. Level 1.4 becomes 1, tune -30 becomes -24, fine 250
    // becomes 100 and shape -1 becomes 0.
    w.b.osc (2, 5, 1.4f, -30, 250.0f, -1.0f);
    EXPECT_EQ (w["osc2_wave"], 5.0f);
    EXPECT_EQ (w["osc2_level"], 1.0f);
    EXPECT_EQ (w["osc2_tune"], -24.0f);
    EXPECT_EQ (w["osc2_fine"], 100.0f);
    EXPECT_EQ (w["osc2_shape"], 0.0f);

    w.b.unison (0, 0.5f, 0.3f);
    EXPECT_EQ (w["unison_voices"], 1.0f);
    EXPECT_EQ (w["unison_detune"], 0.08f);
    w.b.unison (12, 0.01f, 2.0f);
    EXPECT_EQ (w["unison_voices"], 8.0f);
    EXPECT_EQ (w["unison_spread"], 1.0f);

    w.b.env ("amp", 0.0f, 10.0f, 2.0f, 20.0f);
    EXPECT_EQ (w["amp_attack"], 0.001f);
    EXPECT_EQ (w["amp_decay"], 5.0f);
    EXPECT_EQ (w["amp_sustain"], 1.0f);
    EXPECT_EQ (w["amp_release"], 8.0f);
}

TEST (ImportBuilder, EveryWriteLandsInsideTheProcessorsRange)
{
    // Extreme and non-numeric inputs through every builder call; the engine's own ranges judge.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float v : { -1.0e30f, 1.0e30f, nan, inf, -inf })
    {
        // A new patch for each value gives the modulation calls their free slots back. The neutral
        // values are written first, so they are judged too wherever no call replaces them.
        Written w;
        initNeutral (w.b);
        // NaN compares false with 0, so it takes the negative whole numbers here and in the unison
        // call.
        for (int n = 1; n <= 4; ++n)
            w.b.osc (n, 3, v, v > 0 ? 1000 : -1000, v, v);
        w.b.unison (v > 0 ? 99 : -99, v, v);
        w.b.env ("amp", v, v, v, v);
        w.b.env ("fenv", v, v, v, v);
        // Five calls are one more than there are slots, so running out is tried as well.
        for (int k = 0; k < 5; ++k)
            w.b.mod (static_cast<ModSource> (1 + k), static_cast<ModDestination> (1 + k), v);

        CorvelleAudioProcessor processor;
        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ASSERT_NE (ranged, nullptr);
            const auto it = w.patch.params.find (ranged->paramID);
            // Parameters the patch does not write are passed over.
            if (it == w.patch.params.end())
                continue;
            const auto& range = ranged->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (it->second)) << ranged->paramID.toStdString() << " for " << v;
            EXPECT_GE (it->second, range.start) << ranged->paramID.toStdString() << " for " << v;
            EXPECT_LE (it->second, range.end) << ranged->paramID.toStdString() << " for " << v;
        }
    }
}

TEST (ImportBuilder, ModulationSlotsFillInOrderAndSkipTrivialRoutings)
{
    Written w;
    // Refused routings must use up no slot and write nothing. The size of the amount decides, not
    // its sign: 0.005 is too small, while -0.01 below is accepted.
    EXPECT_FALSE (w.b.mod (ModSource::ampEnv, ModDestination::cutoff, 0.005f));
    EXPECT_FALSE (w.b.mod (ModSource::none, ModDestination::cutoff, 0.5f));
    EXPECT_FALSE (w.b.mod (ModSource::ampEnv, ModDestination::none, 0.5f));
    EXPECT_EQ (w.b.nextModSlot, 1);
    EXPECT_TRUE (w.patch.params.empty());

    EXPECT_TRUE (w.b.mod (ModSource::ampEnv, ModDestination::cutoff, -0.01f));
    EXPECT_TRUE (w.b.mod (ModSource::lfo1, ModDestination::resonance, 2.5f));
    EXPECT_TRUE (w.b.mod (ModSource::lfo2, ModDestination::pitch, -3.0f));
    EXPECT_TRUE (w.b.mod (ModSource::filterEnv, ModDestination::amp, 0.25f));
    // All four slots are taken, so a fifth routing is refused and the next slot stays at 5.
    EXPECT_FALSE (w.b.mod (ModSource::velocity, ModDestination::osc1Shape, 0.5f));
    EXPECT_EQ (w.b.nextModSlot, 5);
    EXPECT_EQ (w["mod1_amt"], -0.01f);
    EXPECT_EQ (w["mod2_amt"], 1.0f);
    EXPECT_EQ (w["mod3_amt"], -1.0f);
    // Source and destination are stored as their enum numbers in float form.
    EXPECT_EQ (w["mod4_src"], 4.0f);
    EXPECT_EQ (w["mod4_dst"], 5.0f);
    EXPECT_EQ (w["mod4_amt"], 0.25f);
}

TEST (ImportPatch, NeutralPatchWritesItsSixtyFourParametersAndLeavesOthers)
{
    Written w;
    // The neutral patch does not write filter_cutoff, so that value survives and makes 64 + 1 = 65
    // entries. It does write fx_tone, so 0.3 is replaced by 1.
    w.patch.set ("filter_cutoff", 1234.0f);
    w.patch.set ("fx_tone", 0.3f);
    // Filling in neutral values must not move the builder's place among the slots.
    w.b.nextModSlot = 3;
    initNeutral (w.b);
    EXPECT_EQ (w.b.nextModSlot, 3);
    EXPECT_EQ (w.patch.params.size(), 65u);
    EXPECT_EQ (w["filter_cutoff"], 1234.0f);
    const std::pair<const char*, float> expected[] = {
        { "osc1_wave", 0 },        { "osc4_level", 0 },     { "osc3_shape", 0.5f },   { "sub_wave", 1 },
        { "unison_voices", 1 },    { "unison_spread", 0.6f }, { "mod4_amt", 0 },      { "filter_drive", 1 },
        { "hpf_cutoff", 20 },      { "fx_tone", 1 },        { "fx_width", 0.625f },   { "master_gain", 0.2f },
        { "voice_mode", 0 },       { "seq_on", 0 },
    };
    for (const auto& [id, value] : expected)
        EXPECT_EQ (w[id], value) << id;

    Patch empty;
    Builder b (empty);
    initNeutral (b);
    EXPECT_EQ (empty.params.size(), 64u);
    EXPECT_TRUE (empty.name.isEmpty() && empty.note.isEmpty());
}

TEST (ImportPatch, NotesJoinInOrderAndKeepRepeats)
{
    Patch p;
    addImportNote (p, "a");
    addImportNote (p, "b");
    addImportNote (p, "c");
    EXPECT_EQ (p.note, "a; b; c");
    addImportNote (p, "c");
    EXPECT_EQ (p.note, "a; b; c; c");
}

TEST (ImportPatch, NearestSyncDivision)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct
    {
        // Nearness goes by ratio: sqrt(32) is as far from 4 as from 8 and gives index 1, the entry
        // of 8 beats. Zero, negative and NaN periods give 8, and infinity gives the 8-beat entry.
        double period;
        int index;
    } cases[] = {
        { 1.0, 4 },   { 0.72, 11 },  { 0.7, 16 }, { 2.8, 14 },          { 100.0, 1 }, { 0.0, 8 },
        { -3.0, 8 },  { nan, 8 },    { inf, 1 },  { std::sqrt (32.0), 1 }, { 0.1875, 13 }, { 1.0 / 6.0, 18 },
    };
    for (const auto& c : cases)
    {
        // No distance is negative, so the check below fails unless the call sets it, for unusable
        // periods too.
        double error = -1.0;
        EXPECT_EQ (cwSyncIndex (c.period, error), c.index) << c.period;
        EXPECT_GE (error, 0.0);
    }
    double error = -1.0;
    cwSyncIndex (1.0, error);
    EXPECT_EQ (error, 0.0);
    cwSyncIndex (100.0, error);
    // The error is the logarithm of the ratio: 100 beats against 8 is 12.5. An exact match gives
    // 0, and infinity a large finite number.
    EXPECT_NEAR (error, std::log (12.5), 1e-12);
    cwSyncIndex (inf, error);
    EXPECT_EQ (error, 1.0e9);
    EXPECT_STREQ (cwSyncNames[16], "1/4T");
    EXPECT_EQ (cwSyncBeats[14], 8.0 / 3.0);
}
