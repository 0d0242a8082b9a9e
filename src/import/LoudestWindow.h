#pragma once

// The loudest 400 ms of a stereo render at 48 kHz: K-weighted power per 10 ms, the largest mean of
// 40 consecutive powers, and the sample peak. Non-finite samples mark the render invalid.
#include "effects/KWeighting.h"

#include <vector>

namespace PresetImport
{
class LoudestWindow
{
public:
    static constexpr int analysisBlock = 480; // 10 ms
    static constexpr int windowBlocks = 40;   // 400 ms

    LoudestWindow();

    void add (const float* left, const float* right, int numSamples) noexcept;

    bool valid() const noexcept { return finite; }
    float peak() const noexcept { return peakValue; }
    int blockCount() const noexcept { return (int) powers.size(); }

    // Largest window mean in LUFS; -120 with fewer than 40 block powers or near silence.
    float loudestLufs() const noexcept;

private:
    Corvelle::KWeighting weighting;
    double state[2][4] {};
    double sum = 0.0;
    int count = 0;
    float peakValue = 0.0f;
    bool finite = true;
    std::vector<double> powers;
};
} // namespace PresetImport
