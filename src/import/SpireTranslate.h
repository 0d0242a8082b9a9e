#pragma once
#include "import/ImportPatch.h"
#include "import/ResponseTables.h"
#include "import/SpireFormat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace PresetImport
{
// One Spire preset, as the record, bank and JSON readers deliver it, as this engine's parameters
// with a note for every approximation. Never fails: unusable values take their defaults.
Patch spireToPatch (const SpireValues& values, const juce::String& name, const juce::String& bank);

// A Spire value: `fallback` when absent, not finite or outside -0.01..1.01, otherwise clamped to 0..1.
float spV (const SpireValues& values, const std::string& key, float fallback);

// Spire's cutoff knob (0..1) of a filter family in Hz.
float spireFilterFd (int family, float knob);

// Oscillator mix knob to linear gain, and unison detune in cents for n voices.
float spireMixGain (float mix);
float spireUnisonCents (int voices, float detune, float density);

// A breakpoint of the envelope, LFO and effect tables: knob position and value. Plain tables are
// read with `lerpTable`; the time tables with `spireTimeTable`.
using Pt = ResponsePoint;

// Time-table reading: flat beyond both ends, linear in the logarithm of the time in between.
template <std::size_t N>
float spireTimeTable (const Pt (&table)[N], float knob)
{
    const float k = std::clamp (knob, 0.0f, 1.0f);
    if (! (k > table[0].x))
        return table[0].y;
    for (std::size_t i = 1; i < N; ++i)
        if (table[i].x >= k)
        {
            const float l0 = std::log (table[i - 1].y), l1 = std::log (table[i].y);
            return std::exp (l0 + (k - table[i - 1].x) / std::max (table[i].x - table[i - 1].x, 1.0e-9f) * (l1 - l0));
        }
    return table[N - 1].y;
}

struct SpireEnvelopeResult
{
    float attack, decay, sustain, release; // seconds, seconds, level, seconds
};

// Spire envelope n (1..4) as the engine's amplitude envelope (`filterUse` false) or as its filter
// envelope at a cutoff or pitch depth of `depth` semitones.
SpireEnvelopeResult spireEnvelope (const SpireValues& values, int n, bool filterUse, NoteList& notes, float depth);
}
