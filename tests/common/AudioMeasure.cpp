/*
 * Stateless measurements over a caller's samples, reading n floats from x without changing them.
 * The spectral ones build on each other: peakFrequency() picks an order and refines a bin of
 * magnitudeSpectrum(), and levelAt() reads a spectrum made with the same order. onsets() takes its
 * threshold from peak().
 */
#include "common/AudioMeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace measure
{
double rms (const float* x, int n)
{
    if (n <= 0)
        return 0.0;
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / n);
}

double peak (const float* x, int n)
{
    double p = 0.0;
    for (int i = 0; i < n; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

double toDb (double linear)
{
    // The floor of -300 keeps silence finite, so results can still be compared and subtracted.
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -300.0;
}

double maxStep (const float* x, int n)
{
    double m = 0.0;
    for (int i = 1; i < n; ++i)
        m = std::max (m, (double) std::abs (x[i] - x[i - 1]));
    return m;
}

double zeroCrossingFrequency (const float* x, int n, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = 1; i < n; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Where the straight line between the two samples meets zero: from -1 to 3 that is a
            // quarter of a sample after i - 1.
            const double t = (i - 1) + (double) (-x[i - 1]) / ((double) x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    if (count == 0)
        return 0.0;
    // count is the number of whole periods between the first and last crossing, one less than the
    // crossings. With fewer than two crossings the result is 0.
    return sampleRate * count / (last - first);
}

std::vector<double> magnitudeSpectrum (const float* x, int n, int order)
{
    const int size = 1 << order;
    // The transform works in place and needs twice the size as room; samples past n are zero.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    double windowSum = 0.0;
    for (int i = 0; i < size; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size);
        windowSum += w;
        data[(size_t) i] = i < n ? (float) (x[i] * w) : 0.0f;
    }
    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> mags ((size_t) size / 2 + 1);
    // A sine of amplitude 1 puts half the window's sum into its bin, hence the factor 2 over
    // windowSum.
    for (size_t i = 0; i < mags.size(); ++i)
        mags[i] = 2.0 * data[i] / windowSum;
    return mags;
}

double peakFrequency (const float* x, int n, double sampleRate)
{
    int order = 1;
    // Largest power of two that fits in n, up to 2^20: 1000 samples give order 9, so only the
    // first 512 are analysed.
    while ((1 << (order + 1)) <= n && order < 20)
        ++order;
    const auto mags = magnitudeSpectrum (x, n, order);
    size_t best = 1;
    for (size_t i = 1; i + 1 < mags.size(); ++i)
        if (mags[i] > mags[best])
            best = i;
    double offset = 0.0;
    if (best > 0 && best + 1 < mags.size())
    {
        // A parabola through three log magnitudes gives the peak's offset in bins; 1e-30 keeps
        // log() away from zero.
        const double a = std::log (mags[best - 1] + 1e-30), b = std::log (mags[best] + 1e-30),
                     c = std::log (mags[best + 1] + 1e-30);
        const double d = a - 2.0 * b + c;
        if (d != 0.0)
            offset = 0.5 * (a - c) / d;
    }
    return (best + offset) * sampleRate / (double) (1 << order);
}

double levelAt (const std::vector<double>& spectrum, double f, double sampleRate, int order, int halfWidth)
{
    const int size = 1 << order;
    const int centre = (int) std::lround (f * size / sampleRate);
    double m = 0.0;
    for (int b = centre - halfWidth; b <= centre + halfWidth; ++b)
        if (b >= 0 && b < (int) spectrum.size())
            m = std::max (m, spectrum[(size_t) b]);
    return toDb (m);
}

std::vector<int> onsets (const float* x, int n, double thresholdDb, int minGap)
{
    const double threshold = peak (x, n) * std::pow (10.0, thresholdDb / 20.0);
    std::vector<int> result;
    bool above = false;
    // Lets an onset at sample 0 pass the gap test.
    int lastOnset = -minGap;
    // A short release keeps one note's decay from counting as several onsets.
    double env = 0.0;
    for (int i = 0; i < n; ++i)
    {
        env = std::max ((double) std::abs (x[i]), env * 0.999);
        if (! above && env >= threshold && i - lastOnset >= minGap)
        {
            result.push_back (i);
            lastOnset = i;
            // Re-arms only below half the threshold, so ripple around it doesn't count twice.
            above = true;
        }
        else if (above && env < threshold * 0.5)
        {
            above = false;
        }
    }
    return result;
}

int bestLag (const float* x, const float* y, int n, int maxLag)
{
    int best = 0;
    double bestValue = -1e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double s = 0.0;
        for (int i = 0; i + lag < n; ++i)
            s += (double) x[i] * y[i + lag];
        // Strictly greater, so a tie keeps the smallest lag.
        if (s > bestValue)
        {
            bestValue = s;
            best = lag;
        }
    }
    return best;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
    {
        const float* d = b.getReadPointer (ch);
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (d[i]))
                return false;
    }
    return true;
}
} // namespace measure
