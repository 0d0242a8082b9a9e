/*
 * Fills two envelopes of the patch: "amp" from Env0, and "fenv" from whichever modulation claims
 * it first. An envelope routed to the cutoff has priority, then an LFO in envelope mode on the
 * cutoff, then one on the pitch; t.fenvInUse carries the claim from step to step. The filter and
 * oscillator translations must have run before, because filterInUse, filterIndex, envelopeSlot and
 * the sorted rows are read here.
 */
#include "import/SerumSlots.h"
#include "import/SerumSteps.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
// The offset acts on a fifth-root scale over 0 to 32 s: 1 s sits at 0.5, so an offset of 0.1 gives
// 32 * 0.6^5, about 2.49 s.
float srKnobTime (double seconds, float offset)
{
    // Negated so that a NaN offset also returns the stored time, which then skips the 32 s limit.
    if (! (std::abs (offset) >= 1.0e-9f))
        return float (seconds);
    const double n = std::pow (std::max (seconds, 0.0) / 32.0, 0.2);
    const double moved = std::clamp (n + double (offset), 0.0, 1.0);
    return float (32.0 * std::pow (moved, 5.0));
}

void srAmpEnvelope (Builder& b, const SrEnv& e)
{
    // The call takes no hold time, so the hold is added to the decay.
    b.env ("amp", e.attack, e.decay * 0.61f + e.hold, std::pow (std::clamp (e.sustain, 0.0f, 1.0f), 1.9f), e.release * 0.63f);
}

void srFilterEnvelope (Builder& b, const SrEnv& e, float amount)
{
    // Full scale is 136.8 semitones, so the limit of 96 is reached at an amount of about 0.7.
    b.set ("filter_env_semis", clampValue (amount * 136.8f, -96.0f, 96.0f));
    b.env ("fenv", e.attack, e.decay * 0.5f + e.hold, e.sustain, e.release * 0.63f);
}

void srIdleFilterEnvelope (Builder& b) { b.env ("fenv", 0.001f, 1.0f, 0.0f, 0.015f); }
} // namespace PresetImport

namespace PresetImport
{
SrEnv srEnvelope (const juce::var& tree, const SrModList& list, int index)
{
    const auto m = child (tree, "Env" + juce::String (index));
    auto time = [&] (const char* name, double fallback)
    { return srKnobTime (srNum (m, name, fallback), srResting (tree, list, "Env", index, name)); };
    SrEnv e;
    e.attack = time ("kParamAttack", 0.0005);
    e.decay = time ("kParamDecay", 1.0);
    e.release = time ("kParamRelease", 0.015);
    e.sustain = clampValue (float (srNum (m, "kParamSustain", 1.0)) + srResting (tree, list, "Env", index, "kParamSustain"), 0, 1);
    e.hold = float (srNum (m, "kParamHold", 0.0));
    return e;
}

namespace serum
{
namespace
{
    // The strongest routing of an LFO (in envelope mode or running) that passes `destination`.
    template <typename Test>
    int lfoSlot (const Translation& t, bool envelope, Test destination)
    {
        return strongestSlot (t.list, [&] (const SrSlot& s)
                              { return isLfoSource (s.source) && destination (s) && envelopeMode (lfoModule (t, s.source)) == envelope; });
    }

    // The main oscillator's coarse pitch (when the loudest row is not the sub) or the master tuning.
    bool onPitch (const Translation& t, const SrSlot& s)
    {
        if (s.destModuleTypeString == "Global" && s.destModuleParamName == "kParamMasterTuning")
            return true;
        return ! t.rows.empty() && ! t.rows.front().isSub && s.destModuleTypeString == "Oscillator"
               && s.destModuleParamName == "kParamCoarsePit" && s.destModuleID == t.rows.front().module;
    }
} // namespace

void translateEnvelopes (Translation& t)
{
    auto& b = t.builder;
    srAmpEnvelope (b, srEnvelope (t.tree, t.list, 0));

    if (t.filterInUse && t.envelopeSlot >= 0)
    {
        const auto& slot = t.list[size_t (t.envelopeSlot)];
        // Source numbers start at 1 and modules at Env0, so source 2 reads Env1.
        srFilterEnvelope (b, srEnvelope (t.tree, t.list, slot.source - 1), slot.amount);
        t.fenvInUse = true;
    }
    else
        srIdleFilterEnvelope (b);

    const int f = t.filterIndex;
    auto cutoff = [f] (const SrSlot& s) { return onCutoff (s, f); };
    if (t.filterInUse && ! t.fenvInUse)
        if (const int i = lfoSlot (t, true, cutoff); i >= 0)
        {
            const auto& s = t.list[size_t (i)];
            const auto lfo = lfoModule (t, s.source);
            // False when the curve does not fall; the idle envelope then stays in place and
            // remains free for the pitch.
            t.fenvInUse = srLfoFilterEnvelope (b, srLfoShape (lfo), s.amount, srLfoPeriod (lfo), beatSynced (lfo), t.notes);
        }

    if (const int i = lfoSlot (t, true, [&t] (const SrSlot& s) { return onPitch (t, s); }); i >= 0)
    {
        const auto& s = t.list[size_t (i)];
        const auto lfo = lfoModule (t, s.source);
        srLfoPitchEnvelope (b, srLfoShape (lfo), s.amount, srLfoPeriod (lfo), beatSynced (lfo), t.fenvInUse, t.notes);
    }

    // Comes last because srLfoFilterEnvelope may have moved filter_cutoff, and the LFO depth is
    // worked out from the cutoff then in the patch.
    if (t.filterInUse)
        if (const int i = lfoSlot (t, false, cutoff); i >= 0)
        {
            const auto& s = t.list[size_t (i)];
            const auto lfo = lfoModule (t, s.source);
            srLfoOnCutoff (b, s.amount, srLfoPeriod (lfo), beatSynced (lfo), t.notes);
        }
}
} // namespace serum
} // namespace PresetImport
