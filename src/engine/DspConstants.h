#pragma once

// The circle constants every filter design, oscillator and fade uses, in both precisions. The float
// forms are the double values rounded once, so float arithmetic with them matches the literals
// they replace.
namespace Corvelle
{
inline constexpr double pi = 3.141592653589793238462643383279502884;
inline constexpr double twoPi = 2.0 * pi;
inline constexpr float piF = (float) pi;
inline constexpr float twoPiF = (float) twoPi;
} // namespace Corvelle
