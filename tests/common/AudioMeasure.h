#pragma once

// Measurements that tests make on rendered audio: level, pitch, spectrum, onsets and clicks.
#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace measure
{
double rms (const float* x, int n);
double peak (const float* x, int n);
double toDb (double linear);  // -300 for zero

// Largest |x[i] - x[i-1]| over the range: a click shows as a step far above the signal's own.
double maxStep (const float* x, int n);

// Frequency of a periodic signal from the spacing of its upward zero crossings, refined by
// linear interpolation between samples. Good to a small fraction of a cent on clean tones.
double zeroCrossingFrequency (const float* x, int n, double sampleRate);

// Frequency of the strongest spectral peak (Hann window, parabolic interpolation on log magnitude).
double peakFrequency (const float* x, int n, double sampleRate);

// Magnitude spectrum (linear, Hann window, normalised so a full-scale sine reads about 1.0)
// of the first 2^order samples; returns 2^(order-1)+1 bins.
std::vector<double> magnitudeSpectrum (const float* x, int n, int order);

// Level in dB of the spectrum at frequency f (nearest bin, max over +/- halfWidth bins).
double levelAt (const std::vector<double>& spectrum, double f, double sampleRate, int order, int halfWidth = 2);

// Sample indices where the envelope rises through thresholdDb relative to the signal's peak,
// with at least minGap samples between onsets.
std::vector<int> onsets (const float* x, int n, double thresholdDb, int minGap);

// Lag (in samples, 0..maxLag) that best aligns y with x by cross-correlation.
int bestLag (const float* x, const float* y, int n, int maxLag);

bool allFinite (const juce::AudioBuffer<float>& b);
} // namespace measure
