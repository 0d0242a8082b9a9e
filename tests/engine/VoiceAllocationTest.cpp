#include "VoiceRig.h"
#include "common/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// MIDI note heard around a sample, from the zero crossings of a window around it.
double noteAt (const juce::AudioBuffer<float>& out, int centre, int halfWidth, double rate)
{
    const double f = measure::zeroCrossingFrequency (out.getReadPointer (0) + centre - halfWidth, 2 * halfWidth, rate);
    return 69.0 + 12.0 * std::log2 (f / 440.0);
}

double levelAt (const juce::AudioBuffer<float>& out, int centre, int halfWidth)
{
    return measure::rms (out.getReadPointer (0) + centre - halfWidth, 2 * halfWidth);
}

// A sine with a slow attack and decay to half level, so that a retrigger shows as a rise.
void slowEnvelopeSine (VoiceRig& rig, float glide)
{
    rig.s.wave[0] = 3;
    rig.s.amp[0] = 0.3f;
    rig.s.amp[1] = 0.3f;
    rig.s.amp[2] = 0.5f;
    rig.s.amp[3] = 0.05f;
    rig.s.glideTime = glide;
}

void noteOn (juce::MidiBuffer& m, int note, int at) { m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), at); }
void noteOff (juce::MidiBuffer& m, int note, int at) { m.addEvent (juce::MidiMessage::noteOff (1, note), at); }
} // namespace

//==================================================================================================
// Poly: 16 notes, stealing

TEST (VoiceAllocation, SeventeenHeldNotesInPolySoundSixteen)
{
    for (const bool fadeSteal : { false, true })
    {
        VoiceRig rig (48000.0);
        rig.synth.setOversampledTiming (fadeSteal);
        juce::MidiBuffer midi;
        for (int i = 0; i < 17; ++i)
            noteOn (midi, 40 + i, i * 100);

        rig.render (1601, midi);
        // The oldest held note other than the lowest and the highest is taken.
        EXPECT_EQ (rig.voiceFor (41), nullptr) << fadeSteal;
        for (int note : { 40, 42, 55, 56 })
            EXPECT_NE (rig.voiceFor (note), nullptr) << note << " " << fadeSteal;

        if (fadeSteal)
        {
            // The stolen note fades out on its own voice while a free voice plays the new one.
            EXPECT_EQ (rig.activeVoices(), 17);
            EXPECT_TRUE (rig.voice (1).stealFading);
            EXPECT_EQ (rig.voice (1).getCurrentlyPlayingNote(), 41);
            rig.render (rig.voice (1).stealLength, {});
        }
        EXPECT_EQ (rig.activeVoices(), 16) << fadeSteal;
    }
}

TEST (VoiceAllocation, AReleasedNoteIsStolenFirst)
{
    VoiceRig rig (48000.0);
    rig.s.amp[3] = 5.0f; // long release: the released note still sounds
    juce::MidiBuffer midi;
    for (int i = 0; i < 16; ++i)
        noteOn (midi, 40 + i, i * 100);
    noteOff (midi, 47, 1700);
    noteOn (midi, 70, 1800);
    rig.render (2000, midi);

    EXPECT_EQ (rig.activeVoices(), 16);
    EXPECT_EQ (rig.voiceFor (47), nullptr);
    EXPECT_NE (rig.voiceFor (41), nullptr);
    EXPECT_NE (rig.voiceFor (70), nullptr);
}

TEST (VoiceAllocation, StolenNoteFadesOverTheStealTimeWithoutAStep)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        const int stealAt = 4000 + 17;
        const auto render = [rate, stealAt] (bool steal)
        {
            VoiceRig rig (rate);
            rig.synth.setOversampledTiming (true);
            rig.s.wave[0] = 3; // a sine, whose own sample-to-sample steps are small
            rig.s.amp[3] = 2.0f;
            // Only voice 1, which plays the note to be stolen, is heard.
            rig.gainOverride.assign (VoiceRig::numVoices, 0.0f);
            rig.gainOverride[1] = 0.5f;

            juce::MidiBuffer midi;
            for (int i = 0; i < 16; ++i)
                noteOn (midi, 40 + i, i * 10);
            if (steal)
                noteOn (midi, 70, stealAt);
            return rig.render (8000, midi, 256);
        };

        const auto ref = render (false);
        const auto out = render (true);
        const int L = (int) std::lround (0.005 * rate);

        for (int i = 0; i < stealAt; ++i)
            ASSERT_EQ (out.getSample (0, i), ref.getSample (0, i)) << i;

        // A raised-cosine fade over the steal time, then silence.
        for (int i = 0; i < L; ++i)
        {
            const double g = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (i + 1) / (L + 1));
            ASSERT_NEAR (out.getSample (0, stealAt + i), ref.getSample (0, stealAt + i) * g, 1e-5) << i;
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (measure::peak (out.getReadPointer (c) + stealAt + L, out.getNumSamples() - stealAt - L), 0.0);

        // No step: the largest jump during the fade is no larger than the tone's own.
        const int from = stealAt - 200;
        const double ownStep = measure::maxStep (ref.getReadPointer (0) + from, L + 400);
        EXPECT_LE (measure::maxStep (out.getReadPointer (0) + from, L + 400), ownStep * 1.001) << rate;
        EXPECT_GT (measure::peak (ref.getReadPointer (0) + stealAt, L), 0.05);
    }
}

TEST (VoiceAllocation, PolyNotesGlideFromThePreviousNote)
{
    const double rate = 48000.0;
    VoiceRig rig (rate);
    slowEnvelopeSine (rig, 0.1f);
    rig.s.amp[0] = 0.001f;

    juce::MidiBuffer midi;
    noteOn (midi, 60, 0);
    noteOff (midi, 60, rig.seconds (0.3));
    noteOn (midi, 72, rig.seconds (0.6)); // after the first note has ended
    const auto out = rig.render (rig.seconds (1.0), midi);

    const int w = rig.seconds (0.008);
    EXPECT_NEAR (noteAt (out, rig.seconds (0.15), w, rate), 60.0, 0.02); // the first note does not glide
    EXPECT_NEAR (noteAt (out, rig.seconds (0.65), w, rate), 66.0, 0.15);
    EXPECT_NEAR (noteAt (out, rig.seconds (0.85), w, rate), 72.0, 0.02);
}

//==================================================================================================
// Mono and Legato

TEST (VoiceAllocation, MonoGlidesAndRetriggersThenReturnsToTheHeldNote)
{
    const double rate = 44100.0;
    VoiceRig rig (rate);
    rig.synth.voiceMode = 1;
    slowEnvelopeSine (rig, 0.1f);

    const int t1 = rig.seconds (1.0), t2 = rig.seconds (1.6), t3 = rig.seconds (2.2), t4 = rig.seconds (2.5);
    juce::MidiBuffer midi;
    noteOn (midi, 60, 0);
    noteOn (midi, 64, t1);
    noteOff (midi, 64, t2);
    noteOff (midi, 60, t3);
    noteOn (midi, 67, t4); // the voice has ended: a full start gliding from the last note
    const auto out = rig.render (rig.seconds (3.0), midi);

    const int w = rig.seconds (0.008);
    const int ms = rig.seconds (0.001);
    const double sustainLevel = levelAt (out, t1 - 20 * ms, 10 * ms);

    // C -> E: glide over 0.1 s and a retrigger that rises from the sustain level.
    EXPECT_NEAR (noteAt (out, t1 + 50 * ms, w, rate), 62.0, 0.15);
    EXPECT_NEAR (noteAt (out, t1 + 300 * ms, w, rate), 64.0, 0.02);
    EXPECT_GT (levelAt (out, t1 + 150 * ms, 10 * ms), 1.7 * sustainLevel);

    // E released while C is held: glide back, no retrigger.
    EXPECT_NEAR (levelAt (out, t2 - 20 * ms, 10 * ms), sustainLevel, 0.02 * sustainLevel);
    EXPECT_NEAR (noteAt (out, t2 + 50 * ms, w, rate), 62.0, 0.15);
    EXPECT_NEAR (noteAt (out, t2 + 300 * ms, w, rate), 60.0, 0.02);
    EXPECT_NEAR (levelAt (out, t2 + 150 * ms, 10 * ms), sustainLevel, 0.02 * sustainLevel);

    // C released: the voice releases and ends.
    EXPECT_LT (levelAt (out, t3 + 100 * ms, 10 * ms), 1e-6);
    EXPECT_NEAR (noteAt (out, t4 + 50 * ms, w, rate), 63.5, 0.15);
}

TEST (VoiceAllocation, MonoWithoutGlideJumps)
{
    const double rate = 48000.0;
    VoiceRig rig (rate);
    rig.synth.voiceMode = 1;
    slowEnvelopeSine (rig, 0.0f);

    const int t1 = rig.seconds (0.5), t2 = rig.seconds (0.8);
    juce::MidiBuffer midi;
    noteOn (midi, 60, 0);
    noteOn (midi, 64, t1);
    noteOff (midi, 64, t2);
    const auto out = rig.render (rig.seconds (1.2), midi);

    const int w = rig.seconds (0.008);
    EXPECT_NEAR (noteAt (out, t1 + rig.seconds (0.012), w, rate), 64.0, 0.02);
    EXPECT_NEAR (noteAt (out, t2 + rig.seconds (0.012), w, rate), 60.0, 0.02);
    EXPECT_EQ (rig.activeVoices(), 1);
}

TEST (VoiceAllocation, LegatoGlidesOnlyOnOverlap)
{
    const double rate = 48000.0;
    VoiceRig rig (rate);
    rig.synth.voiceMode = 2;
    slowEnvelopeSine (rig, 0.1f);
    rig.s.amp[3] = 0.1f;

    const int t1 = rig.seconds (1.0), t2 = rig.seconds (1.6), t3 = rig.seconds (1.62), t4 = rig.seconds (2.3),
              t5 = rig.seconds (2.7);
    juce::MidiBuffer midi;
    noteOn (midi, 60, 0);
    noteOn (midi, 64, t1); // overlapping: glide, no retrigger
    noteOff (midi, 60, t2);
    noteOff (midi, 64, t2 + 1);
    noteOn (midi, 67, t3); // release tail still sounding: jump and retrigger
    noteOff (midi, 67, t4);
    noteOn (midi, 72, t5); // after the voice ended: a full start, no glide
    const auto out = rig.render (rig.seconds (3.0), midi);

    const int w = rig.seconds (0.008);
    const int ms = rig.seconds (0.001);
    const double sustainLevel = levelAt (out, t1 - 20 * ms, 10 * ms);

    EXPECT_NEAR (noteAt (out, t1 + 50 * ms, w, rate), 62.0, 0.15);
    EXPECT_NEAR (noteAt (out, t1 + 300 * ms, w, rate), 64.0, 0.02);
    EXPECT_NEAR (levelAt (out, t1 + 150 * ms, 10 * ms), sustainLevel, 0.02 * sustainLevel);

    EXPECT_NEAR (noteAt (out, t3 + 15 * ms, w, rate), 67.0, 0.02);
    EXPECT_GT (levelAt (out, t3 + 170 * ms, 10 * ms), 1.7 * sustainLevel);

    EXPECT_LT (levelAt (out, t5 - 20 * ms, 10 * ms), 1e-6);
    EXPECT_NEAR (noteAt (out, t5 + 15 * ms, w, rate), 72.0, 0.02);
}

TEST (VoiceAllocation, ModeChangeAndAllNotesOffEmptyTheHeldStack)
{
    VoiceRig rig (48000.0);
    rig.synth.voiceMode = 1;
    juce::MidiBuffer midi;
    noteOn (midi, 60, 0);
    noteOn (midi, 62, 10);
    noteOn (midi, 60, 20); // re-pressed: moves to the top, held once
    rig.render (64, midi);
    ASSERT_EQ (rig.synth.heldCount, 2);
    EXPECT_EQ (rig.synth.heldNotes[0], 62);
    EXPECT_EQ (rig.synth.heldNotes[1], 60);
    EXPECT_EQ (rig.synth.lastNote, 60);

    rig.synth.allNotesOff (0, true);
    EXPECT_EQ (rig.synth.heldCount, 0);
    EXPECT_EQ (rig.synth.lastNote, 60);
}
