/*
 * Feeds separate channel buffers to a libebur128 state and reads loudness and peaks back from it.
 * Each add() accumulates into that one state, so integrated loudness and peaks cover everything
 * added since construction. A fresh measurement needs a new object.
 */
#include "ReferenceLoudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace measure
{
// The channel count is clamped to 1 or 2: 0 gives 1 and 6 gives 2.
ReferenceLoudness::ReferenceLoudness (int numChannels, double sampleRate)
    : channels (std::max (1, std::min (2, numChannels)))
{
    state = ebur128_init ((unsigned) channels, (unsigned long) std::lround (sampleRate),
                          EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK
                              | EBUR128_MODE_TRUE_PEAK);
}

ReferenceLoudness::~ReferenceLoudness()
{
    if (state != nullptr)
        ebur128_destroy (&state);
}

void ReferenceLoudness::add (const float* left, const float* right, int n)
{
    // libebur128 takes interleaved frames, so stereo is laid out L0 R0 L1 R1; n counts frames, not
    // single samples.
    std::vector<float> frames ((size_t) (n * channels));
    for (int i = 0; i < n; ++i)
    {
        frames[(size_t) (i * channels)] = left[i];
        if (channels == 2)
            frames[(size_t) (i * 2 + 1)] = right[i];
    }
    ebur128_add_frames_float (state, frames.data(), (size_t) n);
}

double ReferenceLoudness::momentary() const
{
    double v = 0.0;
    ebur128_loudness_momentary (state, &v);
    return v;
}

double ReferenceLoudness::shortTerm() const
{
    double v = 0.0;
    ebur128_loudness_shortterm (state, &v);
    return v;
}

double ReferenceLoudness::integrated() const
{
    double v = 0.0;
    ebur128_loudness_global (state, &v);
    return v;
}

double ReferenceLoudness::samplePeakDb() const
{
    double best = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        double v = 0.0;
        ebur128_sample_peak (state, (unsigned) c, &v);
        best = std::max (best, v);
    }
    // The peak is linear: 0.5 reads about -6.02 dB. Silence returns -300, since the logarithm of 0
    // is minus infinity.
    return best > 0.0 ? 20.0 * std::log10 (best) : -300.0;
}

double ReferenceLoudness::truePeakDb() const
{
    double best = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        double v = 0.0;
        ebur128_true_peak (state, (unsigned) c, &v);
        best = std::max (best, v);
    }
    // Peaks between samples can exceed full scale, so this may be positive: 1.1 reads about +0.83
    // dB.
    return best > 0.0 ? 20.0 * std::log10 (best) : -300.0;
}
} // namespace measure
