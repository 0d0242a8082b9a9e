/*
 * Turns the envelope's times into per-step slopes and moves the stage on note events, time changes
 * and block rendering. A rate of zero or less marks a ramp that cannot run, and noteOn() skips
 * such stages. The rates must therefore be current before a note starts.
 */
#include "engine/Envelope.h"

#include <algorithm>

namespace Corvelle
{
void Envelope::recalculateRates() noexcept
{
    const double sr = sampleRate;

    attackRate = attack > 0.0f ? (float) (1.0 / ((double) attack * sr)) : -1.0f;
    // Falls from 1 to sustain: 0.8 over 0.15 s at 44100 steps per second gives 0.2 / 6615, about
    // 0.00003 a step.
    decayRate = decay > 0.0f ? (float) ((1.0 - (double) sustain) / ((double) decay * sr)) : -1.0f;

    const float fromLevel = (releaseFromLevel && stage == releaseStage) ? releaseLevel : sustain;
    releaseRate = release > 0.0f ? (float) ((double) fromLevel / ((double) release * sr)) : -1.0f;

    // With no positive slope the level would never reach 0, so the release ends here.
    if (stage == releaseStage && releaseRate <= 0.0f)
    {
        level = 0.0f;
        stage = idle;
    }
    else if (stage == decayStage && (decayRate <= 0.0f || sustain >= level))
    {
        stage = sustainStage;
    }
    else if (stage == attackStage && attackRate <= 0.0f)
    {
        stage = decayRate > 0.0f ? decayStage : sustainStage;
    }
}

void Envelope::stepBlock (float* out, int n) noexcept
{
    int s = 0;
    while (s < n)
    {
        switch (stage)
        {
            case idle:
                std::fill (out + s, out + n, 0.0f);
                return;

            case sustainStage:
                level = sustain;
                std::fill (out + s, out + n, level);
                return;

            case attackStage:
                // step() changes stage when the ramp ends; the outer loop then continues from the
                // new stage.
                while (s < n && stage == attackStage)
                    out[s++] = step();
                break;

            case decayStage:
                while (s < n && stage == decayStage)
                    out[s++] = step();
                break;

            case releaseStage:
                while (s < n && stage == releaseStage)
                    out[s++] = step();
                break;

            default:
                out[s++] = step();
                break;
        }
    }
}

void Envelope::noteOn() noexcept
{
    if (attackRate > 0.0f)
    {
        stage = attackStage;
    }
    else if (decayRate > 0.0f)
    {
        level = 1.0f;
        stage = decayStage;
    }
    else
    {
        level = sustain;
        stage = sustainStage;
    }
}

void Envelope::noteOff() noexcept
{
    if (stage == idle)
        return;

    if (release > 0.0f)
    {
        releaseLevel = level;
        // Slopes from the present level, so the release lasts its full time even when the attack
        // was cut short.
        releaseRate = (float) ((double) level / ((double) release * sampleRate));
        stage = releaseStage;
    }
    else
    {
        level = 0.0f;
        stage = idle;
    }
}
} // namespace Corvelle
