#include "effects/FxRack.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int qualityEco = 0;

bool isOn (float mix) noexcept { return mix > 0.0001f; }
} // namespace

FxRack::FxRack() = default;

double FxRack::syncBeats (float choiceIndex) noexcept
{
    static constexpr double beats[19] = { 0.0,     8.0,       4.0,       2.0,       1.0,       0.5,   0.25,
                                          0.125,   0.0625,    3.0,       1.5,       0.75,      0.375, 0.1875,
                                          8.0 / 3, 4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };
    if (! std::isfinite (choiceIndex) || choiceIndex < 0.0f || choiceIndex >= 19.0f)
        return 0.0;
    return beats[(int) choiceIndex];
}

//==============================================================================
void FxRack::prepare (double hostSampleRate, int maximumBlockSize, int quality)
{
    sampleRate = std::max (hostSampleRate, 1.0);
    oversampledQuality = quality != qualityEco;
    maxSub = std::min (std::max (2 * maximumBlockSize, 4096), 8192);

    const juce::dsp::ProcessSpec stereoSpec { sampleRate, (juce::uint32) maxSub, 2 };
    const juce::dsp::ProcessSpec monoSpec { sampleRate, (juce::uint32) maxSub, 1 };

    // Fully wet: the rack blends the chorus itself. Set before preparing too, so that the chorus's
    // own dry/wet gains start at full wet instead of gliding there from the default.
    chorus.reset();
    chorus.setMix (1.0f);
    chorus.prepare (stereoSpec);
    chorus.setMix (1.0f);

    // Delay lines: a little over the 4 s longest time, so every tap fits.
    const int maxDelay = (int) (4.1 * sampleRate) + 4;
    mainDelayLine.reset();
    mainDelayLine.prepare (stereoSpec);
    mainDelayLine.setMaximumDelayInSamples (maxDelay);
    pingLine.reset();
    pingLine.prepare (monoSpec);
    pingLine.setMaximumDelayInSamples (maxDelay);
    delayFadeLength = std::max (1, (int) std::lround (0.03 * sampleRate));
    delayActive = false;
    delayFadePos = delayFadeLength;

    reverb.prepare (sampleRate, maxSub);

    // Tone filters: plain form at the host rate, matched form with the rate's tone table.
    const auto toneTable = Corvelle::RateMatch::toneTable (sampleRate);
    for (auto& set : toneSets)
    {
        for (auto* f : { &set.highPass, &set.colourLowPass, &set.cleanLowPass })
        {
            f->plain.reset();
            f->plain.prepare (stereoSpec);
        }
        set.highPass.plain.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        set.highPass.plain.setCutoffFrequency (160.0f);
        set.colourLowPass.plain.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        set.colourLowPass.plain.setCutoffFrequency (8000.0f);
        set.cleanLowPass.plain.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        set.cleanLowPass.plain.setCutoffFrequency (8000.0f);

        for (auto* f : { &set.highPass, &set.colourLowPass, &set.cleanLowPass })
        {
            f->matched.setTable (toneTable);
            f->matched.clearState();
        }
    }

    cleanMix = snapshot.clean ? 1.0f : 0.0f;
    snapPending = true;
    cleanStep = (float) (1.0 / (0.02 * sampleRate));

    dryBuffer.setSize (2, maxSub, false, true, true);
    chorusDryBuffer.setSize (2, maxSub, false, true, true);

    // SATURATORS: both saturators are prepared (STANDARD, then STUDIO) once the colour stage joins.
    resetSaturators();
    rackQuality = previousQuality = quality;
    qualityFadePos = qualityFadeLength = 0;
    pendingQuality = -1;
    splitFadeUsed = false;
    resetSaturators();
}

int FxRack::latencySamples() const noexcept
{
    // SATURATORS: the STANDARD saturator's common latency once the colour stage joins.
    return 0;
}

//==============================================================================
void FxRack::updateParameters()
{
    const bool snap = snapPending;
    if (snapPending)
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

    updateToneCutoffs();
    updateDelaySettings (snap);
}

void FxRack::updateToneCutoffs()
{
    const float tone = snapshot.tone;
    const float hp = -140.0f * tone + 220.0f;
    const float lp = 13500.0f * tone + 4500.0f;
    const float lpPlain = std::min (0.49f * (float) sampleRate, lp);

    for (auto& set : toneSets)
    {
        set.highPass.plain.setCutoffFrequency (hp);
        set.colourLowPass.plain.setCutoffFrequency (lpPlain);
        set.cleanLowPass.plain.setCutoffFrequency (lpPlain);
    }

    const bool matched = oversampledQuality && std::abs (sampleRate - 48000.0) > 0.5;
    if (matched)
    {
        for (auto& set : toneSets)
        {
            set.highPass.matched.set (hp, true);
            set.colourLowPass.matched.set (lp, false);
            set.cleanLowPass.matched.set (lp, false);
        }
        if (! toneMatched)
            for (auto& set : toneSets)
                for (auto* f : { &set.highPass, &set.colourLowPass, &set.cleanLowPass })
                    f->matched.clearState();
        toneMatched = true;
    }
    else
    {
        toneMatched = false;
    }
}

//==============================================================================
void FxRack::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* second)
{
    const int total = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    if (total <= maxSub || channels <= 0)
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
    const int c2 = std::min (channels, 2);

    for (int ch = 0; ch < c2; ++ch)
        dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    colourStage (buffer, second, channels, n);
    chorusStage (buffer, channels, n);
    delayStage (buffer, channels, n);
    reverbStage (buffer, channels, n);
    widthStage (buffer, channels, n);
    mixStage (buffer, channels, n);
    finishQualityFade (n);
}

void FxRack::colourStage (juce::AudioBuffer<float>&, const juce::AudioBuffer<float>*, int, int)
{
    // COLOUR STAGE: drive, fold and tone on the ECO, oversampled and split-fade paths run here once
    // the colour stage joins the rack. Until then the signal passes uncoloured and the dry copy made
    // above stands.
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
void FxRack::finishQualityFade (int samples)
{
    if (qualityFadePos >= qualityFadeLength)
        return;

    qualityFadePos += samples;
    if (qualityFadePos < qualityFadeLength)
        return;

    qualityFadePos = qualityFadeLength = 0;
    previousQuality = rackQuality;
    if (splitFadeUsed)
    {
        copyToneState (true);
        splitFadeUsed = false;
    }
    if (pendingQuality >= 0 && pendingQuality != rackQuality)
        beginLevelFade (pendingQuality);
    pendingQuality = -1;
}

void FxRack::beginLevelFade (int quality)
{
    // SATURATORS: the target quality's saturator is cleared here (STANDARD and STUDIO) once the
    // colour stage joins the rack.
    const int length = (int) std::lround (0.03 * sampleRate);
    qualityFadeLength = length < 2 ? 1 : length;
    previousQuality = rackQuality;
    rackQuality = quality;
    pendingQuality = -1;
    qualityFadePos = 0;
    copyToneState (false);
    splitFadeUsed = false;
    ++qualityFadeCount;
}

void FxRack::resetSaturators()
{
    // SATURATORS: clears both saturators and their colour modes once the colour stage joins.
}

void FxRack::snapHall()
{
    reverb.snapHall();
}

//==============================================================================
float FxRack::toneStageSample (bool useFadeSet, int channel, bool cleanOff, bool cleanOn, bool toneOn,
                               float coloured, float clean, float mix) noexcept
{
    auto& set = toneSets[useFadeSet ? 1 : 0];
    const bool m = toneMatched;

    if (cleanOff)
    {
        const float u = set.colourLowPass.process (channel, set.highPass.process (channel, coloured, m), m);
        set.cleanLowPass.process (channel, coloured, m); // kept current for a later switch
        return u;
    }

    const float filtered = set.cleanLowPass.process (channel, clean, m);
    const float c = toneOn ? filtered : clean;

    if (cleanOn)
    {
        set.colourLowPass.process (channel, set.highPass.process (channel, c, m), m);
        return c;
    }

    const float u = set.colourLowPass.process (channel, set.highPass.process (channel, coloured, m), m);
    return u + (c - u) * mix;
}

void FxRack::copyToneState (bool toMainSet)
{
    auto& from = toneSets[toMainSet ? 1 : 0];
    auto& to = toneSets[toMainSet ? 0 : 1];

    // Same-sized state vectors: these copies reuse the existing storage.
    to.highPass.plain = from.highPass.plain;
    to.colourLowPass.plain = from.colourLowPass.plain;
    to.cleanLowPass.plain = from.cleanLowPass.plain;

    to.highPass.matched.copyStateFrom (from.highPass.matched);
    to.colourLowPass.matched.copyStateFrom (from.colourLowPass.matched);
    to.cleanLowPass.matched.copyStateFrom (from.cleanLowPass.matched);
}

void FxRack::clearToneState()
{
    for (auto& set : toneSets)
        for (auto* f : { &set.highPass, &set.colourLowPass, &set.cleanLowPass })
        {
            f->plain.reset();
            f->matched.clearState();
        }
}

//==============================================================================
void FxRack::reset()
{
    chorus.reset();
    mainDelayLine.reset();
    // Classic reverb and both rooms cleared, modulation and size/damping snapped; ends with snapHall().
    reverb.reset();
    clearToneState();
    splitFadeUsed = false;
    cleanMix = snapshot.clean ? 1.0f : 0.0f;
    snapPending = true;
    delayCurrent = delayTarget;
    pingLine.reset();
    delayActive = false;
    delayFadePos = delayFadeLength;
    resetSaturators();

    if (qualityFadePos < qualityFadeLength)
    {
        if (pendingQuality >= 0)
            rackQuality = pendingQuality;
        previousQuality = rackQuality;
        qualityFadePos = qualityFadeLength = 0;
        pendingQuality = -1;
    }
}
