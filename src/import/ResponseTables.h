#pragma once

#include <array>
#include <cstddef>

namespace PresetImport
{
// How the engine's filters and unison respond, as measured curves that the translators match
// foreign sounds against: x strictly ascending, read by piecewise-linear interpolation held flat
// beyond both ends.
struct ResponsePoint
{
    float x, y;
};

struct ResponseTable
{
    const ResponsePoint* points;
    size_t size;
};

extern const ResponseTable svtGain;         // SVT resonance -> resonance peak (dB)
extern const ResponseTable svtF3;           // SVT resonance -> -3 dB frequency / cutoff
extern const ResponseTable moogGain;        // ladder resonance -> resonance peak (dB)
extern const ResponseTable moogF3;          // ladder resonance -> -3 dB frequency / cutoff
extern const ResponseTable moogPeak;        // ladder resonance -> peak frequency / cutoff
extern const ResponseTable cwUnisonLevelDb; // unison voices -> level change of the sum (dB)

// y at x. A value that is not a number reads as the first point.
float lerpTable (const ResponseTable& table, float x) noexcept;
template <size_t N>
float lerpTable (const ResponsePoint (&points)[N], float x) noexcept
{
    return lerpTable (ResponseTable { points, N }, x);
}
// x at y, for the tables whose y rises with x (svtGain, moogGain).
float lerpTableInverse (const ResponseTable& table, float y) noexcept;
} // namespace PresetImport
