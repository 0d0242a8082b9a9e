/*
 * Holds measured-style curves as short point lists and reads them by straight-line interpolation,
 * in either direction. Both public readers pass through lerpColumns, which clamps to the end
 * points instead of extrapolating. The walk relies on the column it searches rising from point to
 * point.
 */
#include "import/ResponseTables.h"

#include <algorithm>

namespace PresetImport
{
namespace
{
// Keep x rising when editing points, and y as well where the table is to be read by
// lerpTableInverse.
constexpr ResponsePoint svtGainPoints[] = { { 0.7071f, 0.0f }, { 0.75f, 0.1f }, { 0.8f, 0.2f }, { 0.85f, 0.4f }, { 0.9f, 0.7f },
                                            { 0.95f, 1.0f },   { 1.0f, 1.3f },  { 1.1f, 1.8f }, { 1.2f, 2.4f } };
constexpr ResponsePoint svtF3Points[] = { { 0.1f, 0.102f },  { 0.2f, 0.209f },  { 0.3f, 0.332f }, { 0.4f, 0.47f },
                                          { 0.5f, 0.647f },  { 0.6f, 0.827f },  { 0.7071f, 1.0f }, { 0.75f, 1.048f },
                                          { 0.8f, 1.11f },   { 0.85f, 1.156f }, { 0.9f, 1.19f },  { 0.95f, 1.227f },
                                          { 1.0f, 1.261f },  { 1.1f, 1.305f },  { 1.2f, 1.342f } };
constexpr ResponsePoint moogGainPoints[] = { { 0.1f, 0.0f },  { 0.2f, 1.1f },   { 0.3f, 2.7f },  { 0.4f, 4.5f },
                                             { 0.5f, 6.8f },  { 0.6f, 9.0f },   { 0.7f, 11.3f }, { 0.8f, 13.6f },
                                             { 0.9f, 17.7f }, { 0.95f, 19.9f }, { 1.0f, 22.6f } };
constexpr ResponsePoint moogF3Points[] = { { 0.1f, 0.207f }, { 0.2f, 0.264f },  { 0.3f, 0.303f }, { 0.4f, 0.331f },
                                           { 0.5f, 0.356f }, { 0.6f, 0.374f },  { 0.7f, 0.392f }, { 0.8f, 0.407f },
                                           { 0.9f, 0.418f }, { 0.95f, 0.425f }, { 1.0f, 0.43f } };
constexpr ResponsePoint moogPeakPoints[] = { { 0.1f, 0.15f }, { 0.2f, 0.164f }, { 0.3f, 0.184f }, { 0.4f, 0.207f },
                                             { 0.5f, 0.232f }, { 0.6f, 0.25f }, { 0.7f, 0.265f }, { 0.8f, 0.28f },
                                             { 0.9f, 0.29f },  { 1.0f, 0.292f } };
// Here y falls as x rises, so this table suits lerpTable only. Between whole x it interpolates:
// 2.5 gives -5.15.
constexpr ResponsePoint unisonPoints[] = { { 1.0f, 0.0f },  { 2.0f, -4.4f }, { 3.0f, -5.9f }, { 4.0f, -6.9f },
                                           { 5.0f, -7.6f }, { 6.0f, -8.2f }, { 7.0f, -9.0f }, { 8.0f, -9.7f } };

template <size_t N>
constexpr ResponseTable tableOf (const ResponsePoint (&points)[N])
{
    // N comes from the array itself, so adding a point needs no count changed; the table points at
    // the array, which must outlive it.
    return { points, N };
}

// The one reading rule; `in` and `out` pick the columns, so the inverse is the same walk.
float lerpColumns (const ResponseTable& t, float arg, float ResponsePoint::*in, float ResponsePoint::*out) noexcept
{
    const auto* first = t.points;
    // A table needs at least one point, or this would step before its start.
    const auto* last = t.points + t.size - 1;
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // to the first point instead of into the search.
    if (! (arg > first->*in))
        return first->*out; // at or below the first point, or not a number
    if (arg > last->*in)
        return last->*out;
    // The argument is now above the first point and not above the last, so the search cannot
    // return first or run off the end, and p1 - 1 is valid.
    const auto* p1 = std::find_if (first, last + 1, [&] (const ResponsePoint& p) { return p.*in >= arg; });
    const auto* p0 = p1 - 1;
    // For svtGain at 0.875 the neighbours are 0.85 and 0.9, so the result lies halfway between 0.4
    // and 0.7, at 0.55.
    return p0->*out + (arg - p0->*in) / std::max (p1->*in - p0->*in, 1.0e-9f) * (p1->*out - p0->*out);
}
} // namespace

const ResponseTable svtGain = tableOf (svtGainPoints);
const ResponseTable svtF3 = tableOf (svtF3Points);
const ResponseTable moogGain = tableOf (moogGainPoints);
const ResponseTable moogF3 = tableOf (moogF3Points);
const ResponseTable moogPeak = tableOf (moogPeakPoints);
const ResponseTable cwUnisonLevelDb = tableOf (unisonPoints);

float lerpTable (const ResponseTable& table, float x) noexcept
{
    return lerpColumns (table, x, &ResponsePoint::x, &ResponsePoint::y);
}

// For svtGain, y = 1.55 lies halfway between 1.3 and 1.8 and gives x = 1.05. A y outside the table
// gives the x of the nearer end when y rises.
float lerpTableInverse (const ResponseTable& table, float y) noexcept
{
    return lerpColumns (table, y, &ResponsePoint::y, &ResponsePoint::x);
}
} // namespace PresetImport
