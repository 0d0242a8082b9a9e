#pragma once

#include <juce_core/juce_core.h>

// Command line of tonewarden-render. Parsing never exits: it returns an error text instead.
struct RenderOptions
{
    juce::String preset;       // factory display name or a .preset file
    juce::File midiFile;       // empty: the built-in phrase
    juce::File output { "tonewarden-render.wav" };
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::String quality;      // empty: the instance's own (defaults file); else eco|standard|studio
    double tempo = 120.0;
    bool offline = true;
    double tailSeconds = 2.0;
    double maxSeconds = 600.0; // the longest render the tool makes: MIDI plus tail
    juce::String switchPreset; // loaded while rendering, at switchAt seconds
    double switchAt = 1.0;
    juce::File loadState;
    juce::File saveState;
    bool printLatency = false;
    bool meters = false;       // act as if the window were open, so the meters run
    bool listPresets = false;
    bool help = false;
};

// Returns an empty string on success, else a one-line error.
juce::String parseRenderOptions (const juce::StringArray& args, RenderOptions& out);

juce::String renderUsage();
