#pragma once

// Loudness and peak meter of the final output: momentary (400 ms), short-term (3 s) and
// integrated loudness in LUFS with BS.1770 K-weighting and its absolute and relative gates, the
// sample peak in dBFS and the true peak in dBTP from four-fold interpolation.
//
// The measurement runs on the audio thread; the readings it publishes are atomics that the
// window's timer reads. Integrated loudness keeps fixed memory for any duration: a histogram of
// 9000 bins of 0.01 LU from -70 LUFS instead of a list of gating blocks.
#include "effects/KWeighting.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvelle
{
class LoudnessMeter
{
public:
    static constexpr float noValue = -200.0f;
    static constexpr int histogramBins = 9000;
    static constexpr int truePeakTaps = 24;

    // The five published readings, in this order; noValue where there is none.
    enum Reading
    {
        momentary = 0,
        shortTerm,
        integrated,
        samplePeak,
        truePeak,
        numReadings
    };

    // Written whole, one value at a time, by the audio thread; read by the window without a lock
    // (a reader may see values of two different blocks side by side).
    struct Readings
    {
        Readings() noexcept
        {
            for (auto& v : values)
                v.store (noValue, std::memory_order_relaxed);
        }
        float get (Reading r) const noexcept { return values[(std::size_t) r].load (std::memory_order_relaxed); }
        std::array<std::atomic<float>, numReadings> values;
    };

    LoudnessMeter();
    ~LoudnessMeter();

    // K-weighting for the rate, window lengths, buffers; clears the measurement (not Readings).
    // Not for the audio thread.
    void prepare (double sampleRate);

    // Starts the measurement afresh: filters, windows, histogram, peaks; the integrated value will
    // be recomputed at the next publish.
    void restart() noexcept;

    // Measures n samples. For a mono output pass the same channel as left and right.
    void process (const float* left, const float* right, int numSamples) noexcept;

    // Readings from the measurement so far.
    float momentaryLufs() const noexcept;
    float shortTermLufs() const noexcept;
    float integratedLufs() const noexcept; // sums the histogram: call at most once per block
    float samplePeakDb() const noexcept;
    float truePeakDb() const noexcept;

    // Writes all five readings; the integrated one only when a gating block has completed since it
    // was last computed (else it keeps its published value).
    void publish (Readings& out) noexcept;

    double sampleRate = 48000.0;
    KWeighting kWeighting;
    double filterState[2][4] {}; // per channel: shelf s1, s2, high-pass s1, s2
    int blockLength = 4800;
    int momentaryLength = 19200;
    int shortTermLength = 144000;
    int ringPos = 0;
    int momentaryCount = 0, shortTermCount = 0;
    int64_t samplesSeen = 0;
    int64_t gatingBlocks = 0;
    int64_t integratedBlocks = -1; // gatingBlocks when the integrated value was last published
    double momentarySum = 0.0, shortTermSum = 0.0;
    double momentaryFresh = 0.0, shortTermFresh = 0.0;
    std::vector<double> energies;
    std::vector<int64_t> histogramCounts;
    std::vector<double> histogramPower;
    float truePeakTable[truePeakTaps][4] {};
    float truePeakRing[2][2 * truePeakTaps] {};
    int truePeakPos = 0;
    float samplePeakValue = 0.0f;
    float truePeakValue = 0.0f;

private:
    void buildTruePeakTable();
};
} // namespace Corvelle
