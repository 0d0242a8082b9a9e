// What a musician plays reaches the voices: the arpeggiator and chords at their sample positions,
// hold, a second MIDI channel's bend and pedal, and the host's tempo and song position.
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
OfflineHost::Settings at48k (int block = 480)
{
    OfflineHost::Settings s;
    s.sampleRate = 48000.0;
    s.blockSize = block;
    return s;
}

double midiHz (double key)
{
    return 440.0 * std::pow (2.0, (key - 69.0) / 12.0);
}

double keyOf (double hz)
{
    return 69.0 + 12.0 * std::log2 (hz / 440.0);
}

// A plain sine voice with a short release and no effects, so every note is easy to measure.
void plainSine (PluginRender& r)
{
    r.setParam ("osc1_wave", 3.0f);
    r.setParam ("amp_attack", 0.001f);
    r.setParam ("amp_sustain", 1.0f);
    r.setParam ("amp_release", 0.005f);
    r.setParam ("fx_reverb", 0.0f);
}

// The key sounding in [from, to) of channel 0, by the strongest spectral peak.
double keyIn (const juce::AudioBuffer<float>& b, int from, int to)
{
    return keyOf (measure::peakFrequency (b.getReadPointer (0) + from, to - from, 48000.0));
}
} // namespace

TEST (PlayingThroughThePlugin, ArpeggiatorStepsLandOnTheirSamples)
{
    PluginRender r (at48k());
    plainSine (r);
    r.setParam ("arp_on", 1.0f);
    r.setParam ("arp_rate", 2.0f);    // 1/16: 6000 samples at 120 BPM
    r.setParam ("arp_octaves", 2.0f);
    const auto out = r.render ({ Note { 0.0, 2.0, 60 }, Note { 0.0, 2.0, 64 }, Note { 0.0, 2.0, 67 } }, 1.5);

    const int expected[] = { 60, 64, 67, 72, 76, 79, 60, 64, 67, 72 };
    for (int step = 0; step < 10; ++step)
        EXPECT_NEAR (keyIn (out, step * 6000 + 800, step * 6000 + 5600), expected[step], 0.3) << "step " << step;
}

TEST (PlayingThroughThePlugin, SwingAlternatesLongAndShortSteps)
{
    PluginRender r (at48k());
    plainSine (r);
    r.setParam ("arp_on", 1.0f);
    r.setParam ("arp_swing", 1.0f);
    r.setParam ("arp_octaves", 2.0f);
    const auto out = r.render ({ Note { 0.0, 2.0, 57 } }, 1.0);
    // A3 and A4 alternate: long steps of 8000 samples, short ones of 4000.
    const int starts[] = { 0, 8000, 12000, 20000, 24000, 32000 };
    const int lengths[] = { 8000, 4000, 8000, 4000, 8000, 4000 };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (keyIn (out, starts[i] + 600, starts[i] + lengths[i] - 400), i % 2 == 0 ? 57 : 69, 0.3) << i;
}

TEST (PlayingThroughThePlugin, AHostTempoChangeReachesTheArpeggiatorInTheNextBlock)
{
    PluginRender r (at48k());
    plainSine (r);
    r.setParam ("arp_on", 1.0f);
    r.setParam ("arp_octaves", 2.0f);
    // Four steps at 120 BPM (6000 samples each), then 60 BPM (12000 samples each).
    const auto out = r.render ({ Note { 0.0, 3.0, 57 } }, 1.5, [&] (juce::int64 pos, int)
    {
        if (pos == 24000)
            r.host->getPlayHead().bpm = 60.0;
    });
    EXPECT_NEAR (keyIn (out, 18000 + 600, 24000 - 400), 69, 0.3);
    EXPECT_NEAR (keyIn (out, 24000 + 600, 36000 - 400), 57, 0.3);
    EXPECT_NEAR (keyIn (out, 36000 + 600, 48000 - 400), 69, 0.3);
    EXPECT_NEAR (keyIn (out, 48000 + 600, 60000 - 400), 57, 0.3);
}

TEST (PlayingThroughThePlugin, AMaj7ChordOnC4SoundsItsFourNotes)
{
    PluginRender r (at48k());
    plainSine (r);
    r.setParam ("chord_on", 1.0f);
    r.setParam ("chord_type", 2.0f);  // Maj7
    const auto out = r.render ({ Note { 0.0, 1.0, 60 } }, 0.6);
    const int order = 15;
    const auto spectrum = measure::magnitudeSpectrum (out.getReadPointer (0) + 4800, out.getNumSamples() - 4800, order);
    const double loudest = measure::levelAt (spectrum, midiHz (60), 48000.0, order);
    for (int key : { 60, 64, 67, 71 })
        EXPECT_GT (measure::levelAt (spectrum, midiHz (key), 48000.0, order), loudest - 3.0) << key;
    for (int key : { 62, 63, 65, 69, 70 })
        EXPECT_LT (measure::levelAt (spectrum, midiHz (key), 48000.0, order, 1), loudest - 30.0) << key;
}

TEST (PlayingThroughThePlugin, HoldKeepsNotesUntilItIsSwitchedOff)
{
    PluginRender r (at48k());
    plainSine (r);
    r.setParam ("hold_on", 1.0f);
    const auto out = r.render ({ Note { 0.0, 0.2, 69 } }, 1.5, [&] (juce::int64 pos, int)
    {
        if (pos == 48000)
            r.setParam ("hold_on", 0.0f);
    });
    const float* d = out.getReadPointer (0);
    EXPECT_GT (measure::rms (d + 38400, 9600), 0.01);   // 0.8 s: long after the key went up
    EXPECT_LT (measure::rms (d + 57600, 9600), 1e-4);   // 1.2 s: released when hold went off
}

TEST (PlayingThroughThePlugin, BendAndSustainOnChannelTwoActOnItsNotes)
{
    PluginRender r (at48k());
    plainSine (r);
    std::vector<TimedMidi> ev {
        { 0, juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100) },
        { 9600, juce::MidiMessage::controllerEvent (2, 64, 127) },      // sustain pedal down
        { 14400, juce::MidiMessage::noteOff (2, 69) },                 // key up while the pedal holds
        { 24000, juce::MidiMessage::pitchWheel (2, 16383) },           // bend fully up
        { 43200, juce::MidiMessage::controllerEvent (2, 64, 0) },      // pedal up: the note ends
    };
    const auto out = r.render (ev, 1.2);
    const double before = keyIn (out, 2400, 9600);
    const double bent = keyIn (out, 28800, 40800);
    EXPECT_NEAR (before, 69.0, 0.05);
    EXPECT_GT (bent, 69.5);  // the bend reached the note played on channel 2
    EXPECT_GT (measure::rms (out.getReadPointer (0) + 19200, 4800), 0.01);  // sustained after the key went up
    EXPECT_LT (measure::rms (out.getReadPointer (0) + 48000, 4800), 1e-4);  // released with the pedal
}

TEST (PlayingThroughThePlugin, ASyncedLfoFollowsTheHostTempo)
{
    for (double bpm : { 120.0, 90.0 })
    {
        OfflineHost::Settings s = at48k();
        s.bpm = bpm;
        PluginRender r (s);
        plainSine (r);
        r.setParam ("lfo_sync", 4.0f);   // 1/4
        r.setParam ("lfo_depth", 1.0f);
        r.setParam ("mod1_src", 1.0f);   // LFO 1
        r.setParam ("mod1_dst", 5.0f);   // Amp
        r.setParam ("mod1_amt", 1.0f);
        const auto out = r.render ({ Note { 0.0, 5.0, 69 } }, 4.0);

        // Envelope in 10 ms frames, then its strongest periodicity.
        std::vector<float> env;
        for (int i = 0; i + 480 <= out.getNumSamples(); i += 480)
            env.push_back ((float) measure::rms (out.getReadPointer (0) + i, 480));
        const double mean = std::accumulate (env.begin(), env.end(), 0.0) / (double) env.size();
        for (auto& e : env)
            e -= (float) mean;
        const double lfoHz = measure::peakFrequency (env.data(), (int) env.size(), 100.0);
        EXPECT_NEAR (lfoHz, bpm / 60.0, 0.05 * bpm / 60.0) << bpm;
    }
}

TEST (PlayingThroughThePlugin, TheModSequencerFollowsTheSongPosition)
{
    // The same stretch rendered twice: after playing from the song's start, and on its own from
    // a position that is not on a bar line, so a sequencer counting from its own start would differ.
    auto stepLevels = [] (double startPpq, double skipSeconds)
    {
        OfflineHost::Settings s = at48k();
        s.startPpq = startPpq;
        PluginRender r (s);
        r.setParam ("fx_reverb", 0.0f);
        r.setParam ("filter_cutoff", 300.0f);
        r.setParam ("seq_on", 1.0f);
        r.setParam ("seq_sync", 6.0f);  // 1/16
        r.setParam ("mod1_src", 11.0f); // Mod Seq
        r.setParam ("mod1_dst", 1.0f);  // Cutoff
        r.setParam ("mod1_amt", 1.0f);
        for (int i = 0; i < 16; ++i)
            r.setParam (("seq_step_" + juce::String (i + 1)).toRawUTF8(), 0.5f + 0.5f * (float) ((i * 7) % 16) / 15.0f);
        const auto out = r.render ({ Note { 0.0, 10.0, 45 } }, skipSeconds + 2.0);
        std::vector<double> levels;
        const int skip = (int) (skipSeconds * 48000.0);
        for (int step = 2; step < 16; ++step)  // the second render's first steps hold the attack and decay
            levels.push_back (measure::rms (out.getReadPointer (0) + skip + step * 6000 + 1500, 3000));
        return levels;
    };
    const auto playedInto = stepLevels (0.0, 2.25);  // from beat 4.5 of a render that started at 0
    const auto startedAt = stepLevels (4.5, 0.0);    // a render that starts at beat 4.5
    for (size_t i = 0; i < playedInto.size(); ++i)
        EXPECT_NEAR (measure::toDb (startedAt[i]), measure::toDb (playedInto[i]), 1.0) << "step " << i + 2;
}
