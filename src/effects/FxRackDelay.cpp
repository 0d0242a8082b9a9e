// The rack's tempo-synced delay: stereo echoes with optional repeat time and centre echo, or ping-pong
// through a mono line. Time changes cross-fade old and new taps over 30 ms; the times never glide.
#include "effects/FxRack.h"


#include <algorithm>
#include <cmath>

namespace
{
// What a delay line feeds back while a time change cross-fades: with both tap sets in use their
// returns blend; a set that only fades in or out feeds back alone, scaled by its own weight.
inline void feedbackDuringFade (bool current, bool previous, float fromCurrent, float fromPrevious, float weight,
                                float previousWeight, float& source, float& gain) noexcept
{
    // With no fade running the weight is 1, so a settled tap set goes through the single-set case
    // at full feedback.
    if (current && previous)
    {
        // At weight 0.25 the source is three quarters old return and one quarter new. The weights
        // sum to one, so no further scaling is needed.
        source = fromPrevious + weight * (fromCurrent - fromPrevious);
        gain = 1.0f;
    }
    else if (current)
    {
        source = fromCurrent;
        gain = weight;
    }
    else
    {
        source = fromPrevious;
        gain = previousWeight;
    }
}
} // namespace

namespace
{
constexpr float invSqrt2 = 0.70710677f;

// std::max keeps its first argument when that is NaN, so a NaN passes through here and is caught
// by the finite check at the end of updateDelaySettings().
float atLeastOne (double t) noexcept { return std::max ((float) t, 1.0f); }
} // namespace

// Turns the snapshot into one tap set in samples, with long times halved to fit 4 s, inside the
// 4.1 s the lines are prepared for. The set goes to delayTarget; delayStage() cross-fades to it
// unless snap puts it in place at once.
void FxRack::updateDelaySettings (bool snap)
{
    const auto& s = snapshot;
    const double fs = sampleRate;

    // Free time runs linearly from 0.05 s to 1.5 s: a delayTime of 0.5 gives 0.775 s, or 37200
    // samples at 48 kHz.
    delayFreeSamples = (float) (std::clamp (0.05 + 1.45 * (double) s.delayTime, 0.05, 1.5) * fs);
    // The ceiling below 1 makes each pass round the loop quieter than the last, so echoes die away
    // even at full feedback.
    delayFeedbackGain = std::clamp (0.92f * s.delayFeedback, 0.0f, 0.92f);

    const double bpm = std::max (s.bpm, 1.0);
    // One beat at 120 bpm and 48 kHz is 60 / 120 * 48000 = 24000 samples.
    auto beat = [&] (double b) { return 60.0 * b / bpm * fs; };
    const double maxT = 4.0 * fs;

    const bool leftSynced = s.syncBeatsL > 0.0;
    double left = leftSynced ? (double) s.fineL * beat (s.syncBeatsL) : (double) (s.fineL * delayFreeSamples);

    DelayTaps t;
    if (s.pingPong)
    {
        // An Auto right side reuses the left time, fine factor included. With left at 24000
        // samples and fineR at 1 the period is 48000.
        const double base = (leftSynced && s.syncBeatsR > 0.0) ? beat (s.syncBeatsR) : left;
        double period = left + (double) s.fineR * base;
        // Halving both keeps the left echo's place within the period: 4 s and 8 s become 2 s and 4
        // s. The finite check ends the loop for infinity, which halving never brings under the
        // limit.
        while (period > maxT && std::isfinite (period))
        {
            left *= 0.5;
            period *= 0.5;
        }
        t = { true, atLeastOne (left), atLeastOne (period), atLeastOne (period), atLeastOne (period), 0.0f };
    }
    else if (leftSynced && s.repeatBeats > 0.0)
    {
        double right = (double) s.fineR * (s.syncBeatsR > 0.0 ? beat (s.syncBeatsR) : 2.0 / 3.0 * left);
        double repeat = (double) s.fineRepeat * beat (s.repeatBeats);
        // All three shrink together, even when just one is too long, so their rhythm against each
        // other survives.
        while (std::max ({ left, right, repeat }) > maxT && std::isfinite (left + right + repeat))
        {
            left *= 0.5;
            right *= 0.5;
            repeat *= 0.5;
        }
        // Tested for finiteness first because clamp would let a NaN through to the audio.
        const float c = std::isfinite (s.centre) ? std::clamp (s.centre, 0.0f, 1.0f) : 0.0f;
        t = { false, atLeastOne (left), atLeastOne (right), atLeastOne (repeat), atLeastOne (repeat), c };
    }
    else
    {
        // Left is shortened before right is derived, so an Auto right follows the shortened left,
        // while a synced right is halved by itself.
        while (left > maxT && std::isfinite (left))
            left *= 0.5;
        double right = leftSynced
                           ? (double) s.fineR * (s.syncBeatsR > 0.0 ? beat (s.syncBeatsR) : 2.0 / 3.0 * left)
                           : (double) (0.66f * (float) left * s.fineR);
        while (right > maxT && std::isfinite (right))
            right *= 0.5;
        t = { false, atLeastOne (left), atLeastOne (right), atLeastOne (left), atLeastOne (right), 0.0f };
    }

    // A time that is not finite (only from a tempo or fine factor that is not) falls back to one sample.
    for (float* v : { &t.timeL, &t.timeR, &t.repeatL, &t.repeatR })
        if (! std::isfinite (*v))
            *v = 1.0f;

    // The taps must be finite by now: a NaN compares unequal to itself, so delayStage() would see
    // a new change after every fade and never settle.
    delayTarget = t;
    if (snap)
    {
        delayCurrent = delayTarget;
        delayFadePos = delayFadeLength;
    }
}

void FxRack::idleFeedPingLine (const juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    const float* x0 = buffer.getReadPointer (0);
    const float* x1 = channels > 1 ? buffer.getReadPointer (1) : nullptr;
    for (int i = 0; i < samples; ++i)
    {
        // JUCE's pop moves the read position and push the write position, so each push needs
        // exactly one advancing pop or the taps drift. A negative delay leaves the line's set
        // delay as it is.
        pingLine.popSample (0, -1.0f, true);
        pingLine.pushSample (0, x1 != nullptr ? (x0[i] + x1[i]) * invSqrt2 : x0[i]);
    }
}

void FxRack::delayStage (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    // The negated test makes a NaN mix count as off too.
    if (! (snapshot.delayMix > 0.0001f))
    {
        delayCurrent = delayTarget;
        delayFadePos = delayFadeLength;
        // Cleared once on switching off, so that old echoes don't sound when the mix comes back
        // up.
        if (delayActive)
        {
            mainDelayLine.reset();
            pingLine.reset();
            delayActive = false;
        }
        return;
    }

    delayActive = true;
    // A target that changes during a fade waits here for its end. delayTarget holds a single set,
    // so only the latest change is played.
    if (delayFadePos >= delayFadeLength && delayCurrent != delayTarget)
    {
        delayPrevious = delayCurrent;
        delayCurrent = delayTarget;
        delayFadePos = 0;
    }

    const int c2 = std::min (channels, 2);
    const auto& cur = delayCurrent;
    const bool fastPath = delayFadePos >= delayFadeLength && ! cur.pingPong && cur.repeatL == cur.timeL
                          && cur.repeatR == cur.timeR && ! (cur.centre > 0.0f);
    if (fastPath)
    {
        // Keep the ping line filled so that switching to ping-pong finds the recent send.
        idleFeedPingLine (buffer, c2, samples);

        const float fb = delayFeedbackGain;
        const float m = snapshot.delayMix;
        for (int k = 0; k < c2; ++k)
        {
            const float time = k == 0 ? cur.timeL : cur.timeR;
            float* x = buffer.getWritePointer (k);
            for (int i = 0; i < samples; ++i)
            {
                const float y = mainDelayLine.popSample (k, time, true);
                // x[i] is still the dry input here. Mixing the echo in first would send the wet
                // signal round the loop as well.
                mainDelayLine.pushSample (k, x[i] + std::tanh (fb * y));
                x[i] += m * y;
            }
        }
        return;
    }

    delayGeneral (buffer, channels, samples);
    // delayGeneral() takes delayFadePos as the position of the block's first sample, so it moves
    // on only afterwards.
    delayFadePos = std::min (delayFadePos + samples, delayFadeLength);
}

// Handles ping-pong, separate repeat times, centre echo and fades. Both lines are written on every
// sample, whichever is heard, so a later switch finds recent input in the other one.
void FxRack::delayGeneral (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    const int c2 = std::min (channels, 2);
    const float fb = delayFeedbackGain;
    const float m = snapshot.delayMix;
    const DelayTaps cur = delayCurrent;
    const DelayTaps prev = delayPrevious;
    const float invLength = 1.0f / (float) delayFadeLength;

    float* out0 = buffer.getWritePointer (0);
    float* out1 = channels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int j = 0; j < samples; ++j)
    {
        const int p = delayFadePos + j;
        const bool fading = p < delayFadeLength;
        float o = 1.0f;
        if (fading)
        {
            const float t = (float) p * invLength;
            // Smoothstep weight with a flat start and end: a quarter of the way through, t = 0.25
            // gives 2.5 * 0.0625, about 0.156.
            o = (3.0f - 2.0f * t) * t * t;
        }
        const float po = 1.0f - o;

        const bool curStereo = ! cur.pingPong;
        const bool prevStereo = fading && ! prev.pingPong;
        const bool curPing = cur.pingPong;
        const bool prevPing = fading && prev.pingPong;

        const float x0 = out0[j];
        const float x1 = out1 != nullptr ? out1[j] : x0;
        const float send = out1 != nullptr ? (x0 + x1) * invSqrt2 : x0;

        float echo[2] = { 0.0f, 0.0f };
        float centre[2] = { 0.0f, 0.0f };

        // Main line
        if (! curStereo && ! prevStereo)
        {
            for (int k = 0; k < c2; ++k)
            {
                mainDelayLine.popSample (k, -1.0f, true);
                mainDelayLine.pushSample (k, k == 0 ? x0 : x1);
            }
        }
        else
        {
            for (int k = 0; k < c2; ++k)
            {
                const float xk = k == 0 ? x0 : x1;
                float rCur = 0.0f, rPrev = 0.0f;
                if (curStereo)
                {
                    const float time = k == 0 ? cur.timeL : cur.timeR;
                    const float rep = k == 0 ? cur.repeatL : cur.repeatR;
                    // Passing false reads without advancing, so several taps can be taken at the
                    // same instant. The one advancing pop follows after the last tap.
                    const float e = mainDelayLine.popSample (k, time, false);
                    rCur = rep == time ? e : mainDelayLine.popSample (k, rep, false);
                    echo[k] += o * e;
                    centre[k] += o * cur.centre * rCur;
                }
                if (prevStereo)
                {
                    const float time = k == 0 ? prev.timeL : prev.timeR;
                    const float rep = k == 0 ? prev.repeatL : prev.repeatR;
                    const float e = mainDelayLine.popSample (k, time, false);
                    rPrev = rep == time ? e : mainDelayLine.popSample (k, rep, false);
                    echo[k] += po * e;
                    centre[k] += po * prev.centre * rPrev;
                }
                float source, gain;
                feedbackDuringFade (curStereo, prevStereo, rCur, rPrev, o, po, source, gain);
                mainDelayLine.popSample (k, -1.0f, true);
                mainDelayLine.pushSample (k, xk + gain * std::tanh (fb * source));
            }
        }

        // Ping line
        if (! curPing && ! prevPing)
        {
            pingLine.popSample (0, -1.0f, true);
            pingLine.pushSample (0, send);
        }
        else
        {
            float cCur = 0.0f, cPrev = 0.0f;
            if (curPing)
            {
                const float a = pingLine.popSample (0, cur.timeL, false);
                cCur = pingLine.popSample (0, cur.repeatL, false);
                echo[0] += o * a;
                // The right echo is the left one after a single feedback pass, heard a full period
                // after the send.
                echo[1] += o * std::tanh (fb * cCur);
            }
            if (prevPing)
            {
                const float a = pingLine.popSample (0, prev.timeL, false);
                cPrev = pingLine.popSample (0, prev.repeatL, false);
                echo[0] += po * a;
                echo[1] += po * std::tanh (fb * cPrev);
            }
            float source, gain;
            feedbackDuringFade (curPing, prevPing, cCur, cPrev, o, po, source, gain);
            pingLine.popSample (0, -1.0f, true);
            // Two feedback passes per period, left to right and back to left. For quiet signals
            // with fb at 0.5 the echoes run 1 left, 0.5 right, 0.25 left.
            pingLine.pushSample (0, send + gain * std::tanh (fb * std::tanh (fb * source)));
        }

        if (out1 != nullptr)
        {
            out0[j] = x0 + m * echo[0] + centre[0];
            out1[j] = x1 + m * echo[1] + centre[1];
        }
        else
        {
            // Mono adds both sides so that the right ping-pong echoes are heard too; with stereo
            // taps echo[1] stays zero here.
            out0[j] = x0 + m * (echo[0] + echo[1]) + centre[0];
        }
    }
}
