#pragma once

// The voice's four-pole ladder in its two forms: the host-rate ladder that ECO plays, and the
// rate-matched ladder the oversampled paths run inside their decimation (coefficients from a
// RateMatch::LadderTable, feedback through a fractional delay).
#include "engine/RateMatch.h"

#include <array>
#include <cmath>

namespace LadderFilter
{
// Host-rate ladder, two channels sharing one set of coefficients.
class Eco
{
public:
    void prepare (double hostRate) noexcept
    {
        rate = hostRate;
        keyCutoff = keyResonance = -1.0f;
        reset();
    }

    void reset() noexcept;

    // Cutoff in Hz (at least 20), resonance 0.1..1.2.
    void setCoefficients (float cutoff, float resonance) noexcept;

    // Mode 0 low-pass, 1 band-pass, 2 high-pass.
    float process (int channel, float x, int mode) noexcept
    {
        float* z = state[channel];
        const float y0 = g * (x - std::tanh (k * z[3])) + (1.0f - g) * z[0];
        const float y1 = g * y0 + (1.0f - g) * z[1];
        const float y2 = g * y1 + (1.0f - g) * z[2];
        const float y3 = g * y2 + (1.0f - g) * z[3];
        z[0] = y0;
        z[1] = y1;
        z[2] = y2;
        z[3] = y3;
        return mode == 2 ? x - y3 : (mode == 1 ? y1 - y3 : y3);
    }

private:
    double rate = 44100.0;
    float keyCutoff = -1.0f, keyResonance = -1.0f; // the coefficients belong to these
    float g = 0.0f;
    float k = 0.0f;
    float state[2][4] {};
};

// Ladder-rate ladder of an oversampled path, two channels.
class Matched
{
public:
    void reset() noexcept { channels = {}; }

    // Channel 1 continues from where channel 0 stands.
    void copyLeftToRight() noexcept { channels[1] = channels[0]; }

    // Carries on from another path's ladder (a quality switch): the stages' states, with the
    // feedback history filled from the last stage.
    void carryStateFrom (const Matched& other) noexcept;

    // m samples of one channel at the ladder rate, in place, with one host sample's coefficients;
    // the feedback comes from `whole` (1..8) samples back, `frac` of the way to one more.
    void process (int channel, float* buffer, int m, const Corvelle::RateMatch::LadderTable::Coefs& co,
                  int whole, float frac) noexcept
    {
        auto& lad = channels[(size_t) channel];
        const float g = co.g, k = co.k, g1 = 1.0f - co.g;
        for (int s = 0; s < m; ++s)
        {
            const float x = buffer[s];
            float fb = lad.ring[(lad.index - whole + 8) & 7];
            if (frac != 0.0f)
                fb = fb * (1.0f - frac) + lad.ring[(lad.index - whole - 1 + 16) & 7] * frac;
            const float t = std::tanh (k * fb);
            lad.s[0] = g * (x - t) + g1 * lad.s[0];
            lad.s[1] = g * lad.s[0] + g1 * lad.s[1];
            lad.s[2] = g * lad.s[1] + g1 * lad.s[2];
            lad.s[3] = g * lad.s[2] + g1 * lad.s[3];
            lad.ring[lad.index] = lad.s[3];
            lad.index = (lad.index + 1) & 7;
            buffer[s] = co.mix[0] * x + co.mix[1] * lad.s[0] + co.mix[2] * lad.s[1] + co.mix[3] * lad.s[2]
                        + co.mix[4] * lad.s[3];
        }
    }

private:
    struct Channel
    {
        float s[4] {};
        float ring[8] {}; // the last eight outputs of the last stage: the feedback reaches no further
        int index = 0;
    };
    std::array<Channel, 2> channels {};
};
} // namespace LadderFilter
