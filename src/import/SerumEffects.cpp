/*
 * Fits reverb, delay and compressor settings to what the engine offers and writes them into the
 * patch. srReverbLevel matches tail length first and loudness second, SrEffects keeps the loudest
 * reverb and the loudest delay it is offered, and srWriteEffects stores the survivors.
 * srMultibandCompressor instead reshapes envelope and filter values already in the patch, so those
 * have to be set before it runs.
 */
#include "engine/ModRouting.h"
#include "import/ResponseTables.h"
#include "import/SerumSteps.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
    // Serum 2's reverb by size: tail level at 50 % wet (dB) and decay slope; the engine's size for
    // a slope and its tail level at reverb level 0.5.
    constexpr ResponsePoint tailPoints[] = { { 10, -64.4f }, { 35, -21.1f }, { 40, -16.1f }, { 45, -14.2f },
                                             { 50, -13.3f }, { 60, -12.9f }, { 90, -12.9f } };
    constexpr ResponsePoint slopePoints[] = { { 10, 60 }, { 35, 17.9f }, { 40, 12.9f }, { 45, 10.5f },
                                              { 50, 9.3f }, { 60, 5.6f }, { 90, 3.6f } };
    constexpr ResponsePoint sizeBySlopePoints[] = { { 5.3f, 1.0f }, { 7.1f, 0.97f }, { 11.0f, 0.9f }, { 19.4f, 0.75f }, { 33.9f, 0.5f } };
    constexpr ResponsePoint tail05Points[] = { { 0.5f, -25.95f }, { 0.75f, -19.1f }, { 0.9f, -15.1f }, { 0.97f, -13.3f }, { 1.0f, -12.5f } };
    const ResponseTable srTail { tailPoints, std::size (tailPoints) };
    const ResponseTable srSlope { slopePoints, std::size (slopePoints) };
    const ResponseTable cwSizeBySlope { sizeBySlopePoints, std::size (sizeBySlopePoints) };
    const ResponseTable cwTail05 { tail05Points, std::size (tail05Points) };

    // Slope of the engine's longest tail, reached at size 1; smaller slopes ring longer. It has to
    // match the first point of sizeBySlopePoints.
    constexpr float engineLongestSlope = 5.3f;
} // namespace

float srReverbLevel (float wet, double size, float& engineSize, bool& longerThanEngine)
{
    const float w = wet > 0 ? std::min (wet, 1.0e6f) : 0.0f; // never endless, whatever the offsets add
    const float z = clampValue (float (size), 10.0f, 90.0f);
    // Values for the smallest size, equal to the matching end points of the tables above.
    float slope = 60, tail = -64.4f, reference = -25.95f;
    engineSize = 0.5f;
    if (z > 10.0f)
    {
        slope = lerpTable (srSlope, z);
        engineSize = slope <= engineLongestSlope ? 1.0f : slope > 33.9f ? 0.5f : lerpTable (cwSizeBySlope, slope);
        tail = lerpTable (srTail, z);
        reference = lerpTable (cwTail05, engineSize);
    }
    // Doubling the wet adds 12 dB. A wet of 0 makes this minus infinity, which the next line turns
    // into level 0.
    const float difference = 40.0f * std::log10 (w / 50.0f) + tail - reference;
    // Wet 50 at size 90 gives -12.9 + 12.5 = -0.4 dB, so about 0.48. Its slope of 3.6 then
    // multiplies that by the root of 5.3 / 3.6, for about 0.58.
    float level = w > 0.1f && difference > -100.0f ? 0.5f * std::pow (10.0f, difference / 20.0f) : 0.0f;
    longerThanEngine = slope < engineLongestSlope;
    // A tail longer than the engine's is made up for in level.
    if (longerThanEngine)
        level *= std::sqrt (std::clamp (engineLongestSlope / slope, 1.0f, 4.0f));
    return level;
}

void SrEffects::addReverb (float level, float size)
{
    if (level > reverb)
    {
        // srReverbLevel can return more than 1, so the cap is applied here.
        reverb = std::min (level, 1.0f);
        reverbSize = size;
    }
}

void SrEffects::addDelay (SrDelay d, NoteList& notes)
{
    // Notes are kept even from a delay that loses, and have to be copied before d is moved from.
    for (const auto& n : d.notes.texts)
        notes.add (n);
    if (d.level > delay.level)
        delay = std::move (d);
}

void srWriteEffects (Patch& p, const SrEffects& fx)
{
    bool any = false;
    if (fx.reverb > 0.005f)
    {
        p.set ("fx_reverb", fx.reverb);
        p.set ("fx_reverb_size", fx.reverbSize);
        p.set ("fx_reverb_damp", 0.4f);
        any = true;
    }
    const auto& d = fx.delay;
    if (d.level > 0.005f)
    {
        p.set ("fx_delay", d.level);
        p.set ("fx_delay_feedback", d.feedback);
        // Maps 0.05..1.5 s onto 0..1, the range to which the delay translation clamps its time;
        // 0.775 s becomes 0.5.
        p.set ("fx_delay_time", clampValue ((d.time - 0.05f) / 1.45f, 0.0f, 1.0f));
        p.set ("fx_delay_sync", float (d.syncL));
        p.set ("fx_delay_sync_r", float (d.syncR));
        p.set ("fx_delay_repeat", float (d.syncRepeat));
        p.set ("fx_delay_pingpong", d.pingPong ? 1.0f : 0.0f);
        p.set ("fx_delay_fine_l", d.fineL);
        p.set ("fx_delay_fine_r", d.fineR);
        p.set ("fx_delay_fine_rpt", d.fineRepeat);
        any = true;
    }
    if (fx.chorus > 0.005f)
    {
        p.set ("fx_chorus", std::min (fx.chorus, 1.0f));
        p.set ("fx_chorus_rate", 0.45f);
        p.set ("fx_chorus_depth", 0.5f);
        any = true;
    }
    if (fx.drive > 0.005f)
    {
        p.set ("fx_drive", std::min (fx.drive, 1.0f));
        any = true;
    }
    // Written in either case, so a patch without audible effects gets its wet switched off.
    p.set ("fx_wet", any ? 1.0f : 0.0f);
}

void srMultibandCompressor (Patch& p, NoteList& notes)
{
    // The square root halves the sustain's distance from full level in dB: 0.25 (-12 dB) becomes
    // 0.5 (-6 dB).
    p.set ("amp_sustain", std::sqrt (clampValue (srPatchValue (p, "amp_sustain", 1), 0.0f, 1.0f)));
    auto routesToPitch = [&p] (const char* id) { return std::lround (srPatchValue (p, id, 0)) == Corvelle::toInt (Corvelle::ModDestination::pitch); };
    const float semis = srPatchValue (p, "filter_env_semis", 0);
    // The pitch envelope rule borrows the filter envelope; its depth is not a filter range then.
    if (! routesToPitch ("mod1_dst") && ! routesToPitch ("mod2_dst") && semis > 0)
    {
        const float sustain = srPatchValue (p, "fenv_sustain", 0);
        const float cutoff = srPatchValue (p, "filter_cutoff", 20000);
        // Raising the cutoff makes up for the halved depth. With 24 semitones, sustain 0 and 1000
        // Hz, the cutoff becomes 2000 Hz and the depth 12, so the envelope's peak stays at 4000
        // Hz. At sustain 1 the cutoff does not move.
        p.set ("filter_cutoff", clampValue (cutoff * std::exp2 (semis * (1 - sustain) * 0.5f / 12.0f), 20.0f, 20000.0f));
        p.set ("filter_env_semis", semis * 0.5f);
    }
    notes.add ("multiband compressor approximated (envelope range halved)");
}
} // namespace PresetImport
