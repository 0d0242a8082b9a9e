// Compiled once per instruction set Highway targets; the best one for the CPU is chosen at run time.
// Built without floating-point contraction: every lane rounds as the scalar section does.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/HalfbandSimd.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "engine/HalfbandSimd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace Corvelle
{
namespace HalfbandSimd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
// Steps per chunk: a chunk's inputs are copied aside and its outputs written after its last step,
// so a decimator may work in place.
constexpr int maxSteps = 128;
constexpr int width = HalfbandLanes::width;
constexpr int maxLag = HalfbandLanes::maxSections / 2 - 1;

using D = hn::FixedTag<float, width>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
using I = decltype (hn::IndicesFromVec (D(), hn::Zero (DI())));

// Section state of one or two vectors while a run of steps goes through them.
template <int NV>
struct Pipe
{
    V c[NV], lag[NV], x[NV], y[NV];
    I chain[NV];
    M entry[NV];

    HWY_INLINE Pipe (const HalfbandLanes& p, const float* xs, const float* ys)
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

    // Every section once: y = a (x - y') + x', entry lanes reading `inputs`, the others the
    // previous section's last output. With Partial, only the lanes whose time lies inside the
    // chunk move on (the pipeline filling and draining).
    template <bool Partial>
    HWY_INLINE void advance (V inputs, V step, V steps, float* row)
    {
        const D d;
        for (int k = 0; k < NV; ++k)
        {
            const V in = hn::IfThenElse (entry[k], inputs, hn::TableLookupLanes (y[k], chain[k]));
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
            hn::Store (y[k], d, row + k * width);
        }
    }
};

// A decimator step's inputs: x0 and x1 of the previous step, then of this one, in lanes 0-3 and
// again in 4-7 (in starts with the pair before the chunk).
struct DecimateInputs
{
    const float* in;
    static constexpr int stride = 2;
    HWY_INLINE V operator() (int s) const { return hn::LoadDup128 (D(), in + 2 * s); }
};

// An interpolator step's inputs (in starts with the sample before the chunk): this step's sample
// in every lane, or, when path B runs a step late, the previous sample in even lanes and this one
// in odd lanes.
template <bool LateB>
struct InterpolateInputs
{
    const float* in;
    static constexpr int stride = 1;
    HWY_INLINE V operator() (int s) const
    {
        if (! LateB)
            return hn::Set (D(), in[s + 1]);
        const hn::Repartition<std::uint64_t, D> du;
        std::uint64_t pair;
        std::memcpy (&pair, in + s, sizeof (pair));
        return hn::BitCast (D(), hn::Set (du, pair));
    }
};

// One chunk of n steps; row s of `rows` receives the sections' outputs after step s.
template <int NV, class Inputs>
HWY_INLINE void runSteps (const HalfbandLanes& lanes, float* xs, float* ys, const Inputs& inputs, int n, float* rows)
{
    const D d;
    Pipe<NV> p (lanes, xs, ys);
    const int total = n + lanes.maxLag;
    const int rowWidth = NV * width;
    const V steps = hn::Set (d, (float) n);
    int s = 0;
    for (; s < std::min (lanes.maxLag, total); ++s)
        p.template advance<true> (inputs (s), hn::Set (d, (float) s), steps, rows + s * rowWidth);
    for (; s + 1 < n; s += 2)
    {
        p.template advance<false> (inputs (s), steps, steps, rows + s * rowWidth);
        p.template advance<false> (inputs (s + 1), steps, steps, rows + (s + 1) * rowWidth);
    }
    for (; s < n; ++s)
        p.template advance<false> (inputs (s), steps, steps, rows + s * rowWidth);
    for (; s < total; ++s)
        p.template advance<true> (inputs (s), hn::Set (d, (float) s), steps, rows + s * rowWidth);
    p.store (xs, ys);
}

// Both paths' last outputs for n times, eight at a time: a from lane lastA, b from lastB of the
// rows maxLag on.
template <class Emit, class EmitOne>
HWY_INLINE void gatherOutputs (const HalfbandLanes& lanes, const float* rows, int rowWidth, int n,
                               const Emit& emit, const EmitOne& emitOne)
{
    const D d;
    const DI di;
    const float* a = rows + lanes.maxLag * rowWidth + lanes.lastA;
    const float* b = rows + lanes.maxLag * rowWidth + lanes.lastB;
    const auto index = hn::Mul (hn::Iota (di, 0), hn::Set (di, rowWidth));
    int t = 0;
    for (; t + width <= n; t += width)
        emit (t, hn::GatherIndex (d, a + t * rowWidth, index), hn::GatherIndex (d, b + t * rowWidth, index));
    for (; t < n; ++t)
        emitOne (t, a[t * rowWidth], b[t * rowWidth]);
}

struct DecimateOut
{
    float* out;
    HWY_INLINE void operator() (int t, V a, V b) const
    {
        const D d;
        hn::StoreU (hn::Mul (hn::Set (d, 0.5f), hn::Add (a, b)), d, out + t);
    }
    HWY_INLINE void operator() (int t, float a, float b) const { out[t] = 0.5f * (a + b); }
};

struct InterpolateOut
{
    float* out;
    HWY_INLINE void operator() (int t, V a, V b) const { hn::StoreInterleaved2 (a, b, D(), out + 2 * t); }
    HWY_INLINE void operator() (int t, float a, float b) const
    {
        out[2 * t] = a;
        out[2 * t + 1] = b;
    }
};

template <int NV, class Inputs, class Out>
HWY_INLINE void runChunk (const HalfbandLanes& lanes, float* xs, float* ys, const Inputs& inputs, int n, const Out& out)
{
    alignas (32) float rows[(maxSteps + maxLag) * 2 * width];
    runSteps<NV> (lanes, xs, ys, inputs, n, rows);
    gatherOutputs (lanes, rows, NV * width, n, out, out);
}

HWY_INLINE void copyFloats (const float* from, float* to, int count)
{
    const D d;
    int i = 0;
    for (; i + width <= count; i += width)
        hn::StoreU (hn::LoadU (d, from + i), d, to + i);
    for (; i < count; ++i)
        to[i] = from[i];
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
        if (lanes.vectors == 1)
        {
            const auto to = hn::IndicesFromVec (D(), hn::Load (DI(), lanes.toLanes));
            hn::Store (hn::TableLookupLanes (hn::LoadU (D(), xMem), to), D(), xs);
            hn::Store (hn::TableLookupLanes (hn::LoadU (D(), yMem), to), D(), ys);
            return;
        }
        for (int i = 0; i < lanes.numCoefs; ++i)
        {
            xs[lanes.laneOf[i]] = xMem[i];
            ys[lanes.laneOf[i]] = yMem[i];
        }
    }

    ~LaneState()
    {
        if (lanes.vectors == 1)
        {
            const auto back = hn::IndicesFromVec (D(), hn::Load (DI(), lanes.toSections));
            hn::StoreU (hn::TableLookupLanes (hn::Load (D(), xs), back), D(), xMem);
            hn::StoreU (hn::TableLookupLanes (hn::Load (D(), ys), back), D(), yMem);
            return;
        }
        for (int i = 0; i < lanes.numCoefs; ++i)
        {
            xMem[i] = xs[lanes.laneOf[i]];
            yMem[i] = ys[lanes.laneOf[i]];
        }
    }
};

// Runs `steps` steps in chunks; each chunk's inputs are copied after `stride` leading samples (the
// step before the chunk) and followed by zeros the draining pipeline may read.
template <class Inputs, class Out>
HWY_INLINE void runChunks (const HalfbandLanes& lanes, float* xMem, float* yMem, const float* in, int steps, Out out,
                           int outPerStep)
{
    LaneState state (lanes, xMem, yMem);
    constexpr int lead = Inputs::stride;
    constexpr int drainRoom = Inputs::stride * maxLag + 4;
    alignas (32) float chunk[lead + Inputs::stride * maxSteps + drainRoom];
    float* const whole = out.out;
    for (int done = 0; done < steps;)
    {
        const int n = std::min (maxSteps, steps - done);
        const int used = Inputs::stride * n;
        std::fill (chunk, chunk + lead, 0.0f);  // read only by lanes still waiting for their first step
        copyFloats (in + Inputs::stride * done, chunk + lead, used);
        std::fill (chunk + lead + used, chunk + lead + used + drainRoom, 0.0f);
        out.out = whole + outPerStep * done;
        if (lanes.vectors == 1)
            runChunk<1> (lanes, state.xs, state.ys, Inputs { chunk }, n, out);
        else
            runChunk<2> (lanes, state.xs, state.ys, Inputs { chunk }, n, out);
        done += n;
    }
}

bool Decimate (const HalfbandLanes& lanes, float* xMem, float* yMem, float* buffer, int pairs)
{
    if (lanes.vectors == 0)
        return false;
    runChunks<DecimateInputs> (lanes, xMem, yMem, buffer, pairs, DecimateOut { buffer }, 1);
    return true;
}

bool Interpolate (const HalfbandLanes& lanes, float* xMem, float* yMem, const float* in, float* out, int count)
{
    if (lanes.vectors == 0)
        return false;
    if (lanes.lateB)
        runChunks<InterpolateInputs<true>> (lanes, xMem, yMem, in, count, InterpolateOut { out }, 2);
    else
        runChunks<InterpolateInputs<false>> (lanes, xMem, yMem, in, count, InterpolateOut { out }, 2);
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
