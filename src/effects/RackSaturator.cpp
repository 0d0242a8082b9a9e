/*
 * Shapes audio with a tanh drive and a sine fold at up to eight times the host rate, and returns
 * the result beside a dry signal that went through the same filters. prepare plans both qualities,
 * loads the chosen plan into the stages and ends in reset, so it has to come before run or
 * runBoth. Those two work in chunks of up to 64 samples: upsample fills the dry buffer, the curves
 * write into separate buffers, and decimate brings each stream back down in place. An output whose
 * curve is the identity can rest and borrow the dry result; startFlag holds that state.
 */
#include "effects/RackSaturator.h"

#include "effects/RackSaturatorSimd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Corvelle
{
namespace
{
// One below 4 x 44100 and 8 x 44100, so the comparisons in planFor pass at 44.1 kHz: 4 x 44100 =
// 176400 gives factor 4. 48000 also gets 4, because 2 x 48000 = 96000 falls short.
constexpr double standardTarget = 176399.0;
constexpr double studioTarget = 352799.0;

// Smallest order 2..16 whose stop-band edge (0.25 + tb/2) reaches limitDb; 16 when none does.
int designByOrder (double* coefs, double tb, double limitDb)
{
    return HalfbandDesign::designForStopband (coefs, tb, 0.25 + tb / 2.0, limitDb);
}

void clearStage (HalfbandStage& s) noexcept
{
    std::memset (s.xMem, 0, sizeof (s.xMem));
    std::memset (s.yMem, 0, sizeof (s.yMem));
}

void copyStageChannel (const HalfbandStage& from, HalfbandStage& to, int ch) noexcept
{
    std::memcpy (to.xMem[ch], from.xMem[ch], sizeof (from.xMem[ch]));
    std::memcpy (to.yMem[ch], from.yMem[ch], sizeof (from.yMem[ch]));
}

// The comparison is exact because the dry signal may replace an output only when both filters
// would continue identically from here; a tolerance would allow a small jump.
bool stageChannelEqual (const HalfbandStage& a, const HalfbandStage& b, int ch) noexcept
{
    for (int k = 0; k < 16; ++k)
        if (a.xMem[ch][k] != b.xMem[ch][k] || a.yMem[ch][k] != b.yMem[ch][k])
            return false;
    return true;
}
} // namespace

//==============================================================================
float RackSaturator::Curve::apply (float v) const noexcept
{
    if (useDrive)
    {
        // The squared term makes the curve asymmetric: gv = 1 gives tanh (1.04), about 0.778, and
        // gv = -1 gives tanh (-0.96), about -0.744, before driveComp.
        const float gv = driveGain * v;
        v = std::tanh (gv + 0.04f * (gv * gv)) * driveComp;
    }
    return useFold ? applyFold (v) : v;
}

float RackSaturator::Curve::applyFold (float v) const noexcept
{
    // The constant is pi/2, so the sine peaks where v * foldGain is 1 and folds back beyond it; at
    // 2 the result has returned to about zero.
    return std::sin (v * foldGain * 1.5707964f) * foldComp;
}

// The drive in SIMD lanes, then the fold.
void RackSaturator::Curve::applyBlock (const float* in, float* out, int count) const noexcept
{
    if (useDrive)
        RackSaturatorSimd::drive (in, out, count, driveGain, driveComp);
    else
        std::copy (in, in + count, out);
    if (useFold)
        for (int j = 0; j < count; ++j)
            out[j] = applyFold (out[j]);
}

//==============================================================================
void RackSaturator::LimitStage::clear() noexcept
{
    std::memset (xOld, 0, sizeof (xOld));
    std::memset (yOld, 0, sizeof (yOld));
    std::memset (oddRing, 0, sizeof (oddRing));
    slot[0] = slot[1] = 0;
    ringPos[0] = ringPos[1] = 0;
}

// Two chains of all-pass sections run side by side, even-numbered coefficients on the current
// sample and odd-numbered ones on the sample from step calls ago. Their mean is the low-pass
// output.
float RackSaturator::LimitStage::process (int ch, float x) noexcept
{
    // Read before write: the ring holds step samples, so this entry is exactly step calls old.
    // With step 1 it is simply the previous sample.
    float odd = oddRing[ch][ringPos[ch]];
    oddRing[ch][ringPos[ch]] = x;
    ringPos[ch] = (ringPos[ch] + 1) % step;

    const int s = slot[ch];
    float even = x;
    for (int k = 0; k < order; k += 2)
    {
        // Slot s was last written 2 * step calls ago, which makes each section a first-order
        // all-pass in z^-2, or in z^-4 for step 2. The four slots per section are just enough for
        // step 2.
        const float y = (even - yOld[ch][k][s]) * coefs[k] + xOld[ch][k][s];
        xOld[ch][k][s] = even;
        yOld[ch][k][s] = y;
        even = y;
    }
    for (int k = 1; k < order; k += 2)
    {
        const float y = (odd - yOld[ch][k][s]) * coefs[k] + xOld[ch][k][s];
        xOld[ch][k][s] = odd;
        yOld[ch][k][s] = y;
        odd = y;
    }
    slot[ch] = (s + 1) % (2 * step);
    return 0.5f * (even + odd);
}

//==============================================================================
RackSaturator::Plan RackSaturator::planFor (double rate, int q)
{
    // Picks the smallest factor of 1, 2, 4 or 8 whose oversampled rate reaches the target, with 8
    // as the ceiling even if the target is still missed.
    Plan p;
    const double target = q == 1 ? standardTarget : studioTarget;

    if (target <= rate)
        p.factor = 1, p.stages = 0;
    else if (target <= 2.0 * rate)
        p.factor = 2, p.stages = 1;
    else if (target <= 4.0 * rate)
        p.factor = 4, p.stages = 2;
    else
        p.factor = 8, p.stages = 3;

    // Delays are worked out at each stage's own rate and scaled by rate / designRate into host
    // samples. The down stages pass an offset of 1, one sample at their design rate, which at
    // twice the host rate is half a host sample.
    auto addDelay = [&p, rate] (const double* c, int n, double designRate, double offset)
    {
        p.delay1k += (HalfbandDesign::groupDelay (c, n, 1000.0 / designRate) - offset) * rate / designRate;
        p.delay200 += (HalfbandDesign::groupDelay (c, n, 200.0 / designRate) - offset) * rate / designRate;
    };

    // Band limit to 20 kHz. Where a pass band to 20 kHz does not fit below a quarter of the
    // design rate the transition would be negative (no valid design): take the narrowest
    // width instead, which moves the pass-band edge to 0.24 of the design rate.
    auto limitStage = [&] (int index, int step, double designRate, double tb)
    {
        tb = std::max (tb, minLimitTransition);
        p.limitStep[index] = step;
        p.limitOrder[index] = designByOrder (p.limitCoefs[index], tb, -120.0);
        addDelay (p.limitCoefs[index], p.limitOrder[index], designRate, 0.0);
    };

    if (rate > 50000.0 && rate < 100000.0)
    {
        p.limitCount = 1;
        limitStage (0, 1, rate, 0.5 - 40000.0 / rate);
    }
    else if (rate >= 100000.0)
    {
        p.limitCount = 2;
        // The first filter runs as H(z²), so it is designed for half the rate and its pass band
        // repeats near the top; the second removes that image. At 192 kHz the first passes 20 kHz
        // and stops from 28 kHz, its image begins at 68 kHz, and the second stops from 68 kHz.
        const double h = rate / 2.0;
        limitStage (0, 2, h, 0.5 - 40000.0 / h);
        limitStage (1, 1, rate, 40000.0 / rate);
    }

    for (int i = 0; i < p.stages; ++i)
    {
        // Later stages run faster and get a wider transition: from 48 kHz, tb is about 0.083 at 96
        // kHz and 0.292 at 192 kHz.
        const double r = std::ldexp (rate, i + 1);
        const double tb = 0.5 - 2.0 * std::min (0.24, 20000.0 / r);
        p.upOrder[i] = designByOrder (p.upCoefs[i], tb, -140.0);
        addDelay (p.upCoefs[i], p.upOrder[i], r, 0.0);
    }
    for (int i = 0; i < p.stages; ++i)
    {
        // Down stages are planned from the highest rate to the lowest, the order in which decimate
        // runs them.
        const double r = std::ldexp (rate, p.stages - i);
        const double tb = 0.5 - 2.0 * std::min (0.24, 20000.0 / r);
        p.downOrder[i] = designByOrder (p.downCoefs[i], tb, -130.0);
        addDelay (p.downCoefs[i], p.downOrder[i], r, 1.0);
    }
    return p;
}

//==============================================================================
void RackSaturator::prepare (double rate, int q)
{
    // A rate of 1 or less, or NaN, falls back to 44100, which keeps the divisions in planFor
    // valid.
    sampleRate = rate > 1.0 ? rate : 44100.0;
    quality = q == 2 ? 2 : 1;

    // Both plans are made whatever the quality, so two instances prepared at the same rate arrive
    // at the same latency independently.
    Plan a = planFor (sampleRate, 1);
    Plan b = planFor (sampleRate, 2);
    const double avgA = 0.5 * (a.delay1k + a.delay200);
    const double avgB = 0.5 * (b.delay1k + b.delay200);

    // Pad each path so both land on the same whole number of host samples; prefer the
    // smallest latency that aligns them well.
    const double f = std::ceil (std::max (avgA, avgB) - 0.25);
    // Below this bound f + 2 would be negative and the loop would have no candidate latency to
    // try.
    if (f > -3.0)
    {
        double best = 1e9;
        const int first = (int) std::max (f, 0.0);
        for (int i = first; i <= (int) f + 2; ++i)
        {
            // Path A is padded towards i, then path B towards what A achieved, since their mutual
            // match counts double in the cost. With mean delays 3.3 and 3.6 and factors 4 and 8, i
            // = 4 gives pads 3 and 4, achieved delays 4.05 and 4.1, and cost 0.04 + 0.1 = 0.14.
            const long rawA = std::lround ((i - avgA) * a.factor);
            const long padA = std::max (rawA, 0L);
            const double achievedA = (double) padA / a.factor + avgA;
            const long rawB = std::lround ((achievedA - avgB) * b.factor);
            const long padB = std::max (rawB, 0L);
            const double achievedB = (double) padB / b.factor + avgB;
            const double cost = 0.01 * i + std::max ({ 2.0 * std::abs (achievedA - achievedB),
                                                       std::abs (achievedA - i), std::abs (achievedB - i) });
            // The limit of 64 keeps a pad well inside the 128-sample ring. If no candidate
            // qualifies, pads and latency stay 0.
            if (cost < best && rawA <= 64 && rawB <= 64)
            {
                best = cost;
                a.pad = (int) padA;
                b.pad = (int) padB;
                a.latency = b.latency = i;
            }
        }
    }

    const Plan& own = quality == 2 ? b : a;
    factor = own.factor;
    stages = own.stages;
    pad = own.pad;
    latency = own.latency;
    limitCount = own.limitCount;

    for (int i = 0; i < 2; ++i)
    {
        auto& l = limit[i];
        const int n = i < limitCount ? own.limitOrder[i] : 0;
        l.order = n;
        l.step = i < limitCount ? own.limitStep[i] : 1;
        for (int k = 0; k < 16; ++k)
            l.coefs[k] = k < n ? (float) own.limitCoefs[i][k] : 0.0f;
    }
    for (int i = 0; i < 3; ++i)
    {
        // The three down sets must share the same coefficients: outputs copy filter state from the
        // dry set and are compared with it, which means nothing between different filters.
        up[i].setCoefficients (own.upCoefs[i], i < stages ? own.upOrder[i] : 0);
        const int nd = i < stages ? own.downOrder[i] : 0;
        downDry[i].setCoefficients (own.downCoefs[i], nd);
        downColoured[i].setCoefficients (own.downCoefs[i], nd);
        downClean[i].setCoefficients (own.downCoefs[i], nd);
    }
    reset();
}

void RackSaturator::reset() noexcept
{
    limit[0].clear();
    limit[1].clear();
    for (int i = 0; i < 3; ++i)
    {
        clearStage (up[i]);
        clearStage (downDry[i]);
        clearStage (downColoured[i]);
        clearStage (downClean[i]);
    }
    std::memset (padRing, 0, sizeof (padRing));
    padPos[0] = padPos[1] = 0;
    // After a clear every output set equals the dry set, so all outputs may start at rest.
    for (auto& ch : startFlag)
        ch[0] = ch[1] = true;
}

//==============================================================================
// Band-limit, up-sample and pad n host samples into factor * n oversampled samples. Every stage
// takes its samples in time order, as one host sample at a time would.
void RackSaturator::upsample (int ch, const float* in, float* work, int n) noexcept
{
    // Each stage writes into the other buffer and the two swap roles. After an odd number of
    // stages the result sits in upScratch and has to be copied back to work.
    float* src = work;
    float* dst = upScratch;
    for (int i = 0; i < n; ++i)
    {
        float x = in[i];
        for (int l = 0; l < limitCount; ++l)
            x = limit[l].process (ch, x);
        src[i] = x;
    }
    int count = n;
    for (int s = 0; s < stages; ++s)
    {
        count = up[s].interpolate (ch, src, dst, count);
        std::swap (src, dst);
    }
    if (src != work)
        std::memcpy (work, src, sizeof (float) * (size_t) count);
    delayByPad (ch, work, count);
}

void RackSaturator::delayByPad (int ch, float* work, int count) noexcept
{
    if (pad <= 0)
        return;
    float* ring = padRing[ch];
    int pos = padPos[ch];
    for (int j = 0; j < count; ++j)
    {
        ring[pos] = work[j];
        // The mask wraps negative positions as well: pos 2 with pad 5 gives -3 & 127 = 125.
        work[j] = ring[(pos - pad) & 127];
        pos = (pos + 1) & 127;
    }
    padPos[ch] = pos;
}

// factor * n oversampled samples down to n host samples, in place.
void RackSaturator::decimate (HalfbandStage* set, int ch, float* work, int n) noexcept
{
    int count = factor * n;
    for (int s = 0; s < stages; ++s)
        count = set[s].decimate (ch, work, count);
}

void RackSaturator::handleStart (int ch, int index, const Curve& curve) noexcept
{
    // An output leaving rest takes over the dry set's memory, as if it had been filtering the dry
    // signal all along, so the curve enters without a jump from stale state.
    if (! curve.isIdentity() && startFlag[ch][index])
    {
        auto* set = outputSet (index);
        for (int s = 0; s < 3; ++s)
            copyStageChannel (downDry[s], set[s], ch);
        startFlag[ch][index] = false;
    }
}

void RackSaturator::checkRest (int ch, int index, const Curve& curve) noexcept
{
    // With an identity curve the output set receives the same samples as the dry set, so their
    // memories converge. Once they are equal the set can stop running and the output goes back to
    // rest.
    if (! curve.isIdentity() || startFlag[ch][index])
        return;
    const auto* set = outputSet (index);
    for (int s = 0; s < 3; ++s)
        if (! stageChannelEqual (set[s], downDry[s], ch))
            return;
    startFlag[ch][index] = true;
}

void RackSaturator::run (int ch, const float* in, float* out, float* outDry, int n,
                         const Curve& curveA, const Curve& curveB, int index) noexcept
{
    index = index == 1 ? 1 : 0;
    const Curve& curve = index == 1 ? curveB : curveA;
    handleStart (ch, index, curveA);
    // Read after handleStart, which may end the rest, and held for the whole call so that all
    // chunks take the same path.
    const bool resting = startFlag[ch][index];
    auto* set = outputSet (index);

    for (int start = 0; start < n; start += maxChunk)
    {
        const int len = std::min (maxChunk, n - start);
        upsample (ch, in + start, dry, len);
        // The curve has to run before the dry buffer is decimated, because decimate overwrites it
        // in place.
        if (! resting)
            curve.applyBlock (dry, wetA, factor * len);
        decimate (downDry, ch, dry, len);
        std::memcpy (outDry + start, dry, sizeof (float) * (size_t) len);
        if (resting)
        {
            std::memcpy (out + start, dry, sizeof (float) * (size_t) len);
            continue;
        }
        decimate (set, ch, wetA, len);
        std::memcpy (out + start, wetA, sizeof (float) * (size_t) len);
    }
    checkRest (ch, index, curveA);
}

void RackSaturator::runBoth (int ch, const float* in, float* outColoured, float* outClean, float* outDry, int n,
                             const Curve& coloured, const Curve& clean) noexcept
{
    handleStart (ch, 0, coloured);
    handleStart (ch, 1, clean);
    const bool restA = startFlag[ch][0];
    const bool restB = startFlag[ch][1];

    for (int start = 0; start < n; start += maxChunk)
    {
        const int len = std::min (maxChunk, n - start);
        upsample (ch, in + start, dry, len);
        if (! restA)
            coloured.applyBlock (dry, wetA, factor * len);
        if (! restB)
            clean.applyBlock (dry, wetB, factor * len);
        // Both curves have read the oversampled dry signal by now, so it can be reduced in place;
        // a resting output then copies this result.
        decimate (downDry, ch, dry, len);
        if (! restA)
            decimate (downColoured, ch, wetA, len);
        if (! restB)
            decimate (downClean, ch, wetB, len);
        const size_t bytes = sizeof (float) * (size_t) len;
        std::memcpy (outDry + start, dry, bytes);
        std::memcpy (outColoured + start, restA ? dry : wetA, bytes);
        std::memcpy (outClean + start, restB ? dry : wetB, bytes);
    }
    checkRest (ch, 0, coloured);
    checkRest (ch, 1, clean);
}

void RackSaturator::copyOutputState (int from, int to) noexcept
{
    from = from == 1 ? 1 : 0;
    to = to == 1 ? 1 : 0;
    if (from == to)
        return;
    const auto* src = outputSet (from);
    auto* dst = outputSet (to);
    for (int s = 0; s < 3; ++s)
        for (int ch = 0; ch < 2; ++ch)
            copyStageChannel (src[s], dst[s], ch);
    // The flags travel with the state: a resting source has a stale set, and the target must know
    // to use the dry signal and reload from the dry set when it starts.
    for (auto& flags : startFlag)
        flags[to] = flags[from];
}
} // namespace Corvelle
