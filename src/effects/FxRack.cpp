#include "effects/FxRack.h"

#include "engine/NoteValues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int qualityEco = 0;

bool isOn (float mix) noexcept { return mix > 0.0001f; }

// Beyond the longest echo, what the chorus, the reverbs and the colour stage's filters need for
// their tails to show at the output.
constexpr double idleHoldSeconds = 0.5;
} // namespace

FxRack::FxRack() = default;

double FxRack::syncBeats (float choiceIndex) noexcept
{
    if (! std::isfinite (choiceIndex) || choiceIndex < 0.0f || choiceIndex >= 19.0f)
        return 0.0;
    return noteValueBeats ((int) choiceIndex);
}

//==============================================================================
void FxRack::prepare (double hostSampleRate, int maximumBlockSize, int quality)
{
    sampleRate = std::max (hostSampleRate, 1.0);
    oversampledQuality = quality != qualityEco;
    maxSub = std::min (std::max (2 * maximumBlockSize, 4096), 8192);

    const juce::dsp::ProcessSpec stereoProcessSpec { sampleRate, (juce::uint32) maxSub, 2 };
    const juce::dsp::ProcessSpec monoProcessSpec { sampleRate, (juce::uint32) maxSub, 1 };

    // Fully wet: the rack blends the chorus itself. Set before preparing too, so that the chorus's
    // own dry/wet gains start at full wet instead of gliding there from the default.
    chorus.reset();
    chorus.setMix (1.0f);
    chorus.prepare (stereoProcessSpec);
    chorus.setMix (1.0f);

    // Delay lines: a little over the 4 s longest time, so every tap fits.
    const int maxDelay = (int) (4.1 * sampleRate) + 4;
    mainDelayLine.reset();
    mainDelayLine.prepare (stereoProcessSpec);
    mainDelayLine.setMaximumDelayInSamples (maxDelay);
    pingLine.reset();
    pingLine.prepare (monoProcessSpec);
    pingLine.setMaximumDelayInSamples (maxDelay);
    delayFadeLength = std::max (1, (int) std::lround (0.03 * sampleRate));
    delayActive = false;
    delayFadePos = delayFadeLength;

    reverb.prepare (sampleRate, maxSub);

    // Tone filters with the rate's tone table, both saturators (STANDARD, then STUDIO) and the
    // quality fade state at the quality in effect.
    colour.prepare (sampleRate, maxSub, quality);

    cleanMix = snapshot.clean ? 1.0f : 0.0f;
    snapPending = true;
    cleanStep = (float) (1.0 / (0.02 * sampleRate));

    dryBuffer.setSize (2, maxSub, false, true, true);
    chorusDryBuffer.setSize (2, maxSub, false, true, true);
    idle = false;
    silenceWatch.restart();
}

void FxRack::setQuality (int quality, bool immediately) noexcept
{
    oversampledQuality = quality != qualityEco;
    // Idling, the stages are at rest: nothing to fade.
    if (immediately || idle)
        colour.switchQualityNow (quality);
    else
        colour.requestQuality (quality);
}

//==============================================================================
void FxRack::updateParameters()
{
    // While idling every ramp stands at its target, so the sound that wakes the rack starts there.
    const bool snap = snapPending || idle;
    if (snap)
    {
        cleanMix = snapshot.clean ? 1.0f : 0.0f;
        snapPending = false;
    }

    chorus.setRate (0.2f + 4.3f * snapshot.chorusRate);
    const float depth = 0.05f + (0.65f - 0.05f) * snapshot.chorusDepth;
    chorus.setDepth (depth);
    chorus.setCentreDelay (8.0f);
    chorus.setFeedback (0.2f * depth);

    // Classic and studio settings; snapHall() on a snap, else the level ramps head for their targets.
    reverb.update (reverbSettings(), oversampledQuality, snap);

    colour.updateTone (snapshot.tone);
    updateDelaySettings (snap);
    silenceWatch.setHoldSamples ((int64_t) std::ceil ((idleHoldSeconds + longestDelaySeconds()) * sampleRate));
}

double FxRack::longestDelaySeconds() const noexcept
{
    if (! isOn (snapshot.delayMix) || sampleRate <= 0.0)
        return 0.0;
    auto longest = [] (const DelayTaps& t) { return std::max ({ t.timeL, t.timeR, t.repeatL, t.repeatR }); };
    // A time change queued behind a running cross-fade plays next: its echoes count already.
    float samples = std::max (longest (delayCurrent), longest (delayTarget));
    if (delayFadePos < delayFadeLength)
        samples = std::max (samples, longest (delayPrevious));
    return (double) samples / sampleRate;
}

//==============================================================================
void FxRack::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second)
{
    const int total = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    const int c2 = std::min (channels, 2);
    if (c2 <= 0 || total <= 0)
        return;

    const bool inputSilent = buffer.hasBeenCleared()
                             || Corvelle::isDigitalSilence (buffer.getArrayOfReadPointers(), c2, total);
    if (idle)
    {
        if (inputSilent && second == nullptr)
            return;  // exact zeros in, exact zeros out
        idle = false;
        silenceWatch.restart();
    }

    processWhole (buffer, second);

    if (second == nullptr && ! colour.isFading()
        && silenceWatch.quietLongEnough (inputSilent, Corvelle::peakOf (buffer.getArrayOfReadPointers(), c2, total),
                                         total))
    {
        // The tail has died away: clear every stage (the ramps snap at the next update) and idle.
        reset();
        idle = true;
    }
}

void FxRack::processWhole (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second)
{
    const int total = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (total <= maxSub)
    {
        processPart (buffer, second);
        return;
    }

    const bool useSecond = second != nullptr && second->getNumChannels() > 0 && second->getNumSamples() >= total;
    auto* const* channelData = buffer.getArrayOfWritePointers();
    float* const* secondData = useSecond ? const_cast<float* const*> (second->getArrayOfReadPointers()) : nullptr;

    for (int offset = 0; offset < total; offset += maxSub)
    {
        const int n = std::min (maxSub, total - offset);
        juce::AudioBuffer<float> part (channelData, channels, offset, n);
        if (useSecond)
        {
            const juce::AudioBuffer<float> secondPart (secondData, second->getNumChannels(), offset, n);
            processPart (part, &secondPart);
        }
        else
        {
            processPart (part, nullptr);
        }
    }
}

void FxRack::processPart (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (channels <= 0 || n <= 0)
        return;
    colourStage (buffer, second, channels, n);
    chorusStage (buffer, channels, n);
    delayStage (buffer, channels, n);
    reverbStage (buffer, channels, n);
    widthStage (buffer, channels, n);
    mixStage (buffer, channels, n);
    colour.finishSubBlock (n);
}

ColourStage::Settings FxRack::colourSettings() const noexcept
{
    ColourStage::Settings c;
    c.drive = snapshot.drive;
    c.tone = snapshot.tone;
    c.fold = snapshot.fold;
    c.clean = snapshot.clean;
    return c;
}

// Colours channels 0 and 1 in place and writes the dry copy (latency-aligned on the oversampled
// paths) that the final mix blends against.
void FxRack::colourStage (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second, int channels,
                          int samples)
{
    const bool silent = buffer.hasBeenCleared(); // read before taking write pointers, which reset it
    const float* const* side = second != nullptr ? second->getArrayOfReadPointers() : nullptr;
    colour.process (buffer.getArrayOfWritePointers(), channels, samples, side,
                    second != nullptr ? second->getNumChannels() : 0, second != nullptr ? second->getNumSamples() : 0,
                    dryBuffer.getArrayOfWritePointers(), silent, colourSettings(), cleanMix, cleanStep);
}

ReverbStage::Settings FxRack::reverbSettings() const noexcept
{
    ReverbStage::Settings r;
    r.mix = snapshot.reverbMix;
    r.size = snapshot.reverbSize;
    r.damp = snapshot.reverbDamp;
    r.type = std::clamp (snapshot.reverbType, 0, 5);
    r.mod = snapshot.reverbMod;
    r.clean = snapshot.clean;
    return r;
}

void FxRack::reverbStage (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    reverb.process (buffer.getWritePointer (0), channels > 1 ? buffer.getWritePointer (1) : nullptr, samples);
}

//==============================================================================
void FxRack::chorusStage (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (! isOn (snapshot.chorusMix))
        return;

    const int c2 = std::min (channels, 2);
    for (int ch = 0; ch < c2; ++ch)
        chorusDryBuffer.copyFrom (ch, 0, buffer, ch, 0, samples);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) c2, (size_t) samples);
    chorus.process (juce::dsp::ProcessContextReplacing<float> (block));

    const float m = snapshot.chorusMix;
    for (int ch = 0; ch < c2; ++ch)
    {
        float* out = buffer.getWritePointer (ch);
        const float* dry = chorusDryBuffer.getReadPointer (ch);
        for (int i = 0; i < samples; ++i)
            out[i] = m * out[i] + (1.0f - m) * dry[i];
    }
}

void FxRack::widthStage (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (channels < 2)
        return;

    const float w = 1.6f * snapshot.width;
    const bool stableColoured = cleanMix == 0.0f && ! snapshot.clean;
    if (w == 1.0f && ! stableColoured)
        return;

    float* l = buffer.getWritePointer (0);
    float* r = buffer.getWritePointer (1);
    for (int i = 0; i < samples; ++i)
    {
        const float mid = 0.5f * (l[i] + r[i]);
        const float side = 0.5f * (l[i] - r[i]) * w;
        l[i] = mid + side;
        r[i] = mid - side;
    }
}

void FxRack::mixStage (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    const int c2 = std::min (channels, 2);
    const float target = snapshot.clean ? 1.0f : 0.0f;
    const float wet = snapshot.wet;

    if (cleanMix == target)
    {
        // At rest: constant gains of the coloured law (0.45 of the dry stays under the effects)
        // or of the clean law (a true dry/wet blend).
        const float dryGain = target == 0.0f ? 1.0f - 0.55f * wet : 1.0f - wet;
        for (int ch = 0; ch < c2; ++ch)
        {
            float* out = buffer.getWritePointer (ch);
            const float* dry = dryBuffer.getReadPointer (ch);
            for (int i = 0; i < samples; ++i)
                out[i] = out[i] * wet + dry[i] * dryGain;
        }
        return;
    }

    const float coloured = 1.0f - 0.55f * wet;
    const float swing = 0.45f * wet;
    const bool rising = target > cleanMix;
    for (int ch = 0; ch < c2; ++ch)
    {
        float* out = buffer.getWritePointer (ch);
        const float* dry = dryBuffer.getReadPointer (ch);
        for (int i = 0; i < samples; ++i)
        {
            const float step = (float) (i + 1) * cleanStep;
            const float r = rising ? std::min (cleanMix + step, target) : std::max (cleanMix - step, target);
            out[i] = out[i] * wet + dry[i] * (coloured - swing * r);
        }
    }

    const float step = (float) samples * cleanStep;
    cleanMix = rising ? std::min (cleanMix + step, target) : std::max (cleanMix - step, target);
}

//==============================================================================
void FxRack::snapHall()
{
    reverb.snapHall();
}

//==============================================================================
void FxRack::reset()
{
    chorus.reset();
    mainDelayLine.reset();
    // Classic reverb and both rooms cleared, modulation and size/damping snapped; ends with snapHall().
    reverb.reset();
    cleanMix = snapshot.clean ? 1.0f : 0.0f;
    snapPending = true;
    delayCurrent = delayTarget;
    pingLine.reset();
    delayActive = false;
    delayFadePos = delayFadeLength;
    // Tone filters and saturators cleared; a running quality fade ends at once, at the queued
    // quality when there is one.
    colour.reset();
}
