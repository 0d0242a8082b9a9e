#pragma once

#include "engine/DspConstants.h"

#include <cmath>

// Two-channel topology-preserving state-variable filter whose coefficients are public, because the
// ECO render path recomputes them itself every sample from the modulated cutoff and resonance.
struct EcoSvf
{
    enum Type : int
    {
        lowpass = 0,
        bandpass = 1,
        highpass = 2
    };

    int type = lowpass;
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = 0.70710677f;
    float g = 0.0f;
    float R2 = 0.0f;
    float h = 0.0f;
    float s1[2] {};
    float s2[2] {};

    EcoSvf() { setCoefficients (cutoff, resonance); }

    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        reset();
        setCoefficients (cutoff, resonance);
    }

    void reset() noexcept
    {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }

    // g = tan (pi fc / fs) in double, R2 = 1 / resonance, h = 1 / (1 + R2 g + g^2).
    void setCoefficients (float newCutoff, float newResonance) noexcept
    {
        cutoff = newCutoff;
        resonance = newResonance;
        g = (float) std::tan (Corvelle::pi * (double) cutoff / sampleRate);
        R2 = 1.0f / resonance;
        h = (float) (1.0 / (1.0 + (double) R2 * (double) g + (double) g * (double) g));
    }

    float process (int channel, float x) noexcept
    {
        auto& a = s1[channel];
        auto& b = s2[channel];
        const float yHP = h * (x - (R2 + g) * a - b);
        const float yBP = g * yHP + a;
        a = g * yHP + yBP;
        const float yLP = g * yBP + b;
        b = g * yBP + yLP;
        return type == highpass ? yHP : (type == bandpass ? yBP : yLP);
    }
};
