#pragma once

// One two-channel halfband stage: halves the rate (decimate) or doubles it (interpolate) with the two allpass
// paths of a HalfbandDesign, running at the lower rate.
namespace Corvelle
{
struct HalfbandStage
{
    static constexpr int maxCoefs = 16;

    float coefs[maxCoefs] {};  // entries at and beyond numCoefs are 0
    // The effects' oversampling code calls these order, x and y.
    union
    {
        int numCoefs = 0;  // 0 or less behaves as 0
        int order;
    };
    union
    {
        float xMem[2][maxCoefs] {};  // per channel and section: previous input
        float x[2][maxCoefs];
    };
    union
    {
        float yMem[2][maxCoefs] {};  // per channel and section: previous output
        float y[2][maxCoefs];
    };

    // Takes min(n, 16) coefficients (as float), zeroes the rest and clears both channels.
    void setCoefficients (const double* newCoefs, int n);

    void reset();
    void resetChannel (int channel);

    // Two input samples (in time order) to one output sample.
    float decimate (int channel, float x0, float x1);

    // Decimates count samples of one channel in place; returns count / 2 (an odd trailing sample is dropped).
    int decimate (int channel, float* buffer, int count);

    // One input sample to two output samples in time order.
    void interpolate (int channel, float in, float& out0, float& out1);

private:
    int activeCoefs() const { return numCoefs > 0 ? (numCoefs < maxCoefs ? numCoefs : maxCoefs) : 0; }
    float runPath (int channel, int first, int count, float in);
};
} // namespace Corvelle
