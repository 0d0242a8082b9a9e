// The Serum 2 rules after the oscillators, one value level at a time: filter choice and bypass,
// envelope times, voice and macros, the sine safeguard, reverb, delay and the compressor.
#include "import/ResponseTables.h"
#include "import/SerumSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace PresetImport;

namespace
{
// The NaN passed as the last argument compares unequal to everything, so a check on a parameter
// that comes back as NaN fails instead of passing by accident.
float value (const Patch& p, const char* id) { return srPatchValue (p, id, std::nanf ("")); }

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (SerumFilterChoice, WorkedExamples)
{
    // Every expected cutoff below is this corner times a factor, so a row can be checked by hand:
    // the first gives 1000 * 0.65 / 1.17867 = 551.5 Hz, the 24 dB ladder 1000 * 0.44 / 0.207 =
    // 2125.6 Hz.
    const float c0 = 1000;
    struct Case
    {
        const char* type;
        // The resonance peak is in dB, the envelope sweep in semitones.
        float peak, sweep;
        // The braces fill cutoff, resonance, mode and type in that order. Mode 0 is low-pass, 1
        // band-pass and 2 high-pass; type true is the ladder, false the state-variable filter.
        FilterChoice expect;
    } cases[] = {
        // Resonance 10 % lifts 0.6 dB: the state-variable filter with its corner on the Serum 2 corner.
        { "L12", 0.6f, 0, { c0 * 0.65f / 1.17867f, 0.88333f, 0, false } },
        { "", 0.6f, 0, { c0 * 0.65f / 1.17867f, 0.88333f, 0, false } },
        // No resonance, 24 dB: the ladder's -3 dB point on the corner.
        { "MgL24", 0, 0, { c0 * 0.44f / 0.207f, 0.1f, 0, true } },
        { "H24", 0, 0, { c0 * 1.71f, 0.7071f, 2, false } },
        { "H6", 3, 0, { c0, 1.2f, 2, false } },
        { "ExpBPF", 0, 0, { c0, 0.9f, 1, false } },
        { "B24", 2.4f, 0, { c0, 1.2f, 1, false } },
        // 6 dB low-pass opens its corner by 1.6.
        { "L6", 0, 0, { c0 * 1.6f / 1.0f, 0.7071f, 0, false } },
    };
    for (const auto& c : cases)
    {
        FilterChoice f;
        ASSERT_TRUE (srFilterChoice (c.type, c0, c.peak, c.sweep, f)) << c.type;
        // The tolerance is relative, 0.01 % of the expected cutoff, so it stays equally strict for
        // 551 Hz and 2126 Hz.
        EXPECT_NEAR (f.cutoff, c.expect.cutoff, c.expect.cutoff * 1e-4) << c.type;
        EXPECT_NEAR (f.res, c.expect.res, 1e-4) << c.type;
        EXPECT_EQ (f.mode, c.expect.mode) << c.type;
        EXPECT_EQ (f.type, c.expect.type) << c.type;
    }

    // For a type without a mapping only the return value counts; nothing is promised here about
    // what f holds then.
    FilterChoice f;
    EXPECT_FALSE (srFilterChoice ("Comb", c0, 0, 0, f));
    EXPECT_FALSE (srFilterChoice ("l12", c0, 0, 0, f)) << "type names are matched exactly";
}

TEST (SerumFilterChoice, ResonantLowPassPutsTheLadderPeakOnTheCutoff)
{
    const float peak = srResonancePeak (60);
    EXPECT_NEAR (peak, 10.72f, 1e-4);
    // r is the ladder resonance whose gain in the table equals the wanted peak. w runs from 0 at a
    // 3 dB peak to 1 at 12 dB, so 10.72 dB gives 7.72 / 9 = 0.858.
    const float r = lerpTableInverse (moogGain, peak), w = (peak - 3) / 9;
    EXPECT_NEAR (w, 0.858f, 1e-3);
    FilterChoice f;
    ASSERT_TRUE (srFilterChoice ("L12", 1000, peak, 0, f));
    EXPECT_TRUE (f.type);
    EXPECT_NEAR (f.res, r, 1e-5);
    // Two candidate cutoffs are blended on a log scale: one puts the ladder's peak on 1000 Hz, the
    // other its -3 dB point on 650 Hz, which is the 0.65 factor of the plain 12 dB low-pass. The
    // stronger the peak, the more the first one counts.
    const float expected = std::exp (w * std::log (1000 / lerpTable (moogPeak, r)) + (1 - w) * std::log (650 / lerpTable (moogF3, r)));
    EXPECT_NEAR (f.cutoff, expected, 0.01);

    // Peaks of 30 dB and more give full ladder resonance; above 22.6 dB just below it.
    ASSERT_TRUE (srFilterChoice ("L24", 200, 30, 0, f));
    EXPECT_FLOAT_EQ (f.res, 1.0f);
    ASSERT_TRUE (srFilterChoice ("L24", 200, 25, 0, f));
    EXPECT_FLOAT_EQ (f.res, 0.98f);
}

TEST (SerumFilterChoice, ALadderThatAnEnvelopeWouldSweepOutOfRangeFallsBack)
{
    // A 24 dB ladder candidate of 15 kHz: a 24 semitone sweep would reach 60 kHz.
    const float c0 = 15000 * 0.207f / 0.44f;
    // The same f is reused for all calls of this test, so each check reads what the call directly
    // above it wrote.
    FilterChoice f;
    ASSERT_TRUE (srFilterChoice ("MgL24", c0, 0, 24, f));
    // 24 semitones are a factor of 4, hence 15 kHz * 4 = 60 kHz. The next call has the same corner
    // with no sweep and keeps the ladder, so the sweep alone causes the fallback.
    EXPECT_FALSE (f.type);
    ASSERT_TRUE (srFilterChoice ("MgL24", c0, 0, 0, f));
    EXPECT_TRUE (f.type);
    EXPECT_NEAR (f.cutoff, 15000, 1);
    // With a peak of 6 dB or more the ladder stays.
    ASSERT_TRUE (srFilterChoice ("MgL24", 4000, 6, 24, f));
    EXPECT_TRUE (f.type);
    // A candidate above 18 kHz is never a ladder.
    ASSERT_TRUE (srFilterChoice ("MgL24", 19000 * 0.207f / 0.44f, 0, 0, f));
    EXPECT_FALSE (f.type);
}

TEST (SerumFilterChoice, CutoffKnobAndResonancePeak)
{
    // The knob is exponential over 11.4 octaves from 8.18 Hz: 8.18 * 2^11.4 = 22105 Hz at full
    // travel.
    EXPECT_NEAR (srCutoffHz (0), 8.18f, 1e-4);
    EXPECT_NEAR (srCutoffHz (1), 22105, 1);
    EXPECT_FLOAT_EQ (srResonancePeak (0), 0);
    EXPECT_FLOAT_EQ (srResonancePeak (10), 0.6f);
    EXPECT_FLOAT_EQ (srResonancePeak (100), 43);
}

TEST (SerumFilterSettings, KeyTrackingDriveAndMix)
{
    // One note list is shared by all calls of the lambda. The check for an empty list therefore
    // covers every call before it, and the later exact text match relies on those calls having
    // added nothing.
    NoteList notes;
    // The knobs are taken by value and a fresh patch is built each time, so no parameter carries
    // over from one step to the next. A default filter choice goes in before the settings are
    // applied.
    auto settings = [&] (SrFilterKnobs k)
    {
        Patch p;
        applyFilterChoice (p, {});
        srFilterSettings (p, k, 0, notes);
        return p;
    };
    // Half travel is 8.18 * 2^5.7, about 425 Hz; with the 1.71 factor of H24 the patch should hold
    // about 727 Hz.
    const float hz = srCutoffHz (0.5f);

    SrFilterKnobs k { "H24", 0.5f, 0 };
    auto p = settings (k);
    EXPECT_NEAR (value (p, "filter_cutoff"), hz * 1.71f, 0.05);
    EXPECT_EQ (value (p, "filter_keytrack"), 0);
    EXPECT_EQ (value (p, "filter_mode"), 2);
    EXPECT_FLOAT_EQ (value (p, "filter_drive"), 1);

    k.keytrack = 0.6;
    k.drive = 100;
    p = settings (k);
    // The factor 5.0396838 is 2^(28/12): with key tracking switched on, the cutoff is written 28
    // semitones higher, here about 3664 Hz.
    EXPECT_NEAR (value (p, "filter_cutoff"), hz * 5.0396838f * 1.71f, 0.2);
    EXPECT_EQ (value (p, "filter_keytrack"), 1);
    // Drive 0, 50 and 100 are expected as 1, 3 and 5, which is 1 + drive / 25.
    EXPECT_FLOAT_EQ (value (p, "filter_drive"), 5);
    // Tracking is a switch in the patch: 0.6 turns it on, exactly 0.5 still leaves it off.
    k.keytrack = 0.5;
    EXPECT_EQ (value (settings (k), "filter_keytrack"), 0);

    // Half wet: a high-pass ignores it, a low-pass opens towards 20 kHz on a log scale.
    k = { "H24", 0.5f, 0 };
    // Assigning a new knob set above also puts drive and key tracking back to their defaults, so
    // only the wet amount differs from the first case.
    k.wet = 50;
    EXPECT_NEAR (value (settings (k), "filter_cutoff"), hz * 1.71f, 0.05);
    k.type = "L6";
    // This inverts the cutoff curve for 625 Hz, a knob of about 0.549; the 1.6 factor of L6 then
    // gives 1000 Hz.
    k.frequency = std::log2 (1000 / 1.6f / 8.18f) / 11.4f; // 1000 Hz after the 6 dB factor
    p = settings (k);
    // Halfway on a log scale is the geometric mean: sqrt (1000 * 20000) = 4472 Hz.
    EXPECT_NEAR (value (p, "filter_cutoff"), 1000 * std::sqrt (20.0f), 1);
    EXPECT_TRUE (notes.texts.isEmpty());

    // An unknown type leaves the filter open but still drives it.
    k = { "Comb", 0.3f, 50 };
    k.drive = 50;
    p = settings (k);
    EXPECT_EQ (value (p, "filter_cutoff"), 20000);
    EXPECT_FLOAT_EQ (value (p, "filter_drive"), 3);
    EXPECT_EQ (notes.texts.joinIntoString ("; "), "filter type Comb not mapped (filter open)");

    // The top of the knob range is held at 20 kHz.
    k = { "H6", 1.0f, 0 };
    // The full knob stands for 22105 Hz, above the limit, so this row needs the clamp.
    EXPECT_EQ (value (settings (k), "filter_cutoff"), 20000);
}

TEST (SerumFilterSettings, UnusableNumbersGiveFiniteInRangeValues)
{
    // 1e30 is finite but overflows a float once it is used as an exponent, so testing the inputs
    // for NaN and infinity alone would not be enough.
    for (float bad : { notANumber, inf, -inf, 1e30f, -1e30f })
    {
        SrFilterKnobs k { "L24", bad, bad };
        k.keytrack = bad;
        k.drive = bad;
        k.wet = bad;
        Patch p;
        NoteList notes;
        // The bad number goes into every numeric knob and into the sweep argument at once.
        srFilterSettings (p, k, bad, notes);
        // Looping over the whole patch also covers parameters that the range checks below do not
        // name.
        for (const auto& [id, v] : p.params)
            EXPECT_TRUE (std::isfinite (v)) << id << " from " << bad;
        EXPECT_GE (value (p, "filter_cutoff"), 20);
        EXPECT_LE (value (p, "filter_cutoff"), 20000);
        EXPECT_GE (value (p, "filter_res"), 0.1f);
        EXPECT_LE (value (p, "filter_res"), 1.2f);
        EXPECT_GE (value (p, "filter_drive"), 1);
        EXPECT_LE (value (p, "filter_drive"), 10);
    }
}

TEST (SerumFilterBypass, MostSourcesAroundTheFilter)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<float, bool>> sources; // level, routed
        // The rows give these three flags in this order. The second and third rows differ only in
        // modulated: 0.8 routed against 1.3 unrouted is a minority, and the filter survives only
        // because its cutoff moves.
        bool modulated, switchedOn, inUse;
        // An empty text means that no note may be added. Exactly half routed, a single routed
        // source, no sources and a switched-off filter all stay silent.
        const char* note;
    } cases[] = {
        { "noise alone routed, two louder oscillators not", { { 0.2f, true }, { 0.8f, false }, { 0.7f, false } }, false, true, false,
          "filter bypassed: most sources not routed to the filter" },
        { "loudest routed and the cutoff modulated", { { 0.8f, true }, { 0.7f, false }, { 0.6f, false } }, true, true, true,
          "filter kept although part of the sources bypasses it" },
        { "loudest routed, cutoff still", { { 0.8f, true }, { 0.7f, false }, { 0.6f, false } }, false, true, false,
          "filter bypassed: most sources not routed to the filter" },
        { "half routed", { { 0.5f, true }, { 0.5f, false } }, false, true, true, "" },
        { "only source routed", { { 0.5623f, true } }, false, true, true, "" },
        { "no sources", {}, false, true, true, "" },
        { "switched off", { { 0.5f, true } }, false, false, false, "" },
    };
    for (const auto& c : cases)
    {
        SrSourceLevels levels;
        for (auto [level, routed] : c.sources)
            levels.add (level, routed);
        NoteList notes;
        // The call takes switchedOn first and modulated third, unlike the order of the rows.
        EXPECT_EQ (srFilterInUse (c.switchedOn, levels, c.modulated, notes), c.inUse) << c.what;
        EXPECT_EQ (notes.texts.joinIntoString ("; "), c.note) << c.what;
    }
}

TEST (SerumEnvelopes, KnobScaleOffsets)
{
    // The offset is added on the knob, not to the time. Time is 32 * knob^5, so 1 s sits at knob
    // 0.5, and 0.5 + 0.1 gives 32 * 0.6^5 = 2.48832 s.
    EXPECT_NEAR (srKnobTime (1.0, 0.1f), 32 * std::pow (0.6, 5), 1e-5);
    EXPECT_NEAR (srKnobTime (1.0, 0.1f), 2.48832, 1e-5);
    EXPECT_FLOAT_EQ (srKnobTime (1.0, 5e-10f), 1.0f);
    // The shifted knob is held between 0 and 1: 0.5 - 1 ends at 0 s, and 0.5 + 2 further down ends
    // at the full 32 s.
    EXPECT_FLOAT_EQ (srKnobTime (1.0, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ (srKnobTime (-3.0, 0.5f), 32 * std::pow (0.5f, 5.0f)) << "negative times count as 0";
    EXPECT_FLOAT_EQ (srKnobTime (1.0, 2.0f), 32.0f);
    EXPECT_TRUE (std::isfinite (srKnobTime (1.0, notANumber)));
}

TEST (SerumEnvelopes, AmpAndFilterEnvelopes)
{
    struct Case
    {
        SrEnv env;
        // In the second row decay 2 becomes 1.52, release 10 becomes 6.3 and sustain 0.5 becomes
        // 0.5^1.9. The third row shows the upper limits 5, 5, 1 and 8; in the last, unusable times
        // fall to 0.001 and an unusable sustain to 0.
        float attack, decay, sustain, release;
    } amp[] = {
        { {}, 0.001f, 0.61f, 1, 0.00945f }, // a preset without Env0
        { { 0.01f, 2, 0.5f, 10, 0.3f }, 0.01f, 1.52f, std::pow (0.5f, 1.9f), 6.3f },
        { { 40, 40, 2, 40, 40 }, 5, 5, 1, 8 },
        { { notANumber, inf, notANumber, -inf, notANumber }, 0.001f, 0.001f, 0, 0.001f },
    };
    for (const auto& c : amp)
    {
        Patch p;
        Builder b (p);
        srAmpEnvelope (b, c.env);
        EXPECT_NEAR (value (p, "amp_attack"), c.attack, 1e-6);
        EXPECT_NEAR (value (p, "amp_decay"), c.decay, 1e-5);
        EXPECT_NEAR (value (p, "amp_sustain"), c.sustain, 1e-5);
        EXPECT_NEAR (value (p, "amp_release"), c.release, 1e-6);
    }
    // Pins the plain figure for the sustain curve, as the table above states it only as a formula.
    EXPECT_NEAR (std::pow (0.5f, 1.9f), 0.268f, 1e-3);

    Patch p;
    Builder b (p);
    srFilterEnvelope (b, { 0.01f, 2, 0.5f, 10, 0.3f }, -0.5f);
    // A full amount is the whole cutoff knob, 11.4 octaves or 136.8 semitones, so -0.5 gives
    // -68.4.
    EXPECT_FLOAT_EQ (value (p, "filter_env_semis"), -68.4f);
    EXPECT_FLOAT_EQ (value (p, "fenv_decay"), 1.3f);
    // The filter sustain is passed on unchanged, whereas the amp sustain is bent by the power 1.9.
    // The same decay of 2 also comes out shorter here, 1.3 against 1.52.
    EXPECT_FLOAT_EQ (value (p, "fenv_sustain"), 0.5f);
    EXPECT_FLOAT_EQ (value (p, "fenv_release"), 6.3f);
    srFilterEnvelope (b, {}, 1);
    // The full amount would be 136.8 semitones, so it is held at 96.
    EXPECT_FLOAT_EQ (value (p, "filter_env_semis"), 96);
    srFilterEnvelope (b, {}, notANumber);
    EXPECT_TRUE (std::isfinite (value (p, "filter_env_semis")));

    // This writes to the same patch as the calls above, so the idle values also have to replace an
    // envelope that is already there.
    srIdleFilterEnvelope (b);
    EXPECT_FLOAT_EQ (value (p, "fenv_attack"), 0.001f);
    EXPECT_FLOAT_EQ (value (p, "fenv_decay"), 1);
    EXPECT_FLOAT_EQ (value (p, "fenv_sustain"), 0);
    EXPECT_FLOAT_EQ (value (p, "fenv_release"), 0.015f);
}

TEST (SerumVoice, MonoLegatoAndGlide)
{
    struct Case
    {
        double mono, legato, portamento;
        // Mode 0 is polyphonic, 1 mono and 2 mono with legato. Glide applies to the mono modes
        // only: 0.004 s drops to 0, 0.005 s is kept and 7 s is held at 5. NaN counts as 0 in each
        // argument.
        float mode, glide;
    } cases[] = {
        { 1, 0, 0.004, 1, 0 }, { 1, 1, 7, 2, 5 }, { 0, 0, 2, 0, 0 }, { 1, 0, 0.005, 1, 0.005f }, { notANumber, notANumber, notANumber, 0, 0 }, { 1, 0, notANumber, 1, 0 },
    };
    for (const auto& c : cases)
    {
        Patch p;
        Builder b (p);
        initNeutral (b);
        srVoiceMode (b, c.mono, c.legato, c.portamento);
        EXPECT_EQ (value (p, "voice_mode"), c.mode) << c.mono << " " << c.legato << " " << c.portamento;
        EXPECT_FLOAT_EQ (value (p, "glide_time"), c.glide) << c.mono << " " << c.legato << " " << c.portamento;
    }
}

TEST (SerumVoice, MacroKnobs)
{
    Patch p;
    Builder b (p);
    // Macros are held between 0 and 1, and NaN becomes 0 instead of spreading into the patch.
    srMacroKnobs (b, { 1.5f, 0.25f, notANumber, -1 });
    EXPECT_EQ (value (p, "macro1"), 1);
    EXPECT_EQ (value (p, "macro2"), 0.25f);
    EXPECT_EQ (value (p, "macro3"), 0);
    EXPECT_EQ (value (p, "macro4"), 0);
}

TEST (SerumVoice, SilentSourcesBecomeASine)
{
    struct Case
    {
        // The levels are judged by their sum against 0.02: 0.01 + 0.0099 = 0.0199 counts as
        // silent, 0.01 + 0.01 = 0.02 does not. NaN counts as no level.
        float osc1, osc3, noise;
        bool sine;
    } cases[] = { { 0, 0, 0, true }, { 0.01f, 0, 0.0099f, true }, { 0.02f, 0, 0, false }, { 0, 0.01f, 0.01f, false }, { notANumber, 0, 0, true } };
    for (const auto& c : cases)
    {
        Patch p;
        Builder b (p);
        // The neutral values come first, so nothing they write can overwrite the levels set next.
        initNeutral (b);
        p.set ("osc1_level", c.osc1);
        p.set ("osc3_level", c.osc3);
        p.set ("noise_level", c.noise);
        NoteList notes;
        srSilentSafeguard (b, notes);
        // Wave 3 is the sine. Comparing the two truth values checks both directions: silent
        // patches must get it and audible ones must not.
        EXPECT_EQ (value (p, "osc1_wave") == 3, c.sine) << c.osc1 << " " << c.noise;
        EXPECT_EQ (notes.texts.contains ("no source in the original - sine"), c.sine);
        if (c.sine)
        {
            EXPECT_FLOAT_EQ (value (p, "osc1_level"), 0.8f);
            EXPECT_EQ (value (p, "osc1_tune"), 0);
            EXPECT_EQ (value (p, "osc1_fine"), 0);
            EXPECT_EQ (value (p, "osc1_shape"), 0.5f);
        }
    }
}

TEST (SerumReverb, TailLevelsMatched)
{
    struct Case
    {
        float wet;
        double size;
        // An engineSize of 0 marks rows without a usable reverb, where the size is not checked.
        float level, engineSize;
        bool longer;
    } cases[] = {
        { 50, 10, 0.5f * std::pow (10.0f, -38.45f / 20), 0.5f, false },                          // about 0.006
        { 45, 10, 0.5f * std::pow (10.0f, (40 * std::log10 (0.9f) - 64.4f + 25.95f) / 20), 0.5f, false }, // below 0.005
        { 50, 90, 0.5f * std::pow (10.0f, -0.4f / 20) * std::sqrt (5.3f / 3.6f), 1, true },      // about 0.58
        { 50, 200, 0.5f * std::pow (10.0f, -0.4f / 20) * std::sqrt (5.3f / 3.6f), 1, true },     // size held at 90
        { 0.1f, 50, 0, 0, false },
        { -20, 50, 0, 0, false },
    };
    for (const auto& c : cases)
    {
        // -1 is no valid size, so a call that forgets to set it fails the check below.
        float size = -1;
        bool longer = false;
        const float level = srReverbLevel (c.wet, c.size, size, longer);
        // Level follows the square of wet / 50, times the gap between the two tails: for wet 45
        // and size 10 it is 0.5 * 0.81 * 10^(-38.45 / 20) = 0.0048. The tolerance is 1 %, with a
        // small floor for the rows that expect 0.
        EXPECT_NEAR (level, c.level, std::max (c.level * 0.01f, 1e-5f)) << c.wet << " " << c.size;
        if (c.engineSize > 0)
        {
            EXPECT_NEAR (size, c.engineSize, 1e-4) << c.wet << " " << c.size;
        }
        EXPECT_EQ (longer, c.longer) << c.wet << " " << c.size;
    }
    float size;
    bool longer;
    EXPECT_NEAR (srReverbLevel (50, 10, size, longer), 0.006f, 0.0005f);
    EXPECT_LT (srReverbLevel (45, 10, size, longer), 0.005f);
    EXPECT_NEAR (srReverbLevel (50, 90, size, longer), 0.58f, 0.005f);

    // Size 50: slope 9.3 lies between the engine's 7.1 and 11.0, and the engine's tail there is matched.
    const float level50 = srReverbLevel (50, 50, size, longer);
    // The engine's slope is 7.1 at size 0.97 and 11.0 at 0.9, so 9.3 falls at 0.97 - 2.2 / 3.9 *
    // 0.07 = 0.9305.
    const float size50 = 0.97f + (9.3f - 7.1f) / 3.9f * (0.9f - 0.97f);
    EXPECT_NEAR (size, size50, 1e-4);
    // The engine's tail rises from -15.1 dB at size 0.9 to -13.3 dB at 0.97, which gives about
    // -14.3 dB here and a level of 0.5 * 10^(1.015 / 20) = 0.562.
    const float engineTail = -15.1f + (size50 - 0.9f) / 0.07f * 1.8f;
    EXPECT_NEAR (level50, 0.5f * std::pow (10.0f, (-13.3f - engineTail) / 20), 1e-4);

    for (float bad : { notANumber, inf, -inf })
    {
        const float a = srReverbLevel (bad, 50, size, longer), b = srReverbLevel (50, bad, size, longer);
        EXPECT_TRUE (std::isfinite (a) && std::isfinite (b) && std::isfinite (size)) << bad;
    }
}

TEST (SerumReverb, TheStrongestReverbDecides)
{
    SrEffects fx;
    fx.addReverb (0.3f, 0.9f);
    fx.addReverb (0.2f, 1.0f);
    EXPECT_FLOAT_EQ (fx.reverb, 0.3f);
    // The size belongs to the winning reverb: the weaker one has the larger size, and it must not
    // leak through.
    EXPECT_FLOAT_EQ (fx.reverbSize, 0.9f);
    // A stronger reverb replaces both values, and its level is capped at 1.
    fx.addReverb (1.4f, 1.0f);
    EXPECT_FLOAT_EQ (fx.reverb, 1.0f);
    EXPECT_FLOAT_EQ (fx.reverbSize, 1.0f);
}

namespace
{
// The free time knob that gives `ms` milliseconds (between 0.1 and 0.2 of the knob).
double freeKnob (double ms) { return 0.1 + (ms - 97) / 102 * 0.1; }
} // namespace

TEST (SerumDelay, DefaultSettings)
{
    const auto d = srDelayFromKnobs ({}, 0, 0);
    EXPECT_NEAR (d.level, 0.233f, 0.0005f);
    EXPECT_NEAR (d.level, std::pow (10.0f, -12.65f / 20), 1e-4);
    EXPECT_EQ (d.syncL, 4);
    EXPECT_EQ (d.syncR, 4);
    EXPECT_EQ (d.syncRepeat, 0);
    EXPECT_FLOAT_EQ (d.fineL, 1);
    EXPECT_FLOAT_EQ (d.fineR, 1);
    EXPECT_FLOAT_EQ (d.time, 0.5f);
    // The wanted feedback of 0.4 is divided by 0.92 before it is stored, giving 0.435.
    EXPECT_NEAR (d.feedback, 0.4f / 0.92f, 1e-5);
    EXPECT_FALSE (d.pingPong);
    EXPECT_TRUE (d.notes.texts.isEmpty());
    // This filter setting costs no level, unlike the narrow bands tested further down.
    EXPECT_DOUBLE_EQ (srDelayFilterDb (800, 6.75), 0);

    Patch p;
    SrEffects fx;
    NoteList notes;
    fx.addDelay (d, notes);
    srWriteEffects (p, fx);
    // The patch stores the time as its place in the range 0.05 to 1.5 s: (0.5 - 0.05) / 1.45 =
    // 0.31.
    EXPECT_NEAR (value (p, "fx_delay_time"), 0.31f, 0.001f);
    EXPECT_EQ (value (p, "fx_delay_sync"), 4);
    EXPECT_EQ (value (p, "fx_delay_sync_r"), 4);
    EXPECT_EQ (value (p, "fx_wet"), 1);
    EXPECT_NEAR (value (p, "fx_delay"), 0.233f, 0.0005f);
}

TEST (SerumDelay, WorkedExamples)
{
    struct Case
    {
        const char* what;
        SrDelayKnobs knobs;
        float level; // < 0: not checked
        // Sync 0 means a free time, 4 is one beat and 3 two beats.
        int syncL, syncR, syncRepeat;
        // The fine values multiply the note value, or the base time when the delay is free: 150 ms
        // against 100 ms gives 1.5 on the right.
        float fineL, fineR;
        bool pingPong;
        std::vector<const char*> notes;
    };
    SrDelayKnobs longKnob;
    longKnob.timeL = longKnob.timeR = 1;
    SrDelayKnobs comb;
    comb.beatSync = 0;
    comb.timeL = comb.timeR = 0.02;
    SrDelayKnobs freePingPong;
    freePingPong.beatSync = 0;
    freePingPong.mode = 1;
    freePingPong.timeL = freeKnob (100);
    freePingPong.timeR = freeKnob (150);
    // The copy keeps the free timing and the 100 ms on the left; only the mode and the right time
    // change.
    SrDelayKnobs freeStereo = freePingPong;
    freeStereo.mode = 0;
    freeStereo.timeR = freeStereo.timeL;
    SrDelayKnobs tap;
    tap.mode = 2;
    SrDelayKnobs syncedPingPong;
    syncedPingPong.mode = 1;
    SrDelayKnobs loud;
    loud.wet = 80;
    SrDelayKnobs dry;
    dry.wet = 0.1;

    const float plain = std::pow (10.0f, -12.65f / 20);
    const Case cases[] = {
        { "64 beats", longKnob, plain, 1, 1, 0, 2, 2, false, { "delay time outside Tonewarden's range (note value x 0.5..2) - clipped" } },
        { "0 ms", comb, 0, 0, 0, 0, 1, 1, false, { "delay shorter than 25 ms (comb) not mapped" } },
        { "free ping-pong", freePingPong, plain / std::sqrt (2.0f), 0, 0, 0, 1, 1.5f, true, { "free ping-pong: right echo one feedback hop quieter" } },
        { "free stereo", freeStereo, plain, 0, 0, 0, 1, 1 / 0.66f, false, {} },
        { "tap", tap, 0, 0, 0, 0, 1, 1, false, { "delay mode Tap->Delay: no echo in the original (measured) - not mapped" } },
        // Left and right one beat each: right and repeat every two beats.
        { "synced ping-pong", syncedPingPong, plain, 4, 3, 3, 1, 1, false, {} },
        { "louder than dry", loud, 1, 4, 4, 0, 1, 1, false, { "delay louder than the dry signal - dry level not reduced" } },
        { "wet 0.1", dry, 0, 0, 0, 0, 1, 1, false, {} },
    };
    for (const auto& c : cases)
    {
        // The last two arguments are the resting offsets on wet and feedback, left at 0 here.
        const auto d = srDelayFromKnobs (c.knobs, 0, 0);
        if (c.level >= 0)
        {
            EXPECT_NEAR (d.level, c.level, 1e-3) << c.what;
        }
        EXPECT_EQ (d.syncL, c.syncL) << c.what;
        EXPECT_EQ (d.syncR, c.syncR) << c.what;
        EXPECT_EQ (d.syncRepeat, c.syncRepeat) << c.what;
        EXPECT_NEAR (d.fineL, c.fineL, 1e-3) << c.what;
        EXPECT_NEAR (d.fineR, c.fineR, 1e-3) << c.what;
        EXPECT_EQ (d.pingPong, c.pingPong) << c.what;
        juce::StringArray expected;
        for (auto* n : c.notes)
            expected.add (n);
        EXPECT_EQ (d.notes.texts, expected) << c.what;
    }

    // Free times: 100 ms left, feedback carried over to the realised right time.
    const auto d = srDelayFromKnobs (freeStereo, 0, 0);
    EXPECT_NEAR (d.time, 0.1f, 1e-4);
    // This is the geometric mean of the left time and the realised right time. The 0.66 and its
    // inverse cancel, so it is 0.1 s and the feedback stays at 0.4 before the division by 0.92.
    const double mean = std::sqrt (0.1 * 0.66 * (1 / 0.66) * 0.1);
    EXPECT_NEAR (d.feedback, std::pow (0.4, mean / 0.1) / 0.92, 1e-4);
    const auto pp = srDelayFromKnobs (freePingPong, 0, 0);
    // The exponent is 0.5 in this case, so the stored feedback is higher: 0.632 / 0.92 = 0.687.
    EXPECT_NEAR (pp.feedback, std::sqrt (0.4) / 0.92, 1e-4);
}

TEST (SerumDelay, RestingOffsetsAndFilterLoss)
{
    // A resting offset of -0.3 on the wet leaves 2 %: quieter than the 5 % echo by the log rule.
    const auto quiet = srDelayFromKnobs ({}, -0.3f, 0);
    // At 5 % the echo lies at -44 dB; 2 % is 7.96 dB lower, which gives a level of about 0.0025.
    EXPECT_NEAR (quiet.level, std::pow (10.0f, (20 * std::log10 (2.0f / 5) - 44) / 20), 1e-5);
    // A larger negative offset takes the wet below zero, which must end in silence and not in a
    // negative level.
    EXPECT_FLOAT_EQ (srDelayFromKnobs ({}, -0.4f, 0).level, 0);
    EXPECT_FLOAT_EQ (srDelayFromKnobs ({}, 0, -0.4f).feedback, 0);

    // The band filter: table corners, clamped axes, never a gain.
    EXPECT_NEAR (srDelayFilterDb (100, 0.75), -8.7 + 6, 1e-6);
    EXPECT_NEAR (srDelayFilterDb (12000, 0.75), -26.1 + 6, 1e-6);
    EXPECT_NEAR (srDelayFilterDb (50000, 0.1), -26.1 + 6, 1e-6);
    // The frequency axis is interpolated on a log scale, so the geometric mean, 141 Hz, lies
    // halfway between the entries for 100 and 200 Hz. The next check shows the bandwidth axis at
    // its midpoint.
    EXPECT_NEAR (srDelayFilterDb (std::sqrt (100.0 * 200.0), 0.75), (-8.7 - 10.3) / 2 + 6, 1e-5);
    EXPECT_NEAR (srDelayFilterDb (4000, 4.25), (-11.8 - 8.1) / 2 + 6, 1e-5);
    EXPECT_DOUBLE_EQ (srDelayFilterDb (100, 6.75), 0.0);
    SrDelayKnobs narrow;
    narrow.frequency = 12000;
    narrow.bandwidth = 0.75;
    // The filter loss is added in dB to the plain echo: -12.65 - 20.1 = -32.75 dB, a level of
    // about 0.023.
    EXPECT_NEAR (srDelayFromKnobs (narrow, 0, 0).level, std::pow (10.0f, (-12.65f - 20.1f) / 20), 1e-4);
}

TEST (SerumDelay, UnusableNumbersGiveFiniteInRangeValues)
{
    const double bad[] = { std::nan (""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 1e6, -1e6 };
    for (double v : bad)
        for (int field = 0; field < 11; ++field)
            for (double sync : { 0.0, 1.0 })
                for (double mode : { 0.0, 1.0 })
                {
                    SrDelayKnobs k;
                    k.beatSync = sync;
                    k.mode = mode;
                    // The pointers let the loop spoil one knob at a time. The bad value is written
                    // after sync and mode are set, so it also replaces those two when their turn
                    // comes.
                    double* fields[] = { &k.wet, &k.mode, &k.frequency, &k.bandwidth, &k.timeL, &k.timeR, &k.link,
                                         &k.offsetL, &k.offsetR, &k.feedback, &k.beatSync };
                    *fields[field] = v;
                    const auto d = srDelayFromKnobs (k, 0, 0);
                    Patch p;
                    SrEffects fx;
                    NoteList notes;
                    fx.addDelay (d, notes);
                    srWriteEffects (p, fx);
                    for (const auto& [id, x] : p.params)
                        EXPECT_TRUE (std::isfinite (x)) << id << " field " << field << " = " << v;
                    EXPECT_GE (d.level, 0);
                    EXPECT_LE (d.level, 1);
                    EXPECT_GE (d.feedback, 0);
                    EXPECT_LE (d.feedback, 1);
                    EXPECT_GE (d.fineL, 0.5f);
                    EXPECT_LE (d.fineR, 2);
                    EXPECT_GE (d.syncL, 0);
                    EXPECT_LE (d.syncR, 18);
                    EXPECT_GE (d.time, 0.05f);
                    EXPECT_LE (d.time, 1.5f);
                }
}

TEST (SerumEffectsWrite, CondensedEffectsAndWet)
{
    Patch p;
    SrEffects fx;
    srWriteEffects (p, fx);
    // With no effect active the wet is 0 and the reverb is left out of the patch altogether.
    EXPECT_EQ (value (p, "fx_wet"), 0);
    EXPECT_FALSE (p.params.count ("fx_reverb"));

    fx.chorus = std::max (30.0f, 80.0f) / 200;
    fx.drive = 1.3f;
    fx.addReverb (0.0049f, 0.5f);
    srWriteEffects (p, fx);
    EXPECT_FLOAT_EQ (value (p, "fx_chorus"), 0.4f);
    EXPECT_FLOAT_EQ (value (p, "fx_chorus_rate"), 0.45f);
    EXPECT_FLOAT_EQ (value (p, "fx_chorus_depth"), 0.5f);
    EXPECT_FLOAT_EQ (value (p, "fx_drive"), 1);
    EXPECT_FALSE (p.params.count ("fx_reverb")) << "a reverb at 0.0049 is not written";
    EXPECT_EQ (value (p, "fx_wet"), 1);

    // Of two delays the louder wins, and on equal levels the earlier stays; notes of both are kept.
    SrEffects two;
    NoteList notes;
    SrDelayKnobs a, b;
    b.mode = 1;
    two.addDelay (srDelayFromKnobs (a, 0, 0), notes);
    two.addDelay (srDelayFromKnobs (b, 0, 0), notes);
    // Both delays have the same wet and so the same level; sync 4 on the right shows that the
    // first one stayed. At wet 50 the second is louder, and its 3 appears.
    EXPECT_EQ (two.delay.syncR, 4);
    b.wet = 50;
    two.addDelay (srDelayFromKnobs (b, 0, 0), notes);
    EXPECT_EQ (two.delay.syncR, 3);
}

TEST (SerumCompressor, MultibandNarrowsTheEnvelopes)
{
    // Each run starts from a patch holding just these five parameters and checks the note itself,
    // so it is expected even when the filter part stays untouched.
    auto run = [] (float ampSustain, float semis, float fenvSustain, float mod1Dst)
    {
        Patch p;
        p.set ("amp_sustain", ampSustain);
        p.set ("filter_env_semis", semis);
        p.set ("fenv_sustain", fenvSustain);
        p.set ("filter_cutoff", 1000);
        p.set ("mod1_dst", mod1Dst);
        NoteList notes;
        srMultibandCompressor (p, notes);
        EXPECT_EQ (notes.texts.joinIntoString ("; "), "multiband compressor approximated (envelope range halved)");
        return p;
    };
    auto p = run (0.25f, 48, 0.5f, 0);
    // Halving the range in dB is a square root on the level: sqrt (0.25) = 0.5.
    EXPECT_FLOAT_EQ (value (p, "amp_sustain"), 0.5f);
    // The cutoff rises by half the sweep times the share above the sustain: 48 / 2 * (1 - 0.5) =
    // 12 semitones, from 1000 to 2000 Hz.
    EXPECT_NEAR (value (p, "filter_cutoff"), 2000, 0.01);
    EXPECT_FLOAT_EQ (value (p, "filter_env_semis"), 24);

    p = run (0.25f, 48, 0.5f, 3); // the filter envelope drives pitch
    EXPECT_FLOAT_EQ (value (p, "amp_sustain"), 0.5f);
    // Halving the sweep would also change the pitch movement, so cutoff and sweep both stay while
    // the amp sustain is still raised.
    EXPECT_EQ (value (p, "filter_cutoff"), 1000);
    EXPECT_EQ (value (p, "filter_env_semis"), 48);

    p = run (0.25f, -24, 0, 0); // a falling sweep stays
    EXPECT_EQ (value (p, "filter_env_semis"), -24);

    p = run (notANumber, 96, 0, 0);
    EXPECT_TRUE (std::isfinite (value (p, "amp_sustain")));
    // With sustain 0 the whole half sweep counts: 48 semitones, a factor of 16.
    EXPECT_NEAR (value (p, "filter_cutoff"), 16000, 0.1);
    p = run (1, 96, 0, 0);
    // The patch has already been through one pass, so its sweep is 48. The second pass raises the
    // cutoff by 24 semitones: 5000 * 4 = 20000 Hz.
    p.set ("filter_cutoff", 5000);
    NoteList notes;
    srMultibandCompressor (p, notes);
    EXPECT_EQ (value (p, "filter_cutoff"), 20000);
}
