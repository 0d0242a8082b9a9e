#pragma once

// One two-channel halfband stage: halves the rate (decimate) or doubles it (interpolate) with the two allpass
// paths of a HalfbandDesign, running at the lower rate.
#include "engine/HalfbandLanes.h"

namespace Corvelle
{
struct HalfbandStage
{
    static constexpr int maxCoefs = 16;

    float coefs[maxCoefs] {};      // entries at and beyond numCoefs are 0
    int numCoefs = 0;              // 0 or less behaves as 0
    float xMem[2][maxCoefs] {};    // per channel and section: previous input
    float yMem[2][maxCoefs] {};    // per channel and section: previous output
    HalfbandLanes lanes;           // the sections' places for the block kernels

    // Takes min(n, 16) coefficients (as float), zeroes the rest and clears both channels.
    void setCoefficients (const double* newCoefs, int n);

    void reset();
    void resetChannel (int channel);

    // Channel `to` continues from where channel `from` stands.
    void copyChannel (int from, int to) noexcept;

    // Two input samples (in time order) to one output sample.
    float decimate (int channel, float x0, float x1) noexcept
    {
        const int n = activeCoefs();
        const float a = runPath (channel, 0, n, x1);
        const float b = runPath (channel, 1, n, x0);
        return 0.5f * (a + b);
    }

    // Decimates count samples of one channel in place; returns count / 2 (an odd trailing sample is dropped).
    int decimate (int channel, float* buffer, int count);

    // count samples of one channel to 2 * count in time order; out must not overlap in.
    int interpolate (int channel, const float* in, float* out, int count);

    // One input sample to two output samples in time order.
    void interpolate (int channel, float in, float& out0, float& out1) noexcept
    {
        const int n = activeCoefs();
        out0 = runPath (channel, 0, n, in);
        out1 = runPath (channel, 1, n, in);
    }

private:
    // Below this many outputs a block runs sample by sample: filling and draining the lanes costs more.
    static constexpr int minLaneSteps = 8;

    int activeCoefs() const noexcept { return numCoefs > 0 ? (numCoefs < maxCoefs ? numCoefs : maxCoefs) : 0; }

    // Chain of the sections first, first + 2, .. below count: y = a (x - y') + x'. Inline: it runs
    // for every oversampled sample of every voice and of the rack.
    float runPath (int channel, int first, int count, float in) noexcept
    {
        float* xs = xMem[channel];
        float* ys = yMem[channel];
        float v = in;
        for (int i = first; i < count; i += 2)
        {
            const float out = coefs[i] * (v - ys[i]) + xs[i];
            xs[i] = v;
            ys[i] = out;
            v = out;
        }
        return v;
    }
};
} // namespace Corvelle
