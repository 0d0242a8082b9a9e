/*
 * Chooses one of the source's two filters and rebuilds its response with the engine's single
 * filter. filterPlan() comes first: it picks the filter from type, routing and balance and stores
 * family, mode, modulation sums and any serial high-pass in t.filter. filterSettings() then turns
 * the knobs into a frequency and a peak height, sorts the mode into a class and writes the result.
 * Between the two, envelopesAndLfos() has to set t.dfe, which the low-pass choice reads. The
 * oscillator rows and noise level must also be known by then, because an inaudible preset is
 * rebuilt as a sine.
 */
#include "import/ResponseTables.h"
#include "import/SpireTranslation.h"

namespace PresetImport
{
namespace
{
    // Cutoff in Hz at knob 0.1 ... 0.8 per family group.
    constexpr float cutoffHz[4][8] = {
        { 45.9f, 90.9f, 179.6f, 353.8f, 695.5f, 1367.3f, 2721.0f, 5590.6f },
        { 21.0f, 43.0f, 161.8f, 328.4f, 663.2f, 1333.4f, 2700.5f, 5575.3f },
        { 46.1f, 93.1f, 181.5f, 361.2f, 719.6f, 1431.3f, 2848.4f, 5659.2f },
        { 43.6f, 86.3f, 172.8f, 348.5f, 704.6f, 1418.1f, 2840.0f, 5657.5f },
    };

    // Families 2, 3 and 4 have rows of their own; every other number shares row 0, so the index
    // stays in range.
    int familyGroup (int family) { return family >= 2 && family <= 4 ? family - 1 : 0; }
}

// Filter frequency in Hz for a knob position. Outside the table it moves one octave per 0.1 of
// knob, so family 1 gives 45.9 / 2 = 22.95 Hz at knob 0 and 5590.6 * 4, about 22362 Hz, at knob 1.
float spireFilterFd (int family, float knob)
{
    const float x = std::clamp (knob, 0.0f, 1.0f);
    const auto& hz = cutoffHz[familyGroup (family)];
    if (x < 0.1f)
        return std::exp2 (10.0f * (x - 0.1f)) * hz[0];
    if (x > 0.8f)
        return std::exp2 (10.0f * (x - 0.8f)) * hz[7];
    Pt logHz[8];
    // Interpolating log2 of the frequency keeps equal knob steps equal in pitch: knob 0.15 of
    // family 1 lands near 64.6 Hz, the geometric mean of its neighbours, rather than at 68.4 Hz.
    for (int i = 0; i < 8; ++i)
        logHz[i] = { 0.1f * float (i + 1), std::log2 (hz[i]) };
    return std::exp2 (lerpTable (logHz, x));
}

namespace Spire
{
namespace
{
    // Resonance knob to peak height (dB) at 0, 0.25, 0.5, 0.75, 0.9, 1, per family 1 (and 7 on) to 5.
    constexpr Pt spireResonanceGain[5][6] = {
        { { 0, 0 }, { 0.25f, 4.9f }, { 0.5f, 11.5f }, { 0.75f, 22 }, { 0.9f, 28.9f }, { 1, 36.5f } },
        { { 0, 0 }, { 0.25f, 8.1f }, { 0.5f, 15 }, { 0.75f, 19.8f }, { 0.9f, 28.5f }, { 1, 31.4f } },
        { { 0, 0 }, { 0.25f, 3.5f }, { 0.5f, 6.5f }, { 0.75f, 8.3f }, { 0.9f, 14.5f }, { 1, 37.3f } },
        { { 0, 0 }, { 0.25f, 6.4f }, { 0.5f, 13.6f }, { 0.75f, 24.2f }, { 0.9f, 29.3f }, { 1, 31.3f } },
        { { 0, 0 }, { 0.25f, 7.3f }, { 0.5f, 12.2f }, { 0.75f, 19.4f }, { 0.9f, 24.3f }, { 1, 28.2f } },
    };

    // Cutoff corrections in semitones: the first three apply at resonance 0, 0.5 and 0.9, the last
    // two are the extra amount near the top of the cutoff knob at resonance 0 and from 0.5 up.
    struct Trim
    {
        float at0, at05, at09, high0, high05;
    };
    constexpr Trim spireFilterTrim[4] = { { 0, -2.6f, 2.2f, 7, 11 }, { 6.2f, 13, 12.8f, 2, 10 }, { 1.3f, 2.4f, 1.6f, 5, 12 }, { 0, 1.2f, 8.4f, 0, 9 } };

    // The two low-pass classes differ only at weak resonance, where lowPass() gives svtLowPass the
    // svt filter. noEquivalent and mutes both end in an open filter, with different notes.
    enum Class { ladderLowPass, svtLowPass, bandPass, highPass, notch, noEquivalent, mutes };

    Class modeClass (int family, int mode)
    {
        static constexpr Class table[6][6] = {
            { ladderLowPass, bandPass, highPass, notch, noEquivalent, noEquivalent },      // 1 and 3
            { svtLowPass, svtLowPass, ladderLowPass, ladderLowPass, noEquivalent, noEquivalent }, // 2
            { svtLowPass, ladderLowPass, svtLowPass, ladderLowPass, highPass, bandPass },   // 4
            { svtLowPass, noEquivalent, svtLowPass, noEquivalent, noEquivalent, noEquivalent }, // 5
            { noEquivalent, noEquivalent, mutes, mutes, noEquivalent, noEquivalent },        // 6
            { ladderLowPass, ladderLowPass, ladderLowPass, ladderLowPass, ladderLowPass, ladderLowPass }, // 7 on
        };
        const int row = family == 1 || family == 3 ? 0 : family == 2 ? 1 : family == 4 ? 2 : family == 5 ? 3 : family == 6 ? 4 : 5;
        return table[row][std::clamp (mode, 0, 5)];
    }

    // Narrower than modeClass(): families 5 and 7 on may be rebuilt with a low-pass, yet do not
    // count as one when chooseFilter() weighs two serial filters.
    bool isLowPass (int family, int mode)
    {
        return ((family == 1 || family == 3) && mode == 0) || ((family == 2 || family == 4) && mode <= 3);
    }

    float cornerFactor (int family)
    {
        switch (family)
        {
            case 2: return 1.35f;
            case 3: return 0.97f;
            case 4: return 0.84f;
            default: return 0.54f;
        }
    }

    std::string filterKey (int f, const char* suffix) { return key ("flt", f, suffix); }

    // Which of Spire's two filters the engine's one filter reproduces; also the serial high-pass.
    int chooseFilter (Translation& t)
    {
        const int ft1 = t.code ("flt1_type", 0.001001f), ft2 = t.code ("flt2_type");
        const float b = t.value ("flt_balance", 1), r = t.value ("flt_rout", 0);
        const bool parallel = r > 0.5f;
        // Returning 1 here selects the filter that is switched off, which filterSettings() turns
        // into an open one. In series this happens only with the balance at 0.02 or less.
        if (ft1 == 0 && ft2 != 0)
        {
            if (parallel)
                t.notes.add ("oscillator filter routing not mapped");
            return parallel ? (b > 0.5f ? 2 : 1) : (b > 0.02f ? 2 : 1);
        }
        if (ft2 == 0)
        {
            if (parallel)
                t.notes.add ("oscillator filter routing not mapped");
            return 1;
        }
        if (parallel)
        {
            if (b > 0.02f && b < 0.98f)
                t.notes.add ("parallel filters approximated with one");
            t.notes.add ("oscillator filter routing not mapped");
            return b > 0.5f ? 2 : 1;
        }
        if (b <= 0.5f)
            return 1;

        const int m1 = t.code ("flt1_mode"), m2 = t.code ("flt2_mode");
        const float f1 = spireFilterFd (ft1, t.value ("flt1_cut", 1)), f2 = spireFilterFd (ft2, t.value ("flt2_cut", 0.5f));
        // Distance in semitones between the knob cutoffs, before trim and modulation. For two
        // low-passes at 1000 Hz and 900 Hz it is -1.8, so the lower filter 2 is chosen. Within one
        // semitone filter 2 wins only if its cutoff is modulated and that of filter 1 is not.
        const float d = 12.0f * std::log2 (f2 / f1);
        const bool low1 = isLowPass (ft1, m1), low2 = isLowPass (ft2, m2);
        int chosen = 1;
        // A high-pass in second place is not lost: its frequency goes into the global high-pass
        // that effects() writes, and filter 1 stays the chosen one.
        if (modeClass (ft2, m2) == highPass)
            t.filter.highPassHz = f2;
        else if (low1 && low2 && d < -1)
            chosen = 2;
        else if (low1 && low2 && std::abs (d) <= 1 && cutoffModulated (t, 47))
            chosen = cutoffModulated (t, 45) ? 1 : 2;
        else if (low2 && ! low1)
            t.notes.add ("serial low-pass after a band/high-pass approximated");
        t.notes.add ("serial filters approximated with one");
        return chosen;
    }

    // Mode 0 is low-pass, 1 band-pass and 2 high-pass. Type 0 goes with values from the svt tables
    // and type 1 with those from the moog tables, so resonance and type must be changed together.
    void writeFilter (Translation& t, float cutoff, float res, int mode, int type)
    {
        t.set ("filter_cutoff", cutoff);
        t.set ("filter_res", res);
        t.set ("filter_mode", float (mode));
        t.set ("filter_type", float (type));
    }

    void openFilter (Translation& t) { writeFilter (t, 20000, 0.7071f, 0, 0); }

    // Nothing audible in the original: a sine at the filter's corner (or oscillator 1's octave)
    // keeps the preset from importing as silence.
    void rebuildSilent (Translation& t)
    {
        const auto& f = t.filter;
        float p = 0;
        if (f.family != 0)
        {
            const float hz = spireFilterFd (f.family, t.value (filterKey (f.chosen, "_cut"), 1)) * std::exp2 (-std::max (f.keytrack, 0.0f));
            // Pitch in semitones from 130.81 Hz, so a corner at 261.62 Hz gives 12. The corner was
            // first lowered by one octave per full unit of positive keytracking, and the 8 Hz
            // floor limits how far down the pitch can go.
            p = 12.0f * std::log2 (std::max (hz, 8.0f) / 130.81f);
        }
        else
            p = 12.0f * float (roundHalfEven (8.0 * t.value ("osc1_oct", 0.5f) - 4.0));
        p = foldPitch (p);
        // Splits the pitch into whole semitones and a remainder in cents: 12.3 becomes 12 and 30.
        const int tune = roundHalfEven (p);
        t.builder.osc (1, 3, 0.8f, tune, 100.0f * (p - float (tune)), 0.5f);
        openFilter (t);
        t.notes.add ("no audible oscillator in the original - rebuilt with a sine");
    }

    // Semitones to add to the cutoff; the early return also keeps the table index within its four
    // rows. Family 1 at cutoff 0.86 and resonance 0.25 gets -1.3 from the resonance part and half
    // of 7 + 0.5 * 4 = 9 from the top-end part, 3.2 in all.
    float cutoffTrim (int family, int mode, float c, float q)
    {
        const bool trimmed = family == 1 || family == 3 || ((family == 2 || family == 4) && mode <= 3);
        if (! trimmed)
            return 0;
        const auto& tr = spireFilterTrim[family - 1];
        const float q1 = std::clamp (q, 0.0f, 0.9f);
        float trim = q1 <= 0.5f ? tr.at0 + 2 * q1 * (tr.at05 - tr.at0) : tr.at05 + (q1 - 0.5f) * (tr.at09 - tr.at05) / 0.4f;
        if (c > 0.8f)
            trim += std::min ((c - 0.8f) / 0.12f, 1.0f) * (tr.high0 + std::min (2 * q, 1.0f) * (tr.high05 - tr.high0));
        return trim;
    }

    void svtLowPassFilter (Translation& t, float f0, float peak)
    {
        // A practically flat response takes 0.7071 directly instead of a table lookup. Dividing f0
        // by the table's corner ratio for this resonance then puts the corner back at f0.
        const float q = std::clamp (peak < 0.05f ? 0.7071f : lerpTableInverse (svtGain, peak), 0.7071f, 1.2f);
        writeFilter (t, std::clamp (f0 / lerpTable (svtF3, q), 20.0f, 20000.0f), q, 0, 0);
    }

    void lowPass (Translation& t, Class k, float fc, float q, float peak)
    {
        const float f0 = cornerFactor (t.filter.family) * fc;
        if (k == svtLowPass && peak < 2.5f)
            return svtLowPassFilter (t, f0, peak);

        const float g = q >= 0.95f ? 1.0f : std::clamp (lerpTableInverse (moogGain, peak), 0.1f, 0.98f);
        // Weight between two ways of placing the cutoff: up to 3 dB of peak the corners are
        // aligned, from 12 dB the peaks are, and 7.5 dB is halfway. The blend is geometric, so
        // 1000 Hz and 2000 Hz meet at 1414 Hz.
        const float w = std::clamp ((peak - 3) / 9, 0.0f, 1.0f);
        const float fa = 0.95f * fc / lerpTable (moogPeak, g), fb = f0 / lerpTable (moogF3, g);
        const float tA = std::exp (w * std::log (fa) + (1 - w) * std::log (fb));
        // The envelope's upward reach counts too: a dfe of 24 multiplies the cutoff by 4, so
        // anything above 10000 Hz goes to the svt filter while the peak is under 6 dB. A negative
        // depth is ignored.
        if (tA > 18000 || (tA * std::exp2 (std::max (t.dfe, 0.0f) / 12) > 40000 && peak < 6))
            return svtLowPassFilter (t, f0, peak);
        writeFilter (t, std::clamp (tA, 20.0f, 20000.0f), g, 0, 1);
    }
}

// Adds magnitudes, so modulations in opposite directions cannot cancel out. It asks for the route
// itself because chooseFilter() calls it before filterPlan() has stored any sums.
bool cutoffModulated (const Translation& t, int target)
{
    const auto s = t.route (target, Depth::cutoff);
    float sum = std::abs (s.staticOffset);
    for (size_t n = 0; n < 4; ++n)
        sum += std::abs (s.env[n]) + std::abs (s.lfo[n]);
    return sum > 0.3f;
}

void filterPlan (Translation& t)
{
    auto& f = t.filter;
    f.chosen = chooseFilter (t);
    f.family = t.code (filterKey (f.chosen, "_type"), f.chosen == 1 ? 0.001001f : 0.0f);
    f.mode = t.code (filterKey (f.chosen, "_mode"));
    f.target = f.chosen == 1 ? 45 : 47;

    const auto sums = t.route (f.target, Depth::cutoff);
    f.staticOffset = sums.staticOffset;
    f.envCutoff = sums.env;
    f.lfoCutoff = sums.lfo;
    if (sums.uncounted)
        t.notes.add ("filter modulation source approximated");

    f.keytrack = t.amount ("flt_keytrack");
    if (f.keytrack < -0.05f)
        t.notes.add ("negative filter keytracking not mapped");
}

void filterSettings (Translation& t)
{
    const auto& f = t.filter;
    float audible = t.noise;
    for (const auto& r : t.rows)
        audible += r.level;
    // Noise and oscillator levels are judged together, so a preset with noise alone keeps its
    // filter. This test comes first because the sine rebuild writes filter settings of its own.
    if (audible < 0.02f)
        return rebuildSilent (t);
    if (f.family == 0)
        return openFilter (t);

    t.regularFilter = true;
    const float c = t.value (filterKey (f.chosen, "_cut"), 1), q = t.value (filterKey (f.chosen, "_res"), 0);
    t.cutoffKnob = c;
    const Class k = modeClass (f.family, f.mode);
    const float trim = cutoffTrim (f.family, f.mode, c, q);
    // Trim and constant modulation are both in semitones and simply add up: 3.2 of trim with 8.8
    // of offset makes 12 and doubles the frequency.
    const float fc = std::clamp (spireFilterFd (f.family, c) * std::exp2 ((trim + f.staticOffset) / 12), 8.0f, 40000.0f);
    const float peak = q <= 0 || f.family == 6 ? 0.0f : lerpTable (spireResonanceGain[f.family >= 2 && f.family <= 5 ? f.family - 1 : 0], q);

    if (k == noEquivalent || k == mutes)
    {
        if (f.family == 5)
            t.notes.add ("comb / formant filter not mapped");
        openFilter (t);
        if (k == mutes)
            t.notes.add ("filter mode mutes the original - filter opened");
    }
    else
    {
        if (f.family == 5)
            t.notes.add ("comb / formant filter approximated with a low-pass");
        if (k == bandPass || k == highPass || k == notch)
        {
            if (k == notch)
                t.notes.add ("notch approximated with a band-pass");
            const float res = std::clamp (lerpTableInverse (svtGain, peak), 0.7071f, 1.2f);
            writeFilter (t, std::clamp (fc, 20.0f, 20000.0f), res, k == highPass ? 2 : 1, 0);
        }
        else
            lowPass (t, k, fc, q, peak);
    }
    // Negative tracking becomes 0 here; filterPlan() has already noted it if it was below -0.05.
    t.set ("filter_keytrack", std::clamp (f.keytrack, 0.0f, 1.0f));
}
}
}
