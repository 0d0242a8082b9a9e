/*
 * Measures a stereo render fed in pieces of any length. add() carries filter state and the
 * unfinished block from call to call, and stores one power per full block; loudestLufs() then
 * slides a window over the stored powers.
 */
#include "import/LoudestWindow.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
LoudestWindow::LoudestWindow()
{
    weighting.design (48000.0);
    // Room for 4096 blocks, about 41 s, before push_back has to allocate.
    powers.reserve (4096);
}

void LoudestWindow::add (const float* left, const float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            finite = false;
            // A skipped frame reaches neither the filters nor count, and finite stays false from
            // then on.
            continue;
        }
        peakValue = std::max ({ peakValue, std::abs (l), std::abs (r) });
        const double yl = weighting.process (l, state[0]);
        const double yr = weighting.process (r, state[1]);
        sum += yl * yl + yr * yr;
        if (++count == analysisBlock)
        {
            powers.push_back (sum / analysisBlock);
            sum = 0.0;
            count = 0;
        }
    }
}

float LoudestWindow::loudestLufs() const noexcept
{
    if (powers.size() < (size_t) windowBlocks)
        return -120.0f;

    double running = 0.0;
    for (int i = 0; i < windowBlocks; ++i)
        running += powers[(size_t) i];
    double largest = std::max (0.0, running / windowBlocks);
    for (size_t i = windowBlocks; i < powers.size(); ++i)
    {
        // At i = 40 this adds block 40 and drops block 0, so each step costs the same.
        running += powers[i] - powers[i - windowBlocks];
        largest = std::max (largest, running / windowBlocks);
    }
    return largest > 1.0e-12 ? (float) (10.0 * std::log10 (largest) - 0.691) : -120.0f;
}
} // namespace PresetImport
