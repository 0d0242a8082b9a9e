#pragma once

// An independent BS.1770 meter (libebur128) for checking loudness and true peak of rendered audio.
#include <ebur128.h>

namespace measure
{
class ReferenceLoudness
{
public:
    // One or two channels; mode adds EBUR128_MODE_M | S | I | SAMPLE_PEAK | TRUE_PEAK.
    ReferenceLoudness (int channels, double sampleRate);
    ~ReferenceLoudness();
    ReferenceLoudness (const ReferenceLoudness&) = delete;
    ReferenceLoudness& operator= (const ReferenceLoudness&) = delete;

    // Adds n frames; right is ignored for a one-channel meter.
    void add (const float* left, const float* right, int n);

    double momentary() const;  // LUFS
    double shortTerm() const;  // LUFS
    double integrated() const; // LUFS (-HUGE_VAL when nothing passed the gates)
    double samplePeakDb() const; // largest over the channels, dBFS
    double truePeakDb() const;   // largest over the channels, dBTP

private:
    ebur128_state* state = nullptr;
    int channels = 2;
};
} // namespace measure
