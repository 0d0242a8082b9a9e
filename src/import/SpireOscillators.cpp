/*
 * Converts up to four Spire oscillators into rows of wave, level, pitch and shape and hands them
 * to the builder. Settings are first read into t.oscs, then fixed matrix offsets are added, then
 * active oscillators become rows, so the choice of wave sees the final shape and pitch. One shared
 * unison is picked from the rows, and levels are corrected for it before they are written.
 * Approximations are recorded in t.notes along the way. The stage needs t.modWheel and t.transpose
 * set beforehand.
 */
#include "import/ResponseTables.h"
#include "import/SpireTranslation.h"

namespace PresetImport
{
namespace
{
    constexpr Pt mixGain[] = { { 0.04f, 0 }, { 0.05f, 0.043f }, { 0.1f, 0.15f }, { 0.25f, 0.47f },
                               { 0.5f, 1 },  { 0.75f, 1.52f },  { 1, 2.03f } };
    constexpr Pt twoVoices[] = { { 0, 0 },        { 0.05f, 0.2f },  { 0.1f, 0.86f }, { 0.2f, 1.82f },
                                 { 0.3f, 2.83f }, { 0.4f, 3.79f },  { 0.5f, 4.79f }, { 0.6f, 6.77f },
                                 { 0.7f, 10.1f }, { 0.8f, 14.01f }, { 0.9f, 17.97f }, { 1, 49.5f } };
    // The three density tables pass through 1 at 0.5, so a centred density leaves the detune curve
    // unscaled.
    constexpr Pt fewVoices[] = { { 0, 4 },         { 0.1f, 3.38f },  { 0.25f, 2.48f }, { 0.4f, 1.59f }, { 0.45f, 1.3f },
                                 { 0.5f, 1 },      { 0.55f, 2.07f }, { 0.6f, 3.12f },  { 0.65f, 4.2f }, { 0.7f, 5.28f },
                                 { 0.75f, 6.34f }, { 0.8f, 5.18f },  { 0.9f, 2.86f },  { 1, 0.54f } };
    constexpr Pt manyVoices[] = { { 0, 1.92f },     { 0.1f, 1.6f },   { 0.25f, 1.12f }, { 0.4f, 0.96f }, { 0.45f, 0.98f },
                                  { 0.5f, 1 },      { 0.55f, 1.16f }, { 0.6f, 1.63f },  { 0.65f, 2.27f }, { 0.7f, 2.92f },
                                  { 0.75f, 3.57f }, { 0.8f, 2.91f },  { 0.9f, 1.85f },  { 1, 1.89f } };
    constexpr Pt twoVoiceDensity[] = { { 0, 1.26f }, { 0.5f, 1 }, { 1, 1.28f } };

    enum Wave { saw = 0, pulse = 1, triangle = 2, sine = 3, fold = 5, glass = 6, hollow = 7 };
}

float spireMixGain (float mix) { return lerpTable (mixGain, mix); }

float spireUnisonCents (int n, float det, float den)
{
    const float two = lerpTable (twoVoices, det);
    const float few = lerpTable (fewVoices, den), many = lerpTable (manyVoices, den);
    float density = many;
    if (n == 2)
        density = few * lerpTable (twoVoiceDensity, den);
    else if (n >= 3 && n <= 6)
    {
        // Voices 3 to 6 blend the two density curves in the logarithm, on the way to `many` at 7:
        // five voices at density 0 give sqrt (4 * 1.92), about 2.77.
        const float t = float (n - 3) / 4.0f;
        density = std::exp ((1 - t) * std::log (few) + t * std::log (many));
    }
    // Four voices with detune and density at 0.5 give 4.79 * 1.5 * 1, about 7.2 cents.
    return two * (1 + 0.25f * float (n - 2)) * density;
}

namespace Spire
{
namespace
{
    void readOscillator (Translation& t, int i)
    {
        auto& o = t.oscs[size_t (i - 1)];
        auto k = [i] (const char* suffix) { return key ("osc", i, suffix); };
        const float mix = t.value (key ("mix_osc", i, ""), i == 1 ? 0.5f : 0.0f);
        // A skipped oscillator keeps its defaults, so `active` stays false. With the mix keys
        // absent, oscillator 1 still sounds at 0.5 and the others drop out here.
        if (mix < 0.04f || t.value (k ("_mute"), 0.0f) >= 0.5f)
            return;
        o.active = true;
        const int typeCode = t.code (k ("_type"));
        o.type = std::clamp (typeCode, 0, 6);
        o.ctrlA = t.value (k ("_ctrlA"), 0.0f);
        o.level = 0.45f * spireMixGain (mix);

        const float f = std::clamp (2.0f * (t.value (k ("_fine"), 0.5f) - 0.5f), -1.0f, 1.0f);
        // The fifth power keeps the knob fine near its centre: f = 0.5 gives about 20.2 cents, f =
        // 1 gives 99.
        const float fineCents = (f < 0 ? -1.0f : 1.0f) * 62.5f * std::pow (std::abs (f), 5.0f) + 36.5f * f;
        o.pitch = float (roundHalfEven (22.0 * t.value (k ("_note"), 0.5f) - 11.0)
                         + 12 * roundHalfEven (8.0 * t.value (k ("_oct"), 0.5f) - 4.0))
                  + fineCents / 100.0f + t.transpose;

        // The stored code counts extra voices: 0 is one voice, 8 or more is nine.
        o.voices = std::min (t.code (k ("_ucnt")), 8) + 1;
        o.detuneCents = o.voices >= 2 ? spireUnisonCents (o.voices, t.value (k ("_udet"), 0.5f), t.value (k ("_uden"), 0.5f)) : 0.0f;
        o.width = t.value (k ("_uwid"), 0.0f);
        o.wtMix = t.value (k ("_wtmix"), 0.0f);
        o.wave = t.code (k ("_wave"));

        if (t.value (k ("_key"), 1.0f) < 0.5f)
            t.notes.add ("fixed-pitch oscillator played from the key");
        if (t.code (k ("_uoct")) != 0 && o.voices >= 2)
            t.notes.add ("unison octave mode not mapped");
        // Noise gets no row of its own: its level joins the shared noise sum and the oscillator is
        // switched off, which keeps it out of the later loops.
        if (typeCode == 1)
        {
            t.noise += 0.33f * o.level;
            if (o.ctrlA < 0.7f)
                t.notes.add ("noise colour not mapped");
            o.active = false;
        }
    }

    void staticModulation (Translation& t, int i)
    {
        auto& o = t.oscs[size_t (i - 1)];
        // Matrix targets are spaced by ten per oscillator: pitch is 5, 15, 25, 35 and shape is 6,
        // 16, 26, 36.
        o.pitch += t.route (10 * i - 5, Depth::pitch).staticOffset;
        const float s = t.route (10 * i - 4, Depth::shape).staticOffset;
        if (std::abs (s) > 0.01f)
        {
            o.ctrlA = std::clamp (o.ctrlA + s, 0.0f, 1.0f);
            t.notes.add ("static CtrlA modulation added to the shape");
        }
    }

    // On false, `wave` and `shape` are left as they were, which lets rowFor go on to its saw and
    // pulse choice.
    bool spireWavetableWave (int index, int& wave, float& shape)
    {
        switch (index)
        {
            case 0: wave = sine; shape = 0.5f; return true;
            case 1: wave = triangle; shape = 0.5f; return true;
            case 3: case 8: case 9: case 14: wave = sine; shape = 0.3f; return true;
            case 4: case 7: case 22: wave = sine; shape = 0.8f; return true;
            default: return false;
        }
    }

    Row rowFor (Translation& t, const Osc& o, int i)
    {
        const float c = o.ctrlA;
        Row r { saw, o.level, o.pitch, 0.5f, i };
        float factor = 1;
        switch (o.type)
        {
            case 0:
                if (o.wtMix >= 0.85f && spireWavetableWave (o.wave, r.wave, r.shape))
                {
                    t.notes.add ("wavetable approximated with the nearest Tonewarden wave");
                    break;
                }
                r.wave = c >= 0.6f ? pulse : saw;
                if (r.wave == saw && c > 0.05f)
                    t.notes.add ("classic saw/square morph approximated");
                if (o.wtMix > 0.05f)
                    t.notes.add ("wavetable mix not mapped");
                break;
            case 2:
                factor = 1.6f;
                // The fold shape runs from 0.3 at c = 0.05 to 1 at c = 0.3, where glass takes
                // over.
                if (c < 0.05f) r.wave = sine;
                else if (c < 0.3f) { r.wave = fold; r.shape = 0.3f + 2.8f * (c - 0.05f); }
                else { r.wave = glass; r.shape = c < 0.5f ? 0.5f : 1.0f; }
                if (c >= 0.05f)
                    t.notes.add ("FM oscillator approximated");
                break;
            case 3:
                r.wave = pulse;
                r.shape = 0.05f;
                t.notes.add ("AM/sync oscillator approximated");
                break;
            case 4:
                // The pulse shape falls from 0.5 at c = 0.5 to 0.05 at c = 1; below 0.5 the row
                // stays a saw.
                if (c >= 0.5f) { r.wave = pulse; r.shape = std::max (0.5f - 0.9f * (c - 0.5f), 0.05f); }
                break;
            case 5:
                factor = 1.6f;
                // Clamping holds the fold shape at 0 until c is about 0.13; it approaches 1
                // towards c = 0.7.
                if (c < 0.05f) r.wave = sine;
                else if (c < 0.7f) { r.wave = fold; r.shape = std::clamp (0.3f + 1.75f * (c - 0.3f), 0.0f, 1.0f); }
                else { r.wave = glass; r.shape = c < 0.85f ? 0.5f : 1.0f; }
                if (c >= 0.05f)
                    t.notes.add ("hard-FM oscillator approximated");
                break;
            default:
                r.wave = hollow;
                t.notes.add ("vowel oscillator approximated");
                break;
        }
        r.level *= factor;
        return r;
    }

    struct UnisonChoice
    {
        int voices = 1;
        float detune = 0, spread = 0;
    };

    // The loudest unison oscillator sets the one global unison; every unison row is levelled for it.
    bool chooseUnison (Translation& t, UnisonChoice& u)
    {
        const Row* chosen = nullptr;
        // With equal levels the lower-numbered oscillator wins, since the rows are in oscillator
        // order.
        for (const auto& r : t.rows)
            if (t.oscs[size_t (r.osc - 1)].voices >= 2 && (chosen == nullptr || r.level > chosen->level))
                chosen = &r;
        t.rowUnison.assign (t.rows.size(), false);
        if (chosen == nullptr)
            return false;

        const auto& o = t.oscs[size_t (chosen->osc - 1)];
        u.voices = std::min (o.voices, 8);
        if (o.voices == 9)
            t.notes.add ("unison reduced from 9 to 8 voices");
        // Cents become a frequency ratio minus one: 12 cents give about 0.007.
        u.detune = std::exp2 (o.detuneCents / 1200.0f) - 1.0f;
        u.spread = o.width;
        for (const auto& r : t.rows)
            if (r.osc != chosen->osc && t.oscs[size_t (r.osc - 1)].voices != o.voices)
                t.notes.add ("unison per oscillator approximated (global unison)");

        // Takes back the decibels the table lists for this voice count; an entry of 6 dB would
        // roughly halve the level.
        const float g = std::pow (10.0f, -lerpTable (cwUnisonLevelDb, float (u.voices)) / 20.0f);
        // Noise takes part in both the peak search and the division, so its balance with the rows
        // survives.
        float loudest = t.noise;
        for (size_t k = 0; k < t.rows.size(); ++k)
        {
            if (t.oscs[size_t (t.rows[k].osc - 1)].voices >= 2)
            {
                t.rows[k].level *= g;
                t.rowUnison[k] = true;
            }
            loudest = std::max (loudest, t.rows[k].level);
        }
        if (loudest > 1)
        {
            for (auto& r : t.rows)
                r.level /= loudest;
            t.noise /= loudest;
        }
        return true;
    }
}

float foldPitch (float p)
{
    // A pitch of 30 becomes 18. The limit of 24.5 lets the later rounding to whole semitones stay
    // within +-24, with up to 50 cents left over.
    while (p > 24.5f)
        p -= 12;
    while (p < -24.5f)
        p += 12;
    return p;
}

void oscillators (Translation& t)
{
    for (int i = 1; i <= 4; ++i)
        readOscillator (t, i);
    for (int i = 1; i <= 4; ++i)
        if (t.oscs[size_t (i - 1)].active)
            staticModulation (t, i);
    // Rows are packed: with oscillator 1 muted, oscillator 2 becomes row 0 and is written as
    // oscillator 1. Row::osc keeps the original number.
    for (int i = 1; i <= 4; ++i)
        if (t.oscs[size_t (i - 1)].active)
            t.rows.push_back (rowFor (t, t.oscs[size_t (i - 1)], i));

    UnisonChoice u;
    const bool unison = chooseUnison (t, u);

    for (size_t k = 0; k < t.rows.size(); ++k)
    {
        const auto& r = t.rows[k];
        const float p = foldPitch (r.pitch);
        if (std::abs (p - r.pitch) > 0.1f)
            t.notes.add ("pitch beyond +-24 folded");
        const int tune = roundHalfEven (p);
        t.builder.osc (int (k + 1), r.wave, std::clamp (r.level, 0.0f, 1.0f), tune, 100.0f * (p - float (tune)), r.shape);
    }
    t.builder.unison (u.voices, u.detune, u.spread);
    t.set ("unison_free", 1);
    // Without a unison oscillator all four switches go to 1 while `u` is still at one voice;
    // otherwise unused slots and single-voice rows get 0.
    for (size_t k = 0; k < 4; ++k)
        t.set ("osc" + juce::String (int (k + 1)) + "_unison", ! unison || (k < t.rows.size() && t.rowUnison[k]) ? 1.0f : 0.0f);
    t.set ("noise_level", std::clamp (t.noise, 0.0f, 1.0f));
}
}
}
