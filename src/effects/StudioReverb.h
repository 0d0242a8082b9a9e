#pragma once

// The studio reverb network behind the five room types of the reverb stage: a stereo feedback
// delay network of 16 lines with input diffusers, optional pre-delay and early reflections,
// per-line damping, a slowly turning rotation of line pairs (MOD) and a Hadamard feedback matrix.
//
// Use:
//   prepare (rate)                    allocates everything for the largest room (host thread).
//   process (inL, inR, outL, outR, n) wet signal only; costs nothing while idle and fed zeros.
//   room = r; configureRoom(); reset(); setNow();   a room change (never allocates).
//   targetSize / targetDamp           the reverb stage writes these and decides, through `size`,
//                                     `damp`, `justReset`, `settled` and `idle`, whether they jump
//                                     (setNow) or glide while the network runs.
//   modTarget (0 or 1)                rotation depth; moves at 2 per second while running.
// Everything but prepare runs on the audio thread.
#include "engine/SilenceFloor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Corvelle
{
class StudioReverb
{
public:
    static constexpr int numLines = 16;
    static constexpr int numAllPasses = 8;
    static constexpr int maxReflections = 16;
    static constexpr int numRooms = 5;

    struct RoomRecord
    {
        const char* name;
        double lineScale;
        double allpassScale;
        double decayUnit;
        double dampBase;
        double preDelayMs;
        double reflectionStart;
        double reflectionEnd;
        int reflectionCount;
        double reflectionLevel;
        double outputGain;
        int maxStages;
        int seed;
        double dampScale;
    };

    struct AllPass
    {
        std::vector<float> buffer;
        int mask = 0;
        int pos = 0;
        int length = 1;
    };

    struct Reflection
    {
        int delay = 0;     // samples, pre-delay included
        int side = 0;      // 0 reads the left input, 1 the right
        double gain = 0.0;
        double time = 0.0; // seconds after the pre-delay
    };

    static const double linesMs16[numLines];
    static const double apMs[numAllPasses];
    static const RoomRecord& roomData (int index) noexcept;  // 5 or more (or negative) gives room 0

    StudioReverb();

    void prepare (double sampleRate);
    void configureRoom();
    void computeCoefficients();
    void setNow();
    void reset();
    void angleAt (std::uint64_t t, float* cosOut, float* sinOut) const;
    void process (const float* inL, const float* inR, float* outL, float* outR, int n);
    void earlySums (int channel, float* out, int n) const;

    // MOD depth jump for an idle network: the amount takes the target and the rotation is
    // recomputed at the current sample time with no steps.
    void jumpModulation();

    bool isPrepared() const noexcept { return ! lines[0].empty(); }

    //==============================================================================
    // rate
    double sampleRate = 48000.0;
    double smoothCoef = 0.01;

    // room
    int room = 0;
    int lineLength[numLines] {};
    int lineMask[numLines] {};
    double lineSeconds[numLines] {};
    int maxLineLength = 0;
    double meanLineSeconds = 0.034;
    int tailSamples = 0;

    // lines and diffusers
    std::array<std::vector<float>, numLines> lines;
    int writePos = 0;
    std::array<AllPass, numAllPasses> allpass;

    // signs
    float inSignL[numLines] {}, inSignR[numLines] {}, outSignL[numLines] {}, outSignR[numLines] {};

    // damping
    float dampState[numLines] {};
    int stageCount[numLines] {};
    int maxStages = 1;
    float stageEnable[3][numLines] {};
    float stageState[3][numLines] {};

    // coefficients
    float lineGain[numLines] {}, lineGainTarget[numLines] {}, lineGainStep[numLines] {};
    float linePole[numLines] {}, linePoleTarget[numLines] {}, linePoleStep[numLines] {};
    float outGain = 1.0f, outGainTarget = 1.0f, outGainStep = 0.0f;
    bool gliding = false;

    // rotation
    float rotCos[8] {}, rotSin[8] {}, rotCosNext[8] {}, rotSinNext[8] {}, rotCosStep[8] {}, rotSinStep[8] {};
    double modRate[8] {}, modPhase[8] {};
    double modDepth = 1.5;
    double modAmount = 0.0;
    double modTarget = 0.0;

    // size and damp
    float targetSize = 0.5f, targetDamp = 0.5f, size = 0.5f, damp = 0.5f;

    // silence
    float silenceThreshold = Corvelle::silenceFloor;
    int silentCount = 0;
    std::uint64_t sampleTime = 0;
    bool idle = true, justReset = true, settled = true;

    // reflections
    std::vector<float> preDelayL, preDelayR;
    int preMask = 0;
    int prePos = 0;
    int preDelaySamples = 0;
    int reflectionCount = 0;
    bool reflectionsOn = false;
    Reflection reflections[2][maxReflections];
    float reflGain[2][maxReflections] {}, reflGainTarget[2][maxReflections] {}, reflGainStep[2][maxReflections] {};
    float reflPole = 0.0f, reflPoleTarget = 0.0f, reflPoleStep = 0.0f;
    float reflState[2] {};
    double maxReflectionTime = 0.0;

private:
    static constexpr int segmentLength = 16;

    void wake();
    void controlUpdate();
    int runSegment (const float* inL, const float* inR, float* outL, float* outR, int n);
    void clearSignal();
};
} // namespace Corvelle
