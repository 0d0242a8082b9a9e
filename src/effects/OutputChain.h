#pragma once

// The last stage of the audio callback: a 5 Hz DC blocker, a silence gate that writes exact zeros
// once the output has been quiet long enough, a ring of the most recent output
// (used to prime the limiter when it is switched on) and the true-peak limiter. The DC blocker and
// the limiter are switched with raised-cosine cross-fades (30 ms and 10 ms) so that nothing clicks.
//
// All fields are audio-thread state, written by the audio callback (or by prepare()); nothing here
// is read by another thread. The callback publishes `lastReductionDb` itself.
#include "effects/TruePeakLimiter.h"

#include <cstdint>
#include <vector>

namespace Corvelle
{
class OutputChain
{
public:
    static constexpr int maxChunk = 256;

    struct DcBlocker
    {
        double sampleRate = 48000.0;
        double gain = 1.0; // 1 / (1 + t), t = tan(5 pi / rate)
        double pole = 1.0; // (1 - t) / (1 + t)
        double lastIn[2] {};
        double lastOut[2] {};
    };

    struct SilenceGate
    {
        double sampleRate = 48000.0;
        double holdSeconds = 0.1;
        int64_t holdSamples = 4800;
        int64_t quietCount = 0;
        bool muted = false;
    };

    OutputChain();

    // Sizes the history ring and prepares DC blocker, gate and limiter for the rate. Not for the
    // audio thread. Ends with reset().
    void prepare (double sampleRate);

    // Clears DC blocker, gate, limiter and history, ends both fades; the limiter then runs exactly
    // when its switch is on and the gate exactly when the DC blocker is switched on.
    void reset() noexcept;

    // One chunk of at most maxChunk samples, in place: DC blocker, gate, history, limiter.
    // The gate zeroes quiet output only when muteAllowed (no voice active and no note started).
    void processChunk (float* left, float* right, int numSamples, bool muteAllowed) noexcept;

    // A whole block in chunks of maxChunk. Two or more channels: channels 0 and 1 are processed
    // and the reading is the block's largest gain reduction. One channel: it is processed against
    // a discarded copy and the reading is that of the last chunk. An empty block changes nothing.
    // Returns `lastReductionDb`.
    float processBlock (float* const* channels, int numChannels, int numSamples, bool muteAllowed) noexcept;

    // Switches. fadeLength 0 switches at once; a switch during a running fade reverses it from the
    // level already reached. The gate follows the DC blocker without a fade.
    void setDcBlocker (bool on, int fadeLength) noexcept;
    // Switching on primes the limiter from the history ring, so it fades in without a gap.
    void setLimiter (bool on, int fadeLength) noexcept;

    // Quiet time before the gate mutes (0.1 s plus the longest delay time while the delay is mixed in).
    void setHoldSeconds (double seconds) noexcept;

    // Ceiling in dBTP as handed over by the processor; the limiter clamps it to -6..0.
    void setCeiling (float dB) noexcept;

    int getLatencySamples() const noexcept { return limiter.getLatencySamples(); }

    // max(1, lround(seconds * rate)): the length of the 30 ms and 10 ms switch fades.
    static int fadeSamples (double sampleRate, double seconds) noexcept;

    DcBlocker dc;
    SilenceGate gate;
    TruePeakLimiter limiter;

    bool dcTarget = false;
    bool gateOn = false;
    int dcFadeLeft = 0, dcFadeLength = 0;
    bool limiterTarget = false;
    bool limiterActive = false;
    int limiterFadeLeft = 0, limiterFadeLength = 0;
    float ceilingDb = -1.0f;
    float lastReductionDb = 0.0f; // reading of the last block (the callback publishes it)
    float peakReductionDb = 0.0f; // running maximum over the chunks of the current block

    std::vector<float> historyL, historyR; // output before the limiter, oldest at historyPos
    int historyLength = 0, historyPos = 0;
    int historySilent = 0; // exact zeros written last into the ring, up to historyLength

    // At rest (silent chunks in, nothing left in any stage, no fade running) a chunk only moves the
    // gate's count; off, every stage runs on silence as on sound (for comparisons in tests).
    bool skipAtRest = true;

    float scratch[2][maxChunk] {};
    float monoCopy[maxChunk] {};

    // Silent input now leaves every stage as it is and gives exact zeros.
    bool isAtRest() const noexcept;

private:
    void primeLimiter() noexcept;
    void restChunk (int n, bool muteAllowed) noexcept;
    void runDcBlocker (float* left, float* right, int n) noexcept;
    void runGate (float* left, float* right, int n, bool muteAllowed) noexcept;
    void writeHistory (const float* left, const float* right, int n) noexcept;
    void runLimiter (float* left, float* right, int n) noexcept;
};
} // namespace Corvelle
