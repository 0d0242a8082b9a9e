// Compiled once per instruction set Highway targets; the best one for the CPU is chosen at run time.
// Built without floating-point contraction, so every target rounds as the scalar code does (only
// the vector sine differs from the C library, by a few units in the last place; tanh is computed in
// double and rounded to float).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VoiceSimd.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "engine/VoiceSimd.h"

#include <cmath>
#include <limits>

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
HWY_INLINE V Clamp (D d, V v, float lo, float hi)
{
    const V l = hn::Set (d, lo), h = hn::Set (d, hi);
    return hn::IfThenElse (hn::Lt (v, l), l, hn::IfThenElse (hn::Lt (h, v), h, v));
}

// x >= 1 ? x - 1 : x, twice: phases stay below 1.5.
HWY_INLINE V Wrap (D d, V x)
{
    const V one = hn::Set (d, 1.0f);
    x = hn::IfThenElse (hn::Ge (x, one), hn::Sub (x, one), x);
    return hn::IfThenElse (hn::Ge (x, one), hn::Sub (x, one), x);
}

HWY_INLINE V PolyBlep (D d, V t, V dt)
{
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f), two = hn::Set (d, 2.0f);
    const V x1 = hn::Div (t, dt);
    const V r1 = hn::Sub (hn::Sub (hn::Mul (two, x1), hn::Mul (x1, x1)), one);
    const V x2 = hn::Div (hn::Sub (t, one), dt);
    const V r2 = hn::Add (hn::Add (hn::Mul (x2, x2), hn::Mul (two, x2)), one);
    const V r = hn::IfThenElse (hn::Lt (t, dt), r1, hn::IfThenElse (hn::Gt (t, hn::Sub (one, dt)), r2, zero));
    return hn::IfThenElse (hn::Le (dt, zero), zero, r);
}

// t < k ? 0.5 t / k : 0.5 + 0.5 (t - k) / (1 - k)
HWY_INLINE V Bend (D d, V t, V k)
{
    const V half = hn::Set (d, 0.5f), one = hn::Set (d, 1.0f);
    const V rising = hn::Div (hn::Mul (half, t), k);
    const V falling = hn::Add (half, hn::Div (hn::Mul (half, hn::Sub (t, k)), hn::Sub (one, k)));
    return hn::IfThenElse (hn::Lt (t, k), rising, falling);
}

// +1 below w, -1 above, with both steps smoothed.
HWY_INLINE V Rectangle (D d, V t, V dt, V w)
{
    const V one = hn::Set (d, 1.0f);
    const V y = hn::IfThenElse (hn::Lt (t, w), one, hn::Neg (one));
    V t2 = hn::Sub (t, w);
    t2 = hn::IfThenElse (hn::Lt (t2, hn::Zero (d)), hn::Add (t2, one), t2);
    return hn::Add (y, hn::Sub (PolyBlep (d, t, dt), PolyBlep (d, t2, dt)));
}

HWY_INLINE V Ramp (D d, V t, V dt)
{
    return hn::Sub (hn::Sub (hn::Mul (hn::Set (d, 2.0f), t), hn::Set (d, 1.0f)), PolyBlep (d, t, dt));
}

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
        const V one = hn::Set (d, 1.0f), zero = hn::Zero (d), maxHz = hn::Set (d, 20000.0f);
        const V rate = hn::Set (d, b.hostRate);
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
                const V hz = Clamp (d, hn::Mul (hn::Add (hn::Mul (pos, hn::Set (d, lastDetune)), one), hn::Set (d, lastHz)), 0.0f, 20000.0f);
                freq = hn::IfThenElse (hn::Gt (hz, zero), hn::IfThenElse (hn::Lt (maxHz, hz), maxHz, hz), zero);
                inc = Clamp (d, hn::Div (freq, rate), 0.0f, 0.49f);
            }

            const V shape = hn::Set (d, b.shape[s]);
            V y;
            if constexpr (W == saw)
            {
                const V k = hn::Add (hn::Mul (hn::Set (d, 0.64f), shape), hn::Set (d, 0.18f));
                const V u = Bend (d, phase, k);
                y = hn::Sub (hn::Sub (hn::Mul (hn::Set (d, 2.0f), u), one), PolyBlep (d, phase, inc));
            }
            else if constexpr (W == pulse)
            {
                y = Rectangle (d, phase, inc, hn::Add (hn::Mul (hn::Set (d, 0.84f), shape), hn::Set (d, 0.08f)));
            }
            else if constexpr (W == triangle)
            {
                const V v = Rectangle (d, phase, inc, hn::Add (hn::Mul (hn::Set (d, 0.6f), shape), hn::Set (d, 0.2f)));
                integ = hn::Mul (Clamp (d, hn::Add (integ, hn::Mul (hn::Mul (hn::Set (d, 2.0f), inc), v)), -1.2f, 1.2f),
                                 hn::Set (d, b.leak));
                y = hn::Mul (integ, hn::Set (d, 1.8f));
            }
            else if constexpr (W == sine)
            {
                const V k = hn::Add (hn::Mul (hn::Set (d, 0.64f), shape), hn::Set (d, 0.18f));
                y = hn::Sin (d, hn::Mul (hn::Set (d, 6.2831855f), Bend (d, phase, k)));
            }
            else
            {
                const V a = Ramp (d, phase, inc);
                const V c = Ramp (d, phase2, inc);
                const V mixB = hn::Add (hn::Mul (hn::Set (d, 0.5f), shape), hn::Set (d, 0.5f));
                y = hn::Mul (hn::Add (hn::Mul (a, hn::Set (d, 0.6f)), hn::Mul (c, mixB)), hn::Set (d, 0.85f));
            }
            hn::Store (y, d, b.out + s * Lanes::width + k0);

            phase = Wrap (d, hn::Add (phase, inc));
            phase2 = Wrap (d, hn::Add (phase2, hn::Mul (hn::Set (d, 1.0073f), inc)));
        }

        hn::Store (phase, d, lanes.phase + k0);
        hn::Store (phase2, d, lanes.phase2 + k0);
        hn::Store (integ, d, lanes.integrator + k0);
        hn::Store (freq, d, lanes.frequency + k0);
        hn::Store (inc, d, lanes.increment + k0);
    }
}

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

// tanh in double lanes, rounded to float: as close to the C library's tanhf as its own rounding.
using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;

HWY_INLINE hn::Vec<DF> TanhRounded (hn::Vec<DF> x)
{
    const DD dd;
    const DF df;
    return hn::DemoteTo (df, hn::Tanh (dd, hn::PromoteTo (dd, x)));
}

void Drive (float* x, int n, float drive)
{
    const DF df;
    const int N = (int) hn::Lanes (df);
    const auto g = hn::Set (df, drive);
    int i = 0;
    for (; i + N <= n; i += N)
        hn::StoreU (TanhRounded (hn::Mul (TanhRounded (hn::LoadU (df, x + i)), g)), df, x + i);
    if (i < n)
    {
        alignas (64) float tail[Lanes::width] {};
        for (int j = i; j < n; ++j)
            tail[j - i] = x[j];
        hn::Store (TanhRounded (hn::Mul (TanhRounded (hn::Load (df, tail)), g)), df, tail);
        for (int j = i; j < n; ++j)
            x[j] = tail[j - i];
    }
}
} // namespace HWY_NAMESPACE
} // namespace VoiceSimd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace VoiceSimd
{
HWY_EXPORT (RenderEco);
HWY_EXPORT (Drive);

bool hasEcoKernel (int waveform) noexcept { return waveform >= 0 && waveform <= 4; }

void renderEco (Lanes& lanes, const EcoBlock& block) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderEco) (lanes, block);
}

void drive (float* x, int n, float driveGain) noexcept
{
    HWY_DYNAMIC_DISPATCH (Drive) (x, n, driveGain);
}
} // namespace VoiceSimd
#endif
