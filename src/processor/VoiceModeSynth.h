#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class SynthVoice;

// The processor's synthesiser: Poly (up to 16 notes; a stolen note fades out on its own voice in
// STANDARD and STUDIO, which is why it owns 32 voices), Mono and Legato (voice 0 with a stack of
// held notes that returns to the previous held note when the top one is released).
//
// The audio callback sets voiceMode (after allNotesOff when it changes) and calls
// setOversampledTiming() with the quality in effect.
class VoiceModeSynth : public juce::Synthesiser
{
public:
    static constexpr int maxHeldNotes = 128;

    VoiceModeSynth() = default;
    ~VoiceModeSynth() override = default;

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    // STANDARD and STUDIO: stolen voices fade out, and every MIDI event takes effect at its own
    // sample (minimum sub-block 1, strict). ECO: stolen voices are cut, sub-blocks of 32, not strict.
    void setOversampledTiming (bool oversampled) noexcept;

    // The lock the framework takes around rendering and event handling (recursive).
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    SynthVoice* getSynthVoice (int index) const noexcept;

    int voiceMode = 0;              // 0 Poly, 1 Mono, 2 Legato
    bool fadeSteal = false;
    const int polyphonyLimit = 16;
    int heldNotes[maxHeldNotes] {}; // oldest first, each note at most once
    int heldCount = 0;
    int lastNote = -1;

protected:
    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                           int midiNoteNumber, bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;

private:
    int findHeld (int note) const noexcept;
    void removeHeldAt (int index) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceModeSynth)
};
