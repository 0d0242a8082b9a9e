#pragma once

// 12 dB per octave high-pass on the sum of the voices, ahead of the effects rack. At 20 Hz it is
// out of the signal path (bit-exact pass-through). In STANDARD and STUDIO at rates other than
// 48 kHz its poles are placed where the 48 kHz filter has them, so it sounds as at 48 kHz.
//
// A plain value type: copying one instance over another copies its whole state, which the
// processor relies on while the rack's quality fade runs two of them side by side.
// The owner writes the fields directly:
//   preparation / recovery: sampleRate = max(rate, 1), active = false, clearState();
//                           rateMatched = quality is not ECO
//   every block:            targetHz = clamp(hpf_cutoff, 20, 5000)
//   then process (buffer)   filters channels 0 and 1 in place (channel 0 only when mono).
#include <juce_audio_basics/juce_audio_basics.h>

struct GlobalHighPass
{
    double sampleRate = 44100.0;
    float targetHz = 20.0f;
    float smoothedHz = 20.0f;
    bool active = false;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k = 0.0f;
    bool rateMatched = false;
    float s1[2] {};
    float s2[2] {};

    void process (juce::AudioBuffer<float>& buffer);
    void updateCoefficients (float cutoffHz);

    void clearState() noexcept
    {
        s1[0] = s1[1] = s2[0] = s2[1] = 0.0f;
    }
};
