#pragma once

// Look-ahead limiter that keeps the stereo output's true peak (the level between samples) under a
// ceiling of -6..0 dBTP. About 1.5 ms of look-ahead: the peak between samples is estimated by
// eight-fold interpolation refined by a parabola, energy near half the sample rate adds a safety
// term, the lowest target gain is held over a window and smoothed by a moving average that ends
// just as the peak leaves the delay line, and the gain recovers at no more than 15 dB per second.
#include <cstdint>
#include <vector>

namespace Corvelle
{
class TruePeakLimiter
{
public:
    TruePeakLimiter();

    // Sizes every buffer for the rate and resets. Not for the audio thread.
    void prepare (double sampleRate);

    // Clears the signal history, the gain computer and the detector; gain back to unity.
    void reset() noexcept;

    // Clamps to -6..0 dBTP; the limiter aims 0.05 dB under the ceiling.
    void setCeiling (float dB) noexcept;

    // Limits a stereo chunk in place: the output is the input delayed by `lookahead` samples
    // times the gain. Sets `reductionDb` for the chunk. Non-finite input is taken as 0.
    void process (float* left, float* right, int numSamples) noexcept;

    int getLatencySamples() const noexcept { return lookahead; }

    // True once the limiter holds nothing but silence and its gain has recovered to unity: exact
    // zeros in then give exact zeros out and leave every state as it is (the ring positions aside,
    // which silence cannot show), so the caller may skip process() for silent chunks.
    bool isAtRest() const noexcept;

    double sampleRate = 48000.0;
    int lookahead = 0;        // D: delay of the signal
    int rampLength = 0;       // A = D - N: moving-average length minus one
    int holdLength = 0;       // H: extra samples the lowest target is held
    double releaseStep = 1.0; // largest gain rise per sample
    float ceilingDb = -1.0f;
    double ceilingLinear = 1.0;
    int halfTaps = 0; // N
    int centre = 0;   // N: window position of the end of the interval examined
    int taps = 0;     // 2N

    std::vector<float> coefficients; // taps rows of 8 phase coefficients (phase 0 unused)
    std::vector<float> windowL, windowR; // 2 * taps: each sample written twice, so the last taps are contiguous
    std::vector<float> delayL, delayR;
    std::vector<int64_t> minTimes;
    std::vector<double> minValues;
    std::vector<double> rampValues;

    int windowPos = 0, delayPos = 0, rampPos = 0;
    int rampBelowOne = 0;
    int minHead = 0, minTail = 0;
    int64_t sampleCount = 0;
    double rampSum = 1.0;
    double rampSumError = 0.0; // bound on the rounding error the running sum has gathered
    double lastEstimate = 0.0;
    double lastSubPeak = 0.0;
    double gain = 1.0;

    // Near-Nyquist detector: the input demodulated by an alternating sign, two one-pole stages per
    // channel and a power envelope; a sine close to half the rate hides its peaks between samples.
    double nyqP1[2] {}, nyqP2[2] {};
    double nyqPower = 0.0;
    double nyqSign = 1.0;
    double nyqCoeff = 0.5;

    // Exact-zero input samples in a row (counted per chunk), up to restLength.
    int64_t silentRun = 0;
    int64_t restLength = 0; // longest memory: window, delay line and the held minimum

    float reductionDb = 0.0f;

private:
    void buildCoefficients();
    void resumRamp() noexcept;
    void setLengths (double rate);
};
} // namespace Corvelle
