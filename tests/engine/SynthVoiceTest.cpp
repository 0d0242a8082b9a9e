/*
 * Renders MIDI notes through a voice and checks the audio or the voice's inner state against
 * computed values. A test fills the settings in rig.s and a MIDI buffer, then calls render; the
 * settings have to be in place before that call. Pitch and modulation rates are measured by zero
 * crossings, envelopes by dividing a note by a reference render, and matrix routings by reading
 * the last value of the control buffers. Rigs are built inside the test or case that uses them, so
 * no voice state passes from one to another.
 */
#include "VoiceRig.h"
#include "common/AudioMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// An octave is 1200 cents, so 880 Hz against 440 Hz gives 1200 and equal frequencies give 0.
double cents (double f, double ref) { return 1200.0 * std::log2 (f / ref); }

// The voice's gain curve: the rendered note divided by the same note held at full level. The amp
// stage is the last one of the chain, so the ratio is the amplitude sample by sample.
std::vector<double> gainCurve (const juce::AudioBuffer<float>& note, const juce::AudioBuffer<float>& reference)
{
    // -1 marks a sample without a reading. An amplitude is not negative, so firstWhere can skip
    // these entries by their sign.
    std::vector<double> g ((size_t) note.getNumSamples(), -1.0);
    const float* x = note.getReadPointer (0);
    const float* r = reference.getReadPointer (0);
    // Near the zero crossings of the reference the quotient would be mostly rounding error. The
    // reference must be at least as long as the note, since it is read at the same index.
    for (int i = 0; i < note.getNumSamples(); ++i)
        if (std::abs (r[i]) > 0.02f)
            g[(size_t) i] = x[i] / r[i];
    return g;
}

// First sample at or after `from` where the predicate holds for the gain curve.
template <typename Pred>
int firstWhere (const std::vector<double>& g, int from, Pred pred)
{
    // A negative from, such as the -1 of an earlier search that found nothing, becomes a huge
    // index, so the loop does not run and the result is -1 again.
    for (size_t i = (size_t) from; i < g.size(); ++i)
        if (g[i] >= 0.0 && pred (g[i]))
            return (int) i;
    return -1;
}
} // namespace

class VoiceAtRate : public ::testing::TestWithParam<double>
{
};

// The tests of this suite run once per rate. 48 kHz is the rate at which the state-variable filter
// needs no matching, and 44.1 kHz one at which it does.
INSTANTIATE_TEST_SUITE_P (Rates, VoiceAtRate, ::testing::Values (44100.0, 48000.0));

//==================================================================================================
TEST_P (VoiceAtRate, NotesPlayTheirPitch)
{
    struct Case
    {
        int note, coarse;
        float fine;
        int wheel;
        double hz;
    };
    // The fourth case goes down two octaves and one semitone: 261.63 / 4 = 65.41, then 61.74 Hz.
    // The last uses the highest wheel value, 8191 steps above the centre of 8192, so the bend is
    // 1.99976 semitones and not quite 2.
    const Case cases[] = {
        { 69, 0, 0.0f, 8192, 440.0 },
        { 57, 12, 0.0f, 8192, 440.0 },
        { 69, 0, 50.0f, 8192, 440.0 * std::pow (2.0, 50.0 / 1200.0) },
        { 60, -24, -100.0f, 8192, 261.6255653 / 4.0 / std::pow (2.0, 1.0 / 12.0) },
        { 69, 0, 0.0f, 16383, 440.0 * std::pow (2.0, (2.0 * 8191.0 / 8192.0) / 12.0) }, // bend up 2 semitones
    };

    for (const auto& c : cases)
    {
        VoiceRig rig (GetParam());
        rig.s.coarse[0] = c.coarse;
        rig.s.fine[0] = c.fine;
        juce::MidiBuffer midi;
        // The wheel event goes in before the note at the same position, so the note starts already
        // bent.
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.wheel), 0);
        addNote (midi, c.note, 0);
        const auto out = rig.render (rig.seconds (1.0), midi);

        // The first 0.2 s are left out so that the start of the note does not disturb the
        // measurement. At 44.1 kHz 35280 samples remain, enough for the 32768 used below.
        const int skip = rig.seconds (0.2);
        const double f = measure::zeroCrossingFrequency (out.getReadPointer (0) + skip, out.getNumSamples() - skip, GetParam());
        EXPECT_NEAR (cents (f, c.hz), 0.0, 0.1) << "note " << c.note << " coarse " << c.coarse << " fine " << c.fine;
        // The right channel is checked by its spectral peak. The bins are 1.46 Hz apart at 48 kHz,
        // about 6 cents at 440 Hz, so the tolerance is wider than the 0.1 cent for zero crossings.
        EXPECT_NEAR (cents (measure::peakFrequency (out.getReadPointer (1) + skip, 32768, GetParam()), c.hz), 0.0, 5.0);
    }
}

TEST_P (VoiceAtRate, VelocityAndEnvelopeTimesFollowTheSettings)
{
    struct Case
    {
        float a, d, s, r;
    };
    for (const auto env : { Case { 0.001f, 0.101f, 0.85f, 0.301f }, Case { 0.05f, 0.2f, 0.5f, 0.4f } })
    {
        for (const int vel : { 127, 64 })
        {
            const double rate = GetParam();
            // The note-off at 0.6 s comes after the longer attack and decay (0.25 s), and the
            // longer release (0.4 s) ends at 1.0 s, inside the 1.2 s render.
            const int offAt = (int) std::lround (0.6 * rate);
            const int length = (int) std::lround (1.2 * rate);

            juce::MidiBuffer noteMidi;
            noteMidi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) vel), 0);
            noteMidi.addEvent (juce::MidiMessage::noteOff (1, 57), offAt);
            VoiceRig rig (rate);
            rig.s.amp[0] = env.a;
            rig.s.amp[1] = env.d;
            rig.s.amp[2] = env.s;
            rig.s.amp[3] = env.r;
            const auto note = rig.render (length, noteMidi, 32);

            juce::MidiBuffer refMidi;
            refMidi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127), 0);
            VoiceRig ref (rate);
            // The reference is the same pitch at full velocity, with no attack or decay, full
            // sustain and no note-off. The two renders then differ only in amplitude, which the
            // division requires.
            ref.s.amp[0] = 0.0f;
            ref.s.amp[1] = 0.0f;
            ref.s.amp[2] = 1.0f;
            const auto held = ref.render (length, refMidi, 32);

            const auto g = gainCurve (note, held);
            // The peak is proportional to velocity: 64 gives 64 / 127 = 0.504.
            const double v = vel / 127.0;
            // Times may be off by 32 samples, the block size of these renders, about 0.7 ms at
            // 44.1 kHz.
            const double sub = 32.0;

            // Peak at the attack time, sustain level after attack + decay, silence after release.
            const int peakAt = firstWhere (g, 0, [v] (double x) { return x >= v * 0.999; });
            EXPECT_NEAR (peakAt, env.a * rate, sub) << env.a;
            // The search starts at the peak; from 0 it would stop in the attack, which passes
            // through the same levels.
            const int sustainAt = firstWhere (g, peakAt, [v, &env] (double x) { return x <= v * (env.s + 0.001); });
            EXPECT_NEAR (sustainAt, (env.a + env.d) * rate, sub) << env.d;
            // The level is read just before the note-off. The predicate that accepts everything
            // finds the first sample there with a usable reading.
            EXPECT_NEAR (g[(size_t) firstWhere (g, offAt - 100, [] (double) { return true; })], v * env.s, 1e-4);

            const int silentAt = firstWhere (g, offAt, [v] (double x) { return x <= v * 1.0e-4; });
            EXPECT_NEAR (silentAt, offAt + env.r * rate, sub) << env.r;
            // Half-way through the release the level is half the sustain level.
            const int halfWay = firstWhere (g, offAt + (int) (0.5 * env.r * rate), [] (double) { return true; });
            // The reading can fall a few samples past the middle, so the expected value of the
            // linear release is taken at halfWay itself. At full velocity and sustain 0.85 it is
            // about 0.425.
            EXPECT_NEAR (g[(size_t) halfWay], v * env.s * (1.0 - (halfWay - offAt) / (env.r * rate)), v * env.s * 0.01);

            // Once the release has ended the voice must be free for another note.
            EXPECT_EQ (rig.activeVoices(), 0);
        }
    }
}

TEST_P (VoiceAtRate, LfoAtASyncedNoteValueFollowsTheTempo)
{
    struct Case
    {
        int choice;
        double bpm, hz;
    };
    // The expected rates imply the note values: 120 / 60 / 2.0 is one beat, 90 / 60 / 3.0 half a
    // beat and 100 / 60 / 2.5 two thirds of a beat.
    for (const auto c : { Case { 4, 120.0, 2.0 }, Case { 5, 90.0, 3.0 }, Case { 16, 100.0, 2.5 } })
    {
        VoiceRig rig (GetParam());
        // As the parameter push converts a synced rate: tempo / 60 / beats of the note value.
        rig.s.lfoRate[0] = (float) (c.bpm / 60.0 / syncBeats (c.choice));
        rig.s.lfoDepth[0] = 1.0f;
        rig.s.slots[0] = { 1, 5, 0.5f }; // LFO 1 -> Amp
        rig.s.wave[0] = 3;                // Sine, so that a short window measures its level evenly
        juce::MidiBuffer midi;
        addNote (midi, 69, 0);
        const auto out = rig.render (rig.seconds (4.0), midi);

        // Level per 10 ms window, then the frequency of its modulation.
        const int win = rig.seconds (0.01);
        std::vector<float> level;
        // The first 50 ms are skipped to leave out the attack, and only whole windows are used, so
        // a short last one cannot distort the level.
        for (int i = rig.seconds (0.05); i + win <= out.getNumSamples(); i += win)
            level.push_back ((float) measure::rms (out.getReadPointer (0) + i, win));
        double mean = 0.0;
        for (float x : level)
            mean += x;
        mean /= (double) level.size();
        // A level is positive throughout, so without removing the mean it would have no zero
        // crossings to count.
        for (auto& x : level)
            x -= (float) mean;
        // The level series has one value per window, so its sample rate is the audio rate divided
        // by win, 100 per second.
        const double f = measure::zeroCrossingFrequency (level.data(), (int) level.size(), GetParam() / win);
        EXPECT_NEAR (f, c.hz, c.hz * 0.01) << "sync " << c.choice << " at " << c.bpm;
    }
}

TEST_P (VoiceAtRate, ModSequencerStepsThroughSixteenSteps)
{
    VoiceRig rig (GetParam());
    rig.s.seqOn = true;
    rig.s.seqRate = 8.0f;
    // The steps rise evenly from 0 to 1, so each has its own pitch and a skipped or repeated step
    // shows up.
    for (int i = 0; i < 16; ++i)
        rig.s.seqSteps[i] = (float) i / 15.0f;
    // An amount of 1 moves the pitch by 12 semitones, so 1/12 makes it one semitone either way.
    rig.s.slots[0] = { 11, 3, 1.0f / 12.0f }; // Mod Seq -> Pitch: -1..+1 semitone

    juce::MidiBuffer midi;
    addNote (midi, 69, 0);
    const auto out = rig.render (rig.seconds (17.0 / 8.0), midi, 100);

    // Steps 1..15, then step 0 of the second pass, each an eighth of a second long.
    const double stepLen = GetParam() / 8.0;
    // Step 0 of the first pass is left out because it contains the start of the note; k = 16
    // checks it after the sequence has wrapped.
    for (int k = 1; k <= 16; ++k)
    {
        // Only the middle 60 percent of a step is measured, which keeps the changes at both ends
        // out. At 44.1 kHz that is 3307 of 5512 samples.
        const int from = (int) (k * stepLen + 0.2 * stepLen);
        const int n = (int) (0.6 * stepLen);
        const double f = measure::zeroCrossingFrequency (out.getReadPointer (0) + from, n, GetParam());
        // Step 1 gives 2 / 15 - 1 = -0.867 semitones, step 15 gives +1, and k = 16 wraps to step 0
        // with -1.
        const double semis = 2.0 * (double) (k % 16) / 15.0 - 1.0;
        EXPECT_NEAR (cents (f, 440.0), 100.0 * semis, 1.0) << "step " << k % 16;
    }
}

//==================================================================================================
TEST (SynthVoice, PreparationPadsBothOversampledPathsToOneLatency)
{
    struct Case
    {
        double rate;
        int standardFactor, studioFactor, latency, standardPad, studioPad;
    };
    for (const auto c : { Case { 44100, 4, 8, 4, 3, 6 }, Case { 48000, 4, 8, 4, 4, 8 }, Case { 96000, 2, 4, 3, 0, 0 },
                          Case { 192000, 1, 2, 5, -1, -1 } })
    {
        SynthVoice v;
        v.prepare (c.rate);
        EXPECT_EQ (v.oversamplingFactor (SynthVoice::Path::STANDARD), c.standardFactor) << c.rate;
        EXPECT_EQ (v.oversamplingFactor (SynthVoice::Path::STUDIO), c.studioFactor) << c.rate;
        EXPECT_EQ (v.commonLatency(), c.latency) << c.rate;
        // A pad of -1 in the table means that the pads are not checked at that rate.
        if (c.standardPad >= 0)
        {
            EXPECT_EQ (v.oversampledPath (SynthVoice::Path::STANDARD).padDelay, c.standardPad) << c.rate;
            EXPECT_EQ (v.oversampledPath (SynthVoice::Path::STUDIO).padDelay, c.studioPad) << c.rate;
        }
        // At 48 kHz the plain filter is used; the other rates here need a table.
        EXPECT_EQ (! v.svfRateMatched(), c.rate == 48000.0);
        // The steal time is 5 ms: 240 samples at 48 kHz and 960 at 192 kHz.
        EXPECT_EQ (v.stealLength, (int) std::lround (0.005 * c.rate));
        // Fold and Glass get the double-rate stream only in STANDARD at factor 4 or less.
        EXPECT_EQ (v.oversampledPath (SynthVoice::Path::STANDARD).foldDoubleRate, c.standardFactor <= 4);
        EXPECT_FALSE (v.oversampledPath (SynthVoice::Path::STUDIO).foldDoubleRate);
    }

    // The kernel smooths one 48 kHz period to each side: 1 2 3 4 3 2 1 (/16) at 48 kHz, factor 4.
    SynthVoice v;
    v.prepare (48000.0);
    // The weights add up to 16, so after the division the kernel sums to 1 and leaves a constant
    // level unchanged. Seven taps is 2 * 4 - 1 for factor 4.
    const float expected[] = { 1, 2, 3, 4, 3, 2, 1 };
    ASSERT_EQ (v.oversampledPath (SynthVoice::Path::STANDARD).blepKernelTaps, 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (v.oversampledPath (SynthVoice::Path::STANDARD).blepKernel[(size_t) i], expected[i] / 16.0f);
}

TEST (SynthVoice, QualityRequestsSwitchIdleVoicesAndFadeSoundingOnes)
{
    VoiceRig rig (48000.0);
    auto& idle = rig.voice (5);
    // Voice 5 has played nothing, so there is no sound to fade and the switch is immediate.
    idle.setQuality (Corvelle::Quality::STUDIO);
    EXPECT_EQ (idle.currentPath, SynthVoice::Path::STUDIO);
    EXPECT_FALSE (idle.fading);
    EXPECT_TRUE (idle.ampEnv.releaseFromLevel);

    juce::MidiBuffer midi;
    addNote (midi, 60, 0);
    rig.render (512, midi);
    auto& v = rig.voice (0);
    // The rest of the test needs a sounding voice; an idle one would switch at once and no fade
    // would start.
    ASSERT_TRUE (v.isVoiceActive());
    v.setQuality (Corvelle::Quality::STANDARD);
    EXPECT_TRUE (v.fading);
    // 1440 samples are 30 ms at 48 kHz.
    EXPECT_EQ (v.fadeLength, 1440);
    // A request during the fade waits; asking for the fade's own target withdraws it.
    v.setQuality (Corvelle::Quality::ECO);
    // The fade to STANDARD goes on and ECO is only remembered, so one fade runs at a time.
    EXPECT_TRUE (v.fadePending);
    v.setQuality (Corvelle::Quality::STANDARD);
    EXPECT_FALSE (v.fadePending);

    // 2048 samples outlast the 1440 of the fade. As the waiting request was withdrawn, the voice
    // ends in STANDARD and does not go on to ECO.
    rig.render (2048, {});
    EXPECT_FALSE (v.fading);
    EXPECT_EQ (v.currentPath, SynthVoice::Path::STANDARD);
}

TEST (SynthVoice, ExtremeSettingsStayFinite)
{
    const auto allMin = [] (VoiceSettings& s)
    {
        for (int k = 0; k < 4; ++k)
        {
            // -1 here and 99 in allMax lie outside the range of waves, so the voice must cope with
            // a bad index without reading past its tables.
            s.wave[k] = -1;
            s.coarse[k] = -24;
            s.fine[k] = -100.0f;
            s.shape[k] = 0.0f;
            s.level[k] = 0.0f;
        }
        s.cutoff = 20.0f;
        s.res = 0.1f;
        s.drive = 1.0f;
        s.amp[0] = s.amp[1] = s.amp[3] = 0.001f;
        s.amp[2] = 0.0f;
        s.lfoRate[0] = s.lfoRate[1] = 0.01f;
        s.unisonVoices = 1;
        s.masterGain = 0.0f;
        s.envSemis = -96.0f;
    };
    const auto allMax = [] (VoiceSettings& s)
    {
        for (int k = 0; k < 4; ++k)
        {
            s.wave[k] = 99;
            s.coarse[k] = 24;
            s.fine[k] = 100.0f;
            s.shape[k] = 1.0f;
            s.level[k] = 1.0f;
        }
        s.subWave = 1;
        s.subLevel = s.noiseLevel = 1.0f;
        s.cutoff = 20000.0f;
        s.res = 1.2f;
        s.drive = 10.0f;
        s.envAmount = 1.0f;
        s.amp[0] = s.amp[1] = 5.0f;
        s.amp[2] = 1.0f;
        s.amp[3] = 8.0f;
        s.lfoRate[0] = s.lfoRate[1] = 100.0f;
        s.lfoDepth[0] = s.lfoDepth[1] = 1.0f;
        s.lfoShape[0] = 5;
        s.lfoShape[1] = 4;
        s.unisonVoices = 8;
        s.unisonDetune = 0.08f;
        s.unisonSpread = 1.0f;
        s.unisonFree = true;
        s.masterGain = 1.0f;
        for (auto& m : s.macros)
            m = 1.0f;
        s.envSemis = 96.0f;
        s.keytrack = 1.0f;
        s.fenvVelocity = s.ampVelocity = 1.0f;
        s.glideTime = 5.0f;
        s.slots[0] = { 1, 3, 1.0f };   // LFO 1 -> Pitch
        s.slots[1] = { 7, 5, 1.0f };   // Macro 1 -> Amp
        s.slots[2] = { 2, 1, 1.0f };   // LFO 2 -> Cutoff
        s.slots[3] = { 4, 2, 1.0f };   // Filter Env -> Resonance
        s.seqOn = true;
        s.seqRate = 64.0f;
    };
    const auto resonantDrive = [allMax] (VoiceSettings& s)
    {
        // This starts from allMax and then replaces the four slots and the cutoff, so the order
        // matters: calling allMax last would undo the changes.
        allMax (s);
        s.slots[0] = { 6, 15, -1.0f }; // Mod Wheel -> OSC4 Level
        s.slots[1] = { 11, 4, 1.0f };  // Mod Seq -> Detune
        s.slots[2] = { 5, 6, 1.0f };   // Velocity -> OSC1 Shape
        s.slots[3] = { 14, 10, 1.0f }; // out-of-range source, Wavefold
        s.cutoff = 20.0f;
    };

    // The three lambdas have different types; wrapping them in std::function gives the list one
    // element type. With 2 filter types and 4 modes this makes 24 renders.
    for (const auto& setUp : { std::function<void (VoiceSettings&)> (allMin), std::function<void (VoiceSettings&)> (allMax),
                               std::function<void (VoiceSettings&)> (resonantDrive) })
        for (int type = 0; type < 2; ++type)
            for (int mode = 0; mode < 4; ++mode)
            {
                VoiceRig rig (44100.0);
                // The set-up runs before the filter type and mode are assigned, so the loop values
                // are the ones that hold.
                setUp (rig.s);
                rig.s.filterType = type;
                rig.s.filterMode = mode;

                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
                // The notes include both ends of the MIDI range and are staggered by their own
                // number: note 60 starts at sample 70 and ends at 6060.
                for (int n : { 0, 24, 60, 96, 127 })
                    addNote (midi, n, 10 + n, 6000 + n);
                // The wheel drops from its highest to its lowest value while all five notes are
                // held.
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 3000);
                // Blocks of 97 samples do not line up with a power of two, so block ends fall at
                // changing places inside any such inner grid.
                const auto out = rig.render (9000, midi, 97);

                EXPECT_TRUE (measure::allFinite (out)) << "type " << type << " mode " << mode;
                EXPECT_LT (measure::peak (out.getReadPointer (0), out.getNumSamples()), 20.0);
                EXPECT_LT (measure::peak (out.getReadPointer (1), out.getNumSamples()), 20.0);
            }
}

TEST (SynthVoice, DeterministicRendersRepeat)
{
    // 44.1 kHz in STANDARD draws the noise on the 48 kHz grid.
    for (const auto& [rate, quality] : { std::pair { 48000.0, Corvelle::Quality::ECO }, std::pair { 44100.0, Corvelle::Quality::STANDARD } })
    {
        // The init captures copy the values because C++17 does not let a lambda capture structured
        // bindings by name.
        const auto render = [rate = rate, quality = quality]
        {
            // Each call builds a new rig, so the second render cannot inherit state from the
            // first.
            VoiceRig rig (rate, quality);
            // The flag is set on all the voices, so it does not matter which of them takes a note.
            for (int i = 0; i < VoiceRig::numVoices; ++i)
                rig.voice (i).setDeterministic (true);
            // Free-running unison and noise are among the parts that could differ from run to run,
            // so they are switched on to make the comparison mean something.
            rig.s.unisonVoices = 8;
            rig.s.unisonFree = true;
            rig.s.unisonDetune = 0.03f;
            rig.s.noiseLevel = 0.3f;
            rig.s.lfoShape[0] = 4;
            rig.s.lfoDepth[0] = 1.0f;
            juce::MidiBuffer midi;
            addNote (midi, 60, 0, 4000);
            addNote (midi, 64, 1000, 6000);
            return rig.render (8000, midi);
        };
        const auto a = render();
        const auto b = render();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << rate;
    }
}

TEST (SynthVoice, MonoOutputIsTheLeftChain)
{
    for (const auto quality : { Corvelle::Quality::ECO, Corvelle::Quality::STANDARD, Corvelle::Quality::STUDIO })
    {
        const auto render = [quality] (int channels)
        {
            VoiceRig rig (44100.0, quality);
            rig.s.unisonVoices = 5;
            rig.s.unisonDetune = 0.02f;
            // Full spread makes left and right differ, so a mono output made by mixing the two
            // would not match the left channel.
            rig.s.unisonSpread = 1.0f;
            rig.s.filterType = 1;
            rig.s.cutoff = 3000.0f;
            rig.s.res = 0.9f;
            juce::MidiBuffer midi;
            addNote (midi, 48, 0, 3000);
            addNote (midi, 55, 200, 3500);
            return rig.render (6000, midi, 128, channels);
        };
        const auto stereo = render (2);
        const auto mono = render (1);
        ASSERT_EQ (mono.getNumChannels(), 1);
        // Two silent renders would match as well, so the mono output must first be shown to carry
        // a signal.
        EXPECT_GT (measure::rms (mono.getReadPointer (0), mono.getNumSamples()), 0.003);
        for (int i = 0; i < mono.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ (mono.getSample (0, i), stereo.getSample (0, i)) << i << " quality " << (int) quality;
    }
}

TEST (SynthVoice, MatrixDestinationsMoveTheirControls)
{
    // Macro 1 at full scale through a slot of amount 0.5 (v = 0.5), against the same note without it.
    struct Case
    {
        int dst;
        const char* what;
    };
    // Wavefold and width have no field in Controls, so their two cases only check that the other
    // controls stay where they were.
    const Case cases[] = { { 1, "cutoff" }, { 2, "resonance" }, { 3, "pitch" }, { 4, "detune" }, { 5, "amp" },
                           { 6, "osc1 shape" }, { 7, "osc2 shape" }, { 8, "osc1 level" }, { 9, "osc2 level" },
                           { 10, "wavefold" }, { 11, "width" }, { 12, "osc3 shape" }, { 13, "osc4 shape" },
                           { 14, "osc3 level" }, { 15, "osc4 level" } };

    struct Controls
    {
        float cutoff, res, detune, amp;
        float freq[4], shape[4], level[4];
    };
    const auto controlsWith = [] (SynthVoice::ModSlot a, SynthVoice::ModSlot b)
    {
        VoiceRig rig (48000.0);
        rig.s.amp[0] = 0.0f; // full level at once
        // The base values sit well inside their ranges, so that the changes below are not cut off
        // by a limit.
        rig.s.cutoff = 1000.0f;
        rig.s.res = 0.3f;
        rig.s.unisonDetune = 0.02f;
        rig.s.macros[0] = 1.0f;
        for (int k = 0; k < 4; ++k)
        {
            rig.s.shape[k] = 0.25f;
            rig.s.level[k] = 0.5f;
        }
        rig.s.slots[0] = a;
        rig.s.slots[1] = b;
        juce::MidiBuffer midi;
        addNote (midi, 69, 0);
        // One block of 32 samples is rendered, so index 31 below is the last control value of that
        // block.
        rig.render (32, midi, 32);
        const auto& v = rig.voice (0);
        Controls c { v.controls().cutoff[31], v.controls().res[31], v.controls().detune[31], v.controls().amp[31], {}, {}, {} };
        for (int k = 0; k < 4; ++k)
        {
            c.freq[k] = v.controls().freq[k][31];
            c.shape[k] = v.controls().shape[k][31];
            c.level[k] = v.controls().level[k][31];
        }
        return c;
    };

    // Both slots are left at their defaults, which gives the values without modulation to compare
    // with.
    const auto base = controlsWith ({}, {});
    for (const auto& c : cases)
    {
        const auto m = controlsWith ({ 7, c.dst, 0.5f }, {});
        // At v = 0.5 the cutoff rises by 3000 Hz, that is 6000 Hz for full modulation, added in
        // Hz. Resonance moves by 0.6 and detune by 0.04 at full modulation in the same way.
        EXPECT_FLOAT_EQ (m.cutoff, base.cutoff + (c.dst == 1 ? 3000.0f : 0.0f)) << c.what;
        EXPECT_FLOAT_EQ (m.res, base.res + (c.dst == 2 ? 0.3f : 0.0f)) << c.what;
        EXPECT_FLOAT_EQ (m.detune, base.detune + (c.dst == 4 ? 0.02f : 0.0f)) << c.what;
        // Amp is multiplied by 1 + v, so 0.5 gives 1.5 times the base value.
        EXPECT_FLOAT_EQ (m.amp, base.amp * (c.dst == 5 ? 1.5f : 1.0f)) << c.what;
        for (int k = 0; k < 4; ++k)
        {
            // The destination numbers do not run on from one oscillator to the next: oscillators 3
            // and 4 come after the other destinations, so the lists map an index to its number.
            const int shapeDst[] = { 6, 7, 12, 13 };
            const int levelDst[] = { 8, 9, 14, 15 };
            // v = 0.5 is 6 semitones, half an octave, hence the factor sqrt (2). Pitch moves all
            // four oscillators together, while a shape or level moves only its own.
            EXPECT_FLOAT_EQ (m.freq[k], base.freq[k] * (c.dst == 3 ? std::sqrt (2.0f) : 1.0f)) << c.what << " osc " << k;
            EXPECT_FLOAT_EQ (m.shape[k], base.shape[k] + (c.dst == shapeDst[k] ? 0.5f : 0.0f)) << c.what << " osc " << k;
            EXPECT_FLOAT_EQ (m.level[k], base.level[k] + (c.dst == levelDst[k] ? 0.5f : 0.0f)) << c.what << " osc " << k;
        }
    }

    // Two slots on one destination add; an amount below 0.00001 or a "None" end does nothing.
    EXPECT_FLOAT_EQ (controlsWith ({ 7, 1, 0.25f }, { 7, 1, 0.25f }).cutoff, base.cutoff + 3000.0f);
    // The first slot is just under the threshold and the second has source 0, so neither may
    // change the cutoff.
    EXPECT_FLOAT_EQ (controlsWith ({ 7, 1, 0.000009f }, { 0, 1, 1.0f }).cutoff, base.cutoff);
    EXPECT_FLOAT_EQ (controlsWith ({ 7, 0, 1.0f }, {}).cutoff, base.cutoff);
    // Levels go up to 1.5, the amplitude factor down to 0.
    EXPECT_FLOAT_EQ (controlsWith ({ 7, 8, 1.0f }, { 7, 8, 1.0f }).level[0], 1.5f);
    // The two slots add up to -2, which would make the factor 1 - 2 = -1; it stops at 0, so the
    // signal is muted and not inverted.
    EXPECT_FLOAT_EQ (controlsWith ({ 7, 5, -1.0f }, { 7, 5, -1.0f }).amp, 0.0f);
}
