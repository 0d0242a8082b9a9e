/*
 * Colours a sub-block in two steps, a drive and fold curve followed by tone filters, and blends in
 * a clean path by a per-sample mix. The curve runs on the host-rate samples or inside one of two
 * saturators, which then also supply the dry signal. A quality change runs the old and new paths
 * side by side, weighted by a fade position that process only reads; finishSubBlock has to follow
 * with the same sample count to move it. The main filter set carries the sound, and the second set
 * joins only for the new path of a split fade.
 */
#include "effects/ColourStage.h"

#include "engine/Fades.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int eco = 0;

// Qualities 1 and 2 own saturators[q - 1], so this test also guards that index.
bool isOversampled (int q) noexcept
{
    return q == 1 || q == 2;
}

// Clean mix at sample i of the sub-block: a linear ramp towards the target that continues the
// rack's per-sample steps across sub-blocks.
float cleanMixAt (float cleanMix, float step, float target, int i) noexcept
{
    // Sample 0 is already one step on. From 0.2 with step 0.1 towards 1, samples 0 and 1 give 0.3
    // and 0.4, and the limit holds the mix at 1 from sample 7.
    const float d = (float) (i + 1) * step;
    return target > cleanMix ? std::min (cleanMix + d, target) : std::max (cleanMix - d, target);
}
} // namespace

// Only the plain filters have their type fixed here; the matched ones are told high-pass or
// low-pass with each cutoff in updateTone.
ColourStage::ColourStage()
{
    for (auto* set : { &mainTone, &fadeTone })
    {
        set->highPass.plain.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        set->colourLowPass.plain.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        set->cleanLowPass.plain.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    }
}

ColourStage::SatSetup ColourStage::makeSetup (const Settings& s, float cleanMix) noexcept
{
    SatSetup u;
    u.driveGain = 1.0f + 7.5f * s.drive;
    // Each gain is paired with one over its square root, so the level rises by less than the gain.
    // Drive 0.12 gives gain 1.9 and compensation about 0.73.
    u.driveComp = 1.0f / std::sqrt (u.driveGain);
    u.foldGain = 1.0f + 4.0f * s.fold;
    u.foldComp = 1.0f / std::sqrt (u.foldGain);
    u.driveOn = s.drive > 0.0f;
    u.foldOn = s.fold > 0.0001f;
    u.toneOn = s.tone < 0.999f;

    // The two curves differ only in their first flag: it is set for the coloured path even at
    // drive 0, and for the clean path only when drive is above 0.
    u.colouredCurve = { true, u.driveGain, u.driveComp, u.foldOn, u.foldGain, u.foldComp };
    u.cleanCurve = { u.driveOn, u.driveGain, u.driveComp, u.foldOn, u.foldGain, u.foldComp };

    // The comparisons are exact, so a mix of 0.999 with clean on still counts as moving and both
    // paths are computed. Only a ramp that has fully arrived drops back to one path.
    u.cleanOff = ! s.clean && cleanMix == 0.0f;
    u.cleanOn = s.clean && cleanMix == 1.0f;
    u.mode = u.cleanOff ? 0 : (u.cleanOn ? 1 : 2);
    u.wantColoured = u.mode != 1;
    u.wantClean = u.mode != 0;
    return u;
}

//==============================================================================
void ColourStage::prepare (double rate, int maxSubBlock, int qualityInEffect)
{
    sampleRate = std::max (rate, 1.0);

    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) std::max (maxSubBlock, 1), 2 };
    // Keeps the plain filters' cutoffs below half the sample rate: at 16 kHz the 8000 Hz low-pass
    // is held to 7840 Hz.
    const float nyquistGuard = 0.49f * (float) sampleRate;
    const auto table = Corvelle::RateMatch::toneTable (sampleRate);
    for (auto* set : { &mainTone, &fadeTone })
    {
        for (auto* f : set->all())
        {
            f->plain.prepare (processSpec);
            f->plain.reset();
            // The matched form gets only its table here and its cutoffs from updateTone, which
            // therefore belongs between prepare and the first process.
            f->matched.setTable (table);
            f->matched.clearState();
        }
        set->highPass.plain.setCutoffFrequency (std::min (160.0f, nyquistGuard));
        set->colourLowPass.plain.setCutoffFrequency (std::min (8000.0f, nyquistGuard));
        set->cleanLowPass.plain.setCutoffFrequency (std::min (8000.0f, nyquistGuard));
    }

    saturators[0].prepare (sampleRate, 1);
    saturators[1].prepare (sampleRate, 2);
    resetSaturators();

    rackQuality = previousQuality = qualityInEffect;
    toneMatched = formMatched (rackQuality);
    qualityFadePos = qualityFadeLength = 0;
    pendingQuality = -1;
    splitFadeUsed = false;
    resetSaturators();
}

void ColourStage::updateTone (float tone)
{
    const float hp = -140.0f * tone + 220.0f;
    const float lp = 13500.0f * tone + 4500.0f;
    // At tone 1 the low-pass asks for 18000 Hz, which a 32 kHz rate limits to 15680 Hz in the
    // plain form; the matched form is given the full value. Both sets are updated so that either
    // can carry a path of a fade.
    const float lpPlain = std::min (0.49f * (float) sampleRate, lp);

    for (auto* set : { &mainTone, &fadeTone })
    {
        set->highPass.plain.setCutoffFrequency (hp);
        set->colourLowPass.plain.setCutoffFrequency (lpPlain);
        set->cleanLowPass.plain.setCutoffFrequency (lpPlain);
        if (rateMatchable())
        {
            set->highPass.matched.set (hp, true);
            set->colourLowPass.matched.set (lp, false);
            set->cleanLowPass.matched.set (lp, false);
        }
    }
}

bool ColourStage::rateMatchable() const noexcept
{
    // The half-hertz tolerance treats a rate such as 48000.2 as the reference itself, where the
    // plain form serves every quality.
    return std::abs (sampleRate - 48000.0) > 0.5;
}

bool ColourStage::formMatched (int q) const noexcept
{
    return isOversampled (q) && rateMatchable();
}

// A tone form that comes into use starts from rest, not from state it kept from long ago.
void ColourStage::clearForm (bool matched) noexcept
{
    for (auto* set : { &mainTone, &fadeTone })
        for (auto* f : set->all())
            f->clear (matched);
}

//==============================================================================
float ColourStage::toneStage (bool useFadeSet, bool matched, int ch, const SatSetup& setup, float coloured,
                              float clean, float mix) noexcept
{
    auto& set = useFadeSet ? fadeTone : mainTone;
    // With only the coloured path wanted, the clean argument may be zero or left over from
    // earlier, so the clean low-pass is fed the coloured sample. The clean-only branch below does
    // the reverse.
    if (setup.cleanOff)
    {
        const float u = set.colourLowPass.process (ch, set.highPass.process (ch, coloured, matched), matched);
        set.cleanLowPass.process (ch, coloured, matched); // kept current for a later switch
        return u;
    }

    const float filtered = set.cleanLowPass.process (ch, clean, matched);
    const float c = setup.toneOn ? filtered : clean;
    if (setup.cleanOn)
    {
        set.colourLowPass.process (ch, set.highPass.process (ch, c, matched), matched);
        return c;
    }
    const float u = set.colourLowPass.process (ch, set.highPass.process (ch, coloured, matched), matched);
    // A mix of 0 gives the coloured sample and 1 the clean one: with u 0.2, c 0.6 and mix 0.25 the
    // result is 0.3.
    return u + (c - u) * mix;
}

// Fills only the outputs the mode asks for, plus dry; the others keep old samples and must not be
// read. The arrays in out hold one chunk, so n may be at most 256.
void ColourStage::levelSignals (const SatSetup& setup, int quality, int ch, const float* in, int n,
                                Levels& out) noexcept
{
    if (! isOversampled (quality))
    {
        if (setup.wantColoured)
            for (int i = 0; i < n; ++i)
                out.coloured[i] = setup.colouredCurve.apply (in[i]);
        if (setup.wantClean)
            for (int i = 0; i < n; ++i)
                out.clean[i] = setup.cleanCurve.apply (in[i]);
        std::memcpy (out.dry, in, sizeof (float) * (size_t) n);
        return;
    }

    auto& sat = saturators[quality - 1];
    // The last argument numbers the output that runs, 0 for coloured and 1 for clean, the same
    // numbering syncModes uses to carry state across.
    if (setup.mode == 0)
        sat.run (ch, in, out.coloured, out.dry, n, setup.colouredCurve, setup.colouredCurve, 0);
    else if (setup.mode == 1)
        sat.run (ch, in, out.clean, out.dry, n, setup.cleanCurve, setup.cleanCurve, 1);
    else
        sat.runBoth (ch, in, out.coloured, out.clean, out.dry, n, setup.colouredCurve, setup.cleanCurve);
}

// An output that starts being computed continues from the state of the one that was running.
void ColourStage::syncModes (int quality, int mode) noexcept
{
    if (! isOversampled (quality))
        return;
    int& previous = saturatorMode[quality - 1];
    auto& sat = saturators[quality - 1];
    // Nothing is carried over after a reset (-1), when the mode is unchanged, or from mode 2,
    // where both outputs were already running. Going from 0 to 2 hands the state of output 0 to
    // output 1.
    if (previous != -1 && previous != mode && previous != 2)
    {
        if (mode == 2)
            sat.copyOutputState (previous, 1 - previous);
        else
            sat.copyOutputState (previous, mode);
    }
    previous = mode;
}

float ColourStage::fadeWeight (int t) const noexcept
{
    // The position moves only after the sub-block, so a fade can end inside one. With length 1440,
    // position 1400 and 128 samples, those from index 40 on are entirely the new quality.
    if (t >= qualityFadeLength)
        return 1.0f;
    return Corvelle::fadeInWeight (t + 1, qualityFadeLength);
}

//==============================================================================
void ColourStage::process (float* const* io, int numChannels, int n, const float* const* side, int sideChannels,
                           int sideSamples, float* const* dry, bool inputSilent, const Settings& settings,
                           float cleanMix, float cleanStep) noexcept
{
    const int nCh = std::min (numChannels, 2);
    if (nCh <= 0 || n <= 0)
        return;

    // The input has to be saved before the colouring overwrites io. ECO keeps this copy, while the
    // other paths replace it with their own dry signal.
    for (int ch = 0; ch < nCh; ++ch)
    {
        if (inputSilent)
            std::fill (dry[ch], dry[ch] + n, 0.0f);
        else
            std::memcpy (dry[ch], io[ch], sizeof (float) * (size_t) n);
    }

    const SatSetup setup = makeSetup (settings, cleanMix);
    const float target = settings.clean ? 1.0f : 0.0f;
    const bool fading = isFading();
    const bool ramping = ! setup.cleanOff && ! setup.cleanOn;
    // The 0 returned at rest is a filler: toneStage reads the mix only while both paths are in
    // use.
    auto mixAt = [&] (int i) { return ramping ? cleanMixAt (cleanMix, cleanStep, target, i) : 0.0f; };
    // Each path's tone filters run in the form of its quality; a fade between ECO and an
    // oversampled quality away from 48 kHz fades between the two forms as well.
    const bool newForm = formMatched (rackQuality);
    const bool oldForm = fading ? formMatched (previousQuality) : newForm;

    // (a) Split fade: the old quality's render in io, the new one's in side.
    if (side != nullptr && fading && sideChannels >= nCh && sideSamples >= n)
    {
        // Both saturators are brought to the current mode once, before any channel is processed;
        // inside the channel loop the second channel would find the mode already recorded.
        syncModes (rackQuality, setup.mode);
        syncModes (previousQuality, setup.mode);
        splitFadeUsed = true;
        for (int ch = 0; ch < nCh; ++ch)
        {
            for (int off = 0; off < n; off += chunk)
            {
                const int len = std::min (chunk, n - off);
                levelSignals (setup, previousQuality, ch, io[ch] + off, len, oldLevels);
                levelSignals (setup, rackQuality, ch, side[ch] + off, len, newLevels);
                for (int k = 0; k < len; ++k)
                {
                    const float w = fadeWeight (qualityFadePos + off + k);
                    const float m = mixAt (off + k);
                    // The two renders are different signals, so each needs its own filter history:
                    // old in the main set, new in the fade set. They are blended only after
                    // filtering, and dry with the same weight to stay in step.
                    const float a = toneStage (false, oldForm, ch, setup, oldLevels.coloured[k], oldLevels.clean[k], m);
                    const float b = toneStage (true, newForm, ch, setup, newLevels.coloured[k], newLevels.clean[k], m);
                    io[ch][off + k] = w * b + (1.0f - w) * a;
                    dry[ch][off + k] = w * newLevels.dry[k] + (1.0f - w) * oldLevels.dry[k];
                }
            }
        }
        return;
    }

    // (b) ECO at rest: host-rate curves in place; dry stays the plain copy.
    if (rackQuality == eco && ! fading)
    {
        for (int ch = 0; ch < nCh; ++ch)
        {
            float* x = io[ch];
            if (setup.cleanOff)
            {
                for (int i = 0; i < n; ++i)
                    x[i] = toneStage (false, false, ch, setup, setup.colouredCurve.apply (x[i]), 0.0f, 0.0f);
            }
            else if (setup.cleanOn)
            {
                for (int i = 0; i < n; ++i)
                    x[i] = toneStage (false, false, ch, setup, 0.0f, setup.cleanCurve.apply (x[i]), 0.0f);
            }
            else
            {
                // Both curves read the same input sample, since x[i] is overwritten only after
                // toneStage returns.
                for (int i = 0; i < n; ++i)
                    x[i] = toneStage (false, false, ch, setup, setup.colouredCurve.apply (x[i]),
                                      setup.cleanCurve.apply (x[i]), mixAt (i));
            }
        }
        return;
    }

    // (c) Chunked: STANDARD and STUDIO, and every fade without a usable side buffer.
    syncModes (rackQuality, setup.mode);
    if (fading)
        syncModes (previousQuality, setup.mode);
    for (int ch = 0; ch < nCh; ++ch)
    {
        // The level buffers hold 256 samples, so 600 are handled as 256, 256 and 88. The fade and
        // mix positions add off to continue smoothly across the pieces.
        for (int off = 0; off < n; off += chunk)
        {
            const int len = std::min (chunk, n - off);
            float* x = io[ch] + off;
            levelSignals (setup, rackQuality, ch, x, len, newLevels);
            if (fading)
            {
                // Both qualities read the same input here, so this has to come before the loop
                // that writes x.
                levelSignals (setup, previousQuality, ch, x, len, oldLevels);
                for (int k = 0; k < len; ++k)
                {
                    const float w = fadeWeight (qualityFadePos + off + k);
                    // Blending before the tone filters lets one filter pass serve both qualities
                    // when they share a form. Signals the mode did not fill are skipped.
                    if (setup.wantColoured)
                        newLevels.coloured[k] = w * newLevels.coloured[k] + (1.0f - w) * oldLevels.coloured[k];
                    if (! setup.cleanOff)
                        newLevels.clean[k] = w * newLevels.clean[k] + (1.0f - w) * oldLevels.clean[k];
                    newLevels.dry[k] = w * newLevels.dry[k] + (1.0f - w) * oldLevels.dry[k];
                }
            }
            for (int k = 0; k < len; ++k)
            {
                dry[ch][off + k] = newLevels.dry[k];
                const float m = mixAt (off + k);
                const float b = toneStage (false, newForm, ch, setup, newLevels.coloured[k], newLevels.clean[k], m);
                // This also holds whenever no fade runs. If the forms differ, both filter the same
                // blended sample within the main set, each on its own state, and the outputs are
                // cross-faded.
                if (oldForm == newForm)
                {
                    x[k] = b;
                    continue;
                }
                const float a = toneStage (false, oldForm, ch, setup, newLevels.coloured[k], newLevels.clean[k], m);
                const float w = fadeWeight (qualityFadePos + off + k);
                x[k] = w * b + (1.0f - w) * a;
            }
        }
    }
}

void ColourStage::finishSubBlock (int n) noexcept
{
    if (! isFading() || n <= 0)
        return;
    // Samples beyond the end are not carried over: a queued fade starts at position 0 with the
    // next sub-block.
    qualityFadePos += n;
    if (qualityFadePos < qualityFadeLength)
        return;

    qualityFadePos = qualityFadeLength = 0;
    previousQuality = rackQuality;
    toneMatched = formMatched (rackQuality);
    // After a split fade the surviving path's filter history sits in the fade set. It moves to the
    // main set, which processing at rest uses, or the sound would jump back to the old path's
    // state.
    if (splitFadeUsed)
    {
        copyToneState (true);
        splitFadeUsed = false;
    }
    const int queued = pendingQuality;
    pendingQuality = -1;
    if (queued >= 0 && queued != rackQuality)
        beginLevelFade (queued);
}

//==============================================================================
void ColourStage::switchQualityNow (int q) noexcept
{
    // Compared before rackQuality is overwritten. At 44.1 kHz, going from 0 to 1 clears the
    // matched form, while 1 to 2 stays in that form and keeps its state.
    if (formMatched (q) != formMatched (rackQuality))
        clearForm (formMatched (q));
    toneMatched = formMatched (q);
    rackQuality = previousQuality = q;
    qualityFadeLength = qualityFadePos = 0;
    pendingQuality = -1;
    resetSaturators();
}

void ColourStage::requestQuality (int q) noexcept
{
    // Only the latest request is kept. During a fade from 0 to 1, asking for 2 queues it, and
    // asking for 1 afterwards empties the queue.
    if (isFading())
        pendingQuality = q == rackQuality ? -1 : q;
    else if (q != rackQuality)
        beginLevelFade (q);
}

void ColourStage::beginLevelFade (int q) noexcept
{
    // The incoming saturator starts from rest, and mode -1 stops syncModes from copying output
    // state into it. The outgoing one is left alone because it still sounds during the fade.
    if (isOversampled (q))
    {
        saturators[q - 1].reset();
        saturatorMode[q - 1] = -1;
    }
    const long len = std::lround (0.03 * sampleRate);
    // At 44.1 kHz the fade lasts 1323 samples. The minimum of 1 keeps isFading true, so
    // finishSubBlock can still complete the change.
    qualityFadeLength = len < 2 ? 1 : (int) len;
    previousQuality = rackQuality;
    rackQuality = q;
    pendingQuality = -1;
    qualityFadePos = 0;
    // The fade set takes over the running filter state so a split fade's new path starts without a
    // jump. Clearing has to come after this copy, which would otherwise bring old state back into
    // the new form.
    copyToneState (false);
    if (formMatched (q) != formMatched (previousQuality))
        clearForm (formMatched (q));
    splitFadeUsed = false;
    ++qualityFadeCount;
}

void ColourStage::reset() noexcept
{
    for (auto* set : { &mainTone, &fadeTone })
        for (auto* f : set->all())
        {
            f->plain.reset();
            f->matched.clearState();
        }
    splitFadeUsed = false;
    resetSaturators();
    if (isFading())
    {
        // A queued quality takes effect directly: with 0 fading to 1 and 2 queued, the stage ends
        // up at 2. Without a queue it settles on the fade's target.
        if (pendingQuality >= 0)
            rackQuality = pendingQuality;
        previousQuality = rackQuality;
        qualityFadeLength = qualityFadePos = 0;
        pendingQuality = -1;
    }
    toneMatched = formMatched (rackQuality);
}

void ColourStage::resetSaturators() noexcept
{
    saturators[0].reset();
    saturators[1].reset();
    // With -1 no output counts as having run, so the next syncModes records the mode without
    // copying cleared state.
    saturatorMode[0] = saturatorMode[1] = -1;
}

void ColourStage::copyToneState (bool toMainSet) noexcept
{
    auto& from = toMainSet ? fadeTone : mainTone;
    auto& to = toMainSet ? mainTone : fadeTone;
    // Filters are paired by their place in all(), so both sets must list their roles in the same
    // order.
    const auto src = from.all();
    const auto dst = to.all();
    for (size_t r = 0; r < src.size(); ++r)
    {
        // Same-sized state vectors: the copy reuses the existing storage.
        dst[r]->plain = src[r]->plain;
        dst[r]->matched.copyStateFrom (src[r]->matched);
    }
}
