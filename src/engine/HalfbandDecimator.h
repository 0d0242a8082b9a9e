#pragma once

// Cascade of up to three two-channel halfband stages from an oversampled rate down to the host rate.
#include "engine/HalfbandStage.h"

namespace Corvelle
{
struct HalfbandDecimator
{
    static constexpr int maxStages = 3;

    struct StageDesign
    {
        int numCoefs = 0;
        double transition = 0.0;
        double inputRate = 0.0;  // Hz, the rate at the stage's input
    };

    HalfbandStage stages[maxStages];  // stage 0 runs at the highest rate
    StageDesign stageDesign[maxStages];
    double designCoefs[maxStages][HalfbandStage::maxCoefs] {};
    int numStages = 0;
    double decimatorDelay = 0.0;  // group delay of the whole cascade at 1 kHz, in host samples
    double hostRate = 0.0;

    // Designs the stages that bring hostRate * factor (factor 1, 2, 4 or 8) down to hostRate and clears all states.
    void prepare (double hostRateHz, int factor);

    void reset();

    // Channel `to` of every stage continues from where channel `from` stands.
    void copyChannel (int from, int to) noexcept
    {
        for (auto& st : stages)
            st.copyChannel (from, to);
    }

    // Runs stages firstStage .. min(endStage, numStages) - 1 over count samples of one channel in place, each
    // halving the count; returns the count left.
    int processRange (int channel, float* buffer, int count, int firstStage, int endStage);

    // Takes 2^numStages consecutive input samples and returns the one output sample.
    float process (int channel, const float* input);

    // Group delay at 1 kHz, in host samples, of stages firstStage .. endStage - 1.
    double delayOfStages (int firstStage, int endStage) const;

    int factor() const { return 1 << numStages; }
};
} // namespace Corvelle
