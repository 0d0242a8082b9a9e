#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/MidiAppender.h"
#include "processor/ParameterLayout.h"
#include "engine/Quality.h"

#include <array>

// Hold, chords and the arpeggiator: what stands between the notes a player sends and the notes
// the synthesiser plays. Runs on the audio thread once per block; works in fixed arrays and
// allocates nothing after construction.
//
// How the processor drives it
// ---------------------------
// Construction seeds the Random mode's generator from the system.
//
// Before preparing, a processor that must render reproducibly (the import's loudness measurement)
// calls setDeterministic (true); prepare() then re-seeds the generator with 0x5EED.
//
// prepareToPlay (sampleRate, ...) calls prepare (sampleRate) on every call: it empties the held
// notes and restarts the arpeggiator (the remembered hold switch is kept, so that a hold that
// stays on releases nothing).
//
// Whenever the callback applies a new quality to the engine (engineQuality changes), it calls
// resetTimingRemainder().
//
// processBlock, after the window wheels went into synthMidi and the voice mode was applied:
//
//     NoteGenerators::Settings s = NoteGenerators::Settings::read (
//         [this] (AP id) { return paramValue (id); }, hostBpm.load(), (Corvelle::Quality) engineQuality);
//     noteGenerators.process (mergedMidi, synthMidi, n, s);
//
// read() applies the parameter read rule for the generators; filled by hand it would be:
//     holdOn     := hold_on > 0.5             chordOn   := chord_on > 0.5
//     chordType  := (int) chord_type           voiceMode := (int) voice_mode
//     arpOn      := arp_on > 0.5              arpSync   := arp_sync > 0.5
//     arpSwing   := arp_swing > 0.5           arpRate   := (int) arp_rate
//     arpMode    := (int) arp_mode            arpOctaves:= clamp ((int) arp_octaves, 1, 4)
//     bpm        := hostBpm (already clamped to 5..999 by the transport step)
//     quality    := the quality applied to the engine in this block (engineQuality)
//
// process() appends to `out` and never clears it: synthMidi keeps the wheel events put there
// before. The caller owns both MIDI buffers and reserves their room (65536 bytes) in
// prepareToPlay. Every channel message leaves on MIDI channel 1, where the notes are re-issued,
// so that bend, modulation, sustain and pressure from a keyboard on any channel reach its notes;
// system messages pass through unchanged.
//
// The arpeggiator follows the host tempo only: it does not start or stop with the transport and
// does not lock its steps to the song position, so the transport is not an input here.
class NoteGenerators
{
public:
    struct Settings
    {
        bool holdOn = false;
        bool chordOn = false;
        int chordType = 0;   // 0..10, "Maj" .. "Octave"; anything else plays the key alone
        bool arpOn = false;
        bool arpSync = true;
        bool arpSwing = false;
        int arpRate = 2;     // "1/4", "1/8", "1/16", "1/32"
        int arpMode = 0;     // "Up", "Down", "UpDown", "Random", "AsPlayed"
        int arpOctaves = 1;  // 1..4
        int voiceMode = 0;   // 0 Poly, 1 Mono, 2 Legato: chords sound without the arpeggiator only in Poly
        double bpm = 120.0;
        Corvelle::Quality quality = Corvelle::Quality::ECO; // the quality the engine renders in

        // Fills the record from a reader of plain parameter values by the processor's index
        // (`AP`), applying the read rule: switches on above 0.5, choices truncated, octaves 1..4.
        template <typename ParamReader>
        static Settings read (ParamReader&& paramValue, double hostBpm, Corvelle::Quality engineQuality);
    };

    static constexpr int maxChordNotes = 8;
    static constexpr int numChordTypes = 11;

    NoteGenerators();

    void setDeterministic (bool shouldBeDeterministic) noexcept { deterministic = shouldBeDeterministic; }
    bool isDeterministic() const noexcept { return deterministic; }

    // Empties the held notes and restarts the arpeggiator; see the notes above.
    void prepare (double newSampleRate) noexcept;

    // Drops the fraction of a sample carried between arpeggio steps (after a quality switch).
    void resetTimingRemainder() noexcept { arpRemainder = 0.0; }

    // One block of numSamples samples: reads `in` (merged keyboard and host MIDI) and appends what
    // the synthesiser plays to `out`.
    void process (const juce::MidiBuffer& in, juce::MidiBuffer& out, int numSamples, const Settings& settings) noexcept;

    // The notes chord type t adds above the key, in semitones; count is 0 for an unknown type.
    struct Chord
    {
        int count;
        int intervals[3];
    };
    static Chord chord (int type) noexcept;

    // Step length in seconds for a rate index (clamped to 0..3), synced to bpm or free, without swing.
    static double stepSeconds (int rate, bool sync, double bpm) noexcept;

private:
    // A short ordered set of note numbers in fixed storage.
    struct NoteList
    {
        std::array<int, 128> notes {};
        int size = 0;

        bool contains (int note) const noexcept;
        void addSorted (int note) noexcept;
        void append (int note) noexcept;
        void remove (int note) noexcept;
        void clear() noexcept { size = 0; }
        bool empty() const noexcept { return size == 0; }
    };

    struct ChordNotes
    {
        std::array<int, maxChordNotes> notes {};
        int size = 0;
    };

    void releaseHold (const Settings&) noexcept;
    void switchArp (const Settings&) noexcept;
    void advanceArp (int from, int to, const Settings&) noexcept;
    void restartArp() noexcept;
    void clearHeld() noexcept;

    void noteOn (int note, int velocity, int position) noexcept;
    void noteOff (int note, int position) noexcept;
    void passThrough (const juce::uint8* data, int numBytes, int position) noexcept;

    double sampleRate = 44100.0;
    bool deterministic = false;

    std::array<int, 128> heldVelocities {};
    NoteList heldSorted, heldInOrder;
    std::array<ChordNotes, 128> chordNotes {};

    bool holdWasOn = false;
    bool arpWasOn = false;
    int arpIndex = 0;
    int arpNote = -1;
    int arpSamplesLeft = 0;
    int arpStepCount = 0;
    int arpDirection = 1;
    int arpOctave = 0;
    juce::Random arpRandom;
    double arpRemainder = 0.0;

    MidiAppender* output = nullptr; // writes the block's output while process() runs
    bool arpTimed = false;              // note events split the arpeggiator's run at their sample

    JUCE_DECLARE_NON_COPYABLE (NoteGenerators)
};

template <typename ParamReader>
NoteGenerators::Settings NoteGenerators::Settings::read (ParamReader&& paramValue, double hostBpm,
                                                         Corvelle::Quality engineQuality)
{
    using P = ParameterLayout;
    const auto on = [&] (P::AP id) { return paramValue (id) > 0.5f; };
    const auto index = [&] (P::AP id) { return (int) paramValue (id); };

    Settings s;
    s.holdOn = on (P::hold_on);
    s.chordOn = on (P::chord_on);
    s.chordType = index (P::chord_type);
    s.arpOn = on (P::arp_on);
    s.arpSync = on (P::arp_sync);
    s.arpSwing = on (P::arp_swing);
    s.arpRate = index (P::arp_rate);
    s.arpMode = index (P::arp_mode);
    s.arpOctaves = juce::jlimit (1, 4, index (P::arp_octaves));
    s.voiceMode = index (P::voice_mode);
    s.bpm = hostBpm;
    s.quality = engineQuality;
    return s;
}
