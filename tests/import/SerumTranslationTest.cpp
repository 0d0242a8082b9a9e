/*
 * Checks how a Serum sound, held as a tree of modules, is read and turned into a patch. The first
 * tests call the readers one at a time: a module's numbers and texts, the modulation slots, macro
 * values, LFO curves and the offsets that routings add at rest. The later ones run the global step
 * or the whole translation. Order matters where routings count: srParseModulation makes the slot
 * list from the tree, and srResting and translateGlobal work from that list, so a routing that was
 * not parsed first adds nothing.
 */
#include "import/SerumFixtures.h"
#include "import/SerumTranslation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PresetImport;
using tw::test::modSlot;
using tw::test::object;
using tw::test::serumModule;
using tw::test::serumSound;

namespace
{
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinite = std::numeric_limits<double>::infinity();

// Runs a whole translation on a fresh patch. The builder is made over the same patch that is
// returned, so what it sets there is in the result.
Patch translate (const juce::var& tree)
{
    Patch patch;
    Builder builder (patch);
    serumTranslate (tree, builder, patch);
    return patch;
}

// An LFO module with parameters but no curve data, so the default triangle of srLfoShape stands in
// for its curve.
juce::var lfo (std::initializer_list<std::pair<const char*, juce::var>> params) { return serumModule (params); }

juce::Array<juce::var> list (std::initializer_list<double> values)
{
    juce::Array<juce::var> a;
    for (auto v : values)
        a.add (v);
    return a;
}
}

TEST (SerumParameters, NumbersAreClampedToTheirRange)
{
    // The exact spellings "On" and "Off" read as 1 and 0. The text "on", like the list, is no
    // number and gives the caller's default.
    const auto m = serumModule ({ { "kParamVolume", 1.7 },   { "neg", -0.2 },         { "on", "On" },
                                  { "lower", "on" },         { "off", "Off" },        { "yes", true },
                                  { "no", false },           { "kParamBW", 5.0e6 },   { "list", list ({ 1 }) },
                                  { "nan", notANumber },            { "inf", infinite },          { "int", 3 },
                                  { "big", juce::int64 (1) << 40 } });
    // The default passed below is 7 for every case. "lower" with the range 0 to 5 gives 5, so a
    // default that replaces a missing or unreadable value is clamped too, unlike one that replaces
    // NaN or infinity.
    const struct
    {
        const char* name;
        double minimum, maximum, expected;
    } explicitRange[] = {
        { "neg", 0, 1, 0 },         { "on", 0, 5, 1 },        { "lower", 0, 9, 7 },   { "lower", 0, 5, 5 },
        { "off", 0, 5, 0 },         { "yes", 0, 5, 1 },       { "no", 0, 5, 0 },      { "list", 0, 9, 7 },
        { "missing", 0, 5, 5 },     { "int", 0, 2, 2 },       { "big", 0, 1e13, 1099511627776.0 },
        { "nan", 0, 5, 7 },         { "inf", 0, 5, 7 }, // not finite: the default, unclamped
    };
    for (const auto& c : explicitRange)
        EXPECT_EQ (srNum (m, c.name, 7, c.minimum, c.maximum), c.expected) << c.name;

    // Without an explicit range srNum uses the one known for the parameter's name, which cuts 1.7
    // to 1.
    EXPECT_EQ (srNum (m, "kParamVolume", 0.5), 1.0);
    EXPECT_EQ (srNum (m, "kParamBW", 0), 1000000.0) << "outside the known ranges only +-1e6 holds";
    EXPECT_EQ (srRange ("kParamFreq1"), std::make_pair (20.0, 20000.0));
    EXPECT_EQ (srRange ("kParamGlobalTuning"), std::make_pair (300.0, 600.0));

    // The value sits at the top level here and not among a module's parameters, so it is not
    // found. The default 5 comes back although the volume range ends at 1.
    const auto bare = object ({ { "kParamVolume", 0.3 } });
    EXPECT_EQ (srNum (bare, "kParamVolume", 5.0), 5.0) << "no parameters: the default, unclamped";
    EXPECT_EQ (plainString (bare, "kParamVolume"), "");
    EXPECT_EQ (plainString (m, "on"), "On");
    EXPECT_EQ (plainString (m, "int"), "3");
    EXPECT_EQ (plainString (m, "missing"), "");
}

TEST (SerumParameters, ModulationListTakesUsableSlots)
{
    // Three of the nine slots survive. Slot 2's source number is too large, slot 3's is text, slot
    // 4 names no destination module, slot 5 has an empty source list, modSlot6 is spelt with a
    // small m and slot 7 is bypassed.
    const auto tree = serumSound ({
        { "Macro2", serumModule ({ { "kParamValue", 40 } }) },
        { "ModSlot0", modSlot (list ({ 26, 27 }), "Oscillator", 0, "kParamVolume", 50) },
        { "ModSlot1", modSlot (list ({ 3.9 }), "VoiceFilter", 1, "kParamFreq", -30, true) },
        { "ModSlot2", modSlot (list ({ 2000000 }), "Oscillator", 0, "kParamVolume", 50) },
        { "ModSlot3", modSlot (juce::Array<juce::var> { "x" }, "Oscillator", 0, "kParamVolume", 50) },
        { "ModSlot4", modSlot (list ({ 6 }), "", 0, "kParamVolume", 50) },
        { "ModSlot5", modSlot (juce::Array<juce::var>(), "Oscillator", 0, "kParamVolume", 50) },
        { "modSlot6", modSlot (list ({ 6 }), "Oscillator", 0, "kParamVolume", 50) },
        { "ModSlot7", serumModule ({ { "kParamBypass", 1 }, { "kParamAmount", 10 } },
                                   { { "source", list ({ 6 }) }, { "destModuleTypeString", "Global" } }) },
        { "ModSlot8", serumModule ({}, { { "source", list ({ 16, notANumber }) }, { "destModuleTypeString", "Global" }, { "destModuleID", "a" } }) },
    });
    const auto slots = srParseModulation (tree);
    ASSERT_EQ (slots.size(), 3u);
    // The first source modulates and the second scales it. Macros are numbered from source 25, so
    // 27 is Macro2 at 40, and the amount is 0.5 * 0.4 = 0.2.
    EXPECT_EQ (slots[0].source, 26);
    EXPECT_EQ (slots[0].auxSource, 27);
    EXPECT_FLOAT_EQ (slots[0].amount, 0.2f) << "50 % scaled by the second macro at 40";
    EXPECT_EQ (slots[0].destModuleTypeString, "Oscillator");
    EXPECT_EQ (slots[0].destModuleParamName, "kParamVolume");
    EXPECT_EQ (slots[0].destModuleID, 0);
    // A fractional source is cut to a whole number, 3.9 to 3, and the percentage -30 becomes -0.3.
    EXPECT_EQ (slots[1].source, 3);
    EXPECT_FLOAT_EQ (slots[1].amount, -0.3f);
    EXPECT_TRUE (slots[1].bipolar);
    EXPECT_EQ (slots[1].destModuleID, 1);
    // A slot with gaps is kept with neutral values: the NaN second source becomes 0, the ID that
    // is text becomes -1 and the absent amount becomes 0.
    EXPECT_EQ (slots[2].source, 16);
    EXPECT_EQ (slots[2].auxSource, 0);
    EXPECT_EQ (slots[2].destModuleID, -1);
    EXPECT_EQ (slots[2].amount, 0.0f);

    EXPECT_FLOAT_EQ (srMacro (tree, 27), 0.4f);
    EXPECT_EQ (srMacro (tree, 24), 0.0f) << "Macro-1 names no module";
}

TEST (SerumParameters, RestingOffsetsOfMacrosAndLfos)
{
    const auto freeTriangle = lfo ({ { "kParamBeatSync", 0 }, { "kParamRate", 0.5 } });
    // LFO0 is source 6 and Macro0 is source 25, here worth 0.25. Slots 0 and 1 send the same LFO
    // to pitch and to volume, so the checks can show that one destination ignores it and the other
    // does not.
    const auto tree = serumSound ({
        { "Macro0", serumModule ({ { "kParamValue", 25 } }) },
        { "LFO0", freeTriangle },
        { "ModSlot0", modSlot (6, "Oscillator", 0, "kParamCoarsePit", 100) },
        { "ModSlot1", modSlot (6, "Oscillator", 0, "kParamVolume", 100) },
        { "ModSlot2", modSlot (25, "Oscillator", 1, "kParamVolume", 50, true) },
        { "ModSlot3", modSlot (25, "Oscillator", 0, "kParamCoarsePit", 40) },
        { "ModSlot4", modSlot (1, "Oscillator", 0, "kParamVolume", 100) },
        { "ModSlot5", modSlot (16, "Oscillator", 0, "kParamVolume", 100) },
        { "ModSlot6", modSlot (6, "Global", 0, "kParamMasterTuning", 100) },
        { "ModSlot7", modSlot (25, "Global", 0, "kParamMasterTuning", 10) },
    });
    const auto slots = srParseModulation (tree);
    // Whole triangle cycles would average 0.5. The expected value lies above that, so the mean is
    // not a plain average over full cycles.
    EXPECT_NEAR (srLfoMean (freeTriangle), 0.5213, 5e-5);
    EXPECT_NEAR (srResting (tree, slots, "Oscillator", 0, "kParamVolume"), 0.5213, 5e-5) << "LFO at its mean; envelope and velocity never";
    // The macro gives 0.25 * 0.4 = 0.1. The LFO's routing to the same pitch would add about 0.52
    // if it counted.
    EXPECT_NEAR (srResting (tree, slots, "Oscillator", 0, "kParamCoarsePit"), 0.1, 1e-6) << "pitch takes macros only";
    // A bipolar source is centred before it is scaled: (0.25 - 0.5) * 0.5 = -0.125.
    EXPECT_NEAR (srResting (tree, slots, "Oscillator", 1, "kParamVolume"), -0.125, 1e-6) << "bipolar macro";
    EXPECT_NEAR (srResting (tree, slots, "Oscillator", -1, "kParamVolume"), 0.5213 - 0.125, 5e-5) << "any index";
    EXPECT_NEAR (srResting (tree, slots, "Global", 0, "kParamMasterTuning"), 0.025, 1e-6) << "global takes macros only";
    EXPECT_EQ (srResting (tree, slots, "Oscillator", 2, "kParamVolume"), 0.0f);
    EXPECT_EQ (srResting (tree, {}, "Oscillator", 0, "kParamVolume"), 0.0f);
}

TEST (SerumParameters, LfoCurvesAndPeriods)
{
    using Points = std::vector<std::pair<double, double>>;
    // The curve srLfoShape falls back to. The NaN case below stores the levels 0, 1, 0, which
    // turned over would be 1, 0, 1, so it cannot match the triangle by being read as it stands.
    const Points triangle { { 0, 0 }, { 0.5, 1 }, { 1, 0 } };
    auto curve = [] (juce::var xs, juce::var ys)
    { return serumModule ({}, { { "curveData", object ({ { "xVals", xs }, { "yVals", ys } }) } }); };

    // Levels are subtracted from 1: 1 gives 0, 0.25 gives 0.75, and -0.5 ends at 1, the upper
    // limit. The position 1.5 is held at 1.
    EXPECT_EQ (srLfoShape (curve (list ({ 0, 0.25, 1.5 }), list ({ 1, -0.5, 0.25 }))),
               (Points { { 0, 0 }, { 0.25, 1 }, { 1, 0.75 } }))
        << "positions and levels clamped, levels stored upside down";
    EXPECT_EQ (srLfoShape (curve (list ({ 0, 1 }), list ({ 0, 1 }))), triangle) << "two points";
    EXPECT_EQ (srLfoShape (curve (list ({ 0, 0.5, 1 }), list ({ 0, 1 }))), triangle) << "uneven lists";
    EXPECT_EQ (srLfoShape (curve (list ({ 0, notANumber, 1 }), list ({ 0, 1, 0 }))), triangle) << "not finite";
    EXPECT_EQ (srLfoShape (curve (list ({ 0, 0.5, 1 }), juce::Array<juce::var> { 0, "x", 0 })), triangle) << "text";
    EXPECT_EQ (srLfoShape (juce::var()), triangle);

    const struct
    {
        // With sync on, the rate picks a length in beats at 120 BPM: rate 1 gives 8 beats or 4 s,
        // and dotted takes 0.5 s to 0.375 s. With sync off, the period is 1 / rate, or a tenth of
        // that with rate10x. The tiny rate 0.0005 gives 1e9 s and not 2000 s, so the LFO
        // practically stands still.
        double sync, rate, dotted, rate10x, seconds;
    } periods[] = {
        { 1, 0.01, 0, 0, 64 }, { 1, 0.12, 0, 0, 16 }, { 1, 1.0, 0, 0, 4 },  { 1, 8, 0, 0, 0.5 }, { 1, 8, 1, 0, 0.375 },
        { 1, 50, 0, 0, 0.125 }, { 0, 2, 0, 0, 0.5 },  { 0, 2, 0, 1, 0.05 }, { 0, 0.0005, 0, 0, 1e9 },
    };
    for (const auto& p : periods)
        EXPECT_DOUBLE_EQ (srLfoPeriod (lfo ({ { "kParamBeatSync", p.sync },
                                               { "kParamRate", p.rate },
                                               { "kParamDotted", p.dotted },
                                               { "kParamRate10x", p.rate10x } })),
                          p.seconds)
            << p.sync << " " << p.rate;
    EXPECT_DOUBLE_EQ (srLfoPeriod (juce::var()), 0.5) << "synced at rate 8: one beat at 120 BPM";

    // In envelope mode the LFO stops at the end of its curve: a falling ramp of 0.5 s rests at 0.
    const auto envelope = serumModule ({ { "kParamMode", "Envelope" }, { "kParamBeatSync", 0 }, { "kParamRate", 2 } },
                                       { { "curveData", object ({ { "xVals", list ({ 0, 0.5, 1 }) }, { "yVals", list ({ 0, 0.5, 1 }) } }) } });
    // Averaged over its own 0.5 s the ramp would give 0.5. The far smaller mean includes the time
    // spent resting at 0 after it.
    EXPECT_NEAR (srLfoMean (envelope), 0.0858, 0.0005);
}

TEST (SerumTranslate, GlobalTuningAndTranspose)
{
    Patch patch;
    Builder builder (patch);
    const auto tree = serumSound ({ { "Global0", serumModule ({ { "kParamGlobalTuning", 432 }, { "kParamTranspose", -60 } }) },
                                    { "Macro1", serumModule ({ { "kParamValue", 50 } }) },
                                    { "ModSlot0", modSlot (26, "Global", 0, "kParamMasterTuning", 10) } });
    // Runs the global step alone, so the slot list has to be filled by hand first. With an empty
    // list the macro's share of the transpose would be missing.
    serum::Translation t (tree, builder);
    t.list = srParseModulation (t.tree);
    serum::translateGlobal (t);
    // 432 against the 440 Hz reference is 1200 * log2 (432 / 440) = -31.77 cents.
    EXPECT_NEAR (t.tuningCents, -31.77, 0.005);
    // The stored -60 is held at -48. Macro1 at 50 through a 10 % slot gives 0.5 * 0.1 = 0.05,
    // which times 128 adds 6.4, so the transpose ends at -41.6.
    EXPECT_NEAR (t.transpose, -48 + 0.05 * 128, 1e-4);
}

TEST (SerumTranslate, FinishDropsValuesThatAreNotNumbers)
{
    // An empty tree still translates to the neutral sound; a tree that is no object too.
    for (const auto& tree : { juce::var(), juce::var (5), serumSound() })
    {
        const auto patch = translate (tree);
        EXPECT_EQ (patch.params.at ("master_gain"), 0.2f);
        for (const auto& [id, value] : patch.params)
            EXPECT_TRUE (std::isfinite (value)) << id;
    }
}

TEST (SerumTranslate, NotesAreListedOnce)
{
    NoteList notes;
    notes.add ("b");
    notes.add ("a");
    notes.add ("b");
    // Notes keep the order of their first adding, so the second "b" neither repeats nor moves the
    // first.
    EXPECT_EQ (notes.texts, juce::StringArray ({ "b", "a" }));
}

TEST (SerumTranslate, ManyLfoSlotsCostOneMeanPerLfo)
{
    // Thousands of routings of one LFO: its mean is worked out once, not per slot.
    auto tree = serumSound ({ { "LFO3", lfo ({ { "kParamBeatSync", 0 }, { "kParamRate", 0.5 } }) } });
    // The object is shared with tree, so slots set through this pointer appear there. The pointer
    // does not own it and is valid while tree holds it.
    auto* root = tree.getDynamicObject();
    const int slots = 5000;
    // LFO3 is source 9, three after LFO0. An amount of 0.01 % is 0.0001 per slot, so 5000 slots
    // add half the LFO's mean, about 0.26.
    for (int i = 0; i < slots; ++i)
        root->setProperty ("ModSlot" + juce::String (i), modSlot (9, "Oscillator", 0, "kParamVolume", 0.01));
    const auto list = srParseModulation (tree);
    ASSERT_EQ (list.size(), size_t (slots));
    EXPECT_NEAR (srResting (tree, list, "Oscillator", 0, "kParamVolume"), slots * 0.0001 * 0.5213, 1e-3);
}
