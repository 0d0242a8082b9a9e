/*
 * Turns the source preset's effect settings into the engine's, using measured loudness and time
 * tables where the two respond differently. The entry point effects() runs reverb, delay and
 * chorus in turn; each reads its values from the Translation, writes fx_ settings and reports
 * whether it placed anything, while losses go into the notes. Those results are joined into the
 * single fx_wet switch. The equaliser comes last and raises a high-pass frequency that starts from
 * the filter plan, so filterPlan() must have filled t.filter before this runs.
 */
#include "import/SpireTranslation.h"

namespace PresetImport::Spire
{
namespace
{
    // Measured reverb level and tail tables of both synthesizers, and Spire's first delay echo.
    constexpr Pt size[] = { { 0, 0.2f }, { 0.1f, 0.55f }, { 0.2f, 0.75f }, { 0.3f, 0.8f }, { 0.4f, 0.97f }, { 0.5f, 1 } };
    // Levels in dB against the decay knob. The table after it is indexed by the engine's size
    // setting instead, so the two can only be compared once the knob has gone through the size
    // table.
    constexpr Pt spTail[] = { { 0, -61.3f }, { 0.1f, -45.8f }, { 0.2f, -39.5f }, { 0.3f, -37 },
                              { 0.4f, -34.2f }, { 0.5f, -29.6f }, { 1, -27 } };
    constexpr Pt cwTail[] = { { 0, -42 }, { 0.25f, -34.3f }, { 0.5f, -27 }, { 0.75f, -20 },
                              { 0.9f, -15.9f }, { 0.97f, -14 }, { 1, -13.1f } };
    constexpr Pt spSlope[] = { { 0, 98 },  { 0.1f, 34.6f }, { 0.2f, 24.2f }, { 0.3f, 21.3f }, { 0.4f, 12.7f }, { 0.5f, 9.3f },
                               { 0.6f, 4.8f }, { 0.7f, 4 }, { 0.8f, 3 }, { 0.9f, 1 }, { 1, 0.5f } };
    constexpr Pt cwSlope[] = { { 0, 72.5f }, { 0.25f, 55.7f }, { 0.5f, 39.8f }, { 0.75f, 24.6f },
                               { 0.9f, 15.6f }, { 0.97f, 11.4f }, { 1, 9.6f } };
    constexpr Pt firstEcho[] = { { 0, 0 }, { 0.25f, 0.74f }, { 0.5f, 1.51f }, { 1, 2.24f } };

    // An effect counts as on with more than 1 % wet and its mute below one half; the fallbacks of
    // 0 read as dry and unmuted, so a preset without these values leaves the effect off.
    bool effectOn (const Translation& t, const char* wet, const char* mute)
    {
        return t.value (wet, 0) > 0.01f && t.value (mute, 0) < 0.5f;
    }

    // Level and tail length of the engine's reverb matched to Spire's.
    bool reverb (Translation& t)
    {
        if (! effectOn (t, "rev_wet", "rev_mute"))
            return false;
        if (t.code ("rev_mode") >= 5)
        {
            t.notes.add ("reverb mode without tail in the measurement - reverb off");
            return false;
        }
        const float w = t.value ("rev_wet", 0), d = t.value ("rev_decay", 0.636f);
        const float s = lerpTable (size, d);
        // The wet knob follows 26 dB per decade and is neutral at 0.5. With wet 0.5 and decay 0.5
        // the size is 1, the level -29.6 dB and the engine's own level -13.1 dB, so the gap of
        // -16.5 dB gives g = 0.5 * 10^(-0.825), about 0.075.
        const float level = 26 * std::log10 (std::max (w, 0.01f) * 2) + lerpTable (spTail, d);
        const float diff = level - lerpTable (cwTail, s);
        const float g = diff > -100 ? 0.5f * std::pow (10.0f, diff / 20) : 0.0f;
        // The ratio is held between 1 and 4, so its square root can only raise the mix, at most to
        // twice g. In the example above it is 9.6 / 9.3, which lifts the mix to about 0.076.
        const float q = std::clamp (lerpTable (cwSlope, s) / lerpTable (spSlope, d), 1.0f, 4.0f);
        const float mix = std::clamp (g * std::sqrt (q), 0.0f, 1.0f);
        const bool placed = mix > 0.005f;
        if (placed)
        {
            t.set ("fx_reverb", mix);
            t.set ("fx_reverb_size", s);
            t.set ("fx_reverb_damp", std::clamp (t.value ("rev_damp", 0.15f) * 1.2f, 0.0f, 1.0f));
        }
        if (d > 0.45f)
            t.notes.add ("reverb decay longer than Tonewarden's");
        if (w > 0.95f)
            t.notes.add ("reverb without dry signal not mapped");
        if (t.value ("rev_pretime", 0) > 0.05f)
            t.notes.add ("reverb pre-delay not mapped");
        return placed;
    }

    // Synced times are stored as steps of 1/999. The small offset before the floor keeps rounding
    // from losing a step: 0.007007 * 999 is 6.999993, which must read as code 7, not 6.
    int delayCode (const Translation& t, const char* name, float fallback)
    {
        return int (std::floor (double (t.value (name, fallback)) * 999.0 + 0.001));
    }

    // Spire's synced delay code (16 = one bar, down to 1 = 1/32 and 0) in quarter-note beats.
    double delayBeats (int c)
    {
        if (c >= 16)
            return 4.0;
        static constexpr double part[3] = { 1.0, 0.75, 2.0 / 3.0 };
        const int k = 16 - c;
        // Three codes make one halving, in the order straight, dotted, triplet. Code 16 is 4
        // beats, 15 is 3, 14 is 2.67 and 13 is 2; code 7 gives k = 9, so 4 / 8 = 0.5 beat, an
        // eighth note.
        return 4.0 * std::exp2 (-double (k / 3)) * part[k % 3];
    }

    void syncedDelay (Translation& t, double leftBeats, int right, bool pingPong, float width)
    {
        double errorL = 0, errorR = 0;
        const int iL = cwSyncIndex (leftBeats, errorL);
        const int iR = right <= 16 ? cwSyncIndex (delayBeats (right), errorR) : 0;
        int syncL = iL, syncR = iR;
        if (! pingPong && right >= 17)
            syncR = iL;
        // Below half width the channels count as crossed, so the note values trade sides. With a
        // right code above 16 and no ping-pong both sides already hold the left value, and there
        // is nothing to swap.
        if (width < 0.5f && right <= 16 && ! pingPong)
            std::swap (syncL, syncR);
        t.set ("fx_delay_sync", float (syncL));
        t.set ("fx_delay_sync_r", float (syncR));
        if (errorL > 0.02 || errorR > 0.02)
            t.notes.add (juce::String ("delay note value not available - nearest ") + cwSyncNames[size_t (errorL > 0.02 ? iL : iR)]);
        if (right >= 17)
            t.notes.add ("right delay time beyond 2 s - left time used");
    }

    void freeDelay (Translation& t, float left, bool pingPong, float width)
    {
        const float right = t.value ("del_timeR", 0.5f) + 0.01f;
        const bool straight = width >= 0.5f || pingPong;
        const float a = straight ? left : right, b = straight ? right : left;
        // The base time only spans 0.05 to 1.5 s. The fine factor makes up for what this clamp
        // cuts off, down to half or up to double, and is 1 inside the span.
        const float ta = std::clamp (a, 0.05f, 1.5f);
        t.set ("fx_delay_time", std::clamp ((ta - 0.05f) / 1.45f, 0.0f, 1.0f));
        const float fl = a / ta, fineL = std::clamp (fl, 0.5f, 2.0f);
        t.set ("fx_delay_fine_l", fineL);
        if (std::abs (fl - fineL) > 1.0e-6f)
            t.notes.add ("delay time outside Tonewarden's range");
        // The right side is a factor of the left time, or of 0.66 times it without ping-pong. Left
        // 0.41 s and right 0.51 s give 0.51 / 0.41 / 0.66, about 1.88, which fits under 2; with
        // ping-pong the same pair gives 1.24.
        const float fr = b / (fineL * ta) / (pingPong ? 1.0f : 0.66f);
        t.set ("fx_delay_fine_r", std::clamp (fr, 0.5f, 2.0f));
        if (fr < 0.499999f || fr > 2.000001f)
            t.notes.add ("right delay time outside Tonewarden's range - clipped");
    }

    bool delay (Translation& t)
    {
        if (! effectOn (t, "del_wet", "del_mute"))
            return false;
        const bool synced = t.value ("del_sync", 1) > 0.5f;
        const int left = delayCode (t, "del_stimeL", 0.007007f), right = delayCode (t, "del_stimeR", 0.001001f);
        if (synced && left >= 17)
        {
            t.notes.add ("delay time beyond 2 s (no echo in Spire) - delay off");
            return false;
        }
        const bool pingPong = t.value ("del_pingpong", 1) > 0.5f;
        const double leftBeats = delayBeats (left);
        // Synced times are worked out at 120 BPM, where a beat lasts half a second.
        const float leftSeconds = synced ? float (leftBeats * 0.5) : t.value ("del_timeL", 0.4f) + 0.01f;
        const float mix = std::clamp (lerpTable (firstEcho, t.value ("del_wet", 0)) / (pingPong ? 1.4142f : 2.0f), 0.0f, 1.0f);
        if (mix <= 0.005f)
            return false;

        t.set ("fx_delay_pingpong", pingPong ? 1.0f : 0.0f);
        t.set ("fx_delay_time", std::clamp ((leftSeconds - 0.05f) / 1.45f, 0.0f, 1.0f));
        const float feedback = t.value ("del_fback", 0.5f);
        t.set ("fx_delay_feedback", std::clamp (feedback / 0.92f, 0.0f, 1.0f));
        if (feedback > 0.92f)
            t.notes.add ("delay feedback above Tonewarden's maximum - clipped");
        const float width = std::clamp (t.value ("del_wide", 1), 0.0f, 1.0f);
        // A width of 0 or 1 keeps the mix, while 0.5 scales it by 0.707. Wet 0.5 without ping-pong
        // gives 1.51 / 2 = 0.755, which ends near 0.534 at half width.
        t.set ("fx_delay", std::clamp (std::sqrt ((1 - width) * (1 - width) + width * width) * mix, 0.0f, 1.0f));
        if (width > 0.15f && width < 0.85f)
            t.notes.add ("delay width (L/R crossfade) approximated");
        if (width < 0.5f && pingPong)
            t.notes.add ("ping-pong with swapped channels not mapped");

        // This has to follow the shared settings because freeDelay() sets fx_delay_time again:
        // with crossed channels the base time comes from the right side, not from leftSeconds.
        if (synced)
            syncedDelay (t, leftBeats, right, pingPong, width);
        else
            freeDelay (t, leftSeconds, pingPong, width);
        return true;
    }

    bool chorus (Translation& t)
    {
        if (! effectOn (t, "chr_wet", "chr_mute"))
            return false;
        t.set ("fx_chorus", std::clamp (t.value ("chr_wet", 0), 0.0f, 1.0f));
        t.set ("fx_chorus_rate", t.value ("chr_rate", 0.5f));
        t.set ("fx_chorus_depth", t.value ("chr_depth", 0.5f));
        return true;
    }

    // Shelf cuts become the global high-pass and the tone control; the high-pass frequency starts
    // at the filter plan's serial high-pass.
    bool equaliser (Translation& t, float& highPass)
    {
        if (t.value ("eq_power", 0) <= 0.5f)
            return false;
        const float lo = t.value ("eq_low_lev", 0.5f), hi = t.value ("eq_hi_lev", 0.5f);
        const bool lowCut = lo < 0.4f;
        if (lowCut)
        {
            // The knob spans eight octaves, with 0.2 at 100 Hz and 0.325 at 200 Hz. A milder cut,
            // with the level above 0.25, uses three quarters of that frequency, and a higher
            // high-pass from the filter plan wins.
            const float f = std::clamp (100.0f * std::exp2 ((t.value ("eq_low_frq", 0.2f) - 0.2f) * 8), 40.0f, 300.0f);
            highPass = std::max (highPass, lo <= 0.25f ? f : 0.75f * f);
        }
        if (hi < 0.45f)
        {
            t.set ("fx_tone", std::clamp (hi * 2 - 0.2f, 0.0f, 1.0f));
            t.notes.add ("EQ approximated");
            return true;
        }
        // A low cut alone still returns false, because it acts through hpf_cutoff, which effects()
        // writes whatever fx_wet turns out to be.
        t.notes.add (lowCut ? "EQ approximated" : "EQ not mapped");
        return false;
    }
}

void effects (Translation& t)
{
    t.set ("fx_clean", 1);
    bool placed = reverb (t);
    // The call stands left of the operator so that it runs even when an earlier effect was placed;
    // the other way round, the short circuit would skip it.
    placed = delay (t) || placed;
    placed = chorus (t) || placed;
    if (effectOn (t, "phs_wet", "phs_mute"))
        t.notes.add ("phaser not mapped");
    if (effectOn (t, "shp_wet", "shp_mute"))
        t.notes.add ("shaper not mapped");
    float highPass = std::max (t.filter.highPassHz, 20.0f);
    placed = equaliser (t, highPass) || placed;
    t.set ("fx_wet", placed ? 1.0f : 0.0f);
    // 20 Hz is the floor that stands for no high-pass, so the setting is written only when
    // something raised it.
    if (highPass > 20.5f)
        t.set ("hpf_cutoff", std::clamp (highPass, 20.0f, 5000.0f));
    for (int k = 1; k <= 4; ++k)
        t.set ("macro" + juce::String (k), t.value (key ("macro", k, ""), 0));
}
}
