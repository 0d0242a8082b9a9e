/*
 * Turns the two Diva LFOs and the envelope modulation of pitch and pulse width into engine
 * settings. divaLfo reads one LFO section into a rate, division, shape and flags.
 * translateModulation then offers the stronger cutoff LFO to engine LFO 1, collects the other LFO
 * targets as routes, places those of a single Diva LFO on engine LFO 2 and adds the envelope
 * routes last. It works on the shared Translation, so the oscillator rows, filterMod, ampMod,
 * cutoff, soundLevel and filter envelope choice must already be in place.
 */
#include "import/DivaTranslation.h"

#include "import/ImportMath.h"

#include <cmath>

namespace PresetImport
{
namespace
{
// Diva's sync codes 0..17 in quarter-note beats.
constexpr double divaSyncBeats[] = { 0.0625, 0.125, 0.25, 0.5, 1, 2, 4, 0.1875, 0.375, 0.75, 1.5, 3,
                                     1.0 / 6.0, 1.0 / 3.0, 2.0 / 3.0, 4.0 / 3.0, 8.0 / 3.0, 8 };
} // namespace

// A negative Sync runs free: Rate is a power of two, scaled by 0.1 for -1, by 1 for -2 and by 10
// for anything lower. From zero up it is a note value, which Rate shortens.
DivaLfo divaLfo (const DivaSections& s, const char* section)
{
    DivaLfo lfo;
    const int sync = roundHalfEven (dv (s, section, "Sync", -2.0f));
    const double rate = dv (s, section, "Rate", 0.0f);
    if (sync < 0)
        lfo.rate = (float) (std::exp2 (rate) * (sync == -1 ? 0.1 : sync == -2 ? 1.0 : 10.0));
    else
    {
        // Codes past the table keep doubling from 8 beats, so 18 is 16 beats. Rate 1 halves the
        // period: code 4 then lasts half a beat, which is 4 Hz at 120 BPM.
        double period = sync <= 17 ? divaSyncBeats[sync] : 8.0 * std::exp2 ((double) (sync - 17));
        period /= std::exp2 (rate);
        lfo.rate = (float) (2.0 / period); // the period played at 120 BPM
        double distance = 0;
        const int division = cwSyncIndex (period, distance);
        // Without a close match sync stays 0 and the LFO keeps the fixed rate computed above.
        if (distance < 0.02)
            lfo.sync = division;
        else
            lfo.syncUnmatched = true;
    }
    // Waves: sine, triangle, saw up, saw down, square, inverted square, S&H, chaos.
    constexpr int shapes[] = { 0, 1, 2, 2, 3, 3, 4, 5 };
    const int wave = juce::jlimit (0, 7, roundHalfEven (dv (s, section, "Wave", 0.0f)));
    lfo.shape = shapes[wave];
    // Both saws share engine shape 2 and both squares shape 3, so only this flag tells them apart;
    // placeOnLfo2 turns it into a negative amount.
    lfo.invert = wave == 2 || wave == 5;
    lfo.unipolar = dv (s, section, "Polar", 0.0f) > 0.5f;
    lfo.onModWheel = roundHalfEven (dv (s, section, "DMS1", 0.0f)) == 1 && dv (s, section, "DMD1", 0.0f) > 1.0f;
    lfo.delayed = dv (s, section, "Dly", 0.0f) > 1.0f;
    return lfo;
}

namespace diva
{
namespace
{
using Corvelle::ModDestination;
using Corvelle::ModSource;

// One LFO target. The amount is in engine units, where 1 is 12 semitones for pitch.
struct Route
{
    int lfo;         // Diva LFO, 0 or 1
    ModDestination destination;
    float amount;
    const char* label;
};

// Working state of the step. pitch and pulseWidth start empty and are filled after cutoffLfo,
// which does not read them.
struct Modulation
{
    Translation& t;
    DivaLfo lfos[2];
    DivaSource pitch, pulseWidth;

    // Notes what the engine cannot reproduce of a Diva LFO; false when it cannot be used at all.
    bool usable (int index)
    {
        const auto& lfo = lfos[index];
        if (lfo.onModWheel)
        {
            t.notes.add ("LFO depth on the mod wheel (silent at rest)");
            return false;
        }
        if (lfo.delayed)
            t.notes.add ("LFO delay not mapped");
        if (lfo.unipolar)
            t.notes.add ("unipolar LFO approximated");
        if (lfo.syncUnmatched)
            t.notes.add ("LFO note value not available - rate fixed at 120 BPM");
        return true;
    }

    // Slot 0 writes engine LFO 1, slot 1 engine LFO 2. Depth is left to the caller.
    void copy (int slot, int index)
    {
        const auto& lfo = lfos[index];
        const juce::String prefix = slot == 0 ? "lfo" : "lfo2";
        t.builder.set (prefix + "_rate", clampValue (lfo.rate, 0.01f, 20.0f));
        t.builder.set (prefix + "_sync", (float) lfo.sync);
        t.builder.set (prefix + "_shape", (float) lfo.shape);
    }

    void cutoffLfo()
    {
        const float c1 = t.filterMod.lfo1, c2 = t.filterMod.lfo2;
        if (t.soundLevel < 0.02f || (std::abs (c1) <= 0.5f && std::abs (c2) <= 0.5f))
            return;
        // Equal strengths pick Diva LFO 1. If the chosen LFO is unusable the other is not tried,
        // only noted when it is strong enough.
        const int index = std::abs (c2) > std::abs (c1) ? 1 : 0;
        if (usable (index))
        {
            // Wide sweeps open the cutoff by half their part beyond an octave.
            const float a = std::abs (index == 0 ? c1 : c2);
            // 18 semitones are 6 past the octave and raise the cutoff by 3, a factor of about
            // 1.19. t.cutoff must change too, because the depth below is computed from it.
            t.cutoff = clampValue (t.cutoff * std::exp2 (std::max (a - 12.0f, 0.0f) / 24.0f), 20.0f, 20000.0f);
            t.set ("filter_cutoff", t.cutoff);
            copy (0, index);
            // The downward reach of the sweep in Hz, over 1500: 12 semitones at a cutoff of 3000
            // Hz reach 1500 Hz down, so depth 1.
            const float depth = (1.0f - std::exp2 (-std::min (a, 24.0f) / 12.0f)) * t.cutoff / 1500.0f;
            t.set ("lfo_depth", clampValue (depth, 0.0f, 1.0f));
            if (depth > 1.0f)
                t.notes.add ("LFO cutoff depth limited");
        }
        if (std::abs (index == 0 ? c2 : c1) > 0.5f)
            t.notes.add ("second LFO on the cutoff not mapped");
    }

    // The order is a priority: the first route with a usable LFO decides which Diva LFO gets
    // engine LFO 2, so pitch goes before tremolo and tremolo before pulse width.
    std::vector<Route> gatherRoutes()
    {
        std::vector<Route> routes;
        if (std::abs (pitch.lfo1) > 0.05f) routes.push_back ({ 0, ModDestination::pitch, pitch.lfo1 / 12.0f, "pitch" });
        if (std::abs (pitch.lfo2) > 0.05f) routes.push_back ({ 1, ModDestination::pitch, pitch.lfo2 / 12.0f, "pitch" });
        const float vibrato = t.v ("OSC", "VtoD", 0.0f);
        // Vibrato is tied to Diva LFO 2. VtoD counts as cents, so 60 is 0.6 semitones, amount
        // 0.05.
        if (vibrato > 1.0f) routes.push_back ({ 1, ModDestination::pitch, vibrato / 100.0f / 12.0f, "vibrato" });
        if (std::abs (t.ampMod.lfo1) > 0.01f) routes.push_back ({ 0, ModDestination::amp, t.ampMod.lfo1, "tremolo" });
        if (std::abs (t.ampMod.lfo2) > 0.01f) routes.push_back ({ 1, ModDestination::amp, t.ampMod.lfo2, "tremolo" });
        for (int lfo = 0; lfo < 2; ++lfo)
        {
            const float amount = lfo == 0 ? pulseWidth.lfo1 : pulseWidth.lfo2;
            if (std::abs (amount) > 0.005f)
                for (size_t k = 0; k < t.rows.size() && k < 4; ++k)
                    if (t.rows[k].wave == pulse)
                        routes.push_back ({ lfo, Corvelle::oscShapeDestinations[k], amount, "PWM" });
        }
        return routes;
    }

    void placeOnLfo2 (const std::vector<Route>& routes)
    {
        int source = -1; // the Diva LFO that engine LFO 2 plays
        for (const auto& route : routes)
        {
            // An unusable LFO leaves source at -1: its route is noted and skipped, and a later
            // route from the other LFO can still claim engine LFO 2.
            if (source < 0 && usable (route.lfo))
            {
                source = route.lfo;
                copy (1, source);
                // Full depth here leaves the strength to each route's own amount.
                t.set ("lfo2_depth", 1.0f);
            }
            if (route.lfo != source)
            {
                t.notes.add ("second LFO (" + juce::String (route.label) + ") not mapped");
                continue;
            }
            const auto& lfo = lfos[source];
            // Amount 0.5 from a unipolar, inverted LFO becomes -0.25.
            const float x = route.amount * (lfo.unipolar ? 0.5f : 1.0f) * (lfo.invert ? -1.0f : 1.0f);
            if (std::abs (x) > 1.0f)
                t.notes.add ("LFO pitch depth limited to 12 semitones");
            if (! t.builder.mod (ModSource::lfo2, route.destination, clampValue (x, -1.0f, 1.0f)) && std::abs (x) >= 0.01f)
                t.notes.add ("modulation slots full (" + juce::String (route.label) + ")");
        }
    }

    // Up to two routes of 12 semitones each; whatever does not fit is noted.
    void pitchEnvelope (ModSource source, float semitones)
    {
        if (std::abs (semitones) <= 0.05f)
            return;
        float left = semitones;
        const float a = juce::jlimit (-12.0f, 12.0f, semitones);
        // 18 semitones become routes of 12 and 6; 30 become 12 and 12, and the remaining 6 are
        // noted. left shrinks only once a route is accepted, so a refusal is noted as well.
        if (t.builder.mod (source, ModDestination::pitch, a / 12.0f))
        {
            left = semitones - a;
            if (std::abs (left) > 0.05f)
            {
                const float b = juce::jlimit (-12.0f, 12.0f, left);
                if (t.builder.mod (source, ModDestination::pitch, b / 12.0f))
                    left -= b;
            }
        }
        if (std::abs (left) > 0.05f)
            t.notes.add ("pitch envelope not (fully) mapped");
    }

    // Stops at the first refusal, so the note is added once and pulse rows already routed keep
    // their modulation.
    void pulseEnvelope (ModSource source, float amount)
    {
        for (size_t k = 0; k < t.rows.size() && k < 4; ++k)
            if (t.rows[k].wave == pulse && ! t.builder.mod (source, Corvelle::oscShapeDestinations[k], clampValue (amount, -1.0f, 1.0f)))
            {
                t.notes.add ("PWM envelope not mapped");
                return;
            }
    }

    void envelopeRoutes()
    {
        // The engine's filter envelope is Diva's envelope 2 only in this case.
        const bool env2IsFilterEnv = juce::String (t.filterEnvSection) == "ENV2" && t.envFlag;

        pitchEnvelope (ModSource::ampEnv, pitch.env1);
        if (env2IsFilterEnv)
            pitchEnvelope (ModSource::filterEnv, pitch.env2);
        else if (std::abs (pitch.env2) > 0.05f)
            t.notes.add ("pitch envelope not (fully) mapped");
        // Velocity counts at its value for velocity 100, the same weight that product() uses.
        if (std::abs (0.787f * pitch.velocity + pitch.constant) > 0.05f)
            t.notes.add ("static pitch modulation not mapped");

        if (std::abs (pulseWidth.env1) > 0.005f && ! t.rows.empty())
            pulseEnvelope (ModSource::ampEnv, pulseWidth.env1);
        if (std::abs (pulseWidth.env2) > 0.005f)
        {
            if (env2IsFilterEnv)
                pulseEnvelope (ModSource::filterEnv, pulseWidth.env2);
            else
                t.notes.add ("PWM envelope not mapped");
        }
    }
};
} // namespace

void translateModulation (Translation& t)
{
    Modulation m { t, { divaLfo (t.sections, "LFO1"), divaLfo (t.sections, "LFO2") }, {}, {} };
    m.cutoffLfo();

    m.pitch = resolveDivaSource (t.sections, t.rounded ("OSC", "TM1Src", 0.0f)).scaled (t.v ("OSC", "TM1Dpt", 0.0f));
    if (m.pitch.approximated)
        t.notes.add ("pitch modulation source approximated");
    // The factor makes a PWMDpt of 100 a shape amount of 0.5.
    m.pulseWidth = resolveDivaSource (t.sections, t.rounded ("OSC", "PWMSrc", 0.0f))
                       .scaled (t.v ("OSC", "PWMDpt", 0.0f) * 0.005f);

    // LFO routes are placed before the envelope routes and so get first pick of the modulation
    // slots.
    m.placeOnLfo2 (m.gatherRoutes());
    m.envelopeRoutes();
}
} // namespace diva
} // namespace PresetImport
