/*
 * Expresses Serum 2 LFOs with what the engine has: a falling LFO curve in envelope mode becomes
 * the "fenv" envelope, for the cutoff or for the pitch, and a running LFO on the cutoff becomes
 * the engine's LFO. Both envelope cases write the same envelope, so the pitch case is told whether
 * it is taken. Cutoff values are read back from the patch, so the filter settings must already be
 * there.
 */
#include "import/SerumSteps.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
    // 136.8 semitones: the whole Serum 2 cutoff range of 11.4 octaves.
    constexpr float cutoffRangeSemis = 136.8f;

    struct Sweep
    {
        double peak, end;
    };

    Sweep sweepOf (const SrCurve& curve)
    {
        if (curve.empty())
            return { 0, 0 };
        // The larger of the first two points is the peak, which allows for a curve that starts low
        // and rises at once: 0, 1, 0 gives peak 1 and end 0. A single point gives no sweep.
        const double first = curve[0].second, second = curve.size() > 1 ? curve[1].second : first;
        return { std::max (first, second), curve.back().second };
    }

    // An envelope that jumps to its peak and falls to 0 within half an LFO cycle, then holds there.
    void oneShot (Builder& b, double period, float shortest)
    {
        const float decay = float (0.5 * period);
        // A NaN decay fails the comparison and also ends up as the shortest time.
        b.env ("fenv", 0.001f, decay > shortest ? decay : shortest, 0.0f, 0.05f);
    }

    void fixedTempoNote (bool synced, NoteList& notes)
    {
        if (synced)
            notes.add ("LFO envelope time fixed at 120 BPM");
    }
} // namespace

bool srLfoFilterEnvelope (Builder& b, const SrCurve& curve, float amount, double period, bool synced, NoteList& notes)
{
    const auto s = sweepOf (curve);
    if (! (s.peak > s.end))
        return false;
    b.set ("filter_env_semis", clampValue (float ((s.peak - s.end) * amount) * cutoffRangeSemis, -96.0f, 96.0f));
    const float cutoff = srPatchValue (*b.patch, "filter_cutoff", 20000);
    // The cutoff moves to where the curve ends, and the envelope adds the fall on top. Peak 1, end
    // 0.25 and amount 0.5 give 51.3 semitones of sweep above a cutoff raised by 1.425 octaves.
    b.set ("filter_cutoff", clampValue (cutoff * std::exp2 (float (s.end * amount) * 11.4f), 20.0f, 20000.0f));
    oneShot (b, period, 0.001f);
    notes.add ("LFO envelope mode -> filter envelope");
    fixedTempoNote (synced, notes);
    return true;
}

bool srLfoPitchEnvelope (Builder& b, const SrCurve& curve, float amount, double period, bool synced,
                         bool filterEnvelopeTaken, NoteList& notes)
{
    const auto s = sweepOf (curve);
    const float semitones = float ((s.peak - s.end) * amount * 128.0);
    // Under half a semitone is dropped; a rising curve passes with a negative value, unlike in the
    // filter case.
    if (! (std::abs (semitones) >= 0.5f))
        return false;
    // Checked before oneShot, which would overwrite the filter's envelope.
    if (filterEnvelopeTaken)
    {
        notes.add ("pitch envelope not mapped (filter envelope in use)");
        return false;
    }
    oneShot (b, period, 0.005f);
    // 12 semitones a unit.
    b.mod (Corvelle::ModSource::filterEnv, Corvelle::ModDestination::pitch, clampValue (semitones / 12.0f, -1.0f, 1.0f));
    fixedTempoNote (synced, notes);
    notes.add (std::abs (semitones) > 12.0f ? "pitch envelope (LFO envelope mode) limited to 12 st"
                                                : "pitch envelope (LFO envelope mode) via the filter envelope");
    return true;
}

void srLfoOnCutoff (Builder& b, float amount, double period, bool synced, NoteList& notes)
{
    // A stopped LFO (or one whose cycle is not a number) is no LFO.
    if (! (period < 1.0e6))
        return;
    const float cutoff = srPatchValue (*b.patch, "filter_cutoff", 20000);
    // The downward half of the Serum 2 swing at the current cutoff, in units of 1500 Hz.
    const float swing = cutoff * (1.0f - std::exp2 (-std::abs (amount) * cutoffRangeSemis * 0.5f / 12.0f));
    b.set ("lfo_depth", clampValue (swing / 1500.0f, 0.0f, 1.0f));
    b.set ("lfo_rate", clampValue (float (1.0 / period), 0.01f, 20.0f));
    b.set ("lfo_shape", 1.0f);
    if (! synced)
        return;
    double error = 0;
    // A beat lasts 0.5 s at 120 BPM, so twice the period is its length in beats.
    const int k = cwSyncIndex (2.0 * period, error);
    if (error < 0.02)
        b.set ("lfo_sync", float (k));
    else
        notes.add ("LFO note value not available - rate fixed at 120 BPM");
}
} // namespace PresetImport
