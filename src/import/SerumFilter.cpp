/*
 * Turns a Serum 2 voice filter into the engine's cutoff, resonance, mode and type. translateFilter
 * first decides whether the filter counts at all, from the levels routed through it, then converts
 * the knobs to a frequency in Hz and a resonance peak in dB, from which srFilterChoice picks a
 * ladder or a state-variable filter. The oscillator rows and the noise level must be filled in
 * beforehand. filterIndex, filterInUse and envelopeSlot stay in the Translation for the envelope
 * step.
 */
#include "import/ImportText.h"
#include "import/ResponseTables.h"
#include "import/SerumSlots.h"
#include "import/SerumSteps.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
    struct NamedFactor
    {
        const char* name;
        // Multiplies the cutoff in Hz to give the corner aimed at; the low-pass path corrects it
        // further by slope.
        float k;
        int slope; // dB per octave; 0 where it does not matter
    };

    constexpr NamedFactor highPassTypes[] = { { "H12", 1.31f, 0 }, { "HP12", 1.11f, 0 }, { "H18", 1.43f, 0 },
                                              { "H24", 1.71f, 0 }, { "H6", 1.0f, 0 } };
    constexpr const char* bandPassTypes[] = { "B24", "B12", "BP12", "BPN12", "ExpBPF" };
    constexpr NamedFactor srLowPassType[] = {
        { "MgL24", 0.44f, 24 }, { "L24", 0.44f, 24 },  { "LadderMg", 0.44f, 24 }, { "LadderAcid", 0.3f, 24 },
        { "DirtyMg", 0.32f, 24 }, { "LadderEMS", 0.2f, 24 }, { "MgL18", 0.51f, 18 }, { "L18", 0.51f, 18 },
        { "MgL12", 0.65f, 12 }, { "L12", 0.65f, 12 },  { "LP12", 0.7f, 12 },     { "LH12", 0.7f, 12 },
        { "MgL6", 1.0f, 6 },    { "L6", 1.0f, 6 },
    };

    // Resonance knob in percent against the height of the peak in dB.
    constexpr ResponsePoint resPeakPoints[] = { { 0, 0 }, { 10, 0.6f }, { 25, 2.2f }, { 50, 7.6f }, { 75, 15.4f }, { 100, 43 } };
    const ResponseTable srResPeak { resPeakPoints, std::size (resPeakPoints) };

    template <typename Row, size_t N>
    const Row* findNamed (const Row (&rows)[N], const juce::String& name)
    {
        for (const auto& r : rows)
            if (name == r.name)
                return &r;
        return nullptr;
    }

    // The state-variable filter's Q that lifts the response by `peak` dB, within lo..1.2.
    float svtQ (float peak, float lo)
    {
        // The lower bound can override the first result: a band-pass passes 0.9, so without any
        // peak it gets 0.9 and not 0.7071.
        const float q = peak <= 0 ? 0.7071f : (peak > 2.4f ? 1.2f : lerpTableInverse (svtGain, peak));
        return std::clamp (q, lo, 1.2f);
    }

    float ladderResonance (float peak)
    {
        // The table is used only up to 22.6 dB; above that the resonance stays at 0.98, and from
        // 30 dB on it is 1.
        if (peak >= 30)
            return 1.0f;
        if (peak <= 0)
            return 0.1f;
        if (peak > 22.6f)
            return 0.98f;
        return std::clamp (lerpTableInverse (moogGain, peak), 0.1f, 0.98f);
    }

    // Low-pass: a ladder whose corner or peak lands where Serum 2's does, else the state-variable filter.
    FilterChoice lowPass (float c0, float k, int slope, float peak, float sweep)
    {
        const float c = c0 * k * (slope == 18 ? 1.1f : slope == 6 ? 1.6f : 1.0f);
        // svtQ stops rising at 2.4 dB, so higher peaks go to the ladder, as do slopes of 18 dB and
        // more whatever their peak.
        if (peak >= 2.5f || slope >= 18)
        {
            const float r = ladderResonance (peak);
            // Weight between two aims: up to 3 dB only the corner is matched, from 12 dB on only
            // the peak. At 7.5 dB it is 0.5, and the cutoff is the geometric mean of both
            // candidates.
            const float w = std::clamp ((peak - 3.0f) / 9.0f, 0.0f, 1.0f);
            const float l = std::exp (w * std::log (c0 / lerpTable (moogPeak, r)) + (1 - w) * std::log (c / lerpTable (moogF3, r)));
            // The ladder is given up if its cutoff exceeds 18 kHz, or if the envelope sweep would
            // carry it past 40 kHz while the peak is under 6 dB. For example, 12 kHz swept by 24
            // semitones reaches 48 kHz, so a 4 dB peak falls through to the state-variable filter.
            if (l <= 18000.0f && (l * std::exp2 (sweep / 12.0f) <= 40000.0f || peak >= 6.0f))
                return { l, r, 0, true };
        }
        const float q = peak < 0.05f ? 0.7071f : svtQ (peak, 0.7071f);
        return { c / lerpTable (svtF3, q), q, 0, false };
    }
} // namespace

void applyFilterChoice (Patch& patch, const FilterChoice& choice)
{
    patch.set ("filter_cutoff", clampValue (choice.cutoff, 20.0f, 20000.0f));
    patch.set ("filter_res", clampValue (choice.res, 0.1f, 1.2f));
    patch.set ("filter_mode", float (choice.mode));
    patch.set ("filter_type", choice.type ? 1.0f : 0.0f);
}

void SrSourceLevels::add (float level, bool routed)
{
    totalSum += level;
    totalMax = std::max (totalMax, level);
    if (routed)
    {
        routedSum += level;
        routedMax = std::max (routedMax, level);
    }
}

bool srFilterInUse (bool switchedOn, const SrSourceLevels& l, bool cutoffModulated, NoteList& notes)
{
    if (! switchedOn)
        return false;
    // With no sound at all, or with at least half of the summed level routed, the filter counts as
    // in use. Of a total of 1.0, a routed 0.5 is enough and 0.4 is not.
    if (! (l.totalSum > 0) || ! (0.5f * l.totalSum > l.routedSum))
        return true;
    // Exception for a minority: the loudest source passes through the filter and the cutoff moves,
    // so dropping the filter would lose that movement.
    if (l.routedMax >= l.totalMax && cutoffModulated)
    {
        notes.add ("filter kept although part of the sources bypasses it");
        return true;
    }
    notes.add ("filter bypassed: most sources not routed to the filter");
    return false;
}

// Spans 11.4 octaves: 0 gives 8.18 Hz, 0.5 about 425 Hz and 1 about 22.1 kHz.
float srCutoffHz (float frequency) { return 8.18f * std::exp2 (11.4f * frequency); }

float srResonancePeak (float percent) { return percent > 0 ? lerpTable (srResPeak, percent) : 0.0f; }

bool srFilterChoice (const juce::String& type, float c0, float peak, float sweep, FilterChoice& out)
{
    if (const auto* hp = findNamed (highPassTypes, type))
    {
        // Modes are 0 for low-pass, 1 for band-pass and 2 for high-pass; the last field is true
        // for the ladder.
        out = { c0 * hp->k, svtQ (peak, 0.7071f), 2, false };
        return true;
    }
    if (std::any_of (std::begin (bandPassTypes), std::end (bandPassTypes), [&] (const char* n) { return type == n; }))
    {
        out = { c0, svtQ (peak, 0.9f), 1, false };
        return true;
    }
    // An empty type is handled like the MgL12 row: factor 0.65, 12 dB slope.
    if (type.isEmpty())
    {
        out = lowPass (c0, 0.65f, 12, peak, sweep);
        return true;
    }
    if (const auto* lp = findNamed (srLowPassType, type))
    {
        out = lowPass (c0, lp->k, lp->slope, peak, sweep);
        return true;
    }
    // `out` is untouched here, so the caller must not use it after false.
    return false;
}

void srFilterSettings (Patch& patch, const SrFilterKnobs& knobs, float sweep, NoteList& notes)
{
    const float hz = srCutoffHz (clampValue (knobs.frequency, 0.0f, 1.0f));
    const float peak = srResonancePeak (clampValue (knobs.resonance, 0.0f, 100.0f));
    const bool keytrack = knobs.keytrack > 0.5;
    patch.set ("filter_keytrack", keytrack ? 1.0f : 0.0f);
    // The factor equals 2^(28/12), a shift of 28 semitones: 425 Hz becomes about 2.1 kHz.
    const float c0 = keytrack ? hz * 5.0396838f : hz;

    FilterChoice choice;
    if (srFilterChoice (knobs.type, c0, peak, sweep, choice))
    {
        choice.cutoff = std::clamp (choice.cutoff, 20.0f, 20000.0f);
        applyFilterChoice (patch, choice);
    }
    else
        notes.add ("filter type " + cutText (knobs.type, maxNoteTextLength) + " not mapped (filter open)");

    patch.set ("filter_drive", clampValue (float (knobs.drive / 25.0 + 1.0), 1.0f, 10.0f));

    const double wet = knobs.wet;
    // A partly dry low-pass is imitated by opening it: the cutoff moves toward 20 kHz on a
    // logarithmic scale, so 200 Hz at 50 % wet becomes 2000 Hz. This must follow
    // applyFilterChoice, whose mode and cutoff it reads back.
    if (wet < 100 && std::lround (srPatchValue (patch, "filter_mode", 0)) == 0)
    {
        const float c = clampValue (srPatchValue (patch, "filter_cutoff", 20000), 20.0f, 20000.0f);
        patch.set ("filter_cutoff", clampValue (c * std::pow (20000.0f / c, float (1.0 - wet / 100.0)), 20.0f, 20000.0f));
    }
}

float srPatchValue (const Patch& patch, const juce::String& id, float fallback)
{
    // Looks up with find so that reading a missing parameter does not add it to the patch.
    const auto it = patch.params.find (id);
    return it != patch.params.end() ? it->second : fallback;
}
} // namespace PresetImport

namespace PresetImport::serum
{
void translateFilter (Translation& t)
{
    // One filter is chosen for the whole patch; without a stored balance the default of -100
    // selects filter 0.
    t.filterIndex = srNum (t.module ("RoutingSlot0"), "kParamFilterBalance", -100.0) >= 0 ? 1 : 0;
    const int f = t.filterIndex;
    const auto filter = t.module ("VoiceFilter" + juce::String (f));

    SrSourceLevels levels;
    levels.add (t.noiseLevel, t.noiseRouted);
    for (const auto& row : t.rows)
        levels.add (row.level, row.routed);

    const bool modulated = std::any_of (t.list.begin(), t.list.end(), [f] (const SrSlot& s)
                                        { return onCutoff (s, f) && (isEnvelopeSource (s.source) || isLfoSource (s.source))
                                                 && std::abs (s.amount) > 0.01f; });
    t.filterInUse = srFilterInUse (srNum (filter, "kParamEnable", 0.0) > 0.5, levels, modulated, t.notes);
    t.envelopeSlot = strongestSlot (t.list, [f] (const SrSlot& s) { return onCutoff (s, f) && isEnvelopeSource (s.source); });
    // Only an upward sweep can push the ladder too high, so a negative amount counts as 0.
    const float sweep = t.envelopeSlot >= 0 ? std::max (0.0f, t.list[size_t (t.envelopeSlot)].amount * 136.8f) : 0.0f;

    // Written before the early return, so an unused filter or an unmapped type still leaves
    // defined values.
    applyFilterChoice (*t.builder.patch, {});
    t.set ("filter_env_amount", 0);
    t.set ("filter_env_semis", 0);
    if (! t.filterInUse)
        return;

    SrFilterKnobs k;
    k.type = plainString (filter, "kParamType");
    k.frequency = clampValue (float (srNum (filter, "kParamFreq", 0.5)) + t.resting ("VoiceFilter", f, "kParamFreq"), 0, 1);
    // The resting offset is a fraction while the knob is in percent, hence the factor 100.
    k.resonance = clampValue (float (srNum (filter, "kParamReso", 10.0)) + 100 * t.resting ("VoiceFilter", f, "kParamReso"), 0, 100);
    k.keytrack = srNum (filter, "kParamKeyTrack", 0.0);
    k.drive = srNum (filter, "kParamDrive", 0.0);
    k.wet = srNum (filter, "kParamWet", 100.0);
    srFilterSettings (*t.builder.patch, k, sweep, t.notes);
}
} // namespace PresetImport::serum
