/*
 * Writes the pitch modulation, filter modulation depths, velocity, voice mode, glide and
 * arpeggiator settings of a translation. Its three entry points run at different moments:
 * pitchRoutes needs the LFO and envelope numbers and amounts already chosen, and filterDependents
 * reads filter parameters back from the patch. Settings that cannot be carried over become notes
 * instead of errors.
 */
#include "import/SpireTranslation.h"

namespace PresetImport::Spire
{
namespace
{
    using Corvelle::ModSource;
    constexpr auto pitchDestination = Corvelle::ModDestination::pitch;

    // Up to 24 semitones of one envelope's pitch modulation, in at most two slots of 12.
    void envelopePitchRoute (Translation& t, int k)
    {
        const float p = t.pitchEnvAmount[size_t (k - 1)];
        if (std::abs (p) < 0.05f)
            return;
        // Envelopes 2 to 4 can be carried only when they already serve as the filter or pitch
        // envelope; both roles use the engine's filter envelope.
        const auto source = k == 1 ? ModSource::ampEnv
                                   : (k == t.filterEnv || k == t.pitchEnv) ? ModSource::filterEnv : ModSource::none;
        if (source == ModSource::none)
            return t.notes.add ("pitch envelope not mapped");
        if (! (std::abs (p) > 0.05f))
            return;
        float rest = p;
        bool ok = true;
        // 18 semitones become amounts 1 and 0.5; 30 fill both slots, leave 6 over and get a note.
        for (int slot = 0; slot < 2 && ok && std::abs (rest) > 0.05f; ++slot)
        {
            const float part = std::clamp (rest, -12.0f, 12.0f);
            ok = t.builder.mod (source, pitchDestination, part / 12);
            rest -= part;
        }
        if (! ok || std::abs (rest) > 0.05f)
            t.notes.add ("pitch envelope not mapped");
    }

    void velocity (Translation& t)
    {
        // Recentres 0..1 to -1..1: a stored 0.25 gives -0.5, which is written as 0 with a note.
        const float a = (t.value ("velocity", 0.5f) - 0.5f) * 2;
        t.set ("amp_velocity", std::clamp (a, 0.0f, 1.0f));
        if (a < -0.05f)
            t.notes.add ("inverted velocity not mapped");
    }

    void voiceMode (Translation& t)
    {
        // The fallbacks decode to mode 4 and poly 3, so a preset without these keys leaves
        // voice_mode alone.
        if (t.code ("mode", 0.004004f) <= 3)
            t.set ("voice_mode", 2);
        else if (t.code ("poly", 0.003003f) == 0)
            t.set ("voice_mode", 1);
    }

    void glide (Translation& t)
    {
        const float g = t.value ("glide", 0);
        // The time doubles with every 0.13 of knob travel: 0.25 at 0.5, then 0.5 at 0.63.
        if (g > 0.2f)
            t.set ("glide_time", std::min (0.25f * std::exp2 ((g - 0.5f) / 0.13f), 5.0f));
    }

    int arpMode (int code)
    {
        switch (code)
        {
            case 1: return 1;
            case 2: case 3: return 2;
            case 6: return 3;
            case 8: return 4;
            default: return 0;
        }
    }

    void arpSteps (Translation& t)
    {
        // Up to 16 steps are examined just to raise notes; nothing of the pattern is written.
        int steps = std::min (t.code ("arp_wrap", 0.016016f), 16);
        if (steps < 2)
            steps = 1;
        bool rest = false, moved = false;
        for (int i = 1; i <= steps; ++i)
        {
            const int note = roundHalfEven (double (t.value (key ("arp_note", i, ""), 0.5f)) * 48.0 - 24.0);
            const float level = t.value (key ("arp_vel", i, ""), 0.78f);
            rest = rest || level < 0.02f;
            moved = moved || (level >= 0.02f && note != 0);
        }
        if (rest)
            t.notes.add ("arpeggiator rests not mapped");
        if (moved)
            t.notes.add ("arpeggiator step notes not mapped");
    }

    void arpeggiator (Translation& t)
    {
        if (t.value ("arp_on", 0) <= 0.5f)
            return;
        t.set ("arp_on", 1);
        t.set ("arp_sync", 1);

        const double h = spireSyncBeats (t.code ("arp_speed", 0.016016f));
        int rate = 0;
        double best = std::min (std::abs (std::log (h)), 1.0e9);
        for (int r = 1; r <= 3; ++r)
        {
            // Rate r stands for a period of 2^-r beats, and the nearest one in the logarithm wins.
            // A period of 0.5 matches r = 1 exactly; 0.75 stays at r = 0 with an error of about
            // 0.29 and gets a note.
            const double e = std::abs (std::log (std::exp2 (r) * h));
            if (e < best)
            {
                rate = r;
                best = e;
            }
        }
        t.set ("arp_rate", float (rate));
        if (best > 0.02)
            t.notes.add ("arpeggiator speed rounded");

        const int mode = t.code ("arp_mode");
        t.set ("arp_mode", float (arpMode (mode)));
        t.set ("arp_octaves", float (std::min (t.code ("arp_octave"), 3) + 1));
        if (std::abs (t.value ("arp_length", 0.5f) - 1) > 0.05f)
            t.notes.add ("arpeggiator gate not mapped");
        if (mode == 8)
            arpSteps (t);
    }
}

void pitchRoutes (Translation& t)
{
    if (t.pitchLfo != 0)
    {
        // An amount of 1 means 12 semitones. The LFO asks for its modulation slot before the
        // envelopes do.
        const float amount = std::clamp (t.pitchLfoResult.depth * t.pitchLfoAmount[size_t (t.pitchLfo - 1)] / 12, -1.0f, 1.0f);
        if (! t.builder.mod (ModSource::lfo2, pitchDestination, amount))
            t.notes.add ("pitch LFO not mapped");
    }
    for (int k = 1; k <= 4; ++k)
        envelopePitchRoute (t, k);
}

void filterDependents (Translation& t)
{
    t.set ("filter_env_semis", std::clamp (t.dfe, -96.0f, 96.0f));

    // An absent cutoff counts as fully open, here and in the test at the end.
    const float fc = t.patch.params.count ("filter_cutoff") ? t.patch.params.at ("filter_cutoff") : 20000.0f;
    if (t.lfoCutoffDepth > 0.05f)
    {
        // The drop in Hz when the cutoff moves down by the depth, in units of 1500 Hz: 12
        // semitones at 1000 Hz give 500 / 1500, about 0.33.
        const float u = (1 - std::exp2 (-t.lfoCutoffDepth / 12)) * fc / 1500;
        t.set ("lfo_depth", std::clamp (u, 0.0f, 1.0f));
        if (u > 1)
            t.notes.add ("LFO cutoff depth limited");
    }

    const float mode = t.patch.params.count ("filter_mode") ? t.patch.params.at ("filter_mode") : 0.0f;
    if (fc >= 19999 && t.filter.family != 6 && mode == 0 && t.cutoffKnob < 0.95f && t.dfe < 0)
        t.notes.add ("negative filter envelope on an open filter");
}

void voiceAndArpeggiator (Translation& t)
{
    velocity (t);
    voiceMode (t);
    glide (t);
    arpeggiator (t);
}
}
