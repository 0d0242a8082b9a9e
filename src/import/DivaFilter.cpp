/*
 * Converts Diva's envelope, filter and high-pass settings into builder parameters by interpolating
 * response tables and then choosing the target filter whose curve comes closest. The functions
 * pass results along in the shared Translation, so order matters. translateFilterSources picks the
 * filter envelope and its depth, translateEnvelopes writes both envelopes from that choice, and
 * translateFilter derives cutoff, resonance, type and sound level. translateHighPass comes last
 * because it reads those results and the written fenv_sustain.
 */
#include "import/DivaTranslation.h"

#include "import/ImportMath.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
using KnobRow = std::array<float, 11>; // values at knob 0, 10, ..., 100

// One row per envelope Model 0, 1 and 2, in seconds. divaEnvelope holds the model to that range
// before it indexes these tables.
constexpr KnobRow attack90[] = { { 0.002f, 0.01f, 0.01f, 0.03f, 0.11f, 0.34f, 0.86f, 1.76f, 2.45f, 2.75f, 2.88f },
                                 { 0.002f, 0.01f, 0.03f, 0.17f, 0.73f, 1.93f, 2.92f, 3.22f, 3.22f, 3.35f, 3.35f },
                                 { 0.005f, 0.01f, 0.03f, 0.07f, 0.19f, 0.47f, 1.16f, 2.88f, 6.7f, 13.0f, 13.4f } };
constexpr KnobRow decay20[] = { { 0.01f, 0.03f, 0.11f, 0.46f, 1.88f, 6.67f, 15, 15, 15, 15, 15 },
                                { 0.01f, 0.01f, 0.04f, 0.13f, 0.46f, 1.58f, 4.28f, 7.85f, 9.91f, 10.7f, 10.9f },
                                { 0.01f, 0.01f, 0.02f, 0.08f, 0.32f, 1.39f, 5.08f, 11.7f, 15, 15, 15 } };
constexpr KnobRow release20[] = { { 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f },
                                  { 0.01f, 0.01f, 0.03f, 0.12f, 0.45f, 1.57f, 4.3f, 7.84f, 9.99f, 10.7f, 11.0f },
                                  { 0.01f, 0.01f, 0.02f, 0.07f, 0.31f, 1.4f, 5.16f, 11.9f, 15, 15, 15 } };
// The two M0 rows replace row 0 when a Model 0 envelope drives the filter.
constexpr KnobRow filterAttack90M0 { 0.002f, 0.005f, 0.01f, 0.05f, 0.25f, 0.525f, 1.4f, 2.8f, 3.5f, 3.6f, 3.7f };
constexpr KnobRow filterDecay10M0 { 0.01f, 0.01f, 0.03f, 0.1f, 0.35f, 1.375f, 6.5f, 12, 15, 15, 15 };

// Level in dB at six knob positions, one row per model. The first point is knob 10, so
// divaEnvelope needs its own rule below that.
constexpr ResponsePoint sustainDb[3][6] = {
    { { 10, -15.2f }, { 25, -7 }, { 50, -2 }, { 75, -0.1f }, { 90, 0 }, { 100, 0 } },
    { { 10, -19.7f }, { 25, -11.1f }, { 50, -5.1f }, { 75, -1.9f }, { 90, -0.7f }, { 100, 0 } },
    { { 10, -25.6f }, { 25, -12.5f }, { 50, -5.5f }, { 75, -2.1f }, { 90, -0.7f }, { 100, 0 } },
};
// Unlike sustainDb this holds linear levels, and it serves only Model 2 envelopes on the filter.
constexpr ResponsePoint filterSustain[] = { { 0, 0 }, { 10, 0.045f }, { 25, 0.204f }, { 50, 0.469f }, { 75, 0.735f }, { 100, 1 } };

// Times between knob positions follow a log scale. The knob is finite and held in range before it
// becomes an index.
float logLerp (float knob, const KnobRow& row)
{
    const float u = knob >= 0.0f ? std::min (knob, 100.0f) / 10.0f : 0.0f;
    // Knob 100 gives u = 10. Capping i at 9 keeps row[i + 1] on the last entry, and the fraction
    // then becomes 1.
    const int i = std::min ((int) u, 9);
    const float a = std::log (std::max (row[(size_t) i], 0.001f)), b = std::log (std::max (row[(size_t) i + 1], 0.001f));
    // Halfway between two entries gives their geometric mean: knob 45 on the first attack row lies
    // between 0.11 and 0.34 and yields about 0.193.
    return std::exp (a + (b - a) * (u - (float) i));
}

// Semitones subtracted from the Diva frequency. This table and the next three are indexed by
// filterIndex, 0 to 6, so a new filter needs an entry in each.
constexpr float freqOffset[] = { 12, 13.5f, 13, 13.7f, 12.7f, 13.7f, 13.5f };
// 1 lets translateFilter try the ladder at any resonance, 0 only once the peak reaches 2.5 dB.
constexpr int slope24[] = { 1, 0, 1, 1, 0, 0, 0 };
// Semitone corrections at resonance 0, 50 and 90, interpolated by resonanceTrim.
constexpr float trims[7][3] = { { 1.7f, -7.3f, 1.5f }, { 2.1f, 4, 10.8f },  { 0.4f, -5.4f, -2.8f }, { -2.8f, -7, 3.6f },
                                { -1.2f, -4.4f, -0.5f }, { 3.9f, -1.4f, 5.4f }, { 9.8f, -1.3f, -1.7f } };
// Columns are resonance 0, 25, 50, 75 and 90, and must match the x array in divaFilterAt. Each
// entry holds cutoff ratio, peak in dB and peak ratio, in that order.
constexpr DivaFilterResponse filterTable[7][5] = {
    { { 0.43f, 0.2f, 1 }, { 1, 2.5f, 0.61f }, { 1.23f, 8.3f, 0.86f }, { 1.34f, 16, 0.97f }, { 1.33f, 21.6f, 0.97f } },
    { { 0.68f, 0.1f, 1 }, { 1.59f, 5.8f, 0.75f }, { 2.02f, 13.1f, 0.94f }, { 2.24f, 21.1f, 1.06f }, { 2.3f, 26, 1.06f } },
    { { 0.46f, 0.1f, 1 }, { 1.06f, 2.4f, 0.65f }, { 1.31f, 7.8f, 0.92f }, { 1.45f, 15.1f, 1.03f }, { 1.49f, 21.8f, 1.03f } },
    { { 0.62f, 0.1f, 1 }, { 0.99f, 0.3f, 1 }, { 1.36f, 4.2f, 0.85f }, { 1.57f, 14.3f, 1.07f }, { 1.63f, 28, 1.07f } },
    { { 0.81f, 0, 1 }, { 1.1f, 0.1f, 1 }, { 1.39f, 2, 0.8f }, { 1.56f, 7, 1.01f }, { 1.61f, 13.8f, 1.01f } },
    { { 0.81f, 0.2f, 1 }, { 1.29f, 0.6f, 1 }, { 1.77f, 3, 0.76f }, { 2.02f, 9.8f, 1.07f }, { 2.18f, 17.5f, 1.07f } },
    { { 0.36f, 0.2f, 1 }, { 0.5f, 0.1f, 1 }, { 0.85f, 0, 1 }, { 1.45f, 2, 0.84f }, { 1.67f, 8.6f, 1.06f } },
};

// Semitones a wave's brightness adds to the cutoff, by OSC model; columns: pulse, triangle, sine,
// supersaw, fold, saw and the rest.
constexpr float brightness[5][6] = { { 7.7f, 3, 0, 5, 5, 5 },
                                     { 3.8f, 0, 0, 3, 3, 3 },
                                     { 4.7f, 3.2f, 3.2f, 3.2f, 3.2f, 3.2f },
                                     { 2.3f, 2.3f, 0, 2.3f, 2.3f, 2.3f },
                                     { 11, 3, 3, -4.7f, 10, 3 } };

constexpr float postHz[] = { 110, 140, 200, 360 };
constexpr ResponsePoint preHz[] = { { 30, 113 },   { 40, 127 },   { 50, 142 },   { 70, 254 },   { 80, 359 },
                                    { 90, 640 },   { 110, 1810 }, { 120, 3225 }, { 130, 5120 }, { 150, 11494 } };
constexpr ResponsePoint btHz[] = { { 30, 127 },  { 40, 142 },   { 60, 254 },   { 70, 403 },  { 80, 640 },
                                   { 100, 1810 }, { 110, 2874 }, { 120, 4561 }, { 140, 11494 } };

// The length is deduced from the array, so adding a point to a table needs no count changed
// elsewhere.
template <size_t N>
ResponseTable points (const ResponsePoint (&p)[N])
{
    return { p, N };
}

float clampHz (float hz)
{
    return clampValue (hz, 20.0f, 20000.0f);
}

// Reads the section chosen by translateFilterSources, so it must run after it. Vel 50 gives 0.575,
// and the result saturates at 1 from about Vel 87.
float velocityAmount (const diva::Translation& t)
{
    return clampValue (t.v (t.filterEnvSection, "Vel", 0.0f) / 100.0f * 1.15f, 0.0f, 1.0f);
}
} // namespace

DivaEnvelope divaEnvelope (const DivaSections& s, const char* section, bool forFilter)
{
    const int m = roundHalfEven (dv (s, section, "Model", 1.0f));
    const auto row = (size_t) juce::jlimit (0, 2, m);
    const bool filterModel0 = m <= 0 && forFilter;
    // Scales decay and release but not attack, which is divided by 0.9 for both uses.
    const float timeFactor = forFilter ? 0.87f : 10.0f / 9.0f;

    DivaEnvelope e;
    e.decay = logLerp (dv (s, section, "Dec", 50.0f), filterModel0 ? filterDecay10M0 : decay20[row]) * timeFactor;
    e.attack = logLerp (dv (s, section, "Atk", 0.0f), filterModel0 ? filterAttack90M0 : attack90[row]) / 0.9f;

    const float sus = dv (s, section, "Sus", 100.0f);
    if (forFilter)
    {
        // Models 0 and 1 are nearly linear, so knob 50 gives 0.49, while Model 2 reads 0.469 from
        // its table.
        e.sustain = m < 2 ? clampValue (sus / 100.0f * 0.98f, 0.0f, 1.0f) : lerpTable (points (filterSustain), sus);
    }
    else
    {
        const float level = juce::jlimit (0.0f, 100.0f, sus);
        const float y10 = sustainDb[row][0].y;
        // Below the first table point the amplitude, not the dB value, falls linearly so that knob
        // 0 is true silence. For Model 0, knob 5 gives half of -15.2 dB's 0.174, about 0.087, and
        // the two branches meet at knob 10.
        if (level < 10.0f)
            e.sustain = std::pow (10.0f, y10 / 20.0f) * level / 10.0f;
        else
        {
            const float db = level == 10.0f ? y10 : lerpTable (points (sustainDb[row]), level);
            e.sustain = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
        }
    }

    // Model 0 ignores the Rel knob: release either copies the decay, which already includes
    // timeFactor, or is a near-instant 0.01 s.
    if (m <= 0)
        e.release = dv (s, section, "RelOn", 0.0f) > 0.5f ? e.decay : 0.01f;
    else
        e.release = timeFactor * logLerp (dv (s, section, "Rel", 20.0f), release20[row]);
    return e;
}

// Interpolates linearly between resonance columns. Index 0 at resonance 60 lies 0.4 of the way
// from column 50 to 75, so its peak is 8.3 + 0.4 * 7.7 = 11.38 dB.
DivaFilterResponse divaFilterAt (int index, float res)
{
    const auto& row = filterTable[juce::jlimit (0, 6, index)];
    constexpr float x[] = { 0, 25, 50, 75, 90 };
    const float r = juce::jlimit (0.0f, 90.0f, res);
    const int j = r <= 25 ? 0 : r <= 50 ? 1 : r <= 75 ? 2 : 3;
    const float f = (r - x[j]) / (x[j + 1] - x[j]);
    const auto mixed = [&] (float DivaFilterResponse::*v) { return row[j].*v + f * (row[j + 1].*v - row[j].*v); };
    DivaFilterResponse out { mixed (&DivaFilterResponse::cutoffRatio), mixed (&DivaFilterResponse::peakDb),
                             mixed (&DivaFilterResponse::peakRatio) };
    // Past 90 only the peak keeps growing, at the slope of the last 15-unit step, while both
    // ratios stay at their values for 90. Index 0 at resonance 100 gives 21.6 + 10 / 15 * 5.6,
    // about 25.3 dB.
    if (res > 90.0f)
        out.peakDb += (res - 90.0f) / 15.0f * std::max (row[4].peakDb - row[3].peakDb, 0.0f);
    return out;
}

namespace diva
{
void translateFilterSources (Translation& t)
{
    const auto first = resolveDivaSource (t.sections, t.rounded ("VCF1", "FMSrc", 0.0f));
    const auto second = resolveDivaSource (t.sections, t.rounded ("VCF1", "FM2Src", 0.0f));
    // Both sources are weighted by their depths and summed into one set of env1, env2, velocity
    // and constant parts, so two slots using the same envelope add up or cancel.
    t.filterMod = first.scaled (t.v ("VCF1", "FMDpt", 0.0f)) + second.scaled (t.v ("VCF1", "FM2Dpt", 0.0f));
    const auto& m = t.filterMod;
    if (first.approximated || second.approximated)
        t.notes.add ("filter modulation source approximated");

    t.staticOffset = m.constant;
    // Without an envelope, a velocity part above 0.5 takes over the depth, and the cleared envFlag
    // tells translateEnvelopes to hold the envelope open. ENV2 is still named because later steps
    // read a section either way.
    if (m.env1 == 0 && m.env2 == 0)
    {
        t.filterEnvSection = "ENV2";
        const bool velocityOnly = std::abs (m.velocity) > 0.5f;
        t.envFlag = ! velocityOnly;
        t.envAmount = velocityOnly ? m.velocity : 0.0f;
        return;
    }
    t.envFlag = true;
    // Only one envelope can drive the filter, so the deeper one wins and a tie goes to ENV2. The
    // other is dropped, with a note if it exceeds 1 semitone.
    const bool useEnv1 = std::abs (m.env1) > std::abs (m.env2);
    t.filterEnvSection = useEnv1 ? "ENV1" : "ENV2";
    t.envAmount = useEnv1 ? m.env1 : m.env2;
    if (std::abs (useEnv1 ? m.env2 : m.env1) > 1.0f)
        t.notes.add ("second filter envelope not mapped");
    if (std::abs (m.velocity) > 0.5f)
    {
        // 0.787 is 100 / 127, so a velocity depth of 12 semitones adds about 9.4 to the cutoff.
        t.staticOffset += 0.787f * m.velocity;
        t.notes.add ("velocity part of the filter modulation fixed at velocity 100");
    }
}

void translateEnvelopes (Translation& t)
{
    // VCA 0 bypasses the ENV1 shape: the amplifier simply opens and closes with the note.
    if (t.rounded ("VCA1", "VCA", 1.0f) == 0)
        t.builder.env ("amp", 0.001f, 0.001f, 1.0f, 0.005f);
    else
    {
        const auto amp = divaEnvelope (t.sections, "ENV1", false);
        t.builder.env ("amp", amp.attack, amp.decay, amp.sustain, amp.release);
    }

    const auto fenv = divaEnvelope (t.sections, t.filterEnvSection, true);
    t.builder.env ("fenv", fenv.attack, fenv.decay, fenv.sustain, fenv.release);
    if (t.envFlag)
        t.set ("fenv_velocity", velocityAmount (t));
    else
    {
        // Velocity alone scales the depth: the envelope stays open while the note is held.
        t.builder.env ("fenv", 0.001f, 0.001f, 1.0f, 8.0f);
        t.set ("fenv_velocity", 1.0f);
    }

    t.ampMod = resolveDivaSource (t.sections, t.rounded ("VCA1", "ModSrc", 0.0f))
                   .scaled (t.v ("VCA1", "ModDpt", 0.0f) * 0.01f);
    // ENV1's own velocity and the VCA modulation share one parameter. Vel 50 with a velocity part
    // of 0.5 gives 0.5 + 0.15 = 0.65.
    t.set ("amp_velocity", clampValue (t.v ("ENV1", "Vel", 0.0f) / 100.0f + 0.3f * t.ampMod.velocity, 0.0f, 1.0f));
}

namespace
{
// Sets filterIndex, the row for the per-filter tables, and filterMode, where 0 is low-pass.
// shapeMixOffset is an extra cutoff shift in semitones that only the last model uses.
void chooseModel (Translation& t, float& shapeMixOffset)
{
    shapeMixOffset = 0;
    switch (juce::jlimit (0, 4, t.rounded ("VCF1", "Model", 0.0f)))
    {
        case 0: t.filterIndex = t.v ("VCF1", "LMode", 0.0f) > 0.5f ? 1 : 0; t.filterMode = 0; break;
        case 1: t.filterIndex = 2; t.filterMode = 0; break;
        case 2:
        {
            const int svf = t.rounded ("VCF1", "SvfMode", 0.0f);
            t.filterIndex = svf == 1 ? 4 : 3;
            t.filterMode = svf == 2 ? 2 : svf == 3 ? 1 : 0;
            break;
        }
        case 3: t.filterIndex = 5; t.filterMode = 0; break;
        default:
        {
            const float mix = t.v ("VCF1", "ShpMix", 0.0f);
            t.filterIndex = 6;
            t.filterMode = mix >= 67.0f ? 2 : 0;
            // The shift rises from 0 at mix 5 to 36 semitones at mix 20 and stays there, so mix
            // 12.5 gives 18.
            shapeMixOffset = 36.0f * juce::jlimit (0.0f, 1.0f, (mix - 5.0f) / 15.0f);
            if (mix >= 5.0f && mix <= 85.0f)
                t.notes.add ("Uhbie shape mix approximated");
            break;
        }
    }
}

float rowBrightness (const Translation& t)
{
    const auto& table = brightness[juce::jlimit (0, 4, t.rounded ("OSC", "Model", 0.0f))];
    float weighted = 0, levels = 0;
    for (const auto& row : t.rows)
    {
        const int column = row.wave == pulse ? 0 : row.wave == triangle ? 1 : row.wave == sine ? 2
                         : row.wave == supersaw ? 3 : row.wave == fold ? 4 : 5;
        weighted += table[column] * row.level;
        levels += row.level;
    }
    return levels > 0.0f ? weighted / levels : 0.0f;
}

float resonanceTrim (int index, float res)
{
    const float r = juce::jlimit (0.0f, 90.0f, res);
    const auto& trim = trims[index];
    return r <= 50.0f ? trim[0] + (trim[1] - trim[0]) * r / 50.0f : trim[1] + (r - 50.0f) * (trim[2] - trim[1]) / 40.0f;
}

// The ladder matched to the Diva response; false when the state-variable filter suits better.
bool tryLadder (Translation& t, float fc, float res, const DivaFilterResponse& d)
{
    // Finds the ladder resonance whose peak equals the Diva peak. From resonance 96 it goes to the
    // full 1.0, except for filter 2, which stays capped at 0.98 like lower settings.
    const float g = res >= 96.0f && t.filterIndex != 2 ? 1.0f : clampValue (lerpTableInverse (moogGain, d.peakDb), 0.1f, 0.98f);
    // The blend weight is 0 up to a 3 dB peak and 1 from 12 dB. At 7.5 dB the cutoff is the
    // geometric mean of fp and f3.
    const float b = clampValue ((d.peakDb - 3.0f) / 9.0f, 0.0f, 1.0f);
    const float f3 = fc * d.cutoffRatio / lerpTable (moogF3, g);
    const float fp = d.peakRatio * fc / lerpTable (moogPeak, g);
    // -3 dB match for a weak peak, peak-frequency match for a strong one, blended in between.
    const float c = std::exp (b * std::log (fp) + (1.0f - b) * std::log (f3));

    bool accepted;
    if (c > 18000.0f)
        accepted = d.peakDb >= 6.0f;
    else
    {
        // The factor is 1 at zero velocity sensitivity and 0.787 at full, the depth left at
        // velocity 100. Downward sweeps count as 0 because they cannot push the cutoff up.
        const float e = std::max ((1.0f - 0.213f * velocityAmount (t)) * t.envAmount, 0.0f);
        // A cutoff of 10000 Hz swept up 24 semitones lands exactly on 40000 and is still accepted.
        // A peak of 6 dB or more accepts the ladder regardless.
        accepted = std::exp2 (e / 12.0f) * c <= 40000.0f || d.peakDb >= 6.0f;
    }
    // Nothing in t has been changed yet, so the caller can go on to stateVariable.
    if (! accepted)
        return false;
    t.cutoff = clampHz (c);
    t.resonance = g;
    t.filterType = 1;
    return true;
}

void stateVariable (Translation& t, float fc, const DivaFilterResponse& d)
{
    // A peak under 0.05 dB counts as flat and gets 0.7071, the Q without a resonance bump.
    const float q = d.peakDb < 0.05f ? 0.7071f : clampValue (lerpTableInverse (svtGain, d.peakDb), 0.7071f, 1.2f);
    t.cutoff = clampHz (fc * d.cutoffRatio / lerpTable (svtF3, q));
    t.resonance = q;
    t.filterType = 0;
}

// A patch without oscillators plays its self-oscillating filter: a sine at the filter's pitch,
// with the filter envelope moving the pitch instead.
void rebuildSelfOscillation (Translation& t, float freq, float k)
{
    // 8.176 Hz is MIDI note 0, so the exponent counts semitones from there. The 8 Hz floor bounds
    // the logarithm below.
    const float hz = std::max (8.176f * std::exp2 ((freq + t.staticOffset - freqOffset[t.filterIndex] - 4.0f * k) / 12.0f), 8.0f);
    bool folded = false;
    const float s = foldPitch (12.0f * std::log2 (hz / 130.81f), folded);
    // The pitch is split into whole semitones and cents: 7.3 becomes 7 and +30 cents.
    const int n = roundHalfEven (s);
    t.builder.osc (1, sine, 0.8f, n, (s - (float) n) * 100.0f, 0.5f);
    // The low-pass is opened fully so that it does not dull the sine that replaces it.
    t.cutoff = 20000.0f;
    t.resonance = 0.7071f;
    t.filterMode = t.filterType = 0;
    t.notes.add ("no oscillator in the original (self-oscillating filter) - rebuilt with a sine");
    if (k < 0.5f)
        t.notes.add ("self-oscillation pitch follows the keyboard");

    if (std::abs (t.envAmount) > 0.5f)
    {
        // One modulation carries at most 12 semitones, so a second takes the remainder. A depth of
        // 20 becomes 12 + 8, while 30 becomes 12 + 12 and loses 6 with a note.
        const float a = juce::jlimit (-12.0f, 12.0f, t.envAmount);
        t.builder.mod (Corvelle::ModSource::filterEnv, Corvelle::ModDestination::pitch, a / 12.0f);
        const float rest = t.envAmount - a;
        if (std::abs (rest) > 0.5f)
        {
            const float b = juce::jlimit (-12.0f, 12.0f, rest);
            t.builder.mod (Corvelle::ModSource::filterEnv, Corvelle::ModDestination::pitch, b / 12.0f);
            if (std::abs (rest - b) > 0.5f)
                t.notes.add ("pitch sweep limited to 24 semitones");
        }
    }
}
} // namespace

void translateFilter (Translation& t)
{
    float shapeMixOffset = 0;
    chooseModel (t, shapeMixOffset);
    const float keyScale = t.v ("VCF1", "KeyScl", 0.0f);
    const float k = keyScale < 0.0f ? 0.0f : std::min (keyScale, 100.0f) / 100.0f;
    const float freq = t.v ("VCF1", "Freq", 150.0f), res = t.v ("VCF1", "Res", 0.0f);
    const bool lowPass = t.filterMode == 0;

    const float semis = (lowPass ? rowBrightness (t) : 0.0f) + freq + t.staticOffset + shapeMixOffset + 8.0f * k
                      - freqOffset[t.filterIndex];
    // Brightness and resonance trim apply to low-pass modes only. A total of 69 semitones gives
    // 440 Hz.
    const float fc = 8.176f * std::exp2 ((semis + (lowPass ? resonanceTrim (t.filterIndex, res) : 0.0f)) / 12.0f);
    const auto d = divaFilterAt (t.filterIndex, res);

    // Other modes always use the state-variable filter and take fc directly, without the -3 dB
    // matching.
    if (! lowPass)
    {
        t.cutoff = clampHz (fc);
        t.resonance = clampValue (lerpTableInverse (svtGain, d.peakDb), 0.7071f, 1.2f);
        t.filterType = 0;
    }
    else if (! ((slope24[t.filterIndex] == 1 || d.peakDb >= 2.5f) && tryLadder (t, fc, res, d)))
        stateVariable (t, fc, d);

    t.soundLevel = t.noiseLevel;
    for (const auto& row : t.rows)
        t.soundLevel += row.level;

    // Noise counts as sound, so a noise-only patch keeps its filter. The early return leaves key
    // tracking and envelope depth unset here, because the envelope now moves the pitch.
    if (t.soundLevel < 0.02f)
    {
        rebuildSelfOscillation (t, freq, k);
        t.set ("filter_cutoff", t.cutoff);
        t.set ("filter_res", t.resonance);
        t.set ("filter_mode", 0.0f);
        t.set ("filter_type", 0.0f);
        return;
    }
    t.set ("filter_cutoff", t.cutoff);
    t.set ("filter_res", t.resonance);
    t.set ("filter_mode", (float) t.filterMode);
    t.set ("filter_type", (float) t.filterType);
    t.set ("filter_keytrack", k);
    t.set ("filter_env_semis", clampValue (t.envAmount, -96.0f, 96.0f));
}

void translateHighPass (Translation& t)
{
    // OSC model 0 leaves hpf_cutoff as it was.
    if (t.rounded ("OSC", "Model", 0.0f) < 1)
        return;
    const int h = t.rounded ("HPF", "Model", 0.0f);
    const float freq = t.v ("HPF", "Freq", 30.0f);
    float hz = 60.0f;
    // checkLimit allows the note about the 5 kHz cap, and lower allows the cutoff to be pulled
    // beneath the low-pass.
    bool checkLimit = false, lower = true;
    if (h == 1)
    {
        const int p = t.rounded ("HPF", "PFreq", -1.0f);
        hz = p < 0 ? 20.0f : postHz[std::min (p, 3)];
        checkLimit = lower = p >= 0;
    }
    else if (h == 2)
    {
        // The end values equal 0.7 times the first and last table points, 113 and 11494, so the
        // curve has no jump at 30 or 150.
        hz = freq <= 30.0f ? 79.1f : freq > 150.0f ? 8045.8f : 0.7f * lerpTable (points (preHz), freq);
        checkLimit = freq > 30.0f;
    }
    else if (h == 3)
    {
        // Rev 1.5 and up reads the curve 20 knob units lower. The fixed ends are again the scaled
        // table ends, 0.12 * 127 = 15.24 and 0.12 * 11494 = 1379.28.
        const float x = t.v ("HPF", "Rev", 1.0f) >= 1.5f ? freq - 20.0f : freq;
        hz = x <= 30.0f ? 15.24f : x > 140.0f ? 1379.28f : 0.12f * lerpTable (points (btHz), x);
        checkLimit = x > 30.0f && x <= 140.0f;
        lower = x > 30.0f;
    }

    if (checkLimit && hz > 5000.0f)
        t.notes.add ("high-pass above 5 kHz limited");
    if (lower && t.soundLevel >= 0.02f && t.filterMode == 0 && hz > 20.0f)
    {
        // Keep the high-pass below the low-pass as it opens, so the two never cancel the sound.
        const float f3 = t.cutoff * lerpTable (t.filterType == 1 ? moogF3 : svtF3, t.resonance);
        // Estimates where the low-pass rests during sustain, counting at least 0.3 of the depth.
        // With f3 at 1000 Hz, sustain 0.5 and 24 semitones it opens to 2000 Hz, so the high-pass
        // may reach 1000.
        const float open = f3 * std::exp2 (std::max (0.3f, t.written ("fenv_sustain")) * std::max (t.envAmount, 0.0f) / 12.0f);
        if (hz > open / 2.0f)
        {
            hz = std::max (open / 2.0f, 20.0f);
            t.notes.add ("high-pass lowered below the low-pass");
        }
    }
    t.set ("hpf_cutoff", clampValue (hz, 20.0f, 5000.0f));
    if (h >= 2 && std::abs (t.v ("HPF", "FMDpt", 0.0f)) > 1.0f)
        t.notes.add ("high-pass modulation not mapped");
}
} // namespace diva
} // namespace PresetImport
