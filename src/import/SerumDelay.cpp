/*
 * Translates a stereo delay, tempo-synced or free-running, from knob positions into the engine's
 * level, times, fine ratios and feedback. srDelayFromKnobs first derives the level from the wet
 * echo curve and the band filter's loss, then hands the half-filled SrDelay to syncedDelay or
 * freeDelay for the rest. That order matters, because freeDelay zeroes or scales the level already
 * set. Ratios beyond 0.5 to 2 are clipped, with a note in the result.
 */
#include "import/ImportMath.h"
#include "import/ResponseTables.h"
#include "import/SerumSteps.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
    // First echo of the Serum 2 delay by its wet (percent -> dB), and its free time knob (-> ms).
    constexpr ResponsePoint echoPoints[] = { { 5, -44 }, { 10, -32.4f }, { 15, -25.3f }, { 25, -16.5f },
                                             { 35, -11 }, { 50, -3.5f }, { 65, 3.7f }, { 75, 9.6f } };
    constexpr ResponsePoint freeMsPoints[] = { { 0.02f, 0 },    { 0.025f, 3 },  { 0.03f, 11 }, { 0.035f, 19 },
                                               { 0.04f, 27 },   { 0.045f, 34 }, { 0.05f, 41 }, { 0.06f, 53 },
                                               { 0.075f, 70 },  { 0.1f, 97 },   { 0.2f, 199 }, { 0.5f, 499 } };
    const ResponseTable srDelayEcho { echoPoints, std::size (echoPoints) };
    const ResponseTable freeMs { freeMsPoints, std::size (freeMsPoints) };

    // Loss of the delay's band filter (dB), rows by frequency, columns by bandwidth.
    constexpr double filterHz[10] = { 100, 200, 400, 700, 1000, 1500, 2500, 4000, 7000, 12000 };
    constexpr double filterBw[6] = { 0.75, 1.5, 2.5, 3.5, 5.0, 6.75 };
    constexpr float filterLoss[10][6] = {
        { -8.7f, -7.3f, -6.5f, -5.6f, -5.4f, -5.3f },       { -10.3f, -7.9f, -5.9f, -6.7f, -6.3f, -6.1f },
        { -10.8f, -9.3f, -7.6f, -6.5f, -5.3f, -6.3f },      { -13.4f, -11.1f, -8.9f, -7.0f, -6.1f, -5.6f },
        { -15.4f, -10.5f, -10.0f, -7.5f, -5.6f, -5.1f },    { -16.7f, -13.2f, -11.0f, -9.1f, -7.3f, -6.7f },
        { -17.5f, -16.0f, -11.4f, -9.2f, -6.9f, -6.1f },    { -21.8f, -17.7f, -13.2f, -11.8f, -8.1f, -6.0f },
        { -23.0f, -21.0f, -16.7f, -14.9f, -10.6f, -8.1f },  { -26.1f, -24.6f, -20.9f, -18.5f, -14.0f, -10.7f },
    };

    float echoDb (float wet)
    {
        // The table would hold -44 dB flat below wet 5, so the echo falls by 20 dB per tenfold
        // there instead: wet 0.5 gives -64 dB. Both pieces meet at 5.
        return wet < 5 ? 20.0f * std::log10 (wet / 5.0f) - 44.0f : lerpTable (srDelayEcho, wet);
    }

    // The small margin keeps rounding at exactly 0.5 or 2 from raising a clipping note.
    bool outsideEngineRange (double ratio) { return ratio < 0.499999 || ratio > 2.000001; }

    double beatsOf (int sync) { return cwSyncBeats[size_t (std::clamp (sync, 0, 18))]; }

    // The note value nearest to `beats` and how far off it is, snapped to 1 when close.
    double noteValue (double beats, int& sync)
    {
        double error = 0;
        sync = cwSyncIndex (beats, error);
        // The ratio stays unclamped, so that syncedDelay can tell from it whether the engine's
        // range was exceeded.
        const double r = beats / cwSyncBeats[size_t (sync)];
        return std::abs (r - 1.0) < 0.0005 ? 1.0 : r;
    }

    // A synced time knob in beats: 2^(n - 7) with n the knob's fourth root on 0..13.05.
    double knobBeats (double knob) { return std::exp2 (roundHalfEven (13.05 * std::pow (std::max (knob, 0.0), 0.25)) - 7); }

    struct Feedback
    {
        // The same gain as a 0..1 factor and in dB. A vanishing fb leaves db at 0, so test fb
        // before using db.
        double fb, db;
    };

    void syncedDelay (SrDelay& d, const SrDelayKnobs& k, double left, double oL, double oR, bool pingPong, Feedback f)
    {
        const double bL = knobBeats (left) * oL, bR = knobBeats (k.timeR) * oR;
        const double rL = noteValue (bL, d.syncL);
        d.fineL = float (std::clamp (rL, 0.5, 2.0));
        // The feedback loss is taken to apply once per shorter time; both branches rescale it from
        // there.
        const double mm = std::max (std::min (bL, bR), 0.000001);
        double rR = 1;
        if (pingPong)
        {
            // The right echo follows the left one by the right time; both repeat every left plus right.
            rR = noteValue (bL + bR, d.syncR);
            d.syncRepeat = d.syncR;
            d.fineR = d.fineRepeat = float (std::clamp (rR, 0.5, 2.0));
            // With fb 0.5, a left time of 1 beat and a right one of 0.5, the exponent is 2, so
            // 0.25 / 0.92 gives about 0.27.
            d.feedback = f.fb > 0.000001 ? float (std::clamp (std::pow (f.fb, bL / mm) / 0.92, 0.0, 1.0)) : 0.0f;
        }
        else
        {
            rR = noteValue (bR, d.syncR);
            d.fineR = float (std::clamp (rR, 0.5, 2.0));
            // Geometric mean of both times after snapping and clipping, so the decay suits the
            // times in use rather than the knobs. If both come out at 1 beat, fb 0.5 gives 0.5 /
            // 0.92, about 0.54.
            const double mean = std::sqrt (beatsOf (d.syncR) * d.fineR * d.fineL * beatsOf (d.syncL));
            d.feedback = f.fb > 0.000001 ? float (std::min (std::pow (10.0, (f.db / mm) * mean / 20.0) / 0.92, 1.0)) : 0.0f;
        }
        if (outsideEngineRange (rL) || outsideEngineRange (rR))
            d.notes.add ("delay time outside Tonewarden's range (note value x 0.5..2) - clipped");
        // Seconds at 0.5 s per beat, which is 120 BPM.
        d.time = float (std::clamp (double (d.fineL) * beatsOf (d.syncL) * 0.5, 0.05, 1.5));
    }

    // The curve ends at knob 0.5, so higher settings all read 0.499 s.
    double freeSeconds (double knob) { return knob <= 0.02 ? 0.0 : lerpTable (freeMs, float (std::min (knob, 0.5))) / 1000.0; }

    void freeDelay (SrDelay& d, const SrDelayKnobs& k, double left, double oL, double oR, bool pingPong, Feedback f)
    {
        const double tL = oL * freeSeconds (left), tR = oR * freeSeconds (k.timeR);
        const double mm = std::max (std::min (tL, tR), 0.0001);
        // 25 ms is the shortest time that 0.05 s with a fine ratio of 0.5 can reach.
        if (tL < 0.025)
        {
            d.level = 0;
            d.notes.add ("delay shorter than 25 ms (comb) not mapped");
            return;
        }
        // The fine ratio carries what the clamped time cannot: 0.03 s becomes 0.05 x 0.6, and 1.8
        // s becomes 1.5 x 1.2.
        d.time = float (std::clamp (tL, 0.05, 1.5));
        d.fineL = float (std::clamp (tL / d.time, 0.5, 2.0));
        if (tL > 3.000001)
            d.notes.add ("delay time outside Tonewarden's range - clipped");

        double r = 0;
        if (pingPong)
        {
            d.pingPong = true;
            r = tR / tL;
            d.fineR = float (std::clamp (r, 0.5, 2.0));
            // The square root halves the loss in dB: equal times with fb 0.5 give 0.71 / 0.92,
            // about 0.77.
            d.feedback = f.fb > 0.000001 ? float (std::clamp (std::sqrt (std::pow (f.fb, tL / mm)) / 0.92, 0.0, 1.0)) : 0.0f;
            d.level = std::min (d.level / std::sqrt (2.0f), 1.0f);
            d.notes.add ("free ping-pong: right echo one feedback hop quieter");
        }
        else
        {
            // Here fineR is relative to 0.66 of the left time, so equal times need 1 / 0.66, about
            // 1.52.
            r = (tR / tL) / 0.66;
            d.fineR = float (std::clamp (r, 0.5, 2.0));
            const double mean = std::sqrt (tL * 0.66 * d.fineR * tL);
            d.feedback = f.fb > 0.000001 ? float (std::min (std::pow (10.0, (f.db / mm) * mean / 20.0) / 0.92, 1.0)) : 0.0f;
        }
        if (outsideEngineRange (r))
            d.notes.add ("right delay time outside Tonewarden's range - clipped");
    }

    double finiteOr (double v, double fallback) { return std::isfinite (v) ? v : fallback; }
} // namespace

double srDelayFilterDb (double frequency, double bandwidth)
{
    double lk[10];
    for (int i = 0; i < 10; ++i)
        lk[i] = std::log2 (filterHz[i]);
    const double lf = std::clamp (std::log2 (frequency > 1 ? frequency : 1.0), lk[0], lk[9]);
    // Row below lf, 0 to 8, so that i + 1 stays inside the table. A frequency right on a row ends
    // the span before it: 1000 Hz gives i = 3 and u = 1.
    const int i = int (std::count_if (lk + 1, lk + 9, [lf] (double key) { return key < lf; }));
    const double u = (lf - lk[i]) / (lk[i + 1] - lk[i]);
    const double b = bandwidth >= 0.75 ? std::min (bandwidth, 6.75) : 0.75;
    const int j = b <= 1.5 ? 0 : b <= 2.5 ? 1 : b <= 3.5 ? 2 : b <= 5.0 ? 3 : 4;
    const double v = (b - filterBw[j]) / (filterBw[j + 1] - filterBw[j]);
    const auto& t = filterLoss;
    // Bilinear between four cells, lifted by 6 dB and capped at 0: 100 Hz at bandwidth 0.75 gives
    // -8.7 + 6 = -2.7 dB, while 1000 Hz at 5.0 reaches +0.4 and returns 0.
    const double f = (1 - u) * ((1 - v) * t[i][j] + v * t[i][j + 1]) + u * ((1 - v) * t[i + 1][j] + v * t[i + 1][j + 1]) + 6;
    return f > 0 ? 0.0 : f;
}

SrDelay srDelayFromKnobs (const SrDelayKnobs& k, float wetOffset, float feedbackOffset)
{
    SrDelay d;
    // The knob is in percent and the offset a fraction, so an offset of 0.2 adds 20.
    const float wet = std::max (float (finiteOr (k.wet, 0)) + 100.0f * float (finiteOr (wetOffset, 0)), 0.0f);
    if (! (wet > 0.1f))
        return d;
    const int mode = roundHalfEven (k.mode);
    if (mode == 2)
    {
        d.notes.add ("delay mode Tap->Delay: no echo in the original (measured) - not mapped");
        return d;
    }

    const float echo = echoDb (wet);
    const float sum = float (srDelayFilterDb (k.frequency, k.bandwidth)) + echo;
    // Wet 50 with a filter loss of 2.7 dB sums to -6.2 dB, a level of about 0.49.
    d.level = sum > -100.0f ? std::min (std::pow (10.0f, sum / 20.0f), 1.0f) : 0.0f;
    if (echo > 0)
        d.notes.add ("delay louder than the dry signal - dry level not reduced");

    const double oL = std::clamp (finiteOr (k.offsetL, 1), 0.25, 4.0), oR = std::clamp (finiteOr (k.offsetR, 1), 0.25, 4.0);
    Feedback f;
    f.fb = std::clamp ((finiteOr (k.feedback, 0) + finiteOr (feedbackOffset, 0) * 100.0) / 100.0, 0.0, 1.0);
    f.db = f.fb > 0.000001 ? 20.0 * std::log10 (f.fb) : 0.0;
    // Linked sides both run on the right knob, though each keeps its own offset.
    const double left = k.link > 0.5 ? k.timeR : k.timeL;
    if (k.beatSync > 0.5)
        syncedDelay (d, k, finiteOr (left, 0), oL, oR, mode == 1, f);
    else
        freeDelay (d, k, finiteOr (left, 0), oL, oR, mode == 1, f);
    return d;
}
} // namespace PresetImport
