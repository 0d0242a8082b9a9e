/*
 * Brings an oversampled signal down to the host rate by running halfband stages in turn, each
 * halving the sample count. prepare() must come first, since it sets the stage count, the
 * coefficients and the delay that the rest relies on. Filter state lives in the stages and carries
 * over between calls until reset().
 */
#include "engine/HalfbandDecimator.h"

#include "engine/HalfbandDesign.h"

#include <algorithm>

namespace Corvelle
{
void HalfbandDecimator::prepare (double hostRateHz, int factor)
{
    hostRate = hostRateHz;
    numStages = factor >= 8 ? 3 : factor >= 4 ? 2 : factor >= 2 ? 1 : 0;
    decimatorDelay = 0.0;

    for (int i = 0; i < maxStages; ++i)
    {
        stageDesign[i] = {};
        std::fill (designCoefs[i], designCoefs[i] + HalfbandStage::maxCoefs, 0.0);
        stages[i].setCoefficients (designCoefs[i], 0);
    }

    for (int i = 0; i < numStages; ++i)
    {
        // For factor 8 at 48000 Hz the stages take 384000, 192000 and 96000 Hz.
        const double inputRate = (double) (1 << (numStages - i)) * hostRateHz;
        double transition = 0.0;
        const int n = HalfbandDesign::designForRate (inputRate, designCoefs[i], transition);
        stages[i].setCoefficients (designCoefs[i], n);
        stageDesign[i] = { n, transition, inputRate };
    }
    decimatorDelay = delayOfStages (0, numStages);
}

void HalfbandDecimator::reset()
{
    for (auto& s : stages)
        s.reset();
}

int HalfbandDecimator::processRange (int channel, float* buffer, int count, int firstStage, int endStage)
{
    const int last = std::min (endStage, numStages);
    int n = count;
    for (int s = firstStage; s < last; ++s)
    {
        // Rounds down, so 5 samples count as 2, and a single sample leaves 0.
        const int m = n / 2;
        if (n >= 2)
            stages[s].decimate (channel, buffer, n);
        n = m;
    }
    return n;
}

float HalfbandDecimator::process (int channel, const float* input)
{
    float frame[1 << maxStages];
    const int count = 1 << numStages;
    std::copy (input, input + count, frame);
    processRange (channel, frame, count, 0, numStages);
    return frame[0];
}

double HalfbandDecimator::delayOfStages (int firstStage, int endStage) const
{
    double delay = 0.0;
    for (int i = std::max (0, firstStage); i < std::min (endStage, numStages); ++i)
    {
        const double r = stageDesign[i].inputRate;
        // The delay is in samples at the stage's input rate, and hostRate / r converts it: 8
        // samples at 384000 Hz are 1 at 48000 Hz.
        delay += HalfbandDesign::groupDelay (designCoefs[i], stageDesign[i].numCoefs, 1000.0 / r) * hostRate / r;
    }
    return delay;
}
} // namespace Corvelle
