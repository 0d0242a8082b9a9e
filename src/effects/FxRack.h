#pragma once

// The effects rack of one processor: colour stage, chorus, tempo-synced delay, reverb stage, stereo
// width and the final dry/wet mix with its clean-law ramp. The processor writes `snapshot` once per
// block, calls updateParameters(), runs the global high-pass and then process(). Everything here runs
// on the audio thread except prepare(), which runs while no audio is processed.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "effects/ReverbStage.h"
#include "effects/ToneSvfT.h"

class FxRack
{
public:
    // The FX parameters as the processor last read them (plain values).
    struct Snapshot
    {
        double bpm = 120.0;
        float chorusMix = 0.0f;
        float chorusRate = 0.5f;
        float chorusDepth = 0.5f;
        float delayMix = 0.0f;
        float delayTime = 0.5f;
        float delayFeedback = 0.4f;
        double syncBeatsL = 0.0; // 0 = free time
        double syncBeatsR = 0.0; // 0 = "Auto"
        bool pingPong = false;
        float fineL = 1.0f;
        float fineR = 1.0f;
        double repeatBeats = 0.0; // 0 = "Auto"
        float fineRepeat = 1.0f;
        float centre = 0.0f;
        float reverbMix = 0.0f;
        float reverbSize = 0.6f;
        float reverbDamp = 0.4f;
        int reverbType = 0;
        bool reverbMod = false;
        float drive = 0.0f;
        float tone = 0.5f;
        float wet = 0.5f;
        float width = 0.55f;
        float fold = 0.0f;
        bool clean = false;
    };

    // One set of delay settings: echo and repeat times in samples, centre echo level.
    struct DelayTaps
    {
        bool pingPong = false;
        float timeL = 6000.0f;
        float timeR = 3960.0f;
        float repeatL = 6000.0f;
        float repeatR = 3960.0f;
        float centre = 0.0f;

        bool operator== (const DelayTaps& o) const noexcept
        {
            return pingPong == o.pingPong && timeL == o.timeL && timeR == o.timeR && repeatL == o.repeatL
                   && repeatR == o.repeatR && centre == o.centre;
        }
        bool operator!= (const DelayTaps& o) const noexcept { return ! operator== (o); }
    };

    // One tone filter role in both forms: the framework's filter at the host rate, and the form
    // matched to the 48 kHz reference for STANDARD and STUDIO at other rates.
    struct ToneFilter
    {
        juce::dsp::StateVariableTPTFilter<float> plain;
        Corvelle::ToneSvfT<double> matched;

        float process (int channel, float x, bool useMatched) noexcept
        {
            return useMatched ? (float) matched.process (channel, (double) x) : plain.processSample (channel, x);
        }
    };

    struct ToneSet
    {
        ToneFilter highPass;      // coloured path, 220 - 140 * tone Hz
        ToneFilter colourLowPass; // coloured path, 4500 + 13500 * tone Hz
        ToneFilter cleanLowPass;  // clean path, same cutoff, only while tone < 0.999
    };

    FxRack();

    // Preparation for a host rate and maximum block size; quality is the quality in effect
    // (Corvelle::Quality as int).
    void prepare (double hostSampleRate, int maximumBlockSize, int quality);

    // The rack's part of the parameter push, after `snapshot` was written: clean-law snap, chorus,
    // reverb, tone cutoffs and delay settings.
    void updateParameters();

    void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second);
    void reset();

    // Latency of the oversampled colour paths in host samples (the same for STANDARD and STUDIO).
    int latencySamples() const noexcept;

    // Quality fade between the colour paths of two qualities.
    void beginLevelFade (int quality);
    void resetSaturators();
    bool qualityFadeRunning() const noexcept { return qualityFadePos < qualityFadeLength; }

    void snapHall();

    // Tone filters: one output sample of the colour stage from a coloured and a clean input.
    // Setup provides cleanOff, cleanOn and toneOn.
    template <typename Setup>
    float toneStage (bool useFadeSet, int channel, const Setup& setup, float coloured, float clean, float mix) noexcept
    {
        return toneStageSample (useFadeSet, channel, setup.cleanOff, setup.cleanOn, setup.toneOn, coloured, clean, mix);
    }
    float toneStageSample (bool useFadeSet, int channel, bool cleanOff, bool cleanOn, bool toneOn,
                           float coloured, float clean, float mix) noexcept;
    void copyToneState (bool toMainSet);
    void clearToneState();

    // Stages, each in place on channels 0..min(channels, 2) - 1 of a sub-block.
    void chorusStage (juce::AudioBuffer<float>& buffer, int channels, int samples);
    void delayStage (juce::AudioBuffer<float>& buffer, int channels, int samples);
    void widthStage (juce::AudioBuffer<float>& buffer, int channels, int samples);
    void mixStage (juce::AudioBuffer<float>& buffer, int channels, int samples);
    void idleFeedPingLine (const juce::AudioBuffer<float>& buffer, int channels, int samples);

    // Length in beats of a tempo-sync choice ("Free"/"Auto" and unknown choices give 0).
    static double syncBeats (float choiceIndex) noexcept;

    //==============================================================================
    double sampleRate = 44100.0;
    bool oversampledQuality = false;
    bool toneMatched = false;

    Snapshot snapshot;

    // Tone filters: [0] main set, [1] fade set (the new quality's path during a split fade).
    ToneSet toneSets[2];

    // Chorus
    juce::dsp::Chorus<float> chorus;
    juce::AudioBuffer<float> chorusDryBuffer;

    // Delay
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;
    DelayLine mainDelayLine;
    DelayLine pingLine;
    float delayFreeSamples = 6000.0f;
    float delayFeedbackGain = 0.35f;
    DelayTaps delayTarget, delayCurrent, delayPrevious;
    int delayFadeLength = 1440;
    int delayFadePos = 1440;
    bool delayActive = false;

    // Reverb: the CLASSIC comb reverb and the studio rooms, with their cross-fades and level ramps.
    ReverbStage reverb;

    // Quality fade between the colour paths
    int rackQuality = 0;
    int previousQuality = 0;
    int pendingQuality = -1;
    int qualityFadePos = 0;
    int qualityFadeLength = 0;
    bool splitFadeUsed = false;
    int qualityFadeCount = 0;

    // Clean mix ramp: 0 = coloured law, 1 = clean law.
    float cleanMix = 0.0f;
    float cleanStep = 1.0f / 960.0f;

    bool snapPending = true;
    int maxSub = 4096;
    juce::AudioBuffer<float> dryBuffer;

private:
    void processPart (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second);
    void colourStage (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second, int channels, int samples);
    void reverbStage (juce::AudioBuffer<float>& buffer, int channels, int samples);
    ReverbStage::Settings reverbSettings() const noexcept;
    void updateToneCutoffs();
    void updateDelaySettings (bool snap);
    void finishQualityFade (int samples);
    void delayGeneral (juce::AudioBuffer<float>& buffer, int channels, int samples);
};
