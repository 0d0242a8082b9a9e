#pragma once

// State of one oversampled render path of the voice (one for STANDARD, one for STUDIO): rates and
// delays chosen at preparation, the decimator with the ladder inside it, the matched state-variable
// filter, the double-rate Fold/Glass stream with its equaliser, the noise upsamplers and the
// history of the three streams the BLEP kernel aligns. The voice's render steps read and write it.
#include "engine/HalfbandDecimator.h"
#include "engine/HalfbandInterpolator.h"
#include "engine/HalfbandStage.h"
#include "engine/LadderFilter.h"
#include "engine/MatchedSvfT.h"
#include "engine/RateMatch.h"

#include <array>
#include <cstdint>
#include <memory>

class OversampledPath
{
public:
    static constexpr int historySize = 35;
    static constexpr int maxOsBlock = 32 * 8; // the voice's largest sub-block at factor 8

    // Rates, kernel, delays and filters of the path at a host rate: `isStandard` picks the STANDARD
    // targets (176.4 kHz, ladder at 88.2 kHz, Fold and Glass at twice the rate up to factor 4), else
    // STUDIO's (352.8 kHz, ladder at 176.4 kHz).
    void prepare (double hostRate, int factor, bool isStandard);

    // The pad and the ladder's control delay that bring this path to the voice's common latency.
    void alignTo (int commonLatency);

    // Run-time state back to its state after preparation.
    void reset() noexcept;

    // While every sub-block since the last reset was centred (no panned unison copy), both channels
    // carried the same samples, so only the left one is computed and the right one's states stand
    // for a copy of the left's. The first panned sub-block copies them over and computes both again.
    void copyLeftStatesToRight() noexcept;

    // The filters carry on from the live path's (STANDARD <-> STUDIO cross-fade).
    void carryFiltersFrom (OversampledPath& live) noexcept;

    // The noise ring restarts, reading the grid noise from `readFrom` on.
    void restartGridNoise (std::int64_t readFrom) noexcept;

    int osFactor = 4;
    int blepKernelTaps = 7;
    int blepKernelCentre = 3;
    int padDelay = 0;
    int ladderMultiple = 2;
    int ladderStages = 1;
    int ladderControlDelay = 0;
    double osRate = 192000.0;
    double ladderRate = 96000.0;
    double pathLatency = 0.0;

    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        float s1[2] {};
        float s2[2] {};

        void process (int channel, float* buffer, int n) noexcept
        {
            float z1 = s1[channel], z2 = s2[channel];
            for (int o = 0; o < n; ++o)
            {
                const float x = buffer[o];
                const float y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                buffer[o] = y;
            }
            s1[channel] = z1;
            s2[channel] = z2;
        }
    };
    std::array<Biquad, 4> foldEq {};
    bool foldEqActive = false;
    Corvelle::HalfbandDecimator decimator;
    Corvelle::HalfbandInterpolator noiseUpsampler;

    bool foldDoubleRate = true;
    int foldDelay = 0;
    Corvelle::HalfbandStage foldStage;
    std::array<std::array<float, historySize + maxOsBlock>, 2> foldGroup {};

    bool offReferenceRate = false;
    int gridNoiseFactor = 4;
    Corvelle::HalfbandInterpolator gridNoiseUpsampler;
    std::array<float, 64> noiseRing {};
    std::int64_t noiseWritten = 0;
    std::int64_t noiseRead = 0;
    double noisePos = 1.0;

    std::array<float, 15> blepKernel {};
    std::array<std::array<float, historySize + maxOsBlock>, 2> blepGroup {};
    std::array<std::array<float, historySize + maxOsBlock>, 2> smoothGroup {};

    Corvelle::MatchedSvfT<float> matchedSvf;
    LadderFilter::Matched ladder;
    std::shared_ptr<const Corvelle::RateMatch::LadderTable> ladderTable;

    bool rightMirrorsLeft = true;

private:
    void prepareBlepKernel();
    void prepareFoldStream();
};
