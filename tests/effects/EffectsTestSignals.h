#pragma once

// Test signals and a fine true-peak reference shared by the output-stage tests.
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fxtest
{
constexpr double pi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (int n = 0) : l ((size_t) n, 0.0f), r ((size_t) n, 0.0f) {}
    int size() const { return (int) l.size(); }
};

// A chord of naive sawtooths, different in each channel, with a slow swell: hard edges and
// inter-sample peaks. `peak` sets the largest sample magnitude; the first fadeMs ramp in.
inline Stereo sawChord (double rate, double seconds, double peak, double fadeMs = 5.0)
{
    const int n = (int) std::lround (rate * seconds);
    Stereo s (n);
    const double freqsL[] = { 110.0, 138.59, 164.81, 220.0, 329.63 };
    const double freqsR[] = { 116.54, 146.83, 174.61, 233.08, 349.23 };
    double maxAbs = 1e-12;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double l = 0.0, r = 0.0;
        for (double f : freqsL)
            l += 2.0 * std::fmod (f * t + 0.13 * f / 100.0, 1.0) - 1.0;
        for (double f : freqsR)
            r += 2.0 * std::fmod (f * t + 0.29 * f / 100.0, 1.0) - 1.0;
        const double swell = 0.6 + 0.4 * std::sin (2.0 * pi * 1.7 * t);
        s.l[(size_t) i] = (float) (l * swell);
        s.r[(size_t) i] = (float) (r * swell);
        maxAbs = std::max ({ maxAbs, std::abs (l * swell), std::abs (r * swell) });
    }
    const int fade = (int) std::lround (rate * fadeMs / 1000.0);
    for (int i = 0; i < n; ++i)
    {
        const double g = peak / maxAbs * (i < fade ? 0.5 - 0.5 * std::cos (pi * i / fade) : 1.0);
        s.l[(size_t) i] = (float) (s.l[(size_t) i] * g);
        s.r[(size_t) i] = (float) (s.r[(size_t) i] * g);
    }
    return s;
}

// An eighth-order Butterworth low-pass over both channels, in place: turns the hard-edged chord
// into a band-limited one on which meters with different interpolators must agree.
inline void lowPass (Stereo& s, double rate, double cutoff)
{
    auto coeffs = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod ((float) cutoff, rate, 8);
    for (auto* ch : { &s.l, &s.r })
        for (auto* c : coeffs)
        {
            juce::dsp::IIR::Filter<float> f (c);
            for (auto& v : *ch)
                v = f.processSample (v);
        }
}

inline std::vector<float> sine (double rate, int n, double freq, double amplitude, double phase = 0.0,
                                double fadeMs = 0.0)
{
    std::vector<float> x ((size_t) n);
    const int fade = (int) std::lround (rate * fadeMs / 1000.0);
    for (int i = 0; i < n; ++i)
    {
        const double g = i < fade ? 0.5 - 0.5 * std::cos (pi * i / fade) : 1.0;
        x[(size_t) i] = (float) (g * amplitude * std::sin (2.0 * pi * freq * i / rate + phase));
    }
    return x;
}

// The band-limited peak of x[from, to) found by 16-fold FFT interpolation of overlapping
// segments, refined by a parabola through each local maximum. Points near the segment edges and
// near the ends of x (where the implied periodic extension rings) are not counted.
inline double fineTruePeak (const std::vector<float>& x, int from, int to)
{
    constexpr int order = 14, up = 16;
    constexpr int seg = 1 << order, margin = seg / 4;
    const int size = (int) x.size();
    from = std::max (from, std::min (margin, size));
    to = std::min (to, size - margin);
    juce::dsp::FFT small (order), big (order + 4);
    std::vector<juce::dsp::Complex<float>> in ((size_t) seg), spectrum ((size_t) seg),
        wide ((size_t) seg * up), out ((size_t) seg * up);
    double best = 0.0;
    for (int start = std::max (0, from - margin); start < to; start += seg - 2 * margin)
    {
        for (int i = 0; i < seg; ++i)
        {
            const int k = start + i;
            in[(size_t) i] = { k < size ? x[(size_t) k] : 0.0f, 0.0f };
        }
        small.perform (in.data(), spectrum.data(), false);
        std::fill (wide.begin(), wide.end(), juce::dsp::Complex<float> {});
        for (int b = 0; b < seg / 2; ++b)
        {
            wide[(size_t) b] = spectrum[(size_t) b];
            if (b > 0)
                wide[(size_t) (seg * up - b)] = spectrum[(size_t) (seg - b)];
        }
        wide[(size_t) (seg / 2)] = spectrum[(size_t) (seg / 2)] * 0.5f;
        wide[(size_t) (seg * up - seg / 2)] = spectrum[(size_t) (seg / 2)] * 0.5f;
        big.perform (wide.data(), out.data(), true); // JUCE's inverse divides by its own size
        auto at = [&] (int i) { return (double) std::abs (out[(size_t) i].real()) * up; };
        for (int i = margin * up; i < (seg - margin) * up; ++i)
        {
            const int k = start + i / up;
            if (k < from || k >= to)
                continue;
            const double y0 = at (i - 1), y1 = at (i), y2 = at (i + 1);
            double v = y1;
            const double d = 2.0 * y1 - y0 - y2;
            if (y1 >= y0 && y1 >= y2 && d > 0.0)
                v += (y0 - y2) * (y0 - y2) / (8.0 * d);
            best = std::max (best, v);
        }
    }
    return best;
}

inline double toDb (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -300.0; }
} // namespace fxtest
