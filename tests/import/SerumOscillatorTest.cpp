/*
 * Checks how oscillator modules of a Serum 2 tree become the engine's oscillator, unison and noise
 * parameters. Most tests build a tree with sound(), run it through translate() and read the
 * resulting patch with p() and its note text; the harmonic split and the filter routing call their
 * functions directly. translate() stops after the oscillator step, so the notes compared here come
 * from no later section. The embedded sine keeps a test independent of installed wavetable files:
 * it is matched to wave 3 without a note, which lets several tests demand an exact or empty note.
 */
#include "common/FuzzSeeds.h"
#include "import/SerumFixtures.h"
#include "import/SerumTranslation.h"
#include "import/SerumWavetables.h"
#include "import/SpireFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace PresetImport;
using tw::test::modSlot;
using tw::test::object;
using tw::test::serumModule;

namespace
{
using Members = std::initializer_list<std::pair<const char*, juce::var>>;

juce::Array<juce::var> embedded (const std::vector<float>& samples)
{
    juce::Array<juce::var> values;
    for (const auto s : samples)
        values.add (double (s));
    return values;
}

// Oscillator i as a wavetable oscillator playing an embedded one-cycle sine, plus `params`.
juce::var sineOscillator (int i, Members params, Members wavetable = {})
{
    // The member's name depends on i, so it can't be part of the constant lists and is set
    // afterwards. This works on the module itself because a juce::var holding an object refers to
    // it rather than copying it.
    auto w = serumModule (wavetable, { { "embeddedWTData", embedded (tw::test::sineCycle()) } });
    auto m = serumModule (params);
    m.getDynamicObject()->setProperty ("WTOsc" + juce::String (i), w);
    return m;
}

juce::var sound (Members members)
{
    // Besides building the tree, this passes the complete container around its CBOR to the
    // fuzzer's seeds, so a sound added to a test also becomes a seed.
    auto root = tw::test::serumSound (members);
    tw::test::saveSeed ("SerumFuzzer", tw::test::toBlock (tw::test::serumFile (tw::test::cbor (root))));
    return root;
}

// The translation up to and including the oscillator step, with that step's notes.
Patch translate (const juce::var& tree)
{
    // The order matters: the neutral values go in before the steps write theirs, and the
    // modulation list must be filled before the steps that add resting macro amounts to volume and
    // pitch. Notes gather in the translation and reach the patch through the loop at the end.
    Patch patch;
    Builder builder (patch);
    serum::Translation t (tree, builder);
    initNeutral (builder);
    t.list = srParseModulation (tree);
    serum::translateGlobal (t);
    serum::translateOscillators (t);
    for (const auto& text : t.notes.texts)
        addImportNote (patch, text);
    return patch;
}

// NaN for a missing id makes the comparisons fail, so a parameter that was never written can't
// pass for 0.
float p (const Patch& patch, const char* id)
{
    const auto it = patch.params.find (id);
    return it == patch.params.end() ? std::nanf ("") : it->second;
}

// Matches a part of the joined note text, so a fragment of a note is enough.
bool hasNote (const Patch& patch, const juce::String& text) { return patch.note.contains (text); }
}

TEST (SerumOscillators, EnableLevelAndResting)
{
    // No modules at all: the first oscillator plays with its defaults (its default table is not
    // installed here, so as a saw); the others stay off.
    const auto bare = translate (sound ({}));
    EXPECT_NEAR (p (bare, "osc1_level"), 0.5623f, 1e-5);
    EXPECT_EQ (p (bare, "osc1_wave"), 0.0f);
    EXPECT_EQ (p (bare, "osc2_level"), 0.0f);
    EXPECT_TRUE (hasNote (bare, "wavetable file not found (saw)"));

    // A missing enable counts differently by position: in the tree above oscillator 0 plays
    // without one, while oscillator 1 stays off here even with a volume given.
    const auto second = translate (sound ({ { "Oscillator0", sineOscillator (0, { { "kParamEnable", 0 } }) },
                                            { "Oscillator1", sineOscillator (1, { { "kParamVolume", 0.3 } }) } }));
    EXPECT_EQ (p (second, "osc1_level"), 0.0f) << "the second oscillator is off without its enable";

    // Macro0 at 50 % through a slot of 100 % adds 0.5 to the volume's square root, which is 0, and
    // 0.5 squared is 0.25. The empty note shows that a resting macro is taken over without remark.
    const auto rested = translate (sound ({ { "Oscillator0", sineOscillator (0, { { "kParamVolume", 0 } }) },
                                            { "Macro0", serumModule ({ { "kParamValue", 50 } }) },
                                            { "ModSlot0", modSlot (25, "Oscillator", 0, "kParamVolume", 100) } }));
    EXPECT_NEAR (p (rested, "osc1_level"), 0.25f, 1e-6) << "a resting +0.5 on the square-root scale";
    EXPECT_EQ (p (rested, "osc1_wave"), 3.0f) << "the embedded sine";
    EXPECT_TRUE (rested.note.isEmpty()) << rested.note;
}

TEST (SerumOscillators, KindsOtherThanWavetablesBecomeSaws)
{
    const auto sample = translate (sound ({ { "Oscillator0", serumModule ({ { "kParamType", "kOsc_Sample" } }) } }));
    EXPECT_EQ (sample.note, "Sample oscillator approximated with saw");
    EXPECT_EQ (p (sample, "osc1_wave"), 0.0f);
    EXPECT_EQ (p (sample, "osc1_shape"), 0.5f);
    // The note names the kind by what follows "kOsc_". A type without that prefix leaves the name
    // empty, hence the leading space in the expected text.
    const auto odd = translate (sound ({ { "Oscillator0", serumModule ({ { "kParamType", "Noise" } }) } }));
    EXPECT_EQ (odd.note, " oscillator approximated with saw");
}

TEST (SerumOscillators, PitchFoldsAndRounds)
{
    // Pitch beyond 24 semitones moves by whole octaves until it fits: 3 * 12 + 2 = 38 becomes 14,
    // and -48 - 10 = -58 becomes -22. Exactly 24 is still in range. 70 cents round up to the next
    // semitone, leaving -30.
    const struct
    {
        Members params;
        float tune, fine;
        bool folded;
    } cases[] = {
        { { { "kParamOctave", 3 }, { "kParamCoarsePit", 2 } }, 14, 0, true },
        { { { "kParamOctave", -4 }, { "kParamCoarsePit", -10 } }, -22, 0, true },
        { { { "kParamCoarsePit", 24 }, { "kParamFine", 30 } }, 24, 30, false },
        { { { "kParamFine", 70 } }, 1, -30, false },
    };
    for (const auto& c : cases)
    {
        const auto patch = translate (sound ({ { "Oscillator0", sineOscillator (0, c.params) } }));
        EXPECT_EQ (p (patch, "osc1_tune"), c.tune);
        EXPECT_NEAR (p (patch, "osc1_fine"), c.fine, 1e-4);
        EXPECT_EQ (patch.note, c.folded ? "pitch beyond +-24 folded" : "");
    }

    // Half a semitone resting on the coarse pitch becomes 50 cents; one and a half, two semitones less 50.
    for (const auto& [semitones, tune, fine] : { std::tuple { 0.5, 0.0f, 50.0f }, std::tuple { 1.5, 2.0f, -50.0f } })
    {
        // A full slot on the coarse pitch spans 128 semitones, so half a semitone needs the macro
        // at 0.390625 %. In both cases the tie goes to the even semitone, 0 and 2, and that
        // decides the sign of the 50 cents.
        const auto patch = translate (sound ({ { "Oscillator0", sineOscillator (0, {}) },
                                               { "Macro0", serumModule ({ { "kParamValue", semitones / 128 * 100 } }) },
                                               { "ModSlot0", modSlot (25, "Oscillator", 0, "kParamCoarsePit", 100) } }));
        EXPECT_EQ (p (patch, "osc1_tune"), tune);
        EXPECT_NEAR (p (patch, "osc1_fine"), fine, 0.01);
    }
}

TEST (SerumOscillators, UnisonIsBalancedAcrossOscillators)
{
    // One voice count serves the whole patch, here the 4 of the louder oscillator. The levels make
    // up for it: 0.5 to 0.8 is a ratio of 0.625, which rises to 0.722 in favour of the oscillator
    // that drops from 12 voices to 4.
    const auto patch = translate (sound ({ { "Oscillator0", sineOscillator (0, { { "kParamUnison", 4 }, { "kParamVolume", 0.8 } }) },
                                           { "Oscillator1", sineOscillator (1, { { "kParamEnable", 1 }, { "kParamUnison", 12 }, { "kParamVolume", 0.5 } }) } }));
    EXPECT_EQ (p (patch, "unison_voices"), 4.0f);
    EXPECT_NEAR (p (patch, "osc1_level"), 1.0f, 1e-5);
    EXPECT_NEAR (p (patch, "osc2_level"), 0.722f, 0.001f);
    EXPECT_NEAR (p (patch, "unison_detune"), 0.0206f, 0.0001f);
    EXPECT_EQ (p (patch, "unison_free"), 1.0f) << "random phase 100";
    EXPECT_EQ (p (patch, "osc1_unison"), 1.0f);
    EXPECT_EQ (p (patch, "osc2_unison"), 1.0f);
    EXPECT_EQ (p (patch, "osc3_unison"), 1.0f) << "unused oscillators keep their switch on";
    EXPECT_EQ (patch.note, "unison per oscillator approximated (one voice count)") << "only the chosen row's count is reduced";

    const auto wide = translate (sound ({ { "Oscillator0", sineOscillator (0, { { "kParamUnison", 9 }, { "kParamDetune", 1 } }, { { "kParamRandomPhase", 10 } }) } }));
    EXPECT_EQ (p (wide, "unison_voices"), 8.0f);
    EXPECT_EQ (p (wide, "unison_detune"), 0.08f) << "0.1225 held at the engine's limit";
    EXPECT_EQ (p (wide, "unison_free"), 0.0f);
    EXPECT_EQ (wide.note, "unison reduced to 8 voices");

    // With a single voice unison_free stays 0, although the same default random phase sets it to 1
    // in the first patch above.
    const auto single = translate (sound ({ { "Oscillator0", sineOscillator (0, {}) } }));
    EXPECT_EQ (p (single, "unison_voices"), 1.0f);
    EXPECT_EQ (p (single, "unison_free"), 0.0f);
}

TEST (SerumOscillators, SubOscillatorAndNoise)
{
    const struct
    {
        const char* shape;
        float wave, waveShape;
    } shapes[] = { { "kPulse", 1, 0.25f }, { "kSquare", 1, 0.5f }, { "kTriangle", 2, 0.5f }, { "kSaw", 0, 0.5f }, { "", 3, 0.5f } };
    for (const auto& s : shapes)
    {
        // At 0.9 the sub outranks the sine's default level of 0.5623, so it takes osc1 and the
        // sine moves to osc2. An empty shape name falls back to a sine, and octave -1 arrives as
        // -12 semitones.
        auto sub = serumModule ({ { "kParamEnable", 1 }, { "kParamVolume", 0.9 }, { "kParamOctave", -1 } },
                                { { "SubOsc4", serumModule ({ { "kParamShape", s.shape } }) } });
        const auto patch = translate (sound ({ { "Oscillator0", sineOscillator (0, {}) }, { "Oscillator4", sub } }));
        EXPECT_EQ (p (patch, "osc1_wave"), s.wave) << "the louder sub oscillator comes first: " << s.shape;
        EXPECT_EQ (p (patch, "osc1_shape"), s.waveShape) << s.shape;
        EXPECT_EQ (p (patch, "osc1_tune"), -12.0f);
        EXPECT_NEAR (p (patch, "osc1_level"), 0.9f, 1e-5);
        EXPECT_EQ (p (patch, "osc2_wave"), 3.0f);
        EXPECT_EQ (p (patch, "osc3_level"), 0.0f);
    }

    // Oscillator3 feeds the noise, whose volume of 0.5 becomes 0.25, while the sub's 0.9 above
    // reaches its level unchanged.
    const auto noisy = translate (sound ({ { "Oscillator3", serumModule ({ { "kParamEnable", 1 }, { "kParamVolume", 0.5 } }) } }));
    EXPECT_NEAR (p (noisy, "noise_level"), 0.25f, 1e-6);
}

TEST (SerumOscillators, WarpsShapeTheMatchedWave)
{
    auto warped = [] (const char* type, double amount)
    {
        // The warp belongs to the nested wavetable module, so it goes into the third argument
        // rather than the oscillator's own parameters.
        return translate (sound ({ { "Oscillator0", sineOscillator (0, {}, { { "kParamWarpMenu", type }, { "kParamWarp", amount } }) } }));
    };
    const auto mirror = warped ("kMirror", 0.5);
    EXPECT_EQ (mirror.note, "warp Mirror not mapped");
    EXPECT_EQ (p (mirror, "osc1_wave"), 3.0f) << "matched unwarped";
    EXPECT_TRUE (warped ("kMirror", 0).note.isEmpty());

    // A sine starts at 0: at full pulse-width warp only that first value is left, so nothing sounds.
    const auto pwm = warped ("kPWM", 1);
    EXPECT_EQ (pwm.note, "oscillator silent in the original (warp)");
    EXPECT_EQ (p (pwm, "osc1_level"), 0.0f);

    EXPECT_EQ (p (warped ("kDistSoftClip", 1), "osc1_wave"), 1.0f) << "a sine driven hard is a square";
    EXPECT_NE (p (warped ("kSync", 0.7), "osc1_wave"), 3.0f) << "hard sync is no longer a sine";
}

TEST (SerumOscillators, EvenOddWarpSplitsTheHarmonics)
{
    // A saw holds odd and even harmonics, falling as 1/h: the 16th lies about 24 dB under the
    // first, well above the -60 floor, so a level at the floor must come from the warp.
    SrFrame saw {};
    for (size_t k = 0; k < saw.size(); ++k)
        saw[k] = 2.0 * double (k) / double (saw.size()) - 1.0;
    const auto levels = [&] (double amount)
    {
        // The warp changes the frame in place, so each amount starts from a copy.
        auto frame = saw;
        EXPECT_TRUE (srApplyWarp ("kEvenOdd", amount, frame));
        return srHarmonicLevels (frame);
    };
    const auto odd = levels (0), same = levels (0.5), even = levels (1);
    const auto original = srHarmonicLevels (saw);
    for (size_t h = 0; h < 16; ++h)
    {
        // Index h stands for harmonic h + 1, so even indices are the odd harmonics. Amount 0 keeps
        // those, 1 keeps the even ones, and 0.5 leaves the frame as it was.
        if (h % 2 == 0)
            EXPECT_GT (odd[h], -60.0f) << h + 1;
        else
            EXPECT_EQ (odd[h], -60.0f) << h + 1;
        if (h % 2 == 1)
            EXPECT_GT (even[h], -60.0f) << h + 1;
        else
            EXPECT_EQ (even[h], -60.0f) << h + 1;
        EXPECT_NEAR (same[h], original[h], 1e-4) << h + 1;
    }
}

TEST (SerumOscillators, RoutingToTheFilter)
{
    // Slot 1 is put in before slot 0 to show that slots are found by name, not by place. Without a
    // slot the answer depends on the index: oscillator 0 goes to the filter, 2 and 4 do not.
    const auto tree = sound ({ { "RoutingSlot1", serumModule ({ { "kParamRoutingDest", "kRoutingDestFilter" } }) },
                               { "RoutingSlot0", serumModule ({ { "kParamRoutingDest", "kRoutingDestMain" } }) } });
    EXPECT_FALSE (serum::routesToFilter (tree, 0));
    EXPECT_TRUE (serum::routesToFilter (tree, 1));
    EXPECT_FALSE (serum::routesToFilter (tree, 2));
    EXPECT_TRUE (serum::routesToFilter (juce::var(), 0));
    EXPECT_FALSE (serum::routesToFilter (juce::var(), 4));
}
