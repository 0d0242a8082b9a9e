/*
 * High-passes up to two channels in place with a second-order state-variable filter whose cutoff
 * glides. For each chunk process() steps the smoothed cutoff, has updateCoefficients() redesign
 * the filter for it and runs the samples with the per-channel states carried over. A target of
 * 20.5 Hz or below means off: once the glide down has ended, buffers pass untouched. With
 * rateMatched set, other host rates get coefficients derived from the 48 kHz design.
 */
#include "effects/GlobalHighPass.h"

#include "engine/DspConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr int glideChunk = 32;  // the cutoff glide and the coefficient redesign step every 32 samples
}

void GlobalHighPass::process (juce::AudioBuffer<float>& buffer)
{
    const bool wantsOff = targetHz <= 20.5f;
    if (wantsOff && ! active)
        return;

    const float goal = wantsOff ? 20.0f : targetHz;
    if (! active)
    {
        // Switching in starts at the target: no audible sweep up from 20 Hz.
        active = true;
        smoothedHz = goal;
        clearState();
    }

    // The 32 must equal glideChunk for the 20 ms time constant to hold. At 48 kHz c is exp(-32 /
    // 960), about 0.967, so a step covers some 3.3 % of the remaining way.
    const float c = std::exp (-32.0f / (0.02f * (float) sampleRate));
    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);

    for (int start = 0; start < n; start += glideChunk)
    {
        const int len = std::min (glideChunk, n - start);
        smoothedHz += (goal - smoothedHz) * (1.0f - c);
        updateCoefficients (smoothedHz);

        for (int ch = 0; ch < channels; ++ch)
        {
            float* x = buffer.getWritePointer (ch, start);
            float v1 = s1[ch], v2 = s2[ch];
            for (int i = 0; i < len; ++i)
            {
                const float in = x[i];
                const float d = in - v2;
                const float band = a1 * v1 + a2 * d;
                const float low = v2 + a2 * v1 + a3 * d;
                x[i] = in - k * band - low;
                v1 = 2.0f * band - v1;
                v2 = 2.0f * low - v2;
            }
            s1[ch] = v1;
            s2[ch] = v2;
        }
    }

    // Switching off glides down to 20 Hz first, then leaves the signal path.
    if (wantsOff && smoothedHz < 20.05f)
    {
        // The glide only approaches 20 Hz, hence the small margin in the test. From 200 Hz it
        // takes about 0.16 s.
        active = false;
        clearState();
    }
}

void GlobalHighPass::updateCoefficients (float cutoffHz)
{
    if (! (rateMatched && std::abs (sampleRate - 48000.0) > 0.5))
    {
        const float sr = (float) sampleRate;
        k = 1.4142135f;
        // The cap at 0.45 of the rate keeps the tangent's argument below pi / 2, where it would
        // blow up.
        const float w = cutoffHz < 10.0f ? 10.0f * Corvelle::piF : Corvelle::piF * std::min (cutoffHz, 0.45f * sr);
        const float g = std::tan (w / sr);
        a1 = 1.0f / ((g + k) * g + 1.0f);
        a2 = a1 * g;
        a3 = a1 * g * g;
        return;
    }

    // Poles of the 48 kHz design taken to continuous time and sampled again at the host rate;
    // the double zero at DC stays.
    const double sr = sampleRate;
    const float f = std::clamp (cutoffHz, 10.0f, 21600.0f);
    const double g48 = (double) std::tan (Corvelle::piF * f / 48000.0f);
    const double k0 = (double) 1.4142135f;
    // The value under the root is about -0.5, so it has to be complex: the poles form a conjugate
    // pair.
    const std::complex<double> root = std::sqrt (std::complex<double> (k0 * k0 / 4.0 - 1.0, 0.0));
    const double maxAngle = 2.9845130209103035 * sr;

    auto mapPole = [&] (std::complex<double> p)
    {
        const std::complex<double> z48 = (1.0 + p * g48) / (1.0 - p * g48);
        const double sigma = std::log (std::abs (z48)) * 48000.0;
        const double phi = std::clamp (std::arg (z48) * 48000.0, -maxAngle, maxAngle);
        const std::complex<double> z = std::exp (sigma / sr) * std::complex<double> (std::cos (phi / sr), std::sin (phi / sr));
        // Back through the inverse bilinear map, giving the pole in the filter's own terms,
        // already scaled by g.
        return (z - 1.0) / (z + 1.0);
    };

    const std::complex<double> w1 = mapPole (-k0 / 2.0 + root);
    const std::complex<double> w2 = mapPole (-k0 / 2.0 - root);

    // The poles solve w * w + g * kk * w + g * g = 0, so their product gives g and their sum gives
    // kk.
    double g = std::sqrt (std::abs ((w1 * w2).real()));
    double kk = -(w1.real() + w2.real()) / g;
    if (! (g > 0.0 && std::isfinite (g)) || ! std::isfinite (kk) || ! (kk > 0.0))
    {
        // Fallback for an unusable result: the 48 kHz g scaled by the rate ratio, so half of it at
        // 96 kHz.
        g = g48 * 48000.0 / sr;
        kk = 1.4142135381698608;
    }

    k = (float) kk;
    const double a = 1.0 / ((kk + g) * g + 1.0);
    a1 = (float) a;
    a2 = (float) (a * g);
    a3 = (float) (a * g * g);
}
