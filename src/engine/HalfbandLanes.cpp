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
    lateB = n % 2 != 0;
    maxLag = (n + 1) / 2 - 1;
    // The decimator loads x0 and x1 of the previous step and of this one into lanes 0-3 (and again
    // into 4-7): path A takes this step's x1 (lane 3), path B this step's x0 (lane 2) or, a step
    // late, the previous one's (lane 0). The interpolator's loads agree with the same lanes.
    const int entryB = lateB ? 0 : 2;
    const int span = vectors == 1 ? width / 2 : width;
    lastA = placePath (0, n, 0, 0, span, 3, sectionCoefs);
    lastB = vectors == 1 ? placePath (1, n, 0, width / 2, span, entryB, sectionCoefs)
                         : placePath (1, n, 1, 0, span, entryB, sectionCoefs);
    if (vectors == 1)
        pairSlotsWithLanes();
}

void HalfbandLanes::pairSlotsWithLanes() noexcept
{
    bool used[width] {};
    for (int i = 0; i < numCoefs; ++i)
        used[laneOf[i]] = true;
    int freeLane = 0;
    for (int i = 0; i < width; ++i)
    {
        int lane = 0;
        if (i < numCoefs)
            lane = laneOf[i];
        else
        {
            while (used[freeLane])
                ++freeLane;
            lane = freeLane++;
        }
        toSections[i] = lane;
        toLanes[lane] = i;
    }
}

// Section j sits one lane below section j - 1 (wrapping within base .. base + span - 1). Returns
// where the path's last section sits.
int HalfbandLanes::placePath (int first, int n, int vector, int base, int span, int entryLane,
                              const float* sectionCoefs) noexcept
{
    const int count = (n - first + 1) / 2;
    const int delay = first == 1 && lateB ? 1 : 0;
    int previous = 0;
    for (int j = 0; j < count; ++j)
    {
        const int i = first + 2 * j;
        const int lane = base + ((entryLane - j) % span + span) % span;
        coefs[vector][lane] = sectionCoefs[i];
        lag[vector][lane] = (float) (j + delay);
        laneOf[i] = vector * width + lane;
        if (j == 0)
            entry[vector][lane] = -1;
        else
            chain[vector][lane] = previous;
        previous = lane;
    }
    return vector * width + previous;
}
} // namespace Corvelle
