#include "engine/HalfbandLanes.h"

namespace Corvelle
{
void HalfbandLanes::build (const float* sectionCoefs, int n) noexcept
{
    *this = {};
    for (auto& v : chain)
        for (int l = 0; l < width; ++l)
            v[l] = l;
    if (n < 2 || n > maxSections)
        return;

    numCoefs = n;
    vectors = n <= width ? 1 : 2;
    const int sectionsA = (n + 1) / 2;
    const int sectionsB = n / 2;
    maxLag = sectionsA - 1;
    placePath (0, n, 0, 0, 0, sectionCoefs);
    if (vectors == 1)
        placePath (1, n, 0, width / 2, sectionsA - sectionsB, sectionCoefs);
    else
        placePath (1, n, 1, 0, sectionsA - sectionsB, sectionCoefs);
}

// Section j of the path sits one lane below section j - 1, so the path's last section lands in
// firstLane. A path that starts `delay` steps late takes the input of that many steps back.
void HalfbandLanes::placePath (int first, int n, int vector, int firstLane, int delay,
                               const float* sectionCoefs) noexcept
{
    const int count = (n - first + 1) / 2;
    for (int j = 0; j < count; ++j)
    {
        const int i = first + 2 * j;
        const int lane = firstLane + count - 1 - j;
        coefs[vector][lane] = sectionCoefs[i];
        lag[vector][lane] = (float) (j + delay);
        laneOf[i] = vector * width + lane;
        if (j > 0)
        {
            chain[vector][lane] = lane + 1;
            continue;
        }
        entry[vector][lane] = -1;
        // The decimator's quad holds x0 and x1 of the previous step, then of this one; the
        // interpolator's the previous, this and the next two inputs. Path A takes the later
        // sample of a pair, path B the earlier one.
        const bool pathA = first == 0;
        decimateSource[vector][lane] = pathA ? 3 : (delay > 0 ? 0 : 2);
        interpolateSource[vector][lane] = delay > 0 ? 0 : 1;
    }
}
} // namespace Corvelle
