// Compiled once per instruction set Highway targets; the best one for the CPU is chosen at run time.
// Built without floating-point contraction: every lane rounds as the scalar section does.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HalfbandSimd.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/HalfbandSimd.h"

#include <algorithm>
#include <cstring>
#include <iterator>

HWY_BEFORE_NAMESPACE();
namespace Corvelle
{
namespace HalfbandSimd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Steps per chunk: the inputs of one chunk are copied aside, so the output may overwrite them.
constexpr int maxSteps = 128;
constexpr int width = HalfbandLanes::width;
constexpr int maxLag = HalfbandLanes::maxSections / 2 - 1;

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
using D = hn::FixedTag<float, width>;
using DI = hn::RebindToSigned<D>;
using DH = hn::Half<D>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
using I = decltype (hn::IndicesFromVec (D(), hn::Zero (DI())));

// Section state of one or two vectors while a run of steps goes through them.
template <int NV>
struct Pipe
{
    V c[NV], lag[NV], x[NV], y[NV];
    I chain[NV], source[NV];
    M entry[NV];

    HWY_INLINE Pipe (const HalfbandLanes& p, const float* xs, const float* ys, bool interpolating)
    {
        const D d;
        const DI di;
        for (int k = 0; k < NV; ++k)
        {
            c[k] = hn::Load (d, p.coefs[k]);
            lag[k] = hn::Load (d, p.lag[k]);
            x[k] = hn::Load (d, xs + k * width);
            y[k] = hn::Load (d, ys + k * width);
            chain[k] = hn::IndicesFromVec (d, hn::Load (di, p.chain[k]));
            source[k] = hn::IndicesFromVec (d, hn::Load (di, interpolating ? p.interpolateSource[k]
                                                                             : p.decimateSource[k]));
            entry[k] = hn::MaskFromVec (hn::BitCast (d, hn::Load (di, p.entry[k])));
        }
    }

    HWY_INLINE void store (float* xs, float* ys) const
    {
        const D d;
        for (int k = 0; k < NV; ++k)
        {
            hn::Store (x[k], d, xs + k * width);
            hn::Store (y[k], d, ys + k * width);
        }
    }

    // Every section once: y = a (x - y') + x'. With `active`, only the lanes whose time lies
    // inside the chunk move on (the pipeline filling and draining).
    template <bool Partial>
    HWY_INLINE void advance (V quad, V step, V steps)
    {
        for (int k = 0; k < NV; ++k)
        {
            const V in = hn::IfThenElse (entry[k], hn::TableLookupLanes (quad, source[k]),
                                         hn::TableLookupLanes (y[k], chain[k]));
            const V out = hn::Add (hn::Mul (c[k], hn::Sub (in, y[k])), x[k]);
            if (Partial)
            {
                const M active = hn::And (hn::Le (lag[k], step), hn::Gt (lag[k], hn::Sub (step, steps)));
                x[k] = hn::IfThenElse (active, in, x[k]);
                y[k] = hn::IfThenElse (active, out, y[k]);
            }
            else
            {
                x[k] = in;
                y[k] = out;
            }
        }
    }

    // The last sections of path A and path B, both at the same time.
    HWY_INLINE hn::Vec<DH> pathA() const { return hn::LowerHalf (DH(), y[0]); }
    HWY_INLINE hn::Vec<DH> pathB() const { return NV == 1 ? hn::UpperHalf (DH(), y[0]) : hn::LowerHalf (DH(), y[NV - 1]); }
};

// Writes the output of time t from the pipe's last sections.
struct DecimateOut
{
    float* out;
    static constexpr bool interpolating = false;
    static constexpr int stride = 2;

    template <int NV>
    HWY_INLINE void emit (const Pipe<NV>& p, int t) const
    {
        const DH dh;
        out[t] = hn::GetLane (hn::Mul (hn::Set (dh, 0.5f), hn::Add (p.pathA(), p.pathB())));
    }
};

struct InterpolateOut
{
    float* out;
    static constexpr bool interpolating = true;
    static constexpr int stride = 1;

    template <int NV>
    HWY_INLINE void emit (const Pipe<NV>& p, int t) const
    {
        out[2 * t] = hn::GetLane (p.pathA());
        out[2 * t + 1] = hn::GetLane (p.pathB());
    }
};

// One chunk of n steps; in holds the inputs from one step before the chunk on, with room to
// read past its end while the pipeline drains.
template <int NV, class Out>
HWY_INLINE void runChunk (const HalfbandLanes& lanes, float* xs, float* ys, const float* in, int n, const Out& out)
{
    const D d;
    Pipe<NV> p (lanes, xs, ys, Out::interpolating);
    const int lag = lanes.maxLag;
    const int total = n + lag;
    const V steps = hn::Set (d, (float) n);
    int s = 0;
    for (; s < std::min (lag, total); ++s)
        p.template advance<true> (hn::LoadDup128 (d, in + Out::stride * s), hn::Set (d, (float) s), steps);
    for (; s < n; ++s)
    {
        p.template advance<false> (hn::LoadDup128 (d, in + Out::stride * s), steps, steps);
        out.emit (p, s - lag);
    }
    for (; s < total; ++s)
    {
        p.template advance<true> (hn::LoadDup128 (d, in + Out::stride * s), hn::Set (d, (float) s), steps);
        out.emit (p, s - lag);
    }
    p.store (xs, ys);
}

// Section states by lane, gathered from and given back to their places by section.
struct LaneState
{
    alignas (32) float xs[2 * width] {};
    alignas (32) float ys[2 * width] {};
    const HalfbandLanes& lanes;
    float* xMem;
    float* yMem;

    LaneState (const HalfbandLanes& l, float* x, float* y) : lanes (l), xMem (x), yMem (y)
    {
        for (int i = 0; i < lanes.numCoefs; ++i)
        {
            xs[lanes.laneOf[i]] = xMem[i];
            ys[lanes.laneOf[i]] = yMem[i];
        }
    }

    ~LaneState()
    {
        for (int i = 0; i < lanes.numCoefs; ++i)
        {
            xMem[i] = xs[lanes.laneOf[i]];
            yMem[i] = ys[lanes.laneOf[i]];
        }
    }
};

template <class Out>
HWY_INLINE void runChunks (const HalfbandLanes& lanes, float* xMem, float* yMem, const float* in, int steps, Out out)
{
    LaneState state (lanes, xMem, yMem);
    constexpr int lead = Out::stride;
    alignas (32) float chunk[lead + Out::stride * (maxSteps + maxLag) + 4];
    const Out whole = out;
    for (int done = 0; done < steps;)
    {
        const int n = std::min (maxSteps, steps - done);
        const int used = Out::stride * n;
        std::fill (chunk, chunk + lead, 0.0f);
        std::memcpy (chunk + lead, in + Out::stride * done, sizeof (float) * (size_t) used);
        std::fill (chunk + lead + used, std::end (chunk), 0.0f);
        out.out = whole.out + (Out::interpolating ? 2 : 1) * done;
        if (lanes.vectors == 1)
            runChunk<1> (lanes, state.xs, state.ys, chunk, n, out);
        else
            runChunk<2> (lanes, state.xs, state.ys, chunk, n, out);
        done += n;
    }
}

bool Decimate (const HalfbandLanes& lanes, float* xMem, float* yMem, float* buffer, int pairs)
{
    if (lanes.vectors == 0)
        return false;
    runChunks (lanes, xMem, yMem, buffer, pairs, DecimateOut { buffer });
    return true;
}

bool Interpolate (const HalfbandLanes& lanes, float* xMem, float* yMem, const float* in, float* out, int count)
{
    if (lanes.vectors == 0)
        return false;
    runChunks (lanes, xMem, yMem, in, count, InterpolateOut { out });
    return true;
}
#else
// Four lanes or fewer: the scalar stage is as quick.
bool Decimate (const HalfbandLanes&, float*, float*, float*, int) { return false; }
bool Interpolate (const HalfbandLanes&, float*, float*, const float*, float*, int) { return false; }
#endif
} // namespace HWY_NAMESPACE
} // namespace HalfbandSimd
} // namespace Corvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Corvelle::HalfbandSimd
{
HWY_EXPORT (Decimate);
HWY_EXPORT (Interpolate);

bool decimate (const HalfbandLanes& lanes, float* xMem, float* yMem, float* buffer, int pairs) noexcept
{
    return HWY_DYNAMIC_DISPATCH (Decimate) (lanes, xMem, yMem, buffer, pairs);
}

bool interpolate (const HalfbandLanes& lanes, float* xMem, float* yMem, const float* in, float* out,
                  int count) noexcept
{
    return HWY_DYNAMIC_DISPATCH (Interpolate) (lanes, xMem, yMem, in, out, count);
}
} // namespace Corvelle::HalfbandSimd
#endif
