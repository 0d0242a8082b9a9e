#pragma once

// The effects rack's oversampled saturator (STANDARD and STUDIO).
//
// Per channel: band-limit to about 20 kHz when the host rate is above 50 kHz, up-sample by
// 1, 2, 4 or 8 through polyphase IIR half-band stages, delay by a short pad, apply the coloured
// and/or the clean transfer curve, and decimate each result through its own half-band set.
// An uncoloured branch runs the same chain without a curve, so the rack gets a dry signal with
// the same band limit and the same latency.
//
// The rack owns one instance per oversampled quality. Both are planned together and reach the
// same whole number of host samples of latency, so a fade between STANDARD and STUDIO mixes
// aligned signals; that latency is what the plug-in adds to its reported latency.
//
// Use:
//   prepare (hostRate, quality)   host thread, no audio running. quality 1 = STANDARD, 2 = STUDIO.
//   reset()                       clears all running state (plan kept); audio thread, allocation-free.
//   run (...)                     one channel, one curve output (0 coloured, 1 clean) plus dry.
//   runBoth (...)                 one channel, both curve outputs plus dry from one up-sampled stream.
//   getLatency()                  common latency in host samples (same for both instances).
// Channels are 0 and 1; any block length is fine (state runs sample by sample).
#include "engine/HalfbandDesign.h"
#include "engine/HalfbandStage.h"

namespace Corvelle
{
class RackSaturator
{
public:
    // One transfer curve: drive tanh(g·x + 0.04·(g·x)²)·driveComp, then fold sin(x·foldGain·π/2)·foldComp.
    struct Curve
    {
        bool useDrive = false;
        float driveGain = 1.0f;
        float driveComp = 1.0f;
        bool useFold = false;
        float foldGain = 1.0f;
        float foldComp = 1.0f;

        bool isIdentity() const noexcept { return ! useDrive && ! useFold; }
        float apply (float v) const noexcept;
        float applyFold (float v) const noexcept;

        // apply over count samples (out may be in); the drive's tanh is rounded from double, so
        // a sample may differ from apply's by float rounding.
        void applyBlock (const float* in, float* out, int count) const noexcept;
    };

    // Result of planFor: stage layout, coefficients (double) and delay bookkeeping.
    struct Plan
    {
        int factor = 1;
        int stages = 0;
        int pad = 0;      // oversampled samples, 0..64, set by prepare
        int latency = 0;  // host samples, set by prepare
        int limitCount = 0;
        int limitOrder[2] {};
        int limitStep[2] { 1, 1 };
        double limitCoefs[2][16] {};
        double delay1k = 0.0;   // summed group delay at 1 kHz, host samples
        double delay200 = 0.0;  // summed group delay at 200 Hz, host samples
        int upOrder[3] {};
        int downOrder[3] {};
        double upCoefs[3][16] {};
        double downCoefs[3][16] {};
    };

    // Two-path half-band low-pass at the host rate; step 2 runs it as H(z²).
    struct LimitStage
    {
        float coefs[16] {};
        int order = 0;
        int step = 1;
        float xOld[2][16][4] {};
        float yOld[2][16][4] {};
        float oddRing[2][2] {};
        int slot[2] {};
        int ringPos[2] {};

        void clear() noexcept;
        float process (int channel, float x) noexcept;
    };

    // Narrowest band-limit transition used: rates where the 20 kHz pass band does not fit
    // below a quarter of the design rate (50–83 kHz, 100–167 kHz) get this width instead,
    // the same floor the oversampling stages have.
    static constexpr double minLimitTransition = 0.02;

    static Plan planFor (double sampleRate, int quality);

    void prepare (double sampleRate, int quality);
    void reset() noexcept;

    // n host samples of one channel. index 0: coloured output (set downColoured), 1: clean
    // output (set downClean). The curve applied is curveB for index 1, else curveA; the start
    // flag test reads curveA (callers pass the same curve twice). out may alias in.
    void run (int channel, const float* in, float* out, float* outDry, int n,
              const Curve& curveA, const Curve& curveB, int index) noexcept;

    // Both curve outputs and the dry output from one band-limited, up-sampled stream.
    void runBoth (int channel, const float* in, float* outColoured, float* outClean, float* outDry, int n,
                  const Curve& coloured, const Curve& clean) noexcept;

    // Makes output `to` continue from output `from`'s decimator state (both channels, with its
    // start flags), so an output that starts being computed shows no jump.
    void copyOutputState (int from, int to) noexcept;

    int getLatency() const noexcept { return latency; }
    int getFactor() const noexcept { return factor; }

    double sampleRate = 48000.0;
    int quality = 1;
    int factor = 1, stages = 0, pad = 0, latency = 0, limitCount = 0;
    LimitStage limit[2];
    HalfbandStage up[3];
    HalfbandStage downDry[3], downColoured[3], downClean[3];
    float padRing[2][128] {};
    int padPos[2] {};
    bool startFlag[2][2] {}; // [channel][output]: the output's set has not run since the last reset

private:
    // Host samples per pass through the stages, and the oversampled room they need.
    static constexpr int maxChunk = 64;
    static constexpr int maxWork = 8 * maxChunk;
    float dry[maxWork] {}, wetA[maxWork] {}, wetB[maxWork] {}, upScratch[maxWork] {};

    void upsample (int channel, const float* in, float* work, int n) noexcept;
    void delayByPad (int channel, float* work, int count) noexcept;
    void decimate (HalfbandStage* set, int channel, float* work, int n) noexcept;
    void handleStart (int channel, int index, const Curve& curve) noexcept;
    void checkRest (int channel, int index, const Curve& curve) noexcept;
    HalfbandStage* outputSet (int index) noexcept { return index == 1 ? downClean : downColoured; }
};
} // namespace Corvelle
