#pragma once

// The effects rack of one processor: colour stage, chorus, tempo-synced delay, reverb stage, stereo
// width and the final dry/wet mix with its clean-law ramp. The processor writes `snapshot` once per
// block, calls updateParameters(), runs the global high-pass and then process(). Everything here runs
// on the audio thread except prepare(), which runs while no audio is processed.
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "effects/ColourStage.h"
#include "effects/DigitalSilence.h"
#include "effects/ReverbStage.h"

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

    FxRack();

    // Preparation for a host rate and maximum block size; quality is the quality in effect
    // (Corvelle::Quality as int).
    void prepare (double hostSampleRate, int maximumBlockSize, int quality);

    // The rack's part of the parameter push, after `snapshot` was written: clean-law snap, chorus,
    // reverb, tone cutoffs and delay settings.
    void updateParameters();

    // In place on channels 0 and 1. Once the input has been exact zeros and the rack's output has
    // stayed under the silence floor for longer than its longest echo and tail, the rack clears
    // itself and idles: its output is exact zeros and it costs next to nothing. The first block
    // that sounds again (or a side buffer) wakes it, with every stage starting from rest and the
    // level ramps at their targets.
    void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second);
    void reset();
    bool isIdle() const noexcept { return idle; }

    // The longest echo the delay may still play (0 while the delay is out of the mix), in seconds.
    double longestDelaySeconds() const noexcept;

    // Latency of the oversampled colour paths in host samples (the same for STANDARD and STUDIO).
    int latencySamples() const noexcept { return colour.getLatency(); }

    // A new quality in effect, from the processor's block start: right after a state load it switches
    // at once; otherwise the colour paths cross-fade over 30 ms (a request during a running fade
    // waits for its end, and only the latest one counts).
    void setQuality (int quality, bool immediately) noexcept;

    // Quality fade between the colour paths of two qualities (the colour stage keeps its state:
    // colour.rackQuality, previousQuality, pendingQuality, qualityFadePos, qualityFadeLength,
    // qualityFadeCount).
    void beginLevelFade (int quality) noexcept { colour.beginLevelFade (quality); }
    void resetSaturators() noexcept { colour.resetSaturators(); }
    bool qualityFadeRunning() const noexcept { return colour.isFading(); }

    void snapHall();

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

    Snapshot snapshot;

    // Drive, fold and tone, the clean path beside them, the saturators and the quality fade.
    ColourStage colour;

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

    // Clean mix ramp: 0 = coloured law, 1 = clean law.
    float cleanMix = 0.0f;
    float cleanStep = 1.0f / 960.0f;

    bool snapPending = true;
    bool idle = false;
    Corvelle::SilenceWatch silenceWatch;
    int maxSub = 4096;
    juce::AudioBuffer<float> dryBuffer;

private:
    void processWhole (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second);
    void processPart (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second);
    void colourStage (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second, int channels, int samples);
    ColourStage::Settings colourSettings() const noexcept;
    void reverbStage (juce::AudioBuffer<float>& buffer, int channels, int samples);
    ReverbStage::Settings reverbSettings() const noexcept;
    void updateDelaySettings (bool snap);
    void delayGeneral (juce::AudioBuffer<float>& buffer, int channels, int samples);
};
