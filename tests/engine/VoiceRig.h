/*
 * Turns MIDI into audio offline, one block at a time, for tests that change settings and examine
 * the result. A caller edits the settings. Each block then copies them to all voices and to the
 * one sequencer the voices share, renders the notes falling in that block, and advances the
 * sequencer. Event positions count from the rig's first rendered sample, so one MIDI buffer can
 * span several successive renders. The voices point at the sequencer inside the rig, so the rig
 * must stay at one address while they play.
 */
#pragma once

// A synthesiser with 32 voices driven directly by MIDI, with the voices' control inputs written
// before every block as the processor's parameter push writes them. Settings start Init-like:
// one saw at 0.8, filter open, amp envelope A 0.001 D 0.101 S 0.85 R 0.301, master gain 0.18.
#include "engine/ModSequencer.h"
#include "engine/SynthVoice.h"
#include "processor/SynthSound.h"
#include "processor/VoiceModeSynth.h"

#include <functional>
#include <vector>

// Plain values that reach the voices and the sequencer only through VoiceRig::push, so an edit
// here is heard from the next push on. Arrays of four hold one entry per oscillator, except the
// two envelopes, the macros and the modulation slots.
struct VoiceSettings
{
    int wave[4] { 0, 1, 3, 2 };
    int coarse[4] { 0, 0, 0, 0 };
    float fine[4] { 0, 0, 0, 0 };
    float shape[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    float level[4] { 0.8f, 0.0f, 0.0f, 0.0f };
    bool unison[4] { true, true, true, true };
    int subWave = 0;
    float subLevel = 0.0f;
    float noiseLevel = 0.0f;
    float cutoff = 20000.0f;
    float res = 0.1f;
    float drive = 1.0f;
    float envAmount = 0.0f;
    int filterMode = 0;
    int filterType = 0;
    float amp[4] { 0.001f, 0.101f, 0.85f, 0.301f };    // attack, decay, sustain, release
    // Same order as amp, because push reads both arrays through one loop.
    float fenv[4] { 0.001f, 0.201f, 0.0f, 0.201f };
    float lfoRate[2] { 5.0f, 2.0f };
    float lfoDepth[2] { 0.0f, 0.0f };
    int lfoShape[2] { 0, 1 };
    int unisonVoices = 1;
    float unisonDetune = 0.0f;
    float unisonSpread = 0.0f;
    bool unisonFree = false;
    float masterGain = 0.18f;
    float macros[4] { 0, 0, 0, 0 };
    float envSemis = 0.0f;
    float keytrack = 0.0f;
    float fenvVelocity = 0.0f;
    float ampVelocity = 1.0f;
    float glideTime = 0.0f;
    SynthVoice::ModSlot slots[4] {};
    bool seqOn = false;
    float seqRate = 8.0f;
    double seqSyncBeats = 0.0;
    int seqMode = 0;
    float seqSteps[16] { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };
};

// Length in beats of the tempo-sync note values ("Free" = 0, "2/1", "1/1", ... "1/16T").
inline double syncBeats (int choice)
{
    // Entries 1 to 8 halve from 8 beats to 0.0625, 9 to 13 are dotted lengths and 14 to 18
    // triplets. Choice 10 gives 1.5 beats, a dotted quarter, and choice 17 gives 1/3 beat, an
    // eighth triplet.
    static const double beats[19] = { 0, 8, 4, 2, 1, 0.5, 0.25, 0.125, 0.0625, 3, 1.5, 0.75, 0.375, 0.1875,
                                      8.0 / 3.0, 4.0 / 3.0, 2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0 };
    // A choice outside the table reads as 0, the same as "Free".
    return choice >= 0 && choice < 19 ? beats[choice] : 0.0;
}

class VoiceRig
{
public:
    static constexpr int numVoices = 32;

    // The synthesiser takes ownership of the voices and the sound added here. The closing push
    // gives the voices the default settings, so they can be inspected before any render.
    explicit VoiceRig (double rate, Corvelle::Quality q = Corvelle::Quality::ECO)
        : sampleRate (rate)
    {
        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new SynthVoice());
        synth.addSound (new SynthSound());
        synth.setCurrentPlaybackSampleRate (rate);

        for (int i = 0; i < numVoices; ++i)
        {
            auto* v = synth.getSynthVoice (i);
            v->setQuality (q);
            v->prepare (rate);
            v->modSequencer = &sequencer;
        }
        synth.setOversampledTiming (q != Corvelle::Quality::ECO);
        sequencer.prepare (rate, false);
        push();
    }

    SynthVoice& voice (int i) { return *synth.getSynthVoice (i); }

    // The control inputs of every voice, as the parameter push writes them.
    void push()
    {
        for (int i = 0; i < numVoices; ++i)
        {
            auto& v = voice (i);
            for (int k = 0; k < 4; ++k)
            {
                v.setOscWave (k, s.wave[k]);
                v.oscCoarse[(size_t) k] = s.coarse[k];
                v.oscFine[(size_t) k] = s.fine[k];
                v.setOscShape (k, s.shape[k]);
                v.oscLevel[(size_t) k] = s.level[k];
                v.oscUnison[(size_t) k] = s.unison[k];
            }
            v.setSubWave (s.subWave);
            v.subLevel = s.subLevel;
            v.noiseLevel = s.noiseLevel;
            v.filterCutoff = s.cutoff;
            v.filterRes = s.res;
            v.filterDrive = s.drive;
            v.filterEnvAmount = s.envAmount;
            v.setFilterMode (s.filterMode);
            v.filterType = s.filterType;

            // Both envelopes take their four values from arrays in the same order.
            // recalculateRates comes after all four writes, so that it sees the complete new set.
            for (auto [env, t] : { std::pair<Corvelle::Envelope*, const float*> { &v.ampEnv, s.amp },
                                   std::pair<Corvelle::Envelope*, const float*> { &v.filterEnv, s.fenv } })
            {
                env->attack = t[0];
                env->decay = t[1];
                env->sustain = t[2];
                env->release = t[3];
                env->recalculateRates();
            }

            for (int l = 0; l < 2; ++l)
            {
                auto& lfo = l == 0 ? v.lfo1 : v.lfo2;
                lfo.rateHz = s.lfoRate[l];
                lfo.depth = s.lfoDepth[l];
                lfo.shape = s.lfoShape[l];
            }

            v.unisonVoices = s.unisonVoices;
            v.unisonDetune = s.unisonDetune;
            v.unisonSpread = s.unisonSpread;
            v.unisonFree = s.unisonFree;
            // A non-empty gainOverride is indexed by voice, so it needs at least numVoices
            // entries.
            v.masterGain = gainOverride.empty() ? s.masterGain : gainOverride[(size_t) i];
            for (int m = 0; m < 4; ++m)
                v.macros[(size_t) m] = s.macros[m];
            v.filterEnvSemis = s.envSemis;
            v.filterKeytrack = s.keytrack;
            v.fenvVelocity = s.fenvVelocity;
            v.ampVelocity = s.ampVelocity;
            v.glideTime = s.glideTime;
            for (int m = 0; m < 4; ++m)
                v.modSlots[(size_t) m] = s.slots[m];
        }

        sequencer.enabled = s.seqOn;
        sequencer.rateHz = s.seqRate;
        sequencer.syncBeats = s.seqSyncBeats;
        sequencer.mode = s.seqMode;
        for (int i = 0; i < 16; ++i)
            sequencer.setStep (i, s.seqSteps[i]);
    }

    // Renders numSamples in host blocks of blockSize: push, the synthesiser's render of the block's
    // MIDI, then the sequencer moves on. onBlock runs before each block's push with its start.
    juce::AudioBuffer<float> render (int numSamples, const juce::MidiBuffer& midi, int blockSize = 256,
                                     int channels = 2, std::function<void (int)> onBlock = {})
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();
        juce::AudioBuffer<float> block (channels, blockSize);

        // The last block may be short: 600 samples in blocks of 256 render as 256, 256 and 88.
        // blockSize must be positive, since it is what moves the loop on.
        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            // The callback gets a position relative to this render, not an absolute one. Settings
            // it changes already apply to this block, because push follows it.
            if (onBlock)
                onBlock (start);
            push();

            juce::MidiBuffer blockMidi;
            // Picks the events inside this block and makes their positions relative to it. After
            // 1000 rendered samples, an event at 1100 lands at offset 100 of the next render's
            // first block. Events before the block or past its end are left out.
            for (const auto m : midi)
                if (m.samplePosition >= renderedSamples + start && m.samplePosition < renderedSamples + start + n)
                    blockMidi.addEvent (m.getMessage(), m.samplePosition - renderedSamples - start);

            // The synthesiser adds its voices to what the buffer holds, so the previous block must
            // be cleared first.
            block.clear();
            synth.renderNextBlock (block, blockMidi, 0, n);
            // Advanced once per block and after the render, so that all voices of a block work
            // from the same sequencer position.
            sequencer.advanceBlock (n);

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }
        renderedSamples += numSamples;
        return out;
    }

    int activeVoices()
    {
        int n = 0;
        for (int i = 0; i < numVoices; ++i)
            n += voice (i).isVoiceActive() ? 1 : 0;
        return n;
    }

    // The voice playing a note (not fading after a steal), or null.
    SynthVoice* voiceFor (int note)
    {
        // If several voices match, the one with the lowest index is returned.
        for (int i = 0; i < numVoices; ++i)
            if (voice (i).isVoiceActive() && voice (i).getCurrentlyPlayingNote() == note && ! voice (i).stealFading)
                return &voice (i);
        return nullptr;
    }

    // Converts a time in seconds to the nearest sample count: 0.01 at 44100 Hz gives 441.
    int seconds (double t) const { return (int) std::lround (t * sampleRate); }

    double sampleRate;
    VoiceModeSynth synth;
    ModSequencer sequencer;
    VoiceSettings s;
    std::vector<float> gainOverride; // per-voice master gain, when not empty
    int renderedSamples = 0;         // absolute position of the next render's first sample
};

// Adds a note on channel 1 at absolute sample positions. A negative offAt adds no note-off, so the
// note stays held.
inline void addNote (juce::MidiBuffer& midi, int note, int onAt, int offAt = -1, float velocity = 1.0f)
{
    midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), onAt);
    if (offAt >= 0)
        midi.addEvent (juce::MidiMessage::noteOff (1, note), offAt);
}
