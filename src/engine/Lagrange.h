#pragma once

namespace Corvelle
{
// Four-point, third-order Lagrange interpolation between b and c.
// a, b, c, d are consecutive samples at positions -1, 0, 1, 2; f in [0, 1) is the position past b.
// Exact for any cubic through the four points.
inline float lagrange4 (float a, float b, float c, float d, float f) noexcept
{
    const float c3 = (b - c) * 0.5f + (d - a) * (1.0f / 6.0f);
    const float c2 = (a + c) * 0.5f - b;
    const float c1 = -a * (1.0f / 3.0f) - b * 0.5f + c - d * (1.0f / 6.0f);
    return ((c3 * f + c2) * f + c1) * f + b;
}
} // namespace Corvelle
