// The voice's drive stage, x = tanh (tanh (x) * drive), compiled once per instruction set Highway
// targets (the best one for the CPU is chosen at run time).
//
// Each tanh is the double-precision tanh rounded to float (as close to the C library's tanhf as its
// own rounding), reached the short way: tanh at the nearest 1/64 from a table, carried to x by the
// addition theorem with a short odd series. That lands within a few units in the last place of the
// double; only where the double lies that close to the middle between two floats could the rounding
// differ, and there the lanes are computed again the long way. The floats are those of the long way,
// bit for bit, on every instruction set.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VoiceDrive.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include "engine/VoiceSimd.h"

#include <array>
#include <cmath>
#include <cstdint>

#ifndef TW_VOICE_DRIVE_TABLE
#define TW_VOICE_DRIVE_TABLE
namespace VoiceSimd::driveTable
{
constexpr double steps = 64.0;   // table points per unit
constexpr double reach = 9.5;    // tanh rounds to 1.0f from 9.02 on
constexpr int points = 609;      // 0 .. reach * steps
// tanh (j / steps) for every point j, in double.
const double* values() noexcept;
} // namespace VoiceSimd::driveTable
#endif

HWY_BEFORE_NAMESPACE();
namespace VoiceSimd
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;
using DD = hn::ScalableTag<double>;
using DF = hn::Rebind<float, DD>;
using VD = hn::Vec<DD>;

// tanh (c) for 0 <= c <= reach: T = tanh (a) at the nearest table point a, h = c - a (exact,
// |h| <= 1/128), tanh (h) to h^5 (the rest is under 2^-46 of it), then
// tanh (a + h) = (T + tanh h) / (1 + T tanh h).
HWY_INLINE VD TanhFromTable (DD d, VD c, const double* table)
{
    const hn::RebindToSigned<DD> di;
    const VD magic = hn::Set (d, 4503599627370496.0); // 2^52: the rounded integer lands in the low bits
    const VD shifted = hn::Add (hn::Mul (c, hn::Set (d, driveTable::steps)), magic);
    const auto index = hn::Sub (hn::BitCast (di, shifted), hn::BitCast (di, magic));
    const VD h = hn::Sub (c, hn::Mul (hn::Sub (shifted, magic), hn::Set (d, 1.0 / driveTable::steps)));
    const VD h2 = hn::Mul (h, h);
    const VD p = hn::MulAdd (h2, hn::Set (d, 2.0 / 15.0), hn::Set (d, -1.0 / 3.0));
    const VD th = hn::MulAdd (hn::Mul (h, h2), p, h);
    const VD t = hn::GatherIndex (d, table, index);
    return hn::Div (hn::Add (t, th), hn::MulAdd (t, th, hn::Set (d, 1.0)));
}

// Lanes whose double lies within 2^12 units in its last place of a float midpoint (the low 29 of
// its 52 fraction bits at 2^28), some 64 times the short way's error: adding 2^28 + 2^12 brings that
// window to the bottom 2^13 of the low 29 bits.
HWY_INLINE hn::Mask<DD> NearFloatMidpoint (DD d, VD z)
{
    const hn::RebindToUnsigned<DD> du;
    constexpr std::uint64_t slack = 1u << 12;
    const auto shifted = hn::Add (hn::BitCast (du, z), hn::Set (du, (std::uint64_t (1) << 28) + slack));
    const auto window = hn::And (shifted, hn::Set (du, (std::uint64_t (1) << 29) - 2 * slack));
    return hn::RebindMask (d, hn::Eq (window, hn::Zero (du)));
}

HWY_INLINE hn::Vec<DF> TanhRounded (hn::Vec<DF> xf, const double* table)
{
    const DD d;
    const DF df;
    const VD x = hn::PromoteTo (d, xf);
    const VD sign = hn::And (hn::SignBit (d), x);
    const VD ax = hn::Xor (x, sign);
    // A NaN takes the table's end here and the long way below.
    VD z = hn::Xor (TanhFromTable (d, hn::Min (ax, hn::Set (d, driveTable::reach)), table), sign);
    // Under 2^-12 tanh (x) differs from x by less than x^3 / 3: it rounds to x.
    z = hn::IfThenElse (hn::Lt (ax, hn::Set (d, 1.0 / 4096.0)), x, z);
    if (HWY_UNLIKELY (! hn::AllFalse (d, hn::Or (NearFloatMidpoint (d, z), hn::IsNaN (x)))))
        z = hn::Tanh (d, x);
    return hn::DemoteTo (df, z);
}

void Drive (float* x, int n, float drive)
{
    const DF df;
    const int N = (int) hn::Lanes (df);
    const auto g = hn::Set (df, drive);
    const double* table = driveTable::values();
    int i = 0;
    for (; i + N <= n; i += N)
        hn::StoreU (TanhRounded (hn::Mul (TanhRounded (hn::LoadU (df, x + i), table), g), table), df, x + i);
    if (i < n)
    {
        alignas (64) float tail[Lanes::width] {};
        for (int j = i; j < n; ++j)
            tail[j - i] = x[j];
        hn::Store (TanhRounded (hn::Mul (TanhRounded (hn::Load (df, tail), table), g), table), df, tail);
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
namespace
{
// Filled as the library loads, so the audio thread never waits on its first use.
const std::array<double, driveTable::points> tanhPoints = []
{
    std::array<double, driveTable::points> t {};
    for (int j = 0; j < driveTable::points; ++j)
        t[(size_t) j] = std::tanh ((double) j / driveTable::steps);
    return t;
}();
} // namespace

const double* driveTable::values() noexcept { return tanhPoints.data(); }

HWY_EXPORT (Drive);

void drive (float* x, int n, float driveGain) noexcept
{
    HWY_DYNAMIC_DISPATCH (Drive) (x, n, driveGain);
}
} // namespace VoiceSimd
#endif
