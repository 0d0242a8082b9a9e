#pragma once

// The voice's float clamp, shared by its render paths. A NaN passes through unchanged (neither
// comparison holds).
namespace Corvelle
{
inline float clampf (float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace Corvelle
