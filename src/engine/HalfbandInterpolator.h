#pragma once

// Cascade of up to three single-channel halfband stages that doubles the rate per stage.
#include "engine/HalfbandDesign.h"

namespace Corvelle
{
struct HalfbandInterpolator
{
    static constexpr int maxStages = 3;
    static constexpr int maxCoefs = HalfbandDesign::maxCoefs;

    struct Stage
    {
        float coefs[maxCoefs] {};
        float xMem[maxCoefs] {};
        float yMem[maxCoefs] {};
        int numCoefs = 0;

        // One input sample to two output samples in time order: (path A, path B).
        void process (float in, float& out0, float& out1);
    };

    Stage stages[maxStages];  // stage 0 takes the input rate
    int numStages = 0;

    // Designs the stages for raising rate by factor (1, 2, 4 or 8) and clears all states.
    void prepare (double rate, int factor);

    void reset();

    // Turns one input sample into 2^numStages output samples in time order; returns that count.
    int process (float in, float* out);

    int factor() const { return 1 << numStages; }
};
} // namespace Corvelle
