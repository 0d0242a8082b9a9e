/*
 * Derives the engine's amp and filter envelopes, its two LFOs and the averaged pitch modulation
 * from a source with four envelopes and four LFOs. envelopesAndLfos() runs its steps in a fixed
 * order: the strongest cutoff envelope is chosen first, and only when none qualifies may a pitch
 * envelope take the shared fenv slot. spireEnvelope() and spireLfo() convert whichever source was
 * picked into seconds, levels, Hz and note values. filterPlan() must have filled the cutoff sums
 * in t.filter beforehand, and filterSettings() must run afterwards because it reads the depth left
 * in t.dfe.
 */
#include "import/SpireTranslation.h"

namespace PresetImport
{
namespace
{
    constexpr Pt spireAttack90[] = { { 0, 0.01f }, { 0.05f, 0.03f }, { 0.1f, 0.035f }, { 0.2f, 0.075f },
                                     { 0.3f, 0.18f }, { 0.4f, 0.49f }, { 0.5f, 1.1f }, { 0.6f, 2.48f },
                                     { 0.7f, 5.165f }, { 0.8f, 11.4f }, { 0.9f, 25 }, { 1, 55 } };
    constexpr Pt spireDecay20[] = { { 0, 0.005f }, { 0.05f, 0.02f }, { 0.1f, 0.02f }, { 0.2f, 0.04f },
                                    { 0.3f, 0.1f }, { 0.4f, 0.21f }, { 0.5f, 0.5f }, { 0.6f, 1.09f },
                                    { 0.7f, 2.26f }, { 0.8f, 4.59f }, { 0.9f, 9.3f }, { 1, 18.9f } };
    constexpr Pt spireRelease20[] = { { 0, 0.005f }, { 0.05f, 0.01f }, { 0.1f, 0.02f }, { 0.2f, 0.04f },
                                      { 0.3f, 0.11f }, { 0.4f, 0.31f }, { 0.5f, 0.73f }, { 0.6f, 1.53f },
                                      { 0.7f, 3.35f }, { 0.8f, 6.83f }, { 0.9f, 13.9f }, { 1, 28 } };
    // Factors on the table times by curve knob: the same decay setting lasts 1.55 times as long at
    // 0, 1.98 times at 0.5 and is unchanged at 1.
    constexpr Pt spireDecayCurve[] = { { 0, 1.55f }, { 0.5f, 1.98f }, { 1, 1 } };
    constexpr Pt spireReleaseCurve[] = { { 0, 1 }, { 0.5f, 1.67f }, { 1, 0.44f } };
    constexpr Pt spireSustainGain[] = { { 0, -100 }, { 0.05f, -21.2f }, { 0.1f, -16.2f }, { 0.2f, -10.6f },
                                        { 0.25f, -9.5f }, { 0.3f, -6.3f }, { 0.4f, -5.6f }, { 0.5f, -3.5f },
                                        { 0.6f, -2.8f }, { 0.75f, -0.3f }, { 0.8f, 0 }, { 1, 0 } };
    // Holds log2 of the rate in Hz, so values between the points are interpolated in octaves. Knob
    // 0.5 holds 0.7, which is 1.62 Hz.
    constexpr Pt spireLfoHz[] = { { 0, -6.64f }, { 0.1f, -3.84f }, { 0.2f, -2.32f }, { 0.3f, -1.062f },
                                  { 0.4f, -0.007f }, { 0.5f, 0.7f }, { 0.6f, 1.343f }, { 0.7f, 2.132f },
                                  { 0.74f, 2.508f }, { 0.8f, 3.171f }, { 0.9f, 3.7f }, { 1, 4.32f } };
    constexpr int shapes[5] = { 0, 1, 3, 4, 2 }; // Sine, Triangle, Square, S&H, Saw
}

// Reduces envelope n to attack, decay, sustain and release. With filterUse the sustain stays a
// plain fraction and the decay depends on depth; otherwise the sustain becomes a linear gain and
// depth is ignored. Long times are not limited here, only noted.
SpireEnvelopeResult spireEnvelope (const SpireValues& values, int n, bool filterUse, NoteList& notes, float depth)
{
    auto v = [&] (const char* suffix, float fallback) { return spV (values, Spire::key ("env", n, suffix), fallback); };
    const float att = v ("_att", 0), decCurve = v ("_dec_crv", 1), relCurve = v ("_rel_crv", 0), dec = v ("_dec", 0);
    const float sus = v ("_sus", 1), slopeTime = v ("_slt", 0), slopeLevel = v ("_sll", 0), rel = v ("_rel", 0);

    const float a = spireTimeTable (spireAttack90, att);
    const float d0 = spireTimeTable (spireDecay20, dec);
    float decayTime = d0 * lerpTable (spireDecayCurve, decCurve);
    // d0 is the time for a fall of 20 dB, a factor of 10. Dividing by 2.3, the natural logarithm
    // of 10, gives the time constant, here lengthened by a fifth.
    float slope = 1.2f * d0 / 2.3f;
    float level = sus;
    if (slopeTime > 0.01f)
    {
        // The result has no slope stage, so the slope time is added to the decay and the level it
        // ends on replaces the sustain.
        const float extra = spireTimeTable (spireAttack90, slopeTime);
        notes.add ("envelope slope stage approximated");
        decayTime += extra;
        slope += extra / 2.3f;
        level = slopeLevel;
    }
    const float r = spireTimeTable (spireRelease20, rel) * lerpTable (spireReleaseCurve, relCurve);

    // The attack is measured to 90 %, so dividing by 0.9 gives the full ramp: knob 0.5 reads 1.1 s
    // and becomes 1.22 s.
    SpireEnvelopeResult e { a / 0.9f, 0, 0, r / 0.9f };
    if (filterUse)
    {
        const float k = std::clamp ((decCurve - 0.5f) * 2, 0.0f, 1.0f);
        const float s = std::clamp (level, 0.0f, 1.0f);
        // Number of time constants until the remaining sweep has shrunk to 6 units of depth
        // (semitones for the cutoff), with a minimum of about one. For s = 0 and depth 48, g is ln
        // 8 = 2.08; decay knob 0.5 has a slope of 0.26 s, so the decay is about 0.54 s at curve 1.
        // At curve 0.5 or below k is 0 and only the table time counts.
        const float g = std::log (std::max ((1 - s) * std::abs (depth) / 6, 2.718f));
        e.decay = k * slope * g + (1 - k) * decayTime / 0.9f;
        e.sustain = s;
    }
    else
    {
        e.decay = decayTime / 0.9f;
        // Level 0.5 reads -3.5 dB and becomes a gain of 0.67. Levels from 0.8 up give full gain,
        // and 0.001 or less gives exactly 0.
        const float gain = level <= 0.001f ? -100.0f : lerpTable (spireSustainGain, std::min (level, 1.0f));
        e.sustain = gain > -100 ? std::pow (10.0f, gain / 20) : 0.0f;
    }
    if (e.attack > 5 || e.decay > 5 || e.release > 8)
        notes.add ("envelope time beyond the Tonewarden range");
    return e;
}

namespace Spire
{
// Higher codes are shorter notes: 0 is 64 beats and 4 is one bar, then 5 is 3 beats, 6 is 2.67 and
// 7 is 2. This runs opposite to delayBeats(), so the two are not interchangeable. Negative codes
// count as 0.
double spireSyncBeats (int s)
{
    if (s <= 4)
        return 4.0 * std::exp2 (4 - std::max (s, 0));
    static constexpr double part[3] = { 1.0, 0.75, 2.0 / 3.0 };
    return 4.0 * std::exp2 (-double ((s - 4) / 3)) * part[(s - 4) % 3];
}

LfoResult Translation::spireLfo (int n)
{
    auto v = [&] (const char* suffix, float fallback) { return value (key ("lfo", n, suffix), fallback); };
    LfoResult r { 0, 0, 0, v ("_amp", 0.5f) * 0.48f };
    if (v ("_sync", 0) > 0.5f)
    {
        const int s = int (std::floor (double (v ("_time", 0.001001f)) * 999.0 + 0.001));
        const double h = spireSyncBeats (s);
        // Two beats pass per second at 120 BPM, so a cycle of 4 beats is 0.5 Hz. The rate is
        // filled in even when a note value is found below.
        r.rate = float (std::min (2.0 / h, 1.0e30));
        // Errors are compared on a log scale so that too long and too short weigh alike. Index 0
        // is left out because a sync of 0 means a free rate, and a match must lie within about 2
        // %.
        int best = 1;
        double bestError = std::min (std::abs (std::log (h / cwSyncBeats[1])), 1.0e9);
        for (int d = 2; d <= 18; ++d)
        {
            const double e = std::abs (std::log (h / cwSyncBeats[size_t (d)]));
            if (e < bestError)
            {
                best = d;
                bestError = e;
            }
        }
        if (bestError < 0.02)
            r.sync = best;
        else
            notes.add ("LFO note value not available - rate fixed at 120 BPM");
    }
    else
        r.rate = std::exp2 (lerpTable (spireLfoHz, v ("_rate", 0.74f)));

    // Without a stored form, LFOs 1 and 3 get form 1, a triangle, and LFOs 2 and 4 form 0, a sine.
    // Forms above 4 fall back to the sine with a note.
    const int form = roundHalfEven (double (v ("_form", n % 2 == 1 ? 0.001001f : 0.0f)) * 999.0);
    r.shape = form <= 4 ? shapes[form] : 0;
    if (form > 4)
        notes.add ("LFO shape approximated");
    if (v ("_fadein", 0) > 0.05f)
        notes.add ("LFO fade-in not mapped");
    if (std::abs (v ("_sym", 0.5f) - 0.5f) > 0.1f)
        notes.add ("LFO symmetry / offset not mapped");
    return r;
}

namespace
{
    // The index (1..4) of the largest magnitude above `floor`; a later one wins only when larger.
    int largest (const std::array<float, 4>& sums, float floor)
    {
        int chosen = 0;
        for (int k = 1; k <= 4; ++k)
        {
            const float m = std::abs (sums[size_t (k - 1)]);
            if (m > floor && (chosen == 0 || m > std::abs (sums[size_t (chosen - 1)])))
                chosen = k;
        }
        return chosen;
    }

    // Takes the envelope that moves the cutoff most, if by more than 0.3 semitones, and keeps its
    // signed depth in t.dfe. The amp uses envelope 1 in any case. Without a cutoff envelope fenv
    // gets a short default, which pitchEnvelope() may overwrite.
    void filterEnvelope (Translation& t)
    {
        const auto& c = t.filter.envCutoff;
        t.filterEnv = largest (c, 0.3f);
        for (int k = 1; k <= 4; ++k)
            if (k != t.filterEnv && std::abs (c[size_t (k - 1)]) > 2)
                t.notes.add ("second filter envelope not mapped");
        t.dfe = t.filterEnv != 0 ? c[size_t (t.filterEnv - 1)] : 0.0f;

        const auto amp = spireEnvelope (t.values, 1, false, t.notes, 0);
        t.builder.env ("amp", amp.attack, amp.decay, amp.sustain, amp.release);

        if (t.filterEnv == 0)
            return t.builder.env ("fenv", 0.001f, 0.2f, 0, 0.2f);
        const auto f = spireEnvelope (t.values, t.filterEnv, true, t.notes, t.dfe);
        t.builder.env ("fenv", f.attack, f.decay, f.sustain, f.release);
        // The stored value is centred on 0.5: 0.75 becomes a velocity amount of 0.5, and results
        // within 0.02 of zero are ignored.
        const float velocity = (t.value (key ("env", t.filterEnv, "_vel1"), 0.5f) - 0.5f) * 2;
        if (velocity > 0.02f)
            t.set ("fenv_velocity", std::min (velocity, 1.0f));
        else if (velocity < -0.02f)
            t.notes.add ("inverted envelope velocity not mapped");
    }

    void cutoffLfo (Translation& t)
    {
        const auto& c = t.filter.lfoCutoff;
        t.cutoffLfo = largest (c, 0.0f);
        if (t.cutoffLfo == 0)
            return;
        const auto r = t.spireLfo (t.cutoffLfo);
        t.set ("lfo_rate", std::clamp (r.rate, 0.01f, 20.0f));
        t.set ("lfo_sync", float (r.sync));
        t.set ("lfo_shape", float (r.shape));
        if (r.rate > 20 && r.sync == 0)
            t.notes.add ("LFO rate limited to 20 Hz");
        // Only the size of the sweep is kept, not its direction. A sum of 24 semitones with an LFO
        // amplitude of 0.5 gives 24 * 0.24 = 5.76.
        t.lfoCutoffDepth = std::abs (c[size_t (t.cutoffLfo - 1)]) * r.depth;
    }

    // Level-weighted mean over the sounding oscillators of each envelope's and LFO's pitch modulation.
    void pitchAmounts (Translation& t)
    {
        float weight = 0;
        for (const auto& row : t.rows)
        {
            // Pitch targets are 5, 15, 25 and 35 for oscillators 1 to 4. Two rows at levels 1 and
            // 0.5 that get 12 and 0 from an envelope average to 12 / 1.5 = 8. The sums are added
            // onto the arrays in t, so this must run once, on zeroed arrays.
            const auto s = t.route (10 * row.osc - 5, Depth::pitch);
            for (size_t k = 0; k < 4; ++k)
            {
                t.pitchEnvAmount[k] += s.env[k] * row.level;
                t.pitchLfoAmount[k] += s.lfo[k] * row.level;
            }
            weight += row.level;
        }
        if (weight > 0)
            for (size_t k = 0; k < 4; ++k)
            {
                t.pitchEnvAmount[k] /= weight;
                t.pitchLfoAmount[k] /= weight;
            }
    }

    void pitchLfo (Translation& t)
    {
        t.pitchLfo = largest (t.pitchLfoAmount, 0.02f);
        if (t.pitchLfo == 0)
            return;
        t.pitchLfoResult = t.spireLfo (t.pitchLfo);
        const auto& r = t.pitchLfoResult;
        t.set ("lfo2_rate", std::clamp (r.rate, 0.01f, 20.0f));
        t.set ("lfo2_sync", float (r.sync));
        t.set ("lfo2_shape", float (r.shape));
        t.set ("lfo2_depth", 1);
    }

    // A cutoff envelope already occupies fenv, so pitch gets it only when there is none. Envelope
    // 1, which drives the amp, is not considered. pitchAmounts() must have run first, since the
    // choice rests on its averages.
    void pitchEnvelope (Translation& t)
    {
        if (t.filterEnv != 0)
            return;
        int chosen = 0;
        for (int k = 2; k <= 4; ++k)
        {
            const float m = std::abs (t.pitchEnvAmount[size_t (k - 1)]);
            if (m >= 0.05f && (chosen == 0 || m > std::abs (t.pitchEnvAmount[size_t (chosen - 1)])))
                chosen = k;
        }
        t.pitchEnv = chosen;
        if (chosen == 0)
            return;
        const auto e = spireEnvelope (t.values, chosen, true, t.notes, std::abs (t.pitchEnvAmount[size_t (chosen - 1)]));
        t.builder.env ("fenv", e.attack, e.decay, e.sustain, e.release);
    }
}

void envelopesAndLfos (Translation& t)
{
    filterEnvelope (t);
    cutoffLfo (t);
    pitchAmounts (t);
    pitchLfo (t);
    pitchEnvelope (t);
}
}
}
