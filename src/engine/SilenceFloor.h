#pragma once

// The two levels below which the sound counts as nothing.
namespace Corvelle
{
// -140 dBFS, far under 24-bit resolution: what is left of a tail below this is never heard. The
// output gate and the reverbs treat a tail under it as over.
inline constexpr float silenceFloor = 1.0e-7f;

// -100 dB: an oscillator, copy or modulation amount below this changes nothing a listener could
// hear, so the voice skips it.
inline constexpr float levelFloor = 1.0e-5f;
} // namespace Corvelle
