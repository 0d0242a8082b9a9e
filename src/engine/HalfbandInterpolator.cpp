/*
 * Raises the sample rate by passing one input through a chain of halfband stages, each turning
 * every sample into two. prepare() designs the stages and clears their memories; process() then
 * expects samples in order, because each section keeps its last input and output for the next
 * call.
 */
#include "engine/HalfbandInterpolator.h"

#include <algorithm>

namespace Corvelle
{
void HalfbandInterpolator::Stage::process (float in, float& out0, float& out1)
{
    const int n = numCoefs > 0 ? std::min (numCoefs, maxCoefs) : 0;
    float paths[2] = { in, in };
    for (int i = 0; i < n; ++i)
    {
        float& v = paths[i & 1];
        // Here v is the section's input and the memories hold the previous pair, so both are
        // updated after this line.
        const float y = coefs[i] * (v - yMem[i]) + xMem[i];
        xMem[i] = v;
        yMem[i] = y;
        v = y;
    }
    out0 = paths[0];
    out1 = paths[1];
}

void HalfbandInterpolator::prepare (double rate, int factor)
{
    numStages = factor > 7 ? 3 : factor >= 4 ? 2 : factor >= 2 ? 1 : 0;
    for (int i = 0; i < maxStages; ++i)
    {
        auto& s = stages[i];
        std::fill (s.coefs, s.coefs + maxCoefs, 0.0f);
        s.numCoefs = 0;
        if (i < numStages)
        {
            double designed[maxCoefs] {};
            double transition = 0.0;
            // For factor 4 at 48000 Hz the stages are designed at 96000 and 192000 Hz.
            const int n = HalfbandDesign::designForRate ((double) (2 << i) * rate, designed, transition);
            s.numCoefs = n;
            for (int c = 0; c < n; ++c)
                s.coefs[c] = (float) designed[c];
        }
    }
    reset();
}

void HalfbandInterpolator::reset()
{
    for (auto& s : stages)
    {
        std::fill (s.xMem, s.xMem + maxCoefs, 0.0f);
        std::fill (s.yMem, s.yMem + maxCoefs, 0.0f);
    }
}

int HalfbandInterpolator::process (float in, float* out)
{
    float frame[1 << maxStages];
    frame[0] = in;
    int n = 1;
    for (int s = 0; s < numStages; ++s)
    {
        // A separate array is needed: writing the first pair into frame would overwrite frame[1]
        // before it is read.
        float pairs[1 << maxStages];
        for (int j = 0; j < n; ++j)
            stages[s].process (frame[j], pairs[2 * j], pairs[2 * j + 1]);
        n *= 2;
        std::copy (pairs, pairs + n, frame);
    }
    std::copy (frame, frame + n, out);
    return n;
}
} // namespace Corvelle
