#pragma once

namespace Corvelle
{
// Linear ADSR stepped once per call of step(). The processor writes the times and the sustain
// level, then calls recalculateRates(); the voice starts and releases it.
struct Envelope
{
    enum Stage : int
    {
        idle = 0,
        attackStage = 1,
        decayStage = 2,
        sustainStage = 3,
        releaseStage = 4
    };

    int stage = idle;
    float attack = 0.01f;   // seconds
    float decay = 0.15f;    // seconds
    float sustain = 0.8f;   // level 0..1
    float release = 0.35f;  // seconds
    double sampleRate = 44100.0; // steps per second
    float level = 0.0f;
    float attackRate = -1.0f;  // level change per step; -1 when the time is 0 or less
    float decayRate = -1.0f;
    float releaseRate = -1.0f;
    float releaseLevel = 0.0f;
    // Release keeps the slope from the level at which it began (oversampled paths); when clear the
    // release slope is recomputed from the sustain level, as the ECO engine always did.
    bool releaseFromLevel = false;

    // Advances one step and returns the new value (inline: the voice steps two per sample).
    inline float step() noexcept;

    // The next n steps into out, exactly as n calls of step() give them; a stage runs in a loop
    // of its own, and a held or idle stage fills the rest at once.
    void stepBlock (float* out, int n) noexcept;

    // Recomputes the three rates from the times, the sustain level and sampleRate, and settles
    // the stage when a rate has become unusable.
    void recalculateRates() noexcept;

    // Note-on: attack from the current level, or straight to decay/sustain for zero times.
    void noteOn() noexcept;

    // Note-off: release from the current level; a zero release time silences at once.
    void noteOff() noexcept;

    // Silent and idle.
    void stop() noexcept
    {
        level = 0.0f;
        stage = idle;
    }

    bool isIdle() const noexcept { return stage == idle; }
};

inline float Envelope::step() noexcept
{
    switch (stage)
    {
        case idle:
            return 0.0f;

        case attackStage:
            level += attackRate;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = decayRate > 0.0f ? decayStage : sustainStage;
            }
            return level;

        case decayStage:
            level -= decayRate;
            if (level <= sustain)
            {
                level = sustain;
                stage = sustainStage;
            }
            return level;

        case sustainStage:
            level = sustain;
            return level;

        case releaseStage:
            level -= releaseRate;
            if (level <= 0.0f)
            {
                level = 0.0f;
                stage = idle;
            }
            return level;

        default:
            return level;
    }
}
} // namespace Corvelle
