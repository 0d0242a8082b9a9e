#pragma once

// The reverb stage of the effects rack: six reverb types, the CLASSIC comb-filter reverb of the
// earlier version (the framework's reverb) and five rooms of the studio reverb network.
// Changes of engine (CLASSIC <-> studio) and of room cross-fade over 30 ms; the studio rooms'
// dry and wet gains glide over 30 ms, so mix, clean and MOD changes never click.
//
// The rack owns one ReverbStage and drives it on the audio thread:
//   prepare (rate, maxSub)          at the rack's preparation (host thread), after which the rack
//                                   sets its snap flag so that the next update snaps.
//   update (settings, oversampled, snap)
//                                   once per host block, after the rack's snapshot is written:
//                                   CLASSIC parameters, studio size/damp/MOD, then snapHall() when
//                                   `snap` (the rack's snap flag as it was before this update),
//                                   otherwise the level ramps head for their new targets. E.g.
//                                     reverb.update ({ s.reverbMix, s.reverbSize, s.reverbDamp,
//                                                      s.reverbType, s.reverbMod, s.clean },
//                                                    oversampledQuality, wasSnapPending);
//   process (L, R, n)               in place on one sub-block, after the delay stage; R is null
//                                   for a mono buffer. Blocks longer than maxSub run in pieces.
//   snapHall()                      engine, active room and level ramps to their targets at once.
//   reset()                         the stage's part of the rack reset (ends with snapHall()).
// Fields are public so that the rack (and the processor's parameter push) can read and write
// them directly, as for the rack's other stages.
#include "effects/LevelRamp.h"
#include "effects/StudioReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace Corvelle::classic_reverb_detail
{
// The CLASSIC engine: the framework's block reverb over its comb-filter reverb.
using ClassicReverb = juce::dsp::Reverb;
} // namespace Corvelle::classic_reverb_detail

class ReverbStage
{
public:
    // The rack's snapshot fields that the stage reads.
    struct Settings
    {
        float mix = 0.0f;     // fx_reverb, 0..1
        float size = 0.6f;    // fx_reverb_size, 0..1
        float damp = 0.4f;    // fx_reverb_damp, 0..1
        int type = 0;         // fx_reverb_type truncated and clamped to 0..5
        bool mod = false;     // fx_reverb_mod > 0.5
        bool clean = false;   // fx_clean > 0.5
    };

    // Studio room record for types 1..5 (CLUB, ROOM, STUDIO, ARENA, CONCERT).
    static constexpr int roomForType[5] = { 2, 1, 0, 4, 3 };
    static int roomFor (int type) noexcept { return (type >= 1 && type <= 5) ? roomForType[type - 1] : 0; }

    // Wet scale of a studio room with MOD off and on.
    static constexpr float wetScale = 4.0784955f;
    static constexpr float wetScaleMod = 3.990249f;

    ReverbStage();

    void prepare (double sampleRate, int maxSubBlock);
    void update (const Settings& newSettings, bool oversampledQuality, bool snap);
    void snapHall();
    void reset();
    void process (float* L, float* R, int n);
    void processStudio (int instance, float* L, float* R, int n);

    // Level targets of a studio instance for the current settings.
    float dryTarget() const noexcept;
    float wetTarget (int instance) const noexcept;
    int rampLength() const noexcept;  // 30 ms, at least 1 sample

    //==============================================================================
    Settings settings;
    double sampleRate = 44100.0;
    int maxSub = 4096;

    Corvelle::classic_reverb_detail::ClassicReverb classicReverb;
    Corvelle::StudioReverb studioReverb[2];

    int reverbEngine = 0;  // 0 classic, 1 studio
    int reverbFadePos = 0, reverbFadeLength = 0;
    bool roomFade = false;
    int activeStudio = 0, previousStudio = 0;
    int lastStudioType = 3;
    bool studioRunning[2] { false, false };
    bool studioModFlag[2] { false, false };
    bool studioMod = false;
    LevelRamp studioDryRamp[2], studioWetRamp[2];

    // The CLASSIC engine's combs never decay to zero: the framework's anti-denormal step leaves them
    // in a limit cycle far below hearing but above the output gate. Once the stage's input is
    // exact zeros and its output stays under that floor for longer than the longest path through
    // the reverb, its lines are cleared, so the tail ends in exact zeros and the engine idles.
    float classicSilenceLevel = 0.0f;  // output below this counts as the floor (set by update)
    int classicTailSamples = 1;        // how long the output must stay there
    int classicQuietSamples = 0;
    bool classicCleared = true;        // lines empty since the last clear
    int classicSettleSamples = 1;      // the framework's 10 ms parameter glide, in samples
    int classicSettleLeft = 0;         // samples the engine must still run before it may be skipped

    juce::AudioBuffer<float> reverbFadeBuffer;  // the outgoing engine's or room's input during a fade
    juce::AudioBuffer<float> studioWetBuffer;   // wet output of a studio instance

private:
    void processPart (float* L, float* R, int n);
    void bringIn (int instance);
    void applySizeAndDamp (Corvelle::StudioReverb& r) const;
    void applyDry (int instance, float* L, float* R, int n);
    void runClassic (float* L, float* R, int n);
    void clearClassic();
    float fadeWeight (int k) const noexcept;
};
