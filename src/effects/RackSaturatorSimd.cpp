// Compiled once per instruction set Highway targets; the best one for the CPU is chosen at run time.
// Built without floating-point contraction, so every target rounds as the scalar curve does.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "effects/RackSaturatorSimd.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "effects/RackSaturatorSimd.h"

HWY_BEFORE_NAMESPACE();
namespace Corvelle
{
namespace RackSaturatorSimd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using VF = hn::Vec<DF>;

HWY_INLINE VF DriveCurve (VF x, VF gain, VF comp)
{
    const DD dd;
    const DF df;
    const VF gv = hn::Mul (gain, x);
    const VF arg = hn::Add (gv, hn::Mul (hn::Set (df, 0.04f), hn::Mul (gv, gv)));
    return hn::Mul (hn::DemoteTo (df, hn::Tanh (dd, hn::PromoteTo (dd, arg))), comp);
}

void Drive (const float* in, float* out, int count, float gain, float comp)
{
    const DF df;
    const int lanes = (int) hn::Lanes (df);
    const VF g = hn::Set (df, gain), c = hn::Set (df, comp);
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        hn::StoreU (DriveCurve (hn::LoadU (df, in + i), g, c), df, out + i);
    if (i < count)
    {
        // The last few through the same lanes, so every sample rounds alike.
        alignas (64) float tail[HWY_MAX_BYTES / sizeof (double)] {};
        for (int j = i; j < count; ++j)
            tail[j - i] = in[j];
        hn::Store (DriveCurve (hn::Load (df, tail), g, c), df, tail);
        for (int j = i; j < count; ++j)
            out[j] = tail[j - i];
    }
}
} // namespace HWY_NAMESPACE
} // namespace RackSaturatorSimd
} // namespace Corvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Corvelle::RackSaturatorSimd
{
HWY_EXPORT (Drive);

void drive (const float* in, float* out, int count, float gain, float comp) noexcept
{
    HWY_DYNAMIC_DISPATCH (Drive) (in, out, count, gain, comp);
}
} // namespace Corvelle::RackSaturatorSimd
#endif
