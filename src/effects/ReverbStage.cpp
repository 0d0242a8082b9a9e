/*
 * Mixes reverb into a block in place, using either the framework reverb or one of two studio room
 * instances, and crossfades whenever the engine or room changes. update stores the settings and
 * sets gain targets, while processPart notices a changed type, starts the fade, runs the engines
 * involved and resets the outgoing one at the end. The second studio instance exists so that an
 * old room can ring on while the new one fades in. prepare sizes the scratch buffers and must come
 * before process. Both engines skip their work when input and tail are silent.
 */
#include "effects/ReverbStage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float silentMix = 0.0001f;  // at or below this the reverb is out of the sound
constexpr int zeroBlockLength = 256;

// The framework reverb's comb state settles in a limit cycle of about 3e-7 per unit of wet gain,
// scaled by 1 / (1 - feedback); this floor keeps well clear of it.
constexpr float classicFloorPerWet = 8.0e-7f;
// Twice the longest path through the framework reverb's combs and all-passes (75 ms).
constexpr double classicTailSeconds = 0.15;

float peakOf (const float* x, int n) noexcept
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}
const float zeroBlock[zeroBlockLength] = {};
} // namespace

ReverbStage::ReverbStage() = default;

// Gain ramps and engine fades share this length of 30 ms, 1440 samples at 48 kHz. The minimum of
// one keeps a fade from having zero length.
int ReverbStage::rampLength() const noexcept
{
    return (int) std::max (1L, std::lround (0.03 * sampleRate));
}

// Unity when the reverb is out or clean is set, otherwise 2 - mix: a mix of 0.5 gives 1.5 and a
// mix of 1 gives 1.
float ReverbStage::dryTarget() const noexcept
{
    return (settings.mix <= silentMix || settings.clean) ? 1.0f : 2.0f - settings.mix;
}

// The scale follows the instance's own mod flag, so a room that is fading out keeps its level when
// the new room uses a different mod state.
float ReverbStage::wetTarget (int instance) const noexcept
{
    if (settings.mix <= silentMix)
        return 0.0f;
    return settings.mix * (studioModFlag[instance] ? wetScaleMod : wetScale);
}

// Counts from one, so the last sample of a fade is evaluated at the full length. Samples past the
// end get weight 1, which lets a fade finish in the middle of a block.
float ReverbStage::fadeWeight (int k) const noexcept
{
    return reverbFadePos + k < reverbFadeLength ? LevelRamp::curve (reverbFadePos + k + 1, reverbFadeLength) : 1.0f;
}

//==============================================================================
void ReverbStage::prepare (double newRate, int maxSubBlock)
{
    sampleRate = newRate;
    maxSub = std::max (1, maxSubBlock);

    classicReverb.prepare ({ sampleRate, (juce::uint32) maxSub, 2 });
    clearClassic();
    // At 48 kHz this is 7200 samples of tail, and the settle count below is 481, just over the 10
    // ms glide.
    classicTailSamples = (int) std::max (1L, std::lround (classicTailSeconds * sampleRate));
    classicSettleSamples = (int) std::ceil (0.01 * sampleRate) + 1;
    classicSettleLeft = classicSettleSamples;
    for (auto& r : studioReverb)
        r.prepare (sampleRate);

    // The buffers hold maxSub samples, which is why process cuts longer blocks into parts.
    reverbFadeBuffer.setSize (2, maxSub);
    studioWetBuffer.setSize (2, maxSub);
    reverbFadePos = reverbFadeLength = 0;
}

// Size and damp targets, and whether the instance jumps to them or glides while it runs.
void ReverbStage::applySizeAndDamp (Corvelle::StudioReverb& r) const
{
    r.targetSize = juce::jlimit (0.0f, 1.0f, settings.size);
    r.targetDamp = juce::jlimit (0.0f, 1.0f, settings.damp);
    const bool differs = r.targetSize != r.size || r.targetDamp != r.damp;

    // A room with nothing sounding can jump to the new values unheard. One that still rings only
    // has settled cleared and keeps its current values here, so that it moves to the targets while
    // running.
    if (r.justReset || (r.idle && differs))
    {
        r.size = r.targetSize;
        r.damp = r.targetDamp;
        r.setNow();
        r.justReset = false;
        r.settled = true;
    }
    else if (r.idle)
    {
        r.justReset = false;
        r.settled = true;
    }
    else if (differs)
    {
        r.settled = false;
    }
}

void ReverbStage::update (const Settings& newSettings, bool oversampledQuality, bool snap)
{
    settings = newSettings;

    // CLASSIC. The framework reverb doubles its dry level, so its dry gain equals the studio dry target.
    juce::Reverb::Parameters p;
    p.roomSize = 0.2f + 0.8f * settings.size;
    float damping = juce::jlimit (0.0f, 1.0f, settings.damp);
    // The pole is 0.4 * damping, and raising it to 48000 / rate keeps its decay per second. At 96
    // kHz a damping of 0.2 becomes sqrt (0.08) / 0.4, about 0.71, while 0.5 would give 1.12 and is
    // clamped to 1.
    if (oversampledQuality && std::abs (sampleRate - 48000.0) > 0.5)
    {
        // Keeps the comb filters' damping pole where it sits at 48 kHz.
        damping = (float) (std::pow (0.4 * (double) damping, 48000.0 / sampleRate) / 0.4);
        damping = juce::jlimit (0.0f, 1.0f, damping);
    }
    p.damping = damping;
    p.wetLevel = settings.mix;
    p.dryLevel = settings.clean ? 0.5f : 1.0f - 0.5f * settings.mix;
    p.width = 0.85f;
    p.freezeMode = 0.0f;
    // The framework glides its gains, damping and feedback over 10 ms after a change; until they
    // arrive the engine must run even on silence, so that skipping it changes nothing.
    const auto& before = classicReverb.getParameters();
    // This must come before setParameters, which overwrites the values compared here. An unchanged
    // update leaves the settle count alone, so repeated calls do not keep the engine awake.
    if (before.roomSize != p.roomSize || before.damping != p.damping || before.wetLevel != p.wetLevel
        || before.dryLevel != p.dryLevel || before.width != p.width || before.freezeMode != p.freezeMode)
        classicSettleLeft = classicSettleSamples;
    classicReverb.setParameters (p);
    // The framework scales its wet level by 3 and feeds its combs back by 0.7 + 0.28 x room size.
    classicSilenceLevel = classicFloorPerWet * 3.0f * settings.mix / (1.0f - (0.7f + 0.28f * p.roomSize));

    // Both instances follow size and damp, including a room that is fading out.
    for (auto& r : studioReverb)
        applySizeAndDamp (r);

    // Under CLASSIC the rooms keep the MOD state last chosen with a room.
    if (settings.type > 0)
        studioMod = settings.mod;

    // Only the active instance takes the new mod state; the other keeps the flag its wet gain was
    // based on.
    studioModFlag[activeStudio] = studioMod;
    auto& active = studioReverb[activeStudio];
    active.modTarget = studioMod ? 1.0 : 0.0;
    if (active.idle && active.modAmount != active.modTarget)
        active.jumpModulation();

    // Snapping drops any fade and jumps all gains, so the ramps below are needed only for a
    // gliding change.
    if (snap)
    {
        snapHall();
        return;
    }

    const int N = rampLength();
    for (int instance : { activeStudio, 1 - activeStudio })
    {
        studioDryRamp[instance].retarget (dryTarget(), N);
        studioWetRamp[instance].retarget (wetTarget (instance), N);
    }
}

// Makes the engine and room match the settings at once, with no fade left to run.
void ReverbStage::snapHall()
{
    reverbEngine = settings.type > 0 ? 1 : 0;
    reverbFadePos = reverbFadeLength = 0;
    roomFade = false;

    // lastStudioType survives a spell under CLASSIC, so returning to the same type skips this
    // set-up.
    if (settings.type > 0 && settings.type != lastStudioType)
    {
        lastStudioType = settings.type;
        auto& active = studioReverb[activeStudio];
        const int room = roomFor (settings.type);
        if (active.room != room)
        {
            // The room number is stored even before the instance is prepared; configuring it has
            // to wait until it is.
            active.room = room;
            if (active.isPrepared())
            {
                active.configureRoom();
                active.reset();
                active.setNow();
            }
        }
        studioRunning[activeStudio] = false;
    }

    const int other = 1 - activeStudio;
    // The instance not in use is reset only if it has run, which spares repeated clearing.
    if (studioRunning[other])
    {
        studioReverb[other].reset();
        studioRunning[other] = false;
    }

    // Has to precede the loop, because wetTarget reads the flag to choose the scale.
    studioModFlag[activeStudio] = studioMod;

    for (int instance = 0; instance < 2; ++instance)
    {
        studioDryRamp[instance].snapTo (dryTarget());
        studioWetRamp[instance].snapTo (wetTarget (instance));
    }
}

// Clears both engines but keeps the settings, and puts size, damp and modulation straight on their
// targets. snapHall comes last, since it derives the wet gains from the mod flags set here.
void ReverbStage::reset()
{
    clearClassic();
    if (settings.type > 0)
        studioMod = settings.mod;

    for (int instance = 0; instance < 2; ++instance)
    {
        auto& r = studioReverb[instance];
        r.reset();
        r.modTarget = studioMod ? 1.0 : 0.0;
        r.jumpModulation();
        r.targetSize = juce::jlimit (0.0f, 1.0f, settings.size);
        r.targetDamp = juce::jlimit (0.0f, 1.0f, settings.damp);
        r.size = r.targetSize;
        r.damp = r.targetDamp;
        r.setNow();
        studioRunning[instance] = false;
        studioModFlag[instance] = studioMod;
    }
    snapHall();
}

// A studio instance enters from silence, set up for the current type and settings.
void ReverbStage::bringIn (int instance)
{
    auto& r = studioReverb[instance];
    const int room = roomFor (settings.type);
    if (r.room != room)
    {
        r.room = room;
        if (r.isPrepared())
        {
            r.configureRoom();
            r.reset();
            r.setNow();
        }
    }
    // Needed even when the room is unchanged, since the instance may still hold an old tail.
    r.reset();
    r.modTarget = studioMod ? 1.0 : 0.0;
    if (r.idle && r.modAmount != r.modTarget)
        r.jumpModulation();
    applySizeAndDamp (r);
    studioRunning[instance] = false;
    studioModFlag[instance] = studioMod;
    // The gains start at their targets because the engine or room fade already supplies the
    // fade-in; ramping them too would shape the entry twice.
    studioDryRamp[instance].snapTo (dryTarget());
    studioWetRamp[instance].snapTo (wetTarget (instance));
}

//==============================================================================
void ReverbStage::process (float* L, float* R, int n)
{
    // R may be null for mono, so it is offset only when present.
    for (int done = 0; done < n;)
    {
        const int len = std::min (n - done, maxSub);
        processPart (L + done, R != nullptr ? R + done : nullptr, len);
        done += len;
    }
}

void ReverbStage::processPart (float* L, float* R, int n)
{
    if (n <= 0 || L == nullptr)
        return;

    const int N = rampLength();
    // A new type is picked up only between fades. A change made during one waits until it ends, so
    // no more than two engines sound at once.
    if (reverbFadePos >= reverbFadeLength)
    {
        const int want = settings.type > 0 ? 1 : 0;
        if (want != reverbEngine)
        {
            reverbFadeLength = N;
            reverbFadePos = 0;
            roomFade = false;
            reverbEngine = want;
            if (want == 0)
            {
                // The classic engine was not running under a room, so it is emptied to enter from
                // silence.
                clearClassic();
            }
            else
            {
                lastStudioType = settings.type;
                bringIn (activeStudio);
            }
        }
        else if (settings.type > 0 && settings.type != lastStudioType)
        {
            // The instances swap roles: the old room keeps ringing as previousStudio while the
            // other is set up for the new type.
            previousStudio = activeStudio;
            activeStudio = 1 - activeStudio;
            lastStudioType = settings.type;
            bringIn (activeStudio);
            reverbFadePos = 0;
            reverbFadeLength = N;
            roomFade = true;
        }
    }

    const bool classicOn = settings.mix > silentMix;
    const bool fading = reverbFadePos < reverbFadeLength;

    // Without a fade one engine works directly on the buffers. If classic is selected and mix is
    // at or below silentMix, the input passes through untouched.
    if (! fading)
    {
        if (reverbEngine == 1)
            processStudio (activeStudio, L, R, n);
        else if (classicOn)
            runClassic (L, R, n);
        return;
    }

    // Both engines work in place and need the same input, so the second gets a copy taken before
    // either runs.
    float* copyL = reverbFadeBuffer.getWritePointer (0);
    float* copyR = R != nullptr ? reverbFadeBuffer.getWritePointer (1) : nullptr;
    std::copy (L, L + n, copyL);
    if (R != nullptr)
        std::copy (R, R + n, copyR);

    if (! roomFade)
    {
        // With the mix out, L and R stay as the input, which serves as the classic side of the
        // fade.
        if (classicOn)
            runClassic (L, R, n);
        processStudio (activeStudio, copyL, copyR, n);

        // L and R hold the classic engine, the copy the studio engine.
        const bool toStudio = reverbEngine == 1;
        // The weights add up to 1, so dry signal common to both sides keeps its level. Going to
        // studio with w = 0.25 mixes 0.75 classic and 0.25 studio.
        for (int k = 0; k < n; ++k)
        {
            const float w = fadeWeight (k);
            const float wClassic = toStudio ? 1.0f - w : w;
            const float wStudio = toStudio ? w : 1.0f - w;
            L[k] = wClassic * L[k] + wStudio * copyL[k];
            if (R != nullptr)
                R[k] = wClassic * R[k] + wStudio * copyR[k];
        }
    }
    else
    {
        processStudio (previousStudio, copyL, copyR, n);
        processStudio (activeStudio, L, R, n);
        for (int k = 0; k < n; ++k)
        {
            const float w = fadeWeight (k);
            L[k] = w * L[k] + (1.0f - w) * copyL[k];
            if (R != nullptr)
                R[k] = w * R[k] + (1.0f - w) * copyR[k];
        }
    }

    // The engine that has just faded out is reset here, so no old tail remains when it is next
    // used.
    reverbFadePos += n;
    if (reverbFadePos >= reverbFadeLength)
    {
        reverbFadePos = reverbFadeLength = 0;
        if (roomFade)
        {
            studioReverb[previousStudio].reset();
            studioRunning[previousStudio] = false;
            roomFade = false;
        }
        else if (reverbEngine == 1)
        {
            clearClassic();
        }
        else
        {
            studioReverb[activeStudio].reset();
            studioRunning[activeStudio] = false;
        }
    }
}

// Empties the lines and records that they are empty, which runClassic relies on to skip silent
// blocks.
void ReverbStage::clearClassic()
{
    classicReverb.reset();
    classicCleared = true;
    classicQuietSamples = 0;
}

void ReverbStage::runClassic (float* L, float* R, int n)
{
    // Silent input as the studio network counts it: nothing above 1e-30.
    const bool silentInput = std::max (peakOf (L, n), R != nullptr ? peakOf (R, n) : 0.0f) < 1.0e-30f;
    if (silentInput && classicCleared && classicSettleLeft <= 0)
        return;  // empty lines, settled gains and no input: the output is the input

    float* channels[2] = { L, R };
    juce::dsp::AudioBlock<float> block (channels, R != nullptr ? 2u : 1u, (size_t) n);
    classicReverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    // The count falls only while the engine runs, because its gains glide only then.
    classicSettleLeft = std::max (0, classicSettleLeft - n);
    // Silent input leaves empty lines empty, so running just to settle the gains does not lose the
    // cleared state.
    classicCleared = classicCleared && silentInput;

    const float peak = std::max (peakOf (L, n), R != nullptr ? peakOf (R, n) : 0.0f);
    // The output has to stay below the level for a whole tail length, since a gap between echoes
    // could look quiet for a moment. Any input or louder output restarts the count. With size 0.5
    // and mix 0.3 the level is about 5.5e-6.
    if (! silentInput || peak >= classicSilenceLevel)
    {
        classicQuietSamples = 0;
        return;
    }
    classicQuietSamples += n;
    if (classicQuietSamples >= classicTailSamples)
    {
        // The tail has sunk into the floor: from here on it is exact zeros.
        clearClassic();
        std::fill (L, L + n, 0.0f);
        if (R != nullptr)
            std::fill (R, R + n, 0.0f);
    }
}

// Applies only the dry gain, for when the network adds nothing. It leaves the ramp where it is,
// because processStudio advances it afterwards.
void ReverbStage::applyDry (int instance, float* L, float* R, int n)
{
    const auto& dry = studioDryRamp[instance];
    if (dry.finished())
    {
        // A settled gain of exactly 1 would change nothing, so the buffers are left alone.
        if (dry.target == 1.0f)
            return;
        const float g = dry.target;
        for (int k = 0; k < n; ++k)
            L[k] *= g;
        if (R != nullptr)
            for (int k = 0; k < n; ++k)
                R[k] *= g;
        return;
    }
    for (int k = 0; k < n; ++k)
    {
        const float g = dry.gainAt (k);
        L[k] *= g;
        if (R != nullptr)
            R[k] *= g;
    }
}

void ReverbStage::processStudio (int instance, float* L, float* R, int n)
{
    auto& reverb = studioReverb[instance];
    auto& dry = studioDryRamp[instance];
    auto& wet = studioWetRamp[instance];

    // The ramp must have finished: while the wet gain is still falling to zero the room has to
    // keep running, or its tail would be cut off.
    if (wet.finished() && wet.target <= 0.0f)
    {
        // Out of the sound: reset once, then skip the network entirely.
        if (studioRunning[instance])
        {
            reverb.reset();
            studioRunning[instance] = false;
        }
        applyDry (instance, L, R, n);
    }
    else
    {
        float peak = 0.0f;
        for (int k = 0; k < n; ++k)
            peak = std::max (peak, std::abs (L[k]));
        if (R != nullptr)
            for (int k = 0; k < n; ++k)
                peak = std::max (peak, std::abs (R[k]));

        // No input and no tail means no wet signal, so only the dry gain is needed.
        if (peak < 1.0e-30f && reverb.idle)
        {
            applyDry (instance, L, R, n);
        }
        else
        {
            studioRunning[instance] = true;
            float* wetL = studioWetBuffer.getWritePointer (0);
            float* wetR = studioWetBuffer.getWritePointer (1);
            if (peak < 1.0e-30f)
            {
                // Silent input, ringing tail: feed zeros so the tail keeps sounding.
                for (int done = 0; done < n;)
                {
                    const int len = std::min (n - done, zeroBlockLength);
                    reverb.process (zeroBlock, zeroBlock, wetL + done, wetR + done, len);
                    done += len;
                }
            }
            else
            {
                // Mono feeds L to both inputs. The right wet output still gets its own buffer but
                // is not mixed.
                reverb.process (L, R != nullptr ? R : L, wetL, wetR, n);
            }

            // Settled gains take a plain loop; otherwise both gains are read from their ramps for
            // each sample.
            if (dry.finished() && wet.finished())
            {
                const float gd = dry.target, gw = wet.target;
                for (int k = 0; k < n; ++k)
                    L[k] = L[k] * gd + wetL[k] * gw;
                if (R != nullptr)
                    for (int k = 0; k < n; ++k)
                        R[k] = R[k] * gd + wetR[k] * gw;
            }
            else
            {
                for (int k = 0; k < n; ++k)
                {
                    const float gd = dry.gainAt (k), gw = wet.gainAt (k);
                    L[k] = L[k] * gd + wetL[k] * gw;
                    if (R != nullptr)
                        R[k] = R[k] * gd + wetR[k] * gw;
                }
            }
        }
    }

    // Advanced once per part on every path, skipped network included, so gain changes complete
    // during silence too.
    dry.advance (n);
    wet.advance (n);
}
