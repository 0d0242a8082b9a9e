// The rate-matched filter tables measured against the 48 kHz reference: impulse responses of the running filters
// at the host (or ladder) rate against the reference filter's, at a table of cutoffs and resonances; tables finite
// at every supported rate; one shared table per rounded rate, built once even when threads prepare together.
#include "FilterResponse.h"
#include "engine/MatchedSvfT.h"
#include "engine/RateMatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <thread>
#include <vector>

using namespace Corvelle;
using RateMatch::LadderTable;
using RateMatch::SvfTable;
using RateMatch::ToneTable;

namespace
{

// Host rates a host may give; and the ladder rates the voice derives from them (its factor rule).
const double hostRates[] = { 22050, 32000, 44100, 64000, 88200, 96000, 176400, 192000 };

// Each quality doubles its oversampling factor, up to 8, until host times factor reaches osTarget,
// then looks for the smallest doubling that reaches ladderTarget. 44100 gives factors 4 and 8 and
// ladder rates 88200 and 176400; 32000 gives 128000 and 256000.
std::vector<double> ladderRatesFor (double host)
{
    struct Quality
    {
        double osTarget, ladderTarget;
    };
    std::vector<double> rates;
    for (const auto& q : { Quality { 176399.0, 88199.0 }, Quality { 352799.0, 176399.0 } })  // STANDARD, STUDIO
    {
        int factor = 1;
        while (factor < 8 && host * factor < q.osTarget)
            factor *= 2;
        int m = 1;
        // The multiple stops at the oversampling factor, so the ladder rate stays at or below the
        // oversampled rate. 192000 already passes both ladder targets: m stays 1 and the same rate
        // is returned twice.
        while (m < factor && host * m < q.ladderTarget)
            m *= 2;
        rates.push_back (host * m);
    }
    return rates;
}

// Samples until the slowest pole of a state-variable filter (cutoff fc, quality q) has decayed by about 120 dB.
int svfLength (double fc, double q, double rate)
{
    // With k >= 2 (Q of 0.5 or less) there are two real poles and the one nearer zero decays
    // slowest; otherwise a complex pair decays at half of k times the angular cutoff. At 50 Hz and
    // Q 0.1 the slow pole is 314.16 * (5 - sqrt (24)) = 31.7 per second.
    const double k = 1.0 / q;
    const double slowest = k >= 2.0 ? 2.0 * pi * fc * (k / 2.0 - std::sqrt (k * k / 4.0 - 1.0)) : 2.0 * pi * fc * k / 2.0;
    // Fourteen time constants leave e^-14, about 8e-7. A pole of 31.7 per second needs 0.44 s,
    // about 21200 samples at 48 kHz; fast filters still get 2048 samples, slow ones stop at one
    // second.
    return (int) std::min (rate, std::max (2048.0, 14.0 / slowest * rate));
}

// A null table selects the plain filter. With or without a table, rate only sets the length here
// and is not passed to the filter, so the caller must read the result at the rate the samples are
// meant to have.
std::vector<double> svfImpulse (const SvfTable* table, double rate, float cutoff, float q, int mode)
{
    MatchedSvfT<float> f;
    f.reset();
    std::vector<double> h ((size_t) svfLength (cutoff, q, rate));
    for (size_t i = 0; i < h.size(); ++i)
    {
        f.updateCoefficients (table, cutoff, q, mode);
        h[i] = f.process (0, i == 0 ? 1.0f : 0.0f);
    }
    return h;
}

// The ladder as the oversampled path runs it: four one-poles, tanh feedback through the loop delay, output mix.
std::vector<double> ladderImpulse (float g, float k, const float* mix, RateMatch::LoopDelay delay, double rate)
{
    const float amp = 1e-4f;  // small enough that tanh is linear
    float s[4] {}, ring[8] {};
    int idx = 0;
    std::vector<double> h;
    double tail = 0;
    for (int n = 0; n < (int) rate; ++n)
    {
        const float x = n == 0 ? amp : 0.0f;
        // ring[idx] is written at the end of the step, so idx - whole is the last stage's output
        // from that many samples ago, and & 7 wraps a negative index. With a fraction the loop
        // reaches back whole + 1 samples, which must fit in the eight slots.
        float fb = ring[(idx - delay.whole) & 7];
        // A delay of 1.8375 samples mixes 0.1625 of the output one sample back with 0.8375 of the
        // output two samples back.
        if (delay.frac != 0.0)
            fb = fb * (1.0f - (float) delay.frac) + ring[(idx - delay.whole - 1) & 7] * (float) delay.frac;
        const float t = std::tanh (k * fb);
        // Each stage takes the new value of the stage before it, so this order adds no delay
        // beyond the one read from the ring.
        s[0] = g * (x - t) + (1 - g) * s[0];
        s[1] = g * s[0] + (1 - g) * s[1];
        s[2] = g * s[1] + (1 - g) * s[2];
        s[3] = g * s[2] + (1 - g) * s[3];
        ring[idx] = s[3];
        idx = (idx + 1) & 7;
        // Dividing by amp scales the result back to a unit impulse. mix[0] weights the dry input,
        // mix[1] to mix[4] the four stages.
        h.push_back ((mix[0] * x + mix[1] * s[0] + mix[2] * s[1] + mix[3] * s[2] + mix[4] * s[3]) / amp);
        tail = n % 1024 == 0 ? 0.0 : std::max (tail, std::abs (h.back()));
        // tail is the peak of the current block of 1024 samples, so the loop can end only at a
        // block end; the first one past 4096 is n = 5119. A ladder that keeps ringing runs for one
        // second.
        if (n % 1024 == 1023 && n > 4096 && tail < 1e-7)
            break;
    }
    return h;
}

// A reference response in dB at log-spaced frequencies from 20 Hz to `top`.
struct Reference
{
    // The two vectors run in parallel. The ladder test takes an empty freqs as a reference not yet
    // computed.
    std::vector<double> freqs, db;
    double peak = -400;
};
Reference referenceResponse (const std::vector<double>& h, double rate, double top, int points = 48)
{
    Reference r;
    for (int i = 0; i < points; ++i)
    {
        // Neighbours differ by a constant ratio, about 1.158 for 48 points from 20 Hz to 20 kHz.
        // points must be at least 2, or the exponent divides by zero.
        const double f = 20.0 * std::pow (top / 20.0, i / (points - 1.0));
        r.freqs.push_back (f);
        r.db.push_back (filterResponse::dbAt (h, f, rate));
        r.peak = std::max (r.peak, r.db.back());
    }
    return r;
}

// Largest magnitude error in dB of `test` against the reference below and above `split` Hz, counting only
// frequencies where the reference is within 40 dB of its peak.
struct Errors
{
    // A band whose points are all skipped keeps its error of 0 and so passes its limit.
    double low = 0, high = 0;
};
Errors magnitudeErrors (const Reference& ref, const std::vector<double>& test, double testRate, double split = 8100.0)
{
    Errors e;
    for (size_t i = 0; i < ref.freqs.size(); ++i)
    {
        // Far down the stop band a tiny absolute difference is many dB and would hide the errors
        // in the audible part of the response.
        if (ref.db[i] < ref.peak - 40.0)
            continue;
        // Both responses are read at the same frequency in Hz, each with its own rate, so their
        // lengths and sample spacing may differ.
        const double err = std::abs (filterResponse::dbAt (test, ref.freqs[i], testRate) - ref.db[i]);
        // The reference binds to a field of e, so the update below lands in the right band. A
        // frequency equal to split counts as low.
        double& worst = ref.freqs[i] <= split ? e.low : e.high;
        worst = std::max (worst, err);
    }
    return e;
}

const char* modeName (int mode) { return mode == 0 ? "low-pass" : mode == 1 ? "band-pass" : "high-pass"; }
} // namespace

TEST (RateMatchSvf, MatchedFilterFollowsTheReferenceResponse)
{
    // Fitted to the 48 kHz response, most closely below 8.1 kHz; up to 20 kHz a 16-tap correction leaves up to
    // about a dB. An unmatched filter (cutoff carried to the host rate) misses by several dB.
    const float cutoffs[] = { 50, 300, 1000, 4000, 10000, 16000, 19000 };
    // The first two values give real poles and the other two a complex pair, so both kinds of
    // response are compared.
    const float qs[] = { 0.1f, 0.3f, 0.707f, 1.2f };
    for (double rate : { 44100.0, 96000.0 })
    {
        const auto table = RateMatch::svfTable (rate);
        ASSERT_NE (table, nullptr);
        // 0.4535 * 44100 = 19999.35, so the sweep ends under the 22050 Hz Nyquist frequency; at 96
        // kHz the 20 kHz limit applies.
        const double top = std::min (std::min (0.4535 * rate, 20400.0), 20000.0);
        double worstUnmatched = 0;
        for (float fc : cutoffs)
            for (float q : qs)
                for (int mode = 0; mode < 3; ++mode)
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz, " << fc << " Hz, Q " << q << ", " << modeName (mode));
                    const auto ref = referenceResponse (svfImpulse (nullptr, 48000, fc, q, mode), 48000, top);
                    const auto matched = svfImpulse (table.get(), rate, fc, q, mode);
                    const Errors e = magnitudeErrors (ref, matched, rate);
                    EXPECT_LT (e.low, 0.1);
                    EXPECT_LT (e.high, 1.0);

                    // The plain filter at the host rate with the cutoff scaled to keep g: what matching replaces.
                    const auto unmatched = svfImpulse (nullptr, 48000, fc * 48000.0f / (float) rate, q, mode);
                    // The samples came from 48 kHz coefficients but are read at the host rate. At
                    // 96 kHz a cutoff of 10000 Hz goes in as 5000 Hz, and reading at twice the
                    // rate moves it back to 10000 Hz.
                    const Errors u = magnitudeErrors (ref, unmatched, rate);
                    worstUnmatched = std::max ({ worstUnmatched, u.low, u.high });
                }
        // One setting beyond 4 dB is enough. If the plain filter also stayed within the limits,
        // the checks above would say nothing about the table.
        EXPECT_GT (worstUnmatched, 4.0) << rate;
    }
}

TEST (RateMatchLadder, MatchedLadderFollowsTheReferenceResponseAtOversampledRates)
{
    const float cutoffs[] = { 100, 1234, 5000, 12000, 18000 };
    const float resonances[] = { 0.1f, 0.5f, 0.95f };
    // The columns are the dry input and the four stages. Low-pass is the fourth stage, band-pass
    // the second minus the fourth, high-pass the input minus the fourth.
    static const float referenceMix[3][5] = { { 0, 0, 0, 0, 1 }, { 0, 0, 1, 0, -1 }, { 1, 0, 0, 0, -1 } };
    // The references do not depend on the ladder rate, so the 45 of them are computed in the first
    // pass and reused in the other three. The float keys match exactly because they come from the
    // same arrays each time.
    std::map<std::tuple<float, float, int>, Reference> references;
    for (double rate : { 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        const auto table = RateMatch::ladderTable (rate);
        ASSERT_NE (table, nullptr);
        double worstUnmatched = 0;
        for (float fc : cutoffs)
            for (float r : resonances)
            {
                float g48 = 0, k48 = 0;
                LadderTable::referenceFor (fc, r, g48, k48);
                // The power keeps the decay per second: a g48 of 0.5 at 96 kHz becomes 1 - sqrt
                // (0.5) = 0.293, and two such steps leave 0.707 * 0.707 = 0.5, as one step at 48
                // kHz does.
                const float gL = 1.0f - std::pow (1.0f - g48, (float) (48000.0 / rate));
                for (int mode = 0; mode < 3; ++mode)
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz, " << fc << " Hz, r " << r << ", " << modeName (mode));
                    // The first access inserts an empty entry, and ref stays bound to it, so
                    // filling it below stores the result in the map.
                    auto& ref = references[std::make_tuple (fc, r, mode)];
                    if (ref.freqs.empty())
                        ref = referenceResponse (ladderImpulse (g48, k48, referenceMix[mode], { 1, 0.0 }, 48000), 48000, 20000.0);
                    LadderTable::Coefs c;
                    table->lookup (fc, r, mode, c);
                    // The looked-up g, k and mix belong with the table's own loop delay; running
                    // them with the reference's single sample would measure a different loop.
                    const auto matched = ladderImpulse (c.g, c.k, c.mix, table->loopDelay, rate);
                    const Errors e = magnitudeErrors (ref, matched, rate);
                    EXPECT_LT (e.low, 0.4);
                    EXPECT_LT (e.high, 2.0);

                    // Only the one-pole mapping, the 48 kHz feedback and the plain output taps.
                    const auto unmatched = ladderImpulse (gL, k48, referenceMix[mode], table->loopDelay, rate);
                    const Errors u = magnitudeErrors (ref, unmatched, rate);
                    worstUnmatched = std::max ({ worstUnmatched, u.low, u.high });
                }
            }
        EXPECT_GT (worstUnmatched, 3.0) << rate;
    }
}

TEST (RateMatchTone, CorrectedToneFiltersFollowTheReferenceInMagnitudeAndPhase)
{
    // The effects run the table on a double TPT filter: taps on the filter's own output plus the other two outputs.
    auto corrected = [] (const ToneTable& t, int node, bool highPass, int length) {
        // A node holds g and k, then 18 values for the low-pass at index 2 and 18 for the
        // high-pass at index 20. Each group is 16 taps followed by the weights of the other two
        // outputs.
        const double* d = t.node (node);
        // h solves the loop in which the high-pass output depends on band-pass and low-pass values
        // of the same sample.
        const double g = d[0], k = d[1], h = 1.0 / (1.0 + g * (g + k));
        const double* fit = d + (highPass ? 20 : 2);
        double s1 = 0, s2 = 0, hist[16] {};
        std::vector<double> out ((size_t) length);
        for (int n = 0; n < length; ++n)
        {
            const double x = n == 0 ? 1.0 : 0.0;
            // The order matters: hp and bp need s1 from the previous sample, so s1 is replaced
            // only after both, and lp needs the old s2 in the same way.
            const double hp = (x - (g + k) * s1 - s2) * h;
            const double bp = g * hp + s1;
            s1 = g * hp + bp;
            const double lp = g * bp + s2;
            s2 = g * bp + lp;
            // Shifting runs from the oldest entry down, so each value is copied before it is
            // overwritten; the newest goes to hist[0].
            for (int m = 15; m > 0; --m)
                hist[m] = hist[m - 1];
            hist[0] = highPass ? hp : lp;
            double y = 0;
            for (int m = 0; m < 16; ++m)
                y += fit[m] * hist[m];
            // The two extra weights apply to the current sample only, and their order depends on
            // the type: low-pass then band-pass for the high-pass, band-pass then high-pass for
            // the low-pass.
            y += highPass ? fit[16] * lp + fit[17] * bp : fit[16] * bp + fit[17] * hp;
            out[(size_t) n] = y;
        }
        return out;
    };
    auto butterworth48k = [] (double fc, bool highPass, int length) {
        // The reference runs in double but takes g rounded to float, and k is the float nearest to
        // the square root of 2, so it has the coefficients of a single-precision filter.
        const double g = (double) (float) std::tan (pi * fc / 48000.0), k = (double) 1.4142135381698608f;
        const double h = 1.0 / (1.0 + g * (g + k));
        double s1 = 0, s2 = 0;
        std::vector<double> out ((size_t) length);
        for (int n = 0; n < length; ++n)
        {
            const double hp = ((n == 0 ? 1.0 : 0.0) - (g + k) * s1 - s2) * h;
            const double bp = g * hp + s1;
            s1 = g * hp + bp;
            const double lp = g * bp + s2;
            s2 = g * bp + lp;
            out[(size_t) n] = highPass ? hp : lp;
        }
        return out;
    };

    // At 44.1 kHz the fit band ends close to the host's Nyquist frequency, which leaves more error above 8.1 kHz.
    struct Limits
    {
        double rate, lowDb, lowDeg, highDb, highDeg;
    };
    for (const auto& lim : { Limits { 44100, 0.3, 3.0, 1.6, 13.0 }, Limits { 96000, 0.1, 0.5, 0.15, 0.5 },
                             Limits { 192000, 0.1, 0.5, 0.15, 0.5 } })
    {
        const double rate = lim.rate;
        const auto table = RateMatch::toneTable (rate);
        ASSERT_NE (table, nullptr);
        // corrected() has 16 taps and the offsets 2 and 20 written in as numbers, so it is valid
        // only while the table keeps this layout.
        EXPECT_EQ (table->numTaps, 16);
        EXPECT_EQ (table->taps, 16);
        EXPECT_EQ (table->sampleRate, rate);
        const double top = std::min (std::min (0.4535 * rate, 20400.0), 20000.0);
        for (int node : { 0, 60, 120, 170, 200, 230, 240 })
            for (bool highPass : { false, true })
            {
                const double fc = ToneTable::nodeCutoff (node);
                SCOPED_TRACE (testing::Message() << rate << " Hz, node " << node << " (" << fc << " Hz), "
                                                 << (highPass ? "high-pass" : "low-pass"));
                // This is 40 time constants in 48 kHz samples, at least 4096. A 20 Hz cutoff
                // decays at 88.9 per second, which gives 0.45 s or about 21600 samples.
                const int length = (int) std::max (4096.0, 40.0 / (2.0 * pi * fc * 0.7071) * 48000.0);
                const auto ref = butterworth48k (fc, highPass, length);
                // The length is scaled so that both responses span the same time.
                const auto test = corrected (*table, node, highPass, (int) (length * rate / 48000.0));
                double lowDb = 0, lowDeg = 0, highDb = 0, highDeg = 0;
                for (int i = 0; i < 48; ++i)
                {
                    const double f = 20.0 * std::pow (top / 20.0, i / 47.0);
                    const auto r = filterResponse::at (ref, f, 48000);
                    // The limit is absolute here, not relative to a peak, since a Butterworth pass
                    // band lies at 0 dB.
                    if (20.0 * std::log10 (std::abs (r)) < -40.0)
                        continue;
                    const auto t = filterResponse::at (test, f, rate);
                    const double db = std::abs (20.0 * std::log10 (std::abs (t) / std::abs (r)));
                    // The angle of the quotient is the phase difference already wrapped to 180
                    // degrees either way: 170 against -170 counts as 20 degrees, not 340.
                    const double deg = std::abs (std::arg (t / r)) * 180.0 / pi;
                    (f <= 8100.0 ? lowDb : highDb) = std::max (f <= 8100.0 ? lowDb : highDb, db);
                    (f <= 8100.0 ? lowDeg : highDeg) = std::max (f <= 8100.0 ? lowDeg : highDeg, deg);
                }
                EXPECT_LT (lowDb, lim.lowDb);
                EXPECT_LT (lowDeg, lim.lowDeg);
                EXPECT_LT (highDb, lim.highDb);
                EXPECT_LT (highDeg, lim.highDeg);
            }
    }
}

TEST (RateMatchTables, StateVariableTablesFiniteAtEverySupportedRate)
{
    for (double host : hostRates)
    {
        SCOPED_TRACE (host);
        const auto svf = RateMatch::svfTable (host);
        ASSERT_NE (svf, nullptr);
        EXPECT_EQ (svf->rate, host);
        ASSERT_EQ ((int) svf->data.size(), SvfTable::dataSize);
        for (int ic = 0; ic < SvfTable::numCutoffs; ++ic)
            for (int ir = 0; ir < SvfTable::numResonances; ++ir)
            {
                const float* n = svf->node (ic, ir);
                for (int i = 0; i < SvfTable::nodeSize; ++i)
                    ASSERT_TRUE (std::isfinite (n[i])) << ic << "," << ir << "[" << i << "]";
                // This inverts the stored form, where n[0] is g * g * n[1] and n[2] is g * k *
                // n[1] / 2. Values of 0.25, 1 and 0.25 give g = 0.5 and k = 1.
                const float g = std::sqrt (n[0] / n[1]), k = 2.0f * n[2] / (g * n[1]);
                ASSERT_TRUE (g > 0.0f && k > 0.0f && n[1] > 0.0f && n[1] <= 4.0f) << ic << "," << ir;
            }
    }

    // At the reference rate the plain filter is exact: no table.
    for (double r : { 48000.0, 48000.3, 47999.6 })
        EXPECT_EQ (RateMatch::svfTable (r), nullptr) << r;
}

TEST (RateMatchTables, LadderTablesFiniteAtEveryLadderRate)
{
    for (double host : hostRates)
        for (double ladderRate : ladderRatesFor (host))
        {
            // Some hosts share a ladder rate, such as 22050 and 44100 with 88200, so the trace
            // names both.
            SCOPED_TRACE (testing::Message() << host << " -> " << ladderRate);
            const auto ladder = RateMatch::ladderTable (ladderRate);
            ASSERT_NE (ladder, nullptr);
            ASSERT_EQ ((int) ladder->data.size(), LadderTable::dataSize);
            for (int ic = 0; ic < LadderTable::numCutoffs; ++ic)
                for (int ir = 0; ir < LadderTable::numResonances; ++ir)
                {
                    const float* n = ladder->node (ic, ir);
                    for (int i = 0; i < LadderTable::nodeSize; ++i)
                        ASSERT_TRUE (std::isfinite (n[i])) << ic << "," << ir << "[" << i << "]";
                    // n[0] is the one-pole coefficient g: between 0 and 1 it leaves a pole of 1 -
                    // g that decays without changing sign. n[1] is the feedback k, where 0 is
                    // allowed.
                    ASSERT_TRUE (n[0] > 0.0f && n[0] < 1.0f && n[1] >= 0.0f && n[1] < 64.0f) << ic << "," << ir;
                }
        }
}

TEST (RateMatchTables, ToneTablesFiniteAtEverySupportedRate)
{
    for (double host : hostRates)
    {
        SCOPED_TRACE (host);
        const auto tone = RateMatch::toneTable (host);
        ASSERT_NE (tone, nullptr);
        ASSERT_EQ ((int) tone->data.size(), ToneTable::dataSize);
        for (double v : tone->data)
            ASSERT_TRUE (std::isfinite (v));
        for (int i = 0; i < ToneTable::numNodes; ++i)
            ASSERT_TRUE (tone->node (i)[0] > 0.0 && tone->node (i)[1] > 0.0) << i;
    }

    for (double r : { 48000.0, 48000.4, 47999.6 })
        EXPECT_EQ (RateMatch::toneTable (r), nullptr) << r;
    // 47999.4 rounds to 47999, so it gets a table of its own although it is within 1 Hz of the
    // reference, while 47999.6 above rounds to 48000 and gets none.
    const auto nearReference = RateMatch::toneTable (47999.4);
    ASSERT_NE (nearReference, nullptr);
    EXPECT_EQ (nearReference, RateMatch::toneTable (47999.0));
}

TEST (RateMatchTables, AxesGridsAndWorkedNodes)
{
    // The axis tables turn a fine step index into a position on the node grid. The 4096 cutoff
    // steps span nodes 0 to 160.
    const float* cut = SvfTable::cutAxisTable();
    const float* res = SvfTable::resAxisTable();
    EXPECT_NEAR (cut[0], 0.0f, 1e-4f);
    EXPECT_NEAR (cut[4096], 160.0f, 1e-4f);
    EXPECT_NEAR (res[0], 0.0f, 1e-4f);
    // Both points fit a step of 0.00025 in Q: 0.35 / 1400 and 1.1 / 4400. The nodes are closer
    // below 0.45, with 48 over a range of 0.35 against 60 over the next 0.75.
    EXPECT_NEAR (res[1400], 48.0f, 1e-3f);  // Q 0.45
    EXPECT_NEAR (res[4400], 108.0f, 1e-3f); // Q 1.2
    // A position that fell back would make the filter move the wrong way as the control rises.
    for (int i = 1; i < SvfTable::cutAxisSize; ++i)
        ASSERT_GE (cut[i], cut[i - 1]);
    for (int i = 1; i < SvfTable::resAxisSize; ++i)
        ASSERT_GE (res[i], res[i - 1]);
    EXPECT_NEAR (SvfTable::nodeCutoff (0), 20.0f, 1e-3f);
    EXPECT_NEAR (SvfTable::nodeCutoff (160), 20000.0f, 0.1f);
    EXPECT_NEAR (SvfTable::nodeQ (0), 0.1f, 1e-6f);
    EXPECT_NEAR (SvfTable::nodeQ (48), 0.45f, 1e-6f);
    EXPECT_NEAR (SvfTable::nodeQ (108), 1.2f, 1e-6f);

    // Q 0.1 (damping 10): the slower real pole alone sets g, and k stays the 48 kHz damping.
    const auto svf = RateMatch::svfTable (44100);
    const float* n = svf->node (80, 0);
    EXPECT_NEAR (2.0f * n[2] / (std::sqrt (n[0] / n[1]) * n[1]), 10.0f, 1e-3f);

    struct DelayCase
    {
        double rate;
        int whole;
        double frac;
    };
    // The delay is one 48 kHz sample expressed at the ladder rate: 88200 / 48000 = 1.8375 and
    // 176400 / 48000 = 3.675. At 44100 the quotient is 0.919 and the result is one whole sample,
    // the shortest delay a loop that reads its previous output can have.
    for (const auto& c : { DelayCase { 96000, 2, 0.0 }, DelayCase { 88200, 1, 0.8375 }, DelayCase { 176400, 3, 0.675 },
                           DelayCase { 44100, 1, 0.0 }, DelayCase { 48000, 1, 0.0 } })
    {
        const auto d = LadderTable::loopDelayFor (c.rate);
        EXPECT_EQ (d.whole, c.whole) << c.rate;
        EXPECT_NEAR (d.frac, c.frac, 1e-9) << c.rate;
    }

    const auto ladder = RateMatch::ladderTable (96000);
    float g48 = 0, k48 = 0;
    LadderTable::referenceCoefs (0, 0, g48, k48);
    EXPECT_NEAR (g48, 0.00074986f, 1e-7f);
    EXPECT_NEAR (k48, 0.4f, 1e-6f);
    // At the lowest node the g is what the one-pole mapping gives, 1 - sqrt (1 - 0.00074986) =
    // 0.000375, and k hardly moves from 0.4.
    EXPECT_NEAR (ladder->node (0, 0)[0], 0.000375f, 1e-6f);
    EXPECT_NEAR (ladder->node (0, 0)[1], 0.3995f, 5e-4f);
    LadderTable::referenceCoefs (120, 18, g48, k48);
    // At the top node the fit matters far more: the feedback drops from 3.896 to 1.961 at 96 kHz.
    EXPECT_NEAR (k48, 3.896f, 1e-3f);
    EXPECT_NEAR (ladder->node (120, 18)[0], 0.4165f, 1e-3f);
    EXPECT_NEAR (ladder->node (120, 18)[1], 1.961f, 1e-3f);

    // Node 120 is the geometric mean of 20 and 20000 Hz, sqrt (400000) = 632.46, as on a
    // logarithmic axis.
    EXPECT_NEAR (ToneTable::nodeCutoff (120), 632.46f, 0.01f);
    EXPECT_NEAR (ToneTable::nodeCutoff (240), 20000.0f, 0.01f);
}

TEST (RateMatchCache, SameRoundedRateReturnsTheCachedTable)
{
    // Comparing pointers shows that the calls share one object, not merely equal contents.
    EXPECT_EQ (RateMatch::svfTable (44100.2), RateMatch::svfTable (44099.8));
    EXPECT_EQ (RateMatch::svfTable (44100.2), RateMatch::svfTable (44100));
    EXPECT_EQ (RateMatch::ladderTable (88200.3), RateMatch::ladderTable (88199.7));
    EXPECT_EQ (RateMatch::toneTable (44100.4), RateMatch::toneTable (44100));
    EXPECT_NE (RateMatch::ladderTable (88200), RateMatch::ladderTable (96000));

    // A cached table is what a fresh build gives.
    const auto cached = RateMatch::toneTable (44100);
    // buildToneTable returns a new object, hence the different pointer; the exact comparison of
    // the data requires the build to be repeatable to the last bit.
    const auto fresh = RateMatch::buildToneTable (44100);
    EXPECT_NE (cached, fresh);
    EXPECT_EQ (cached->data, fresh->data);
}

TEST (RateMatchCache, ATableIsBuiltAtItsRoundedRateWhoeverAsksFirst)
{
    // 22050.4 asks first: the table is still the one for 22050, as a later caller of 22050 expects.
    const auto first = RateMatch::toneTable (22050.4);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->rate, 22050.0);
    // A table built from the unrounded 22050.4 would differ from this one, and its contents would
    // depend on which caller came first.
    EXPECT_EQ (first->data, RateMatch::buildToneTable (22050)->data);
    EXPECT_EQ (RateMatch::toneTable (22049.6), first);
}

TEST (RateMatchCache, ThreadsPreparingAtOnceShareOneBuild)
{
    // Rates no other test uses, so each table is built here for the first time.
    const double svfRate = 37800, ladderRate = 151200, toneRate = 37800;
    const int numThreads = 4;
    // This is a start gate: each thread counts down and then spins until the count is zero, so the
    // requests begin close together.
    std::atomic<int> waiting { numThreads };
    // The vectors get their full size before the threads start and each thread writes only its own
    // element, so they need no lock.
    std::vector<std::shared_ptr<const SvfTable>> svf (numThreads);
    std::vector<std::shared_ptr<const LadderTable>> ladder (numThreads);
    std::vector<std::shared_ptr<const ToneTable>> tone (numThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop variable changes while earlier threads are still
    // running.
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            waiting.fetch_sub (1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            // Different orders, so that builds of different tables overlap too.
            if (t % 2 == 0)
            {
                svf[(size_t) t] = RateMatch::svfTable (svfRate);
                ladder[(size_t) t] = RateMatch::ladderTable (ladderRate);
            }
            else
            {
                ladder[(size_t) t] = RateMatch::ladderTable (ladderRate);
                svf[(size_t) t] = RateMatch::svfTable (svfRate);
            }
            tone[(size_t) t] = RateMatch::toneTable (toneRate);
        });
    // Joining comes before the results are read, and before the vectors that the threads write to
    // go out of scope.
    for (auto& th : threads)
        th.join();

    for (int t = 0; t < numThreads; ++t)
    {
        ASSERT_NE (svf[(size_t) t], nullptr);
        EXPECT_EQ (svf[(size_t) t], svf[0]);
        EXPECT_EQ (ladder[(size_t) t], ladder[0]);
        EXPECT_EQ (tone[(size_t) t], tone[0]);
    }
    EXPECT_EQ (RateMatch::svfTable (svfRate), svf[0]);
}

TEST (MatchedSvf, StaysFiniteAndBoundedAtExtremeSettings)
{
    const auto table = RateMatch::svfTable (44100);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const float cutoffs[] = { -100.0f, 0.0f, 1.0f, 20.0f, 20000.0f, 30000.0f, 1e9f };
    const float qs[] = { -1.0f, 0.0f, 0.1f, 1.2f, 50.0f };
    for (const SvfTable* t : { table.get(), (const SvfTable*) nullptr })
        for (int mode = 0; mode < 3; ++mode)
        {
            // One filter goes through all the settings without a reset, so the jumps between
            // extremes act on the state left by the previous setting.
            MatchedSvfT<float> f;
            f.reset();
            double peakOut = 0;
            for (float fc : cutoffs)
                for (float q : qs)
                {
                    if (t == nullptr && (fc <= 0.0f || fc >= 24000.0f || q <= 0.0f))
                        continue;  // the plain filter is only given what the parameter push allows
                    for (int i = 0; i < 512; ++i)
                    {
                        f.updateCoefficients (t, fc, q, mode);
                        // Samples 0 to 63 are noise, 64 to 127 are 1.0, and so on. The steady part
                        // lets energy build up at settings where noise would average out.
                        const float in = (i / 64) % 2 == 0 ? noise (rng) : 1.0f;  // noise, then full-scale DC
                        const float y0 = f.process (0, in);
                        // The second channel gets silence and must stay finite as well; only the
                        // first counts towards the peak.
                        const float y1 = f.process (1, 0.0f);
                        ASSERT_TRUE (std::isfinite (y0) && std::isfinite (y1)) << fc << " " << q << " " << mode;
                        peakOut = std::max (peakOut, (double) std::abs (y0));
                    }
                }
            EXPECT_LT (peakOut, 60.0) << mode;
        }

    LadderTable::Coefs c;
    const auto ladder = RateMatch::ladderTable (88200);
    for (float fc : cutoffs)
        for (float r : { -5.0f, 0.0f, 0.1f, 1.0f, 7.0f })
            for (int mode : { 0, 1, 2, 3 })
            {
                // Cutoff, resonance and mode all go past their ranges here, including a fourth
                // mode, and the lookup must still return usable coefficients.
                ladder->lookup (fc, r, mode, c);
                EXPECT_TRUE (c.g > 0.0f && c.g < 1.0f && c.k >= 0.0f && c.k < 64.0f) << fc << " " << r;
                for (float m : c.mix)
                    EXPECT_TRUE (std::isfinite (m));
            }
}
