#include "engine/HalfbandStage.h"

#include <algorithm>

namespace Corvelle
{
void HalfbandStage::setCoefficients (const double* newCoefs, int n)
{
    const int used = std::max (0, std::min (n, maxCoefs));
    numCoefs = std::min (n, maxCoefs);
    for (int i = 0; i < maxCoefs; ++i)
        coefs[i] = i < used ? (float) newCoefs[i] : 0.0f;
    reset();
}

void HalfbandStage::reset()
{
    resetChannel (0);
    resetChannel (1);
}

void HalfbandStage::resetChannel (int channel)
{
    std::fill (xMem[channel], xMem[channel] + maxCoefs, 0.0f);
    std::fill (yMem[channel], yMem[channel] + maxCoefs, 0.0f);
}

// Chain of the sections first, first + 2, .. below count: y = a (x - y') + x'.
float HalfbandStage::runPath (int channel, int first, int count, float in)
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

float HalfbandStage::decimate (int channel, float x0, float x1)
{
    const int n = activeCoefs();
    const float a = runPath (channel, 0, n, x1);
    const float b = runPath (channel, 1, n, x0);
    return 0.5f * (a + b);
}

int HalfbandStage::decimate (int channel, float* buffer, int count)
{
    const int half = count > 0 ? count / 2 : 0;
    for (int j = 0; j < half; ++j)
        buffer[j] = decimate (channel, buffer[2 * j], buffer[2 * j + 1]);
    return half;
}

void HalfbandStage::interpolate (int channel, float in, float& out0, float& out1)
{
    const int n = activeCoefs();
    out0 = runPath (channel, 0, n, in);
    out1 = runPath (channel, 1, n, in);
}
} // namespace Corvelle
