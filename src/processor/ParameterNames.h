#pragma once

#include <juce_core/juce_core.h>

#include "engine/WaveNames.h"

// Choice lists shared by several parameters, and the value texts of the parameters that carry
// their own conversions. The parameter layout, the parameter push and the window all use these,
// so a list exists exactly once. Every list is built on first use (thread-safe statics) and kept.
namespace ParameterNames
{
    // The eight oscillator waves; index i is oscillator waveform i (their home is the engine).
    using Corvelle::waveNames;
    // The LFO shapes: "Triangle" comes before "Saw" here, unlike waveNames().
    const juce::StringArray& lfoShapes();
    // The 19 note values of the LFO, sequencer and delay sync choices; index 0 "Free" = not synced.
    const juce::StringArray& lfoSyncNames();
    // The same 19 note values with "Auto" at index 0 (right delay channel and delay repeat).
    const juce::StringArray& lfoSyncNamesAuto();
    const juce::StringArray& modSourceNames();   // 12 names, "None" .. "Mod Seq"
    const juce::StringArray& modDestNames();     // 16 names, "None" .. "OSC4 Level"

    const juce::StringArray& subWaveNames();     // "Sine", "Square"
    const juce::StringArray& filterModeNames();  // "LowPass", "BandPass", "HighPass"
    const juce::StringArray& filterTypeNames();  // "SVT", "Moog Ladder"
    const juce::StringArray& reverbTypeNames();  // "CLASSIC" .. "CONCERT"
    const juce::StringArray& arpRateNames();     // "1/4", "1/8", "1/16", "1/32"
    const juce::StringArray& arpModeNames();     // "Up", "Down", "UpDown", "Random", "AsPlayed"
    const juce::StringArray& chordTypeNames();   // "Maj" .. "Octave"
    const juce::StringArray& seqModeNames();     // "Stepped", "Glide"
    const juce::StringArray& voiceModeNames();   // "Poly", "Mono", "Legato"

    //==============================================================================
    // The number at the start of a typed text (leading spaces skipped); 0 when there is none.
    // "nan" counts as no number, so typed text can never make a parameter non-finite.
    double leadingNumber (const juce::String& text);

    // Unison detune (a frequency ratio minus 1) shown in cents with one decimal: 0.02 -> "34.3".
    juce::String centsText (float detune);
    float detuneFromCentsText (const juce::String& text);

    // Delay fine factors (0.5..2) as a signed percentage: 1.5 -> "+50.0 %", 0.75 -> "-25.0 %".
    // Typed text is a percentage ("+50 %", "50") or a factor ("x1.5", "X 1.5", "×1,5"); clamped.
    juce::String signedPercentText (float factor);
    float factorFromSignedPercentText (const juce::String& text);

    // A 0..1 amount as a percentage: 0.5 -> "50.0 %"; typed "45,5 %" -> 0.455, clamped to 0..1.
    juce::String percentText (float fraction);
    float fractionFromPercentText (const juce::String& text);
}
