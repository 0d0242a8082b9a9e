#pragma once

#include "OfflineHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Turns a standard MIDI file, or the built-in phrase, into events at sample positions.
struct MidiSchedule
{
    std::vector<TimedMidi> events;
    juce::int64 lastEventSample = 0;
};

// Returns an empty string on success, else a one-line error (missing file, not a MIDI file).
juce::String loadMidiSchedule (const juce::File& file, double sampleRate, MidiSchedule& out);

// A short phrase at the given tempo: a C minor chord, a rising line and a held low note.
MidiSchedule builtInPhrase (double sampleRate, double bpm);
