// Compiled once per instruction set Highway targets; the best one for the CPU is chosen at run time.
// Built without floating-point contraction, so every target rounds as the scalar code does (only
// the vector sine differs from the C library, by a few units in the last place). The drive stage
// has a file of its own (VoiceDrive.cpp).
#undef HWY_TARGET_INCLUDE
// Highway's foreach_target.h includes the file at this path again for each extra target, with
// HWY_NAMESPACE renamed on every pass. The string must therefore follow the file if it moves, and
// everything up to HWY_AFTER_NAMESPACE has to tolerate being compiled several times.
#define HWY_TARGET_INCLUDE "engine/VoiceSimd.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "engine/VoiceSimd.h"

#include "engine/DspConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Switches on the current target's instruction set for the functions up to the matching
// HWY_AFTER_NAMESPACE, so the kernels have to stay between the two.
HWY_BEFORE_NAMESPACE();
namespace VoiceSimd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

// Waveform numbers as in WavetableOscillator::Waveform.
constexpr int saw = 0, pulse = 1, triangle = 2, sine = 3, supersaw = 4;

// v < lo ? lo : (hi < v ? hi : v), as std::clamp.
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE V Clamp (DT d, V v, float lo, float hi)
{
    // Both comparisons are false for NaN, so a NaN passes through unchanged, as it does with
    // std::clamp. CopyPitch needs a further select for that reason.
    const V l = hn::Set (d, lo), h = hn::Set (d, hi);
    return hn::IfThenElse (hn::Lt (v, l), l, hn::IfThenElse (hn::Lt (h, v), h, v));
}

// x >= 1 ? x - 1 : x, twice: phases stay below 1.5.
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE V Wrap (DT d, V x)
{
    // Brings values from 0 up to, but not including, 3 into [0, 1): 2.3 becomes 1.3, then 0.3.
    // Negative values are not wrapped, so callers pass only sums of non-negative phases and
    // advances.
    const V one = hn::Set (d, 1.0f);
    x = hn::IfThenElse (hn::Ge (x, one), hn::Sub (x, one), x);
    return hn::IfThenElse (hn::Ge (x, one), hn::Sub (x, one), x);
}

// Residual that rounds off an upward step of height 2 at phase 0, reaching one increment to each
// side. With dt = 0.1, t = 0.05 gives 2 * 0.5 - 0.25 - 1 = -0.25 and t = 0.95 gives 0.25 - 1 + 1 =
// 0.25. Callers add it for a rising step and subtract it for a falling one.
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE V PolyBlep (DT d, V t, V dt)
{
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f), two = hn::Set (d, 2.0f);
    // Most vectors lie wholly between the steps: the residual is zero in every lane.
    const auto before = hn::Lt (t, dt), after = hn::Gt (t, hn::Sub (one, dt));
    if (hn::AllFalse (d, hn::Or (before, after)))
        return zero;
    // From here both branches are computed in every lane, including lanes far from a step, and the
    // selects below keep the one that applies.
    const V x1 = hn::Div (t, dt);
    const V r1 = hn::Sub (hn::Sub (hn::Mul (two, x1), hn::Mul (x1, x1)), one);
    const V x2 = hn::Div (hn::Sub (t, one), dt);
    const V r2 = hn::Add (hn::Add (hn::Mul (x2, x2), hn::Mul (two, x2)), one);
    const V r = hn::IfThenElse (before, r1, hn::IfThenElse (after, r2, zero));
    // A lane with a zero increment has divided by zero above; this keeps its infinity or NaN out
    // of the result.
    return hn::IfThenElse (hn::Le (dt, zero), zero, r);
}

// t < k ? 0.5 t / k : 0.5 + 0.5 (t - k) / (1 - k)
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE V Bend (DT d, V t, V k)
{
    // Bends the phase so that the half-way point falls at k: with k = 0.18, t = 0.09 gives 0.25
    // and t = 0.59 gives 0.5 + 0.5 * 0.41 / 0.82 = 0.75. Both quotients are formed in every lane,
    // so k must lie strictly between 0 and 1; a shape of 0..1 keeps it within 0.18..0.82.
    const V half = hn::Set (d, 0.5f), one = hn::Set (d, 1.0f);
    const V rising = hn::Div (hn::Mul (half, t), k);
    const V falling = hn::Add (half, hn::Div (hn::Mul (half, hn::Sub (t, k)), hn::Sub (one, k)));
    return hn::IfThenElse (hn::Lt (t, k), rising, falling);
}

// +1 below w, -1 above, with both steps smoothed.
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE V Rectangle (DT d, V t, V dt, V w)
{
    // The rising step sits at phase 0 and the falling one at w, so the residual is added for the
    // first and subtracted for the second.
    const V one = hn::Set (d, 1.0f);
    const V y = hn::IfThenElse (hn::Lt (t, w), one, hn::Neg (one));
    V t2 = hn::Sub (t, w);
    // Moves the falling step to phase 0, where PolyBlep expects it: with w = 0.2, t = 0.1 becomes
    // 0.9, just before that step if the increment is large enough.
    t2 = hn::IfThenElse (hn::Lt (t2, hn::Zero (d)), hn::Add (t2, one), t2);
    return hn::Add (y, hn::Sub (PolyBlep (d, t, dt), PolyBlep (d, t2, dt)));
}

// A rising sawtooth from -1 to 1. Its wrap is a downward step of 2, hence the residual is
// subtracted: at t = 0 the result is -1 + 1 = 0, the middle of the step.
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE V Ramp (DT d, V t, V dt)
{
    return hn::Sub (hn::Sub (hn::Mul (hn::Set (d, 2.0f), t), hn::Set (d, 1.0f)), PolyBlep (d, t, dt));
}

// Frequency and increment of the copies at unison positions pos, as Unison::frequency and
// WavetableOscillator::setFrequency give them.
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE void CopyPitch (DT d, V pos, float hz, float detune, V rate, V& freq, V& inc)
{
    // Each copy runs at hz * (1 + pos * detune): 440 Hz with detune 0.01 at position -1 gives
    // 435.6 Hz, an increment of 0.009075 at 48 kHz.
    const V zero = hn::Zero (d), maxHz = hn::Set (d, 20000.0f);
    const V f = Clamp (d, hn::Mul (hn::Add (hn::Mul (pos, hn::Set (d, detune)), hn::Set (d, 1.0f)), hn::Set (d, hz)), 0.0f, 20000.0f);
    // Repeats the range limit in a form that turns NaN into 0, because a comparison with NaN is
    // false and selects the zero.
    freq = hn::IfThenElse (hn::Gt (f, zero), hn::IfThenElse (hn::Lt (maxHz, f), maxHz, f), zero);
    // The 0.49 limit takes effect only at sample rates below about 40.8 kHz, where 20000 / rate
    // would exceed it.
    inc = Clamp (d, hn::Div (freq, rate), 0.0f, 0.49f);
}

// Takes one vector of copies through the whole block before the next, so the oscillator state
// stays in local vectors and is stored once at the end. The wave is a template argument, which
// leaves no wave test in the sample loop. Whole vectors are processed, so padding lanes are
// computed and written as well, and copies must not exceed Lanes::width.
template <int W>
void RenderEcoAs (Lanes& lanes, const EcoBlock& b)
{
    const D d;
    const int N = (int) hn::Lanes (d);
    for (int k0 = 0; k0 < b.copies; k0 += N)
    {
        V phase = hn::Load (d, lanes.phase + k0);
        V phase2 = hn::Load (d, lanes.phase2 + k0);
        V integ = hn::Load (d, lanes.integrator + k0);
        V freq = hn::Load (d, lanes.frequency + k0);
        V inc = hn::Load (d, lanes.increment + k0);
        const V pos = hn::Load (d, lanes.position + k0);
        const V one = hn::Set (d, 1.0f);
        const V rate = hn::Set (d, b.hostRate);
        // NaN compares unequal to everything, so the first rendered sample computes its increments
        // whatever its pitch.
        float lastHz = std::numeric_limits<float>::quiet_NaN(), lastDetune = lastHz;

        for (int s = 0; s < b.numSamples; ++s)
        {
            if (b.level[s] < b.levelFloor)
                continue;

            // The increments move only with the pitch.
            if (! (b.hz[s] == lastHz && b.detune[s] == lastDetune))
            {
                lastHz = b.hz[s];
                lastDetune = b.detune[s];
                CopyPitch (d, pos, lastHz, lastDetune, rate, freq, inc);
            }

            const V shape = hn::Set (d, b.shape[s]);
            V y;
            if constexpr (W == saw)
            {
                // Shape 0..1 puts the bend at 0.18..0.82; shape 0.5 gives k = 0.5, which leaves
                // the phase straight and the saw plain.
                const V k = hn::Add (hn::Mul (hn::Set (d, 0.64f), shape), hn::Set (d, 0.18f));
                const V u = Bend (d, phase, k);
                y = hn::Sub (hn::Sub (hn::Mul (hn::Set (d, 2.0f), u), one), PolyBlep (d, phase, inc));
            }
            else if constexpr (W == pulse)
            {
                // The pulse width runs from 0.08 to 0.92, so neither level vanishes at the ends of
                // the shape range.
                y = Rectangle (d, phase, inc, hn::Add (hn::Mul (hn::Set (d, 0.84f), shape), hn::Set (d, 0.08f)));
            }
            else if constexpr (W == triangle)
            {
                const V v = Rectangle (d, phase, inc, hn::Add (hn::Mul (hn::Set (d, 0.6f), shape), hn::Set (d, 0.2f)));
                // Integrates the rectangle into a triangle. At width 0.5 the half cycle at +1 adds
                // 2 * 0.5 = 1, a swing of about -0.5..0.5, which the 1.8 below scales to about
                // 0.9. Uneven widths push the integrator off centre; the limit bounds that and the
                // leak pulls it back. The limit comes before the leak, and swapping them changes
                // the wave.
                integ = hn::Mul (Clamp (d, hn::Add (integ, hn::Mul (hn::Mul (hn::Set (d, 2.0f), inc), v)), -1.2f, 1.2f),
                                 hn::Set (d, b.leak));
                y = hn::Mul (integ, hn::Set (d, 1.8f));
            }
            else if constexpr (W == sine)
            {
                const V k = hn::Add (hn::Mul (hn::Set (d, 0.64f), shape), hn::Set (d, 0.18f));
                y = hn::Sin (d, hn::Mul (hn::Set (d, Corvelle::twoPiF), Bend (d, phase, k)));
            }
            else
            {
                // Both ramps use the same increment for their residuals, although phase2 runs
                // 1.0073 times faster. OsWave widens the second residual to match; the host-rate
                // path does not.
                const V a = Ramp (d, phase, inc);
                const V c = Ramp (d, phase2, inc);
                const V mixB = hn::Add (hn::Mul (hn::Set (d, 0.5f), shape), hn::Set (d, 0.5f));
                y = hn::Mul (hn::Add (hn::Mul (a, hn::Set (d, 0.6f)), hn::Mul (c, mixB)), hn::Set (d, 0.85f));
            }
            // Rows are Lanes::width apart whatever the vector size: sample 3 at k0 = 8 starts at
            // index 56. The store is an aligned one, so out must be aligned to the vector size.
            hn::Store (y, d, b.out + s * Lanes::width + k0);

            // The phases move on after the output, so a sample is rendered at the phase it starts
            // with.
            phase = Wrap (d, hn::Add (phase, inc));
            phase2 = Wrap (d, hn::Add (phase2, hn::Mul (hn::Set (d, 1.0073f), inc)));
        }

        // Stores the state for the next block. If no sample reached the level floor, these are the
        // loaded values again.
        hn::Store (phase, d, lanes.phase + k0);
        hn::Store (phase2, d, lanes.phase2 + k0);
        hn::Store (integ, d, lanes.integrator + k0);
        hn::Store (freq, d, lanes.frequency + k0);
        hn::Store (inc, d, lanes.increment + k0);
    }
}

// Picks the wave once per block. Any other number leaves both the lanes and the output untouched.
void RenderEco (Lanes& lanes, const EcoBlock& b)
{
    switch (b.waveform)
    {
        case saw:      RenderEcoAs<saw> (lanes, b); break;
        case pulse:    RenderEcoAs<pulse> (lanes, b); break;
        case triangle: RenderEcoAs<triangle> (lanes, b); break;
        case sine:     RenderEcoAs<sine> (lanes, b); break;
        case supersaw: RenderEcoAs<supersaw> (lanes, b); break;
        default:       break;
    }
}

// The BLAMP residual of WavetableOscillator::blamp for the distance d (wrapped) and increment dt.
template <class DT, class V = hn::Vec<DT>>
HWY_INLINE V Blamp (DT d, V dist, V dt)
{
    // The residual for a corner, where the slope jumps but the value does not: (1 - distance /
    // dt)^3 / 6 within one increment of it. The distance is first taken the short way round the
    // cycle, so 0.98 counts as -0.02; with dt = 0.04 that gives 0.5^3 / 6, about 0.0208.
    const V half = hn::Set (d, 0.5f), one = hn::Set (d, 1.0f);
    dist = hn::IfThenElse (hn::Gt (dist, half), hn::Sub (dist, one),
                           hn::IfThenElse (hn::Lt (dist, hn::Neg (half)), hn::Add (dist, one), dist));
    const V distance = hn::Abs (dist);
    if (hn::AllFalse (d, hn::Lt (distance, dt)))
        return hn::Zero (d);
    const V a = hn::Div (distance, dt);
    const V r = hn::Sub (one, a);
    const V value = hn::Mul (hn::Mul (hn::Mul (r, r), r), hn::Set (d, 1.0f / 6.0f));
    // Lanes out of reach or with a zero increment hold meaningless quotients, and this mask
    // replaces them with 0.
    const auto inReach = hn::And (hn::And (hn::Gt (dt, hn::Zero (d)), hn::Lt (distance, dt)), hn::Lt (a, one));
    return hn::IfThenElseZero (inReach, value);
}

// One sub-sample of wave W for every lane at phases t, t2 with increment dt and the shared shape s.
template <int W, class DT, class V = hn::Vec<DT>>
HWY_INLINE V OsWave (DT d, V t, V t2, V dt, float s, V& integ, float leak)
{
    // Shared by RenderOsAs, whose lanes are copies, and RenderSubSamplesWith, whose lanes are
    // successive sub-samples. Only the triangle touches integ, and it must be called once per
    // sub-sample in order, because each value builds on the one before.
    const V one = hn::Set (d, 1.0f), two = hn::Set (d, 2.0f);
    if constexpr (W == saw || W == sine)
    {
        const float k = 0.64f * s + 0.18f;
        const V kv = hn::Set (d, k);
        const V u = Bend (d, t, kv);
        // At shape 0.5 both halves of the bent phase have the same slope, so the corrections would
        // cancel to nothing and are skipped.
        const bool kink = s != 0.5f;
        if constexpr (W == saw)
        {
            V y = hn::Sub (hn::Sub (hn::Mul (two, u), one), PolyBlep (d, t, dt));
            if (kink)
            {
                // The saw's slope is 1 / k before the bend and 1 / (1 - k) after it; k = 0.18
                // gives a change of 1.22 - 5.56 = -4.34 per unit phase, times dt per sub-sample.
                // At the wrap the slope changes back by the same amount, so that corner takes the
                // opposite sign.
                const V change = hn::Mul (hn::Set (d, 1.0f / (1.0f - k) - 1.0f / k), dt);
                y = hn::Add (y, hn::Sub (hn::Mul (change, Blamp (d, hn::Sub (t, kv), dt)), hn::Mul (change, Blamp (d, t, dt))));
            }
            return y;
        }
        else
        {
            constexpr float pi = Corvelle::piF;
            V y = hn::Sin (d, hn::Mul (hn::Set (d, Corvelle::twoPiF), u));
            if (kink)
            {
                // At t = k the sine's slope goes from -pi / k to -pi / (1 - k), and at the wrap
                // from pi / (1 - k) to pi / k. Both changes equal pi / k - pi / (1 - k), so unlike
                // the saw the two corners are added.
                const V c = hn::Mul (hn::Set (d, pi / k - pi / (1.0f - k)), dt);
                y = hn::Add (y, hn::Mul (c, hn::Add (Blamp (d, hn::Sub (t, kv), dt), Blamp (d, t, dt))));
            }
            return y;
        }
    }
    else if constexpr (W == pulse)
    {
        return Rectangle (d, t, dt, hn::Set (d, 0.84f * s + 0.08f));
    }
    else if constexpr (W == triangle)
    {
        const V v = Rectangle (d, t, dt, hn::Set (d, 0.6f * s + 0.2f));
        // The same limit-then-leak integrator as at the host rate, stepped by the sub-sample
        // advance; the leak must therefore be the one for the oversampled rate.
        integ = hn::Mul (Clamp (d, hn::Add (integ, hn::Mul (hn::Mul (two, dt), v)), -1.2f, 1.2f), hn::Set (d, leak));
        return hn::Mul (integ, hn::Set (d, 1.8f));
    }
    else
    {
        const V a = Ramp (d, t, dt);
        const V c = Ramp (d, t2, hn::Mul (hn::Set (d, 1.0073f), dt));
        const V mixB = hn::Set (d, 0.5f * s + 0.5f);
        return hn::Mul (hn::Add (hn::Mul (a, hn::Set (d, 0.6f)), hn::Mul (c, mixB)), hn::Set (d, 0.85f));
    }
}

#if HWY_TARGET != HWY_SCALAR
// Adds a + b lane pairs within each 128-bit block: [a0+a2, b0+b2, a1+a3, b1+b3 | ...].
template <class D8, class V = hn::Vec<D8>>
HWY_INLINE V PairSums (D8 d, V a, V b)
{
    return hn::Add (hn::InterleaveLower (d, a, b), hn::InterleaveUpper (d, a, b));
}

// The sums of four eight-lane rows, per 128-bit block: [A B C D | A' B' C' D'] with A + A' the sum
// of row a.
template <class D8, class V = hn::Vec<D8>>
HWY_INLINE V Sum4 (D8 d, V a, V b, V c, V e)
{
    // Viewing pairs of floats as doubles lets one interleave move two row sums together. For a row
    // 1..8, PairSums gives 1 + 3 and 2 + 4 in the lower block, which add up here to 10; the upper
    // block gives 26.
    const hn::Repartition<double, D8> dd;
    const auto ab = hn::BitCast (dd, PairSums (d, a, b));
    const auto ce = hn::BitCast (dd, PairSums (d, c, e));
    return hn::Add (hn::BitCast (d, hn::InterleaveLower (dd, ab, ce)), hn::BitCast (d, hn::InterleaveUpper (dd, ab, ce)));
}

// out[r] += the sum of row r's eight values, for count (4 or 8) rows of eight.
template <class D8>
HWY_INLINE void AddRowSums (D8 d, const float* rows, int count, float* out)
{
    const auto s1 = Sum4 (d, hn::Load (d, rows), hn::Load (d, rows + 8), hn::Load (d, rows + 16), hn::Load (d, rows + 24));
    // Four rows fill one half vector: adding the two blocks completes each sum, 10 + 26 = 36 for a
    // row 1..8.
    if (count == 4)
    {
        const hn::Half<D8> dh;
        const auto sums = hn::Add (hn::LowerHalf (dh, s1), hn::UpperHalf (dh, s1));
        hn::StoreU (hn::Add (hn::LoadU (dh, out), sums), dh, out);
        return;
    }
    // For eight rows the lower blocks of s1 and s2 are joined, then the upper ones, so that sums
    // 0..3 land in the lower half and 4..7 in the upper half, in the order of out.
    const auto s2 = Sum4 (d, hn::Load (d, rows + 32), hn::Load (d, rows + 40), hn::Load (d, rows + 48), hn::Load (d, rows + 56));
    const auto sums = hn::Add (hn::ConcatLowerLower (d, s2, s1), hn::ConcatUpperUpper (d, s2, s1));
    hn::StoreU (hn::Add (hn::LoadU (d, out), sums), d, out);
}
#endif

// Renders a vector of copies through the host samples and their sub-samples, then adds across the
// lanes into one left and one right stream. The outputs accumulate over the vectors of copies and
// on top of what the buffers already hold, so the caller sets their starting contents.
template <int W>
void RenderOsAs (const OsBlock& b)
{
    // Eight copies at most: wider vectors would only carry padding.
    using D8 = hn::CappedTag<float, 8>;
    using V = hn::Vec<D8>;
    const D8 d;
    const int N = (int) hn::Lanes (d);
    const int F = b.subSamples;
    const OsSteps* st = b.steps;
    for (int k0 = 0; k0 < b.copies; k0 += N)
    {
        // Marks the lanes that hold real copies: five copies in vectors of four leave one live
        // lane in the second pass. The lane sums take in every lane, and a zero gain alone would
        // not cancel an infinity or NaN in the padding.
        const auto live = hn::FirstN (d, (size_t) (b.copies - k0));
        V integ = hn::Load (d, b.integrator + k0);
        const V gl = hn::Load (d, b.gainL + k0);
        const V gr = hn::Load (d, b.gainR + k0);
        const bool stepping = b.steps == nullptr;
        V phase = hn::Zero (d), phase2 = phase, freq = phase, inc = phase, pos = phase;
        if (stepping)
        {
            phase = hn::Load (d, b.lanes->phase + k0);
            phase2 = hn::Load (d, b.lanes->phase2 + k0);
            freq = hn::Load (d, b.lanes->frequency + k0);
            inc = hn::Load (d, b.lanes->increment + k0);
            pos = hn::Load (d, b.lanes->position + k0);
        }
        const V zero = hn::Zero (d);
        const V rate = hn::Set (d, b.hostRate), perSub = hn::Set (d, 1.0f / (float) std::max (F, 1));
        const V ratio2 = hn::Set (d, 1.0073f);
        float lastHz = std::numeric_limits<float>::quiet_NaN(), lastDetune = lastHz;
        // Stays zero until the first active sample: when stepping, the NaN in lastHz forces it to
        // be computed there; otherwise it is loaded from the steps.
        V sub = zero;
        // With eight lanes the copies' sums of a host sample's four or eight sub-samples are formed
        // together from their rows instead of one sub-sample at a time.
#if HWY_TARGET != HWY_SCALAR
        const bool batched = N == 8 && (F == 4 || F == 8);
#else
        // AddRowSums does not exist for the one-lane target, so the batched path is closed there.
        const bool batched = false;
#endif
        // Room for eight sub-samples of eight lanes, one row per sub-sample; the batched path
        // fills F rows before they are summed.
        alignas (64) float rowsL[64], rowsR[64];
        for (int i = 0; i < b.numSamples; ++i)
        {
            // An inactive sample adds nothing, and neither the integrator nor, when stepping, the
            // phases move.
            if (! b.active[i])
                continue;
            V start, start2;
            if (stepping)
            {
                // As setFrequency, beginOversampledSample and endOversampledSample off the grid.
                if (! (b.hz[i] == lastHz && b.detune[i] == lastDetune))
                {
                    lastHz = b.hz[i];
                    lastDetune = b.detune[i];
                    CopyPitch (d, pos, lastHz, lastDetune, rate, freq, inc);
                    sub = hn::Mul (inc, perSub);
                }
                // The sub-samples count from the phase before this advance. The phase itself moves
                // by the whole increment rather than by F small additions, so their rounding does
                // not build up.
                start = phase;
                start2 = phase2;
                phase = Wrap (d, hn::Add (phase, inc));
                phase2 = Wrap (d, hn::Add (phase2, hn::Mul (ratio2, inc)));
            }
            else
            {
                const int row = i * Lanes::width + k0;
                start = hn::Load (d, st->phase + row);
                start2 = hn::Load (d, st->phase2 + row);
                sub = hn::Load (d, st->sub + row);
            }
            for (int u = 0; u < F; ++u)
            {
                const int at = i * F + u;
                // Multiplied afresh for every sub-sample instead of summed, which gives the same
                // offsets as the Iota form in RenderSubSamplesWith.
                const V offset = hn::Mul (hn::Set (d, (float) u), sub);
                const V t = Wrap (d, hn::Add (start, offset));
                const V t2 = Wrap (d, hn::Add (start2, hn::Mul (ratio2, offset)));
                // The mask is applied to the output only; the integrators of padding lanes still
                // run, without reaching the sums.
                const V y = hn::IfThenElseZero (live, OsWave<W> (d, t, t2, sub, b.shape[at], integ, b.leak));
                const V yr = hn::Mul (y, hn::Set (d, b.ramp[at]));
                if (batched)
                {
                    hn::Store (hn::Mul (yr, gl), d, rowsL + u * 8);
                    hn::Store (hn::Mul (yr, gr), d, rowsR + u * 8);
                    continue;
                }
                b.outL[at] += hn::GetLane (hn::SumOfLanes (d, hn::Mul (yr, gl)));
                if (! b.mirror)
                    b.outR[at] += hn::GetLane (hn::SumOfLanes (d, hn::Mul (yr, gr)));
            }
#if HWY_TARGET != HWY_SCALAR
            if (batched)
            {
                AddRowSums (d, rowsL, F, b.outL + i * F);
                if (! b.mirror)
                    AddRowSums (d, rowsR, F, b.outR + i * F);
            }
#endif
        }
        hn::Store (integ, d, b.integrator + k0);
        // With prepared steps the phases belong to whoever filled them, and b.lanes may be null,
        // so it is not touched.
        if (stepping)
        {
            hn::Store (phase, d, b.lanes->phase + k0);
            hn::Store (phase2, d, b.lanes->phase2 + k0);
            hn::Store (freq, d, b.lanes->frequency + k0);
            hn::Store (inc, d, b.lanes->increment + k0);
        }
    }
}

// The wave is resolved once per block; a number without a case adds nothing to the outputs.
void RenderOs (const OsBlock& b)
{
    switch (b.waveform)
    {
        case saw:      RenderOsAs<saw> (b); break;
        case pulse:    RenderOsAs<pulse> (b); break;
        case triangle: RenderOsAs<triangle> (b); break;
        case sine:     RenderOsAs<sine> (b); break;
        case supersaw: RenderOsAs<supersaw> (b); break;
        default:       break;
    }
}

// Lanes hold consecutive sub-samples of one host sample: offset j times the sub-sample advance.
template <int W, class DT>
void RenderSubSamplesWith (DT d, const SubSampleBlock& b)
{
    using VT = hn::Vec<DT>;
    // The vector length must divide the sub-sample count, since full vectors are stored and a
    // remainder would spill into the next host sample. RenderSubSamplesAs picks the tag
    // accordingly.
    const int N = (int) hn::Lanes (d);
    const int F = b.subSamples;
    const VT ratio2 = hn::Set (d, 1.0073f);
    // OsWave wants an integrator, but the waves sent here never read or change it, so the zero
    // leak has no effect either.
    VT unused = hn::Zero (d);
    for (int i = 0; i < b.numSamples; ++i)
    {
        if (! b.render[i])
            continue;
        const VT start = hn::Set (d, b.start[i]), start2 = hn::Set (d, b.start2[i]), sub = hn::Set (d, b.sub[i]);
        for (int u = 0; u < F; u += N)
        {
            // Lane j holds sub-sample u + j: with four lanes, u = 4 and sub = 0.01 the offsets are
            // 0.04, 0.05, 0.06 and 0.07.
            const VT offset = hn::Mul (hn::Iota (d, (float) u), sub);
            const VT t = Wrap (d, hn::Add (start, offset));
            const VT t2 = Wrap (d, hn::Add (start2, hn::Mul (ratio2, offset)));
            const VT y = OsWave<W> (d, t, t2, sub, b.shape[i], unused, 0.0f);
            if (b.outL == nullptr)
            {
                hn::StoreU (y, d, b.out + i * F + u);
                continue;
            }
            // The ramp counts from 1, so it ends exactly on the last sub-sample: from 0 with step
            // 0.25 and four sub-samples it runs 0.25, 0.5, 0.75, 1.
            const VT ramp = hn::Add (hn::Set (d, b.rampFrom[i]), hn::Mul (hn::Iota (d, (float) (u + 1)), hn::Set (d, b.rampStep[i])));
            const VT yr = hn::Mul (y, ramp);
            float* left = b.outL + i * F + u;
            hn::StoreU (hn::Add (hn::LoadU (d, left), hn::Mul (yr, hn::Set (d, b.gainL))), d, left);
            if (! b.mirror)
            {
                float* right = b.outR + i * F + u;
                hn::StoreU (hn::Add (hn::LoadU (d, right), hn::Mul (yr, hn::Set (d, b.gainR))), d, right);
            }
        }
    }
}

template <int W>
void RenderSubSamplesAs (const SubSampleBlock& b)
{
    // Uses the widest cap that divides the count: 16 sub-samples take up to eight lanes, 12 take
    // up to four, 6 go one by one. A CPU with shorter vectors gets fewer lanes, which still divide
    // the count.
    if (b.subSamples % 8 == 0)
        RenderSubSamplesWith<W> (hn::CappedTag<float, 8>(), b);
    else if (b.subSamples % 4 == 0)
        RenderSubSamplesWith<W> (hn::CappedTag<float, 4>(), b);
    else
        RenderSubSamplesWith<W> (hn::CappedTag<float, 1>(), b);
}

// Triangle and Sine have no case here and write nothing; hasSubSampleKernel must list the same
// waves as this switch.
void RenderSubSamples (const SubSampleBlock& b)
{
    switch (b.waveform)
    {
        case saw:      RenderSubSamplesAs<saw> (b); break;
        case pulse:    RenderSubSamplesAs<pulse> (b); break;
        case supersaw: RenderSubSamplesAs<supersaw> (b); break;
        default:       break;
    }
}

// Every sample's terms in the order of AlignBlock, whatever the vector width.
HWY_INLINE float AlignOne (const AlignBlock& b, int o)
{
    // Scalar form of the sum, used for the tail of a block and for tap counts without a fixed
    // version. It reads back to blep[o - taps + 1], before the start of the stream for the first
    // samples.
    float sum = b.smooth[o];
    for (int p = 0; p < b.taps; ++p)
        sum += b.kernel[p] * b.blep[o - p];
    return b.fold != nullptr ? sum + b.fold[o] : sum;
}

// The tap count fixed at compile time, so the taps unroll; two vectors per pass share each tap.
template <int T>
void AlignWith (const AlignBlock& b)
{
    const D d;
    const int N = (int) hn::Lanes (d);
    int o = 0;
    // Takes two vectors at a time and leaves the rest to AlignOne: with eight lanes, a length of
    // 40 gives two passes of 16 and 8 single samples.
    for (; o + 2 * N <= b.length; o += 2 * N)
    {
        V a = hn::LoadU (d, b.smooth + o);
        V c = hn::LoadU (d, b.smooth + o + N);
        for (int p = 0; p < T; ++p)
        {
            const V k = hn::Set (d, b.kernel[p]);
            // Multiply and add stay separate, because a fused operation would round once instead
            // of twice and differ from AlignOne at the block's tail.
            a = hn::Add (a, hn::Mul (k, hn::LoadU (d, b.blep + o - p)));
            c = hn::Add (c, hn::Mul (k, hn::LoadU (d, b.blep + o + N - p)));
        }
        if (b.fold != nullptr)
        {
            a = hn::Add (a, hn::LoadU (d, b.fold + o));
            c = hn::Add (c, hn::LoadU (d, b.fold + o + N));
        }
        hn::StoreU (a, d, b.out + o);
        hn::StoreU (c, d, b.out + o + N);
    }
    for (; o < b.length; ++o)
        b.out[o] = AlignOne (b, o);
}

void Align (const AlignBlock& b)
{
    // Odd counts up to 15 get a fixed-size loop; any other count runs sample by sample and adds
    // the terms in the same order, only slower. With more than one tap, out must not overlap blep,
    // whose earlier values are still read for later samples.
    switch (b.taps)
    {
        case 1:  AlignWith<1> (b); break;
        case 3:  AlignWith<3> (b); break;
        case 5:  AlignWith<5> (b); break;
        case 7:  AlignWith<7> (b); break;
        case 9:  AlignWith<9> (b); break;
        case 11: AlignWith<11> (b); break;
        case 13: AlignWith<13> (b); break;
        case 15: AlignWith<15> (b); break;
        default:
            for (int o = 0; o < b.length; ++o)
                b.out[o] = AlignOne (b, o);
            break;
    }
}

} // namespace HWY_NAMESPACE
} // namespace VoiceSimd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace VoiceSimd
{
// Builds a table of this function's versions, one per compiled target. It belongs in the HWY_ONCE
// part, which is compiled a single time after all target passes.
HWY_EXPORT (RenderEco);
HWY_EXPORT (RenderOs);
HWY_EXPORT (Align);
HWY_EXPORT (RenderSubSamples);

// Must agree with the cases in RenderEco: a number accepted here without a case there would leave
// the caller's output unwritten.
bool hasEcoKernel (int waveform) noexcept { return waveform >= 0 && waveform <= 4; }

void renderEco (Lanes& lanes, const EcoBlock& block) noexcept
{
    // Calls the version for the best target this CPU supports, through the exported table.
    HWY_DYNAMIC_DISPATCH (RenderEco) (lanes, block);
}

bool hasOsKernel (int waveform) noexcept { return waveform >= 0 && waveform <= 4; }

void renderOs (const OsBlock& block) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderOs) (block);
}

// Narrower than the other two checks, to match the three cases in RenderSubSamples.
bool hasSubSampleKernel (int waveform) noexcept { return waveform == 0 || waveform == 1 || waveform == 4; }

void renderSubSamples (const SubSampleBlock& block) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderSubSamples) (block);
}

void align (const AlignBlock& block) noexcept
{
    HWY_DYNAMIC_DISPATCH (Align) (block);
}
} // namespace VoiceSimd
#endif
