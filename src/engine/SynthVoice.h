#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/EcoSvf.h"
#include "engine/Envelope.h"
#include "engine/LFO.h"
#include "engine/LadderFilter.h"
#include "engine/ModMatrix.h"
#include "engine/ModRouting.h"
#include "engine/ModSequencer.h"
#include "engine/OversampledPath.h"
#include "engine/RateMatch.h"
#include "engine/Unison.h"
#include "engine/VoiceSimd.h"
#include "engine/WavetableOscillator.h"
#include "engine/Quality.h"

#include <array>
#include <cstdint>
#include <memory>

// One sounding note: four oscillators with unison, sub and noise, drive, filter, two envelopes, two
// LFOs and the modulation matrix, rendered through the path of the quality in effect.
//
// The processor's parameter push writes the public control inputs before every block; the voice
// reads them and never changes them. The voice allocator sets startMode, glideSource and the steal
// fade; the processor's preparation calls setQuality() and then prepare() and sets modSequencer.
class SynthVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int numOscs = 4;
    static constexpr int maxUnison = Unison::maxCopies;
    static constexpr int maxSubBlock = 32;
    static constexpr int ringSize = 16;

    enum class Path : int
    {
        ECO = 0,
        STANDARD = 1,
        STUDIO = 2
    };

    static Path pathOf (Corvelle::Quality q) noexcept
    {
        return q == Corvelle::Quality::ECO ? Path::ECO
                                           : (q == Corvelle::Quality::STUDIO ? Path::STUDIO : Path::STANDARD);
    }

    // How the next note start treats a voice that may still sound; the allocator sets it just
    // before the start, and the start clears it.
    enum class StartMode : int
    {
        full = 0,           // reset and retrigger; glide from glideSource when it is a note
        glideRetrigger = 1, // mono: glide from the current pitch, new velocity, retrigger
        jump = 2,           // legato onto a released stack: jump to the new pitch, new velocity, retrigger
        glideOnly = 3       // legato over held notes, or back to a held note: glide only
    };

    using Bank = std::array<std::array<WavetableOscillator, maxUnison>, numOscs>;

    struct ModSlot
    {
        int src = 0;       // a Corvelle::ModSource number as stored, 0..11
        int dst = 0;       // a Corvelle::ModDestination number as stored, 0..15
        float amount = 0;  // -1..1
    };

    // Per-sample controls of the current sub-block, from the control pass.
    struct SubBlockControls
    {
        float level[numOscs][maxSubBlock] {};
        float freq[numOscs][maxSubBlock] {};
        float shape[numOscs][maxSubBlock] {};
        float detune[maxSubBlock] {};
        float subFreq[maxSubBlock] {};
        float cutoff[maxSubBlock] {};
        float res[maxSubBlock] {};
        float amp[maxSubBlock] {};
        float noise[maxSubBlock] {};
    };

    SynthVoice();
    ~SynthVoice() override;

    //==============================================================================
    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int controllerNumber, int newValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    //==============================================================================
    // Preparation (host thread, audio stopped): always after setQuality().
    void prepare (double newSampleRate);

    // Requests a quality: an idle voice switches at once, a sounding one cross-fades over 30 ms.
    void setQuality (Corvelle::Quality q);

    // Switches the render path at once, without a fade (idle voices, a state load).
    void switchPathNow (Path p);
    // Clears the ECO filters' states (also used after a state load switches a sounding voice to ECO).
    void resetEcoFilters() noexcept;

    //==============================================================================
    // Helpers for the parameter push.

    // Waveform of oscillator osc (0..3) from its parameter choice, in all copies of both banks.
    void setOscWave (int osc, int choice);
    // Shape of oscillator osc: the control input, the shape in use and every copy of both banks.
    void setOscShape (int osc, float shape) noexcept;
    // Sub oscillator waveform from the sub_wave choice (1 Pulse, else Sine), shape 0.5, both banks.
    void setSubWave (int choice) noexcept;
    // Filter mode (0 low-pass, 1 band-pass, 2 high-pass), also into the ECO state-variable filter.
    void setFilterMode (int mode) noexcept;

    // Fixed random seeds for reproducible offline renders (the voice and both LFOs).
    void setDeterministic (bool shouldBeDeterministic) noexcept
    {
        deterministic = shouldBeDeterministic;
        lfo1.deterministic = shouldBeDeterministic;
        lfo2.deterministic = shouldBeDeterministic;
    }

    //==============================================================================
    // What the processor and the tests read.

    // Host samples both oversampled paths are padded to; the output lags the controls by this much.
    int commonLatency() const noexcept { return latency; }
    int oversamplingFactor (Path p) const noexcept { return osFactors[(size_t) p]; }
    const OversampledPath& oversampledPath (Path p) const noexcept { return p == Path::STUDIO ? studioPath : standardPath; }
    // The state-variable filter is matched to the 48 kHz reference (any rate but 48 kHz).
    bool svfRateMatched() const noexcept { return svfTable != nullptr; }
    const SubBlockControls& controls() const noexcept { return ctl; }
    const Bank& liveOscillators() const noexcept { return liveBank; }
    Bank& liveOscillators() noexcept { return liveBank; }
    const Bank& fadeOscillators() const noexcept { return fadeBank; }
    const WavetableOscillator& liveSubOscillator() const noexcept { return liveSub; }

    // Off: the oversampled paths compute both channels even while no unison copy is panned (the
    // reference the one-channel shortcut is checked against).
    void setCentredShortcut (bool on) noexcept { centredShortcut = on; }

    //==============================================================================
    // Control inputs, written only by the parameter push.
    std::array<int, numOscs> oscCoarse { 0, 0, 0, 0 };               // semitones -24..24
    std::array<float, numOscs> oscFine { 0, 0, 0, 0 };               // cents -100..100
    std::array<float, numOscs> oscShape { 0.5f, 0.5f, 0.5f, 0.5f };  // 0..1
    std::array<float, numOscs> oscLevel { 0.8f, 0, 0, 0 };           // 0..1
    std::array<bool, numOscs> oscUnison { false, false, false, false };
    float subLevel = 0.0f;
    float noiseLevel = 0.0f;
    int unisonVoices = 1;          // 1..8
    float unisonDetune = 0.0f;     // 0..0.08
    float unisonSpread = 0.0f;     // 0..1
    bool unisonFree = false;
    float filterCutoff = 20000.0f; // Hz
    float filterRes = 0.3f;        // 0.1..1.2
    float filterDrive = 1.0f;      // >= 1
    float filterEnvAmount = 0.0f;  // 0..1, units of 8000 Hz
    int filterMode = 0;            // 0 LP, 1 BP, 2 HP
    int filterType = 0;            // 0 state-variable, 1 ladder
    float filterEnvSemis = 0.0f;   // -96..96
    float filterKeytrack = 0.0f;   // 0..1
    float fenvVelocity = 0.0f;     // 0..1
    float ampVelocity = 1.0f;      // 0..1
    float masterGain = 1.0f;       // 0..1
    float glideTime = 0.0f;        // seconds
    std::array<float, 4> macros { 0, 0, 0, 0 };
    std::array<ModSlot, 4> modSlots {};

    // Other inputs set from outside.
    Corvelle::Quality quality = Corvelle::Quality::ECO;
    juce::AudioBuffer<float>* sideBuffer = nullptr;
    ModSequencer* modSequencer = nullptr;
    StartMode startMode = StartMode::full; // set by the allocator just before a start; cleared by the start
    float glideSource = -1.0f; // note a full start glides from; -1 for none
    bool stealFading = false;
    int stealPos = 0;
    int stealLength = 221;
    bool deterministic = false;

    // Per-note state.
    int pitchWheel = 8192;
    int modWheel = 0;
    float velocity = 0.0f;
    float targetNote = 69.0f;
    float targetHz = 440.0f;

    Corvelle::Envelope ampEnv;
    Corvelle::Envelope filterEnv;
    LFO lfo1;
    LFO lfo2;

    // Quality paths and cross-fade.
    Path currentPath = Path::ECO;
    Path fadeTarget = Path::ECO;
    Path pendingPath = Path::ECO;
    bool fading = false;
    bool fadePending = false;
    int fadePos = 0;
    int fadeLength = 0;

private:
    // Grid stepper state of one envelope: the two latest grid values and the position between them.
    struct EnvRef
    {
        double acc = 0.0;
        float prev = 0.0f;
        float next = 0.0f;
        bool valid = false;
    };

    // Values of the control pass that stay fixed for one render call.
    struct BlockControls
    {
        float bendRatio = 1.0f;
        float bend = 0.0f;
        float ampVel = 1.0f;
        float fenvVel = 1.0f;
        bool pitchTracking = false;
        float semisVel = 0.0f;
    };

    // What the steps of one oversampled sub-block share.
    struct OsBlock
    {
        OversampledPath& path;
        int factor;          // F: oversampled samples per host sample
        int numSamples;      // host samples
        int length;          // F * numSamples
        bool stereo;         // the output has a right channel
        bool mirror;         // only the left channel is computed (see OversampledPath)
        int channels;        // channels computed: 1 or 2
        Unison::Layout unison;
        bool anyFoldWave = false;
    };

    // Level ramp and shapes of one oscillator over a sub-block: the same for every copy.
    struct OscRamp
    {
        bool active[maxSubBlock];
        bool shapeMoves[maxSubBlock];
        float heldShape[maxSubBlock];
        float from[maxSubBlock]; // level ramp per active host sample: from + (u + 1) step
        float step[maxSubBlock];
        bool anyActive = false;
        bool allActiveAndHeld = true; // every host sample active at a held shape
    };

    // The modulators' values over one sub-block: the pitch after glide, LFOs, envelopes, sequencer.
    struct ModFrames
    {
        float note[maxSubBlock];
        float hz[maxSubBlock];
        float lfo1[maxSubBlock];
        float lfo2[maxSubBlock];
        float amp[maxSubBlock];
        float filter[maxSubBlock];
        float seq[maxSubBlock];
    };

    // What moves the oscillators' pitch over one sub-block, besides their tuning.
    struct PitchFrames
    {
        const float* vibrato; // semitones from the mod wheel's vibrato
        const float* matrix;  // semitones from the matrix
        const float* hz;      // the note's frequency after glide
        bool steady;          // vibrato and matrix hold one value for the whole sub-block
    };

    // What the modulation matrix adds to each destination, sample by sample over one sub-block.
    using MatrixSums = Corvelle::ModFrameSums<maxSubBlock>;

    //==============================================================================
    // Control pass, notes and paths.
    BlockControls blockControls() const noexcept;
    void controlPass (const BlockControls& bc, int numSamples, int seqStart) noexcept;
    void stepModulators (int n, int seqStart, ModFrames& m) noexcept;
    void applyMatrix (const ModFrames& m, int n, MatrixSums& sums) const noexcept;
    bool addsOnlyZeros (const ModSlot& slot) const noexcept;
    const float* sourceFrames (const ModFrames& m, int source, float* constant, int n) const noexcept;
    void oscControls (const BlockControls& bc, const ModFrames& m, const MatrixSums& sums, int n) noexcept;
    void modulatedShapes (int k, const float* shapeMod, int n) noexcept;
    void oscFrequencies (int k, float tuning, const PitchFrames& p, bool steadyLevel, int n) noexcept;
    float pitchPower (int k, float e) noexcept;
    void filterAmpControls (const BlockControls& bc, const ModFrames& m, const MatrixSums& sums, int n) noexcept;
    void noisePass (int n) noexcept;
    void controlNoise (int s) noexcept;
    void glideStep() noexcept;
    // Envelope values for the next n host samples, stepped per host sample or read off the 48 kHz grid.
    void envFrames (Corvelle::Envelope& env, EnvRef& ref, float* out, int n) noexcept;
    float nextEnvOnGrid (Corvelle::Envelope& env, EnvRef& ref) noexcept;
    void retrigger() noexcept;
    void resetBankForNote (Bank& bank, WavetableOscillator& sub, int note);
    void configureBank (Bank& bank, WavetableOscillator& sub, Path p);
    void applyPathSettings (Path p, bool restartGridNoise) noexcept;
    void beginFade (Path p);
    void completeFade() noexcept;
    void resetRenderHistory() noexcept;
    OversampledPath& osPathFor (Path p) noexcept { return p == Path::STUDIO ? studioPath : standardPath; }
    float noteHz (float note) const noexcept;

    //==============================================================================
    // Block driver.
    bool renderSubBlocks (juce::AudioBuffer<float>& output, int startSample, int numSamples);
    void renderInlineEco (juce::AudioBuffer<float>& output, int startSample, int numSamples);
    void primeHistory() noexcept;
    void mixFade (int at, int n, int numChannels);
    void keepHistory (int n) noexcept;
    void finishIfEnded();
    void renderPath (Path p, Bank& bank, WavetableOscillator& sub, int numSamples, int numChannels,
                     float* left, float* right) noexcept;

    //==============================================================================
    // ECO render of one sub-block (at most 32 samples) of the given bank from the control arrays.
    void renderEcoPath (Bank& bank, WavetableOscillator& sub, int numSamples, int numChannels,
                        float* left, float* right) noexcept;
    void renderEcoUnison (Bank::value_type& copies, int osc, const Unison::Layout& unison, int numSamples,
                          float* sumL, float* sumR) noexcept;
    void setEcoFilter (float cutoff, float res) noexcept;

    //==============================================================================
    // Oversampled render of one sub-block (STANDARD or STUDIO) of the given bank through the given
    // path; the output lags the controls by commonLatency() host samples. One function per step.
    void renderOsPath (OversampledPath& path, Bank& bank, WavetableOscillator& sub, int numSamples,
                       int numChannels, float* left, float* right) noexcept;
    OsBlock beginOsBlock (OversampledPath& path, int numSamples, int numChannels) noexcept;
    void renderOscillatorsOs (OsBlock& b, Bank& bank) noexcept;
    void prepareOscRamp (const OsBlock& b, int osc, int subSamples, OscRamp& ramp) noexcept;
    bool canRenderCopiesTogether (const Bank::value_type& copies, int n, int numSamples, const OscRamp& r) const noexcept;
    void renderCopiesOs (const OsBlock& b, Bank::value_type& copies, int osc, int subSamples, const OscRamp& r,
                         float* outL, float* outR) noexcept;
    void stepCopyOnGrid (const OsBlock& b, WavetableOscillator& o, int osc, int copy, int subSamples,
                         const OscRamp& r) noexcept;
    void renderCopyOs (const OsBlock& b, WavetableOscillator& o, int osc, int copy, int subSamples,
                       const OscRamp& ramp, float* outL, float* outR) noexcept;
    void expandOscRamp (const OsBlock& b, int subSamples, const OscRamp& ramp) noexcept;
    void renderEachCopyOs (const OsBlock& b, Bank::value_type& copies, int osc, int count, int subSamples,
                           const OscRamp& ramp, float* outL, float* outR) noexcept;
    void copyGains (const OsBlock& b, int osc, int copy, float& left, float& right) const noexcept;
    bool renderCopyRunOs (const OsBlock& b, WavetableOscillator& o, int osc, int copy, int subSamples,
                          const OscRamp& ramp, float* outL, float* outR) noexcept;
    void renderCopyStepsOs (const OsBlock& b, WavetableOscillator& o, int osc, int copy, int subSamples,
                            const OscRamp& ramp) noexcept;
    void foldDownDoubleRate (OsBlock& b) noexcept;
    void renderSubOs (OsBlock& b, WavetableOscillator& sub) noexcept;
    void renderNoiseOs (OsBlock& b) noexcept;
    void renderGridNoiseOs (OsBlock& b, float* outL, float* outR) noexcept;
    void alignStreams (OsBlock& b) noexcept;
    void applyFoldEq (OsBlock& b) noexcept;
    void applyDriveOs (OsBlock& b) noexcept;
    void filterLadderOs (OsBlock& b, float* left, float* right) noexcept;
    void filterSvfOs (OsBlock& b, float* left, float* right) noexcept;
    // A control delay host samples before sample i of this sub-block (from the history ring before it).
    float delayedControl (const float* now, const float* ring, int i, int delay) const noexcept;

    //==============================================================================
    // Per-note state.
    float currentNote = 69.0f;
    float glideFrom = 69.0f;
    int glideSamples = 1;
    int glidePos = 0;
    bool gliding = false;
    float baseHz = 440.0f;
    juce::Random noiseRandom;
    juce::Random unisonRandom;
    juce::Random hostNoiseRandom;

    double sampleRate = 44100.0;

    // Oscillator banks: the live bank renders currentPath, the fade bank fadeTarget.
    Bank liveBank {};
    WavetableOscillator liveSub {};
    Bank fadeBank {};
    WavetableOscillator fadeSub {};
    std::array<WavetableOscillator::Waveform, numOscs> oscWave { WavetableOscillator::Saw, WavetableOscillator::Pulse,
                                                             WavetableOscillator::Sine, WavetableOscillator::Triangle };

    // ECO filters.
    EcoSvf ecoSvf;
    float svfCutoffLimit = 21609.0f;
    LadderFilter::Eco ecoLadder;
    float lastEcoCutoff = 2000.0f;
    float lastEcoRes = 0.3f;

    // Oversampled paths.
    std::array<int, 3> osFactors { 1, 4, 8 };
    OversampledPath standardPath;
    OversampledPath studioPath;
    std::shared_ptr<const Corvelle::RateMatch::SvfTable> svfTable;
    int latency = 0; // host samples; both oversampled paths are padded to it
    bool centredShortcut = true;

    // Modulation on the grid.
    double envGridRatio = 0.0;
    EnvRef ampRef;
    EnvRef filterRef;
    std::array<float, numOscs> oscShapeNow { 0.5f, 0.5f, 0.5f, 0.5f };

    SubBlockControls ctl;
    // Last pitch and key-tracking exponents and their powers of two: steady controls skip the exp2.
    float pitchExpIn[numOscs] { NAN, NAN, NAN, NAN };
    float pitchExpOut[numOscs] {};
    float trackExpIn = NAN, trackExpOut = 0.0f;

    // History for the oversampled path.
    std::array<float, numOscs> prevLevel {};
    std::array<float, numOscs> prevShape {};
    bool controlsPrimed = false;
    float cutoffRing[ringSize] {};
    float resRing[ringSize] {};
    float ampRing[ringSize] {};
    int ringPos = 0;
    bool ringsPrimed = false;
    int zeroAmpCount = 0;

    // Scratch.
    static constexpr int maxOsBlock = OversampledPath::maxOsBlock;
    float liveOutL[maxSubBlock] {}, liveOutR[maxSubBlock] {};
    float fadeOutL[maxSubBlock] {}, fadeOutR[maxSubBlock] {};
    float stealGain[maxSubBlock] {};
    float osMix[2][maxOsBlock] {};
    float foldSum[2][2 * maxOsBlock] {};
    // Oversampled oscillator scratch: level ramp and shapes of one oscillator, sub-samples of one copy.
    float oscRamp[2 * maxOsBlock] {};
    float oscShapes[2 * maxOsBlock] {};
    float copyOut[2 * maxOsBlock] {};
    // One copy's host samples whose sub-samples render side by side in SIMD lanes, and its pitches.
    VoiceSimd::SubSampleBlock copySteps;
    float copyHz[maxSubBlock] {};
    // Oversampled: the copies' steps of one sub-block, their gains and integrators in SIMD lanes,
    // and the shape of every sub-sample.
    VoiceSimd::OsSteps osSteps;
    VoiceSimd::Lanes osLanes;
    alignas (64) float osGainL[VoiceSimd::Lanes::width] {};
    alignas (64) float osGainR[VoiceSimd::Lanes::width] {};
    alignas (64) float osIntegrator[VoiceSimd::Lanes::width] {};
    float osShapeRun[2 * maxOsBlock] {};
    // ECO: the copies of one oscillator in SIMD lanes, and their waves for a sub-block.
    VoiceSimd::Lanes ecoLanes;
    alignas (64) float ecoWaves[maxSubBlock * VoiceSimd::Lanes::width] {};

    // Noise on the 48 kHz grid.
    bool noiseOnGrid = false;
    float gridNoise[256] {};
    std::int64_t gridNoiseCount = 0;
    double gridNoiseClock = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
