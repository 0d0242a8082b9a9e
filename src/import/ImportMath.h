#pragma once

#include <cmath>

namespace PresetImport
{
// The translators' rounding: nearest integer, halves to the even neighbour (2.5 gives 2). A value
// that is not a number gives 0 and anything beyond +-1e6 is held there first, so no conversion to
// an integer ever sees a value it cannot represent.
inline int roundHalfEven (double v) noexcept
{
    if (! std::isfinite (v))
        return v > 0 ? 1000000 : (v < 0 ? -1000000 : 0);
    v = v < -1.0e6 ? -1.0e6 : (v > 1.0e6 ? 1.0e6 : v);
    const double r = std::round (v);
    return (int) (std::abs (v - std::trunc (v)) == 0.5 ? 2.0 * std::round (v / 2.0) : r);
}
} // namespace PresetImport
