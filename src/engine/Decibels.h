#pragma once

#include <cmath>

// Level conversions without a floor (the framework's own clamp at -100 dB is too high for designs
// that reach -140 dB).
namespace Corvelle
{
inline double gainFromDb (double dB) noexcept { return std::pow (10.0, dB / 20.0); }
inline double dbFromGain (double gain) noexcept { return 20.0 * std::log10 (gain); }
} // namespace Corvelle
