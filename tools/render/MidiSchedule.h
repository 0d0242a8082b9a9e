#pragma once

#include "OfflineHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Turns a standard MIDI file, or the built-in phrase, into events at sample positions.
struct MidiSchedule
{
    std::vector<TimedMidi> events;
    juce::int64 lastEventSample = 0;
    double lastEventSeconds = 0.0;
};

// Reads a standard MIDI file into events at the given rate. Events later than maxSeconds make it
// an error, found before any event is placed, so a file of absurd length costs neither time nor
// memory. Returns an empty string on success, else a one-line error (missing file, not a MIDI
// file, a time division of 0, longer than maxSeconds).
juce::String loadMidiSchedule (const juce::File& file, double sampleRate, double maxSeconds, MidiSchedule& out);

// The same from bytes already in memory; `name` stands for the file in messages.
juce::String parseMidiSchedule (const void* data, size_t size, const juce::String& name, double sampleRate,
                                double maxSeconds, MidiSchedule& out);

// A short phrase at the given tempo: a C minor chord, a rising line and a held low note.
MidiSchedule builtInPhrase (double sampleRate, double bpm);
