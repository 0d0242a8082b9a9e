#pragma once

// The effects rack's first stage: drive, wavefolder and tone colour, the clean path beside it,
// and the 30 ms cross-fade between the colour paths of two qualities.
//
// ECO colours at the host rate, in place. STANDARD and STUDIO colour inside that quality's
// oversampled saturator (Corvelle::RackSaturator) and hand back a dry signal with the same band
// limit and latency, so the rack's dry/wet mix stays time-aligned.
//
// How the rack drives it (all on the audio thread unless noted):
//   prepare (rate, maxSubBlock, quality)   host thread, no audio running; allocates.
//   updateTone (tone)                      once per block, after the parameter snapshot: the
//                                          tone filters' cutoffs (high-pass 220 − 140·tone Hz,
//                                          low-passes 4500 + 13500·tone Hz).
//   process (...)                          per rack sub-block, first stage. Channels 0 and 1 are
//                                          coloured in place and `dry` (2 channels, at least n
//                                          samples each) is written in full: a copy of the input
//                                          in ECO, the latency-aligned uncoloured signal otherwise.
//                                          Channels beyond the second are left alone. `side` is
//                                          the new quality's render during a split fade, or null;
//                                          it is used only while a fade runs and when it has at
//                                          least as many channels (up to 2) and samples as the
//                                          sub-block. inputSilent (the buffer is flagged cleared)
//                                          clears the dry copy instead of copying. The clean mix
//                                          is read (value and per-sample step) but not advanced:
//                                          the rack owns that ramp.
//   finishSubBlock (n)                     after the rack's other stages: advances and ends the
//                                          quality fade (and starts a queued one).
//   Quality changes, from the processor's block start:
//     switchQualityNow (q)   right after a state load: no fade.
//     requestQuality (q)     queues q while a fade runs (its own target cancels the queue),
//                            else fades to q when it differs from the current path.
//   reset()                  the rack's reset: clears filters and saturators, ends a fade at once.
//   getLatency()             the common latency of the STANDARD and STUDIO paths in host samples;
//                            the processor reports it (plus the voices') outside ECO.
//   isFading(), qualityFadeCount, rackQuality   for the processor's side-buffer and high-pass logic.
// The tone filters (both sets, both forms) and the quality fade state live here, not in the rack.
#include "effects/RackSaturator.h"
#include "effects/ToneSvfT.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

class ColourStage
{
public:
    using Curve = Corvelle::RackSaturator::Curve;

    // The rack snapshot's values this stage reads.
    struct Settings
    {
        float drive = 0.12f; // 0..1
        float tone = 0.5f;   // 0..1
        float fold = 0.0f;   // 0..1; active above 0.0001
        bool clean = false;
    };

    // Built per sub-block from the settings and the clean mix at its start.
    struct SatSetup
    {
        Curve colouredCurve, cleanCurve;
        float driveGain = 1.0f, driveComp = 1.0f, foldGain = 1.0f, foldComp = 1.0f;
        bool driveOn = false, foldOn = false, toneOn = false;
        bool cleanOff = true, cleanOn = false;
        bool wantColoured = true, wantClean = false;
        int mode = 0; // 0 coloured only, 1 clean only, 2 both (the clean mix is moving)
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
        void clear (bool matchedForm) noexcept
        {
            if (matchedForm)
                matched.clearState();
            else
                plain.reset();
        }
    };

    // The coloured path runs high-pass then low-pass; the clean path has its own low-pass.
    struct ToneSet
    {
        ToneFilter highPass;      // 220 − 140·tone Hz
        ToneFilter colourLowPass; // 4500 + 13500·tone Hz
        ToneFilter cleanLowPass;  // same cutoff, only while tone < 0.999

        std::array<ToneFilter*, 3> all() noexcept { return { &highPass, &colourLowPass, &cleanLowPass }; }
    };

    static constexpr int chunk = 256;

    ColourStage();

    void prepare (double sampleRate, int maxSubBlock, int qualityInEffect);
    void updateTone (float tone);

    void process (float* const* channels, int numChannels, int numSamples,
                  const float* const* side, int sideChannels, int sideSamples,
                  float* const* dry, bool inputSilent,
                  const Settings& settings, float cleanMix, float cleanStep) noexcept;

    void finishSubBlock (int numSamples) noexcept;

    void switchQualityNow (int quality) noexcept;
    void requestQuality (int quality) noexcept;
    void beginLevelFade (int quality) noexcept;
    bool isFading() const noexcept { return qualityFadePos < qualityFadeLength; }

    void reset() noexcept;
    void resetSaturators() noexcept;
    void copyToneState (bool toMainSet) noexcept;

    int getLatency() const noexcept { return saturators[0].getLatency(); }

    static SatSetup makeSetup (const Settings& s, float cleanMix) noexcept;

    // State, public for the rack and the processor to read (written only through the calls above).
    double sampleRate = 44100.0;
    // Tone filters in their rate-matched form (STANDARD and STUDIO away from 48 kHz) for the path
    // in use; each path of a fade runs its own quality's form.
    bool toneMatched = false;
    Corvelle::RackSaturator saturators[2]; // STANDARD, STUDIO
    int saturatorMode[2] { -1, -1 };
    int rackQuality = 0;     // path in use, or the target of a running fade
    int previousQuality = 0; // path being faded out; equals rackQuality when no fade runs
    int pendingQuality = -1;
    int qualityFadePos = 0;
    int qualityFadeLength = 0;
    bool splitFadeUsed = false;
    int qualityFadeCount = 0; // raised at every start of a fade
    ToneSet mainTone, fadeTone; // fadeTone: the new quality's path during a split fade

private:
    struct Levels
    {
        float coloured[chunk], clean[chunk], dry[chunk];
    };
    Levels newLevels, oldLevels;

    void levelSignals (const SatSetup& setup, int quality, int channel, const float* in, int n, Levels& out) noexcept;
    float toneStage (bool useFadeSet, bool matched, int channel, const SatSetup& setup, float coloured,
                     float clean, float mix) noexcept;
    bool rateMatchable() const noexcept;
    bool formMatched (int quality) const noexcept;
    void clearForm (bool matched) noexcept;
    void syncModes (int quality, int mode) noexcept;
    float fadeWeight (int t) const noexcept;
};
