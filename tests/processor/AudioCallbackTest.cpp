// The plug-in rendered as a host drives it: pitch at every rate and block size, the hand-over to a
// newly loaded sound, the host tempo, and a callback that never allocates.
#include "common/AllocationGuard.h"
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"

#include <gtest/gtest.h>

namespace
{
double cents (double f, double reference)
{
    return 1200.0 * std::log2 (f / reference);
}


// Init with oscillator 1 switched to another wave: the same level and pitch, another sound.
std::unique_ptr<juce::XmlElement> initWithWave (int wave)
{
    auto xml = CorvelleAudioProcessor::getFactoryPresetXml (CorvelleAudioProcessor::getFactoryPresetNames().indexOf ("Init"));
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "osc1_wave")
            param->setAttribute ("value", wave);
    return xml;
}

// Pitch of channel 0 between two times, by zero crossings.
double pitchOf (const juce::AudioBuffer<float>& b, double rate, double from, double to)
{
    const int start = (int) (from * rate), end = (int) (to * rate);
    return measure::zeroCrossingFrequency (b.getReadPointer (0) + start, end - start, rate);
}
} // namespace

TEST (AudioCallback, Note69PlaysConcertAInEco)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        PluginRender r (settingsAt (rate));
        r.setParam ("fx_reverb", 0.0f);
        const auto out = r.render ({ Note { 0.0, 1.5, 69 } }, 1.0);
        ASSERT_TRUE (measure::allFinite (out));
        EXPECT_GT (measure::rms (out.getReadPointer (0), out.getNumSamples()), 0.01);
        EXPECT_NEAR (cents (pitchOf (out, rate, 0.2, 0.95), 440.0), 0.0, 0.1);
    }
}

TEST (AudioCallback, EveryRateAndBlockSizeRendersFiniteAudioAtPitch)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 31, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            PluginRender r (settingsAt (rate, block));
            r.setParam ("fx_reverb", 0.0f);
            const auto out = r.render ({ Note { 0.0, 1.0, 57 } }, 0.5);
            ASSERT_TRUE (measure::allFinite (out));
            EXPECT_NEAR (cents (pitchOf (out, rate, 0.15, 0.48), 220.0), 0.0, 0.5);
        }
}

TEST (AudioCallback, ALoadedSoundTakesOverWithALinearFadeToExactSilence)
{
    PluginRender r (settingsAt (48000.0, 480));
    const auto preset = initWithWave (3);
    const juce::int64 loadAt = 48000;  // one second into a sustained chord
    juce::int64 handOverStart = -1;
    const auto out = r.render ({ Note { 0.0, 3.0, 60 }, Note { 0.0, 3.0, 64 } }, 1.5, [&] (juce::int64 pos, int)
    {
        if (pos == loadAt)
        {
            ASSERT_TRUE (r.p().loadPresetXml (*preset, "Sine"));
            handOverStart = pos;
        }
    });
    ASSERT_EQ (handOverStart, loadAt);
    const int end = (int) loadAt + 480 - 1;
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        const float* d = out.getReadPointer (ch);
        EXPECT_EQ (d[end], 0.0f);
        // Nothing sounds after the hand-over: the held notes belonged to the old sound.
        EXPECT_EQ (measure::peak (d + end, out.getNumSamples() - end), 0.0);
        // No step larger than the old sound's own largest step.
        const double ownStep = measure::maxStep (d + 24000, (int) loadAt - 24000);
        EXPECT_LE (measure::maxStep (d + loadAt - 1, 481), ownStep * 1.0001);
    }
}

TEST (AudioCallback, ASoundLoadedAfterLongSilenceSwitchesAtOnce)
{
    PluginRender r (settingsAt (48000.0, 480));
    r.render (std::vector<Note> {}, 0.1);
    const auto preset = initWithWave (3);
    ASSERT_TRUE (r.p().loadPresetXml (*preset, "Sine"));
    // A note in the very first block after the load sounds from its own sample with the new sound.
    const auto out = r.render ({ Note { 0.1, 0.5, 69 } }, 0.3);  // note times are absolute: 0.1 s is now
    EXPECT_GT (measure::peak (out.getReadPointer (0), 480), 0.0);
    EXPECT_NEAR (cents (pitchOf (out, 48000.0, 0.1, 0.29), 440.0), 0.0, 0.5);
}

TEST (AudioCallback, HostTempoIsClampedAndKeptWhenTheHostGivesNone)
{
    PluginRender r (settingsAt (48000.0));
    auto& head = r.host->getPlayHead();
    EXPECT_EQ (r.p().hostBpm.load(), 120.0);

    const std::pair<double, double> cases[] = { { 2.0, 5.0 }, { 1500.0, 999.0 }, { 133.0, 133.0 },
                                                { 0.0, 133.0 }, { -10.0, 133.0 }, { std::nan (""), 133.0 } };
    for (auto [given, expected] : cases)
    {
        head.bpm = given;
        r.render (std::vector<Note> {}, 0.01);
        EXPECT_EQ (r.p().hostBpm.load(), expected) << given;
    }
    head.present = false;
    head.bpm = 90.0;
    r.render (std::vector<Note> {}, 0.01);
    EXPECT_EQ (r.p().hostBpm.load(), 133.0);
}

TEST (AudioCallback, TheCallbackAllocatesNothing)
{
    for (auto quality : { Corvelle::Quality::ECO, Corvelle::Quality::STANDARD })
    {
        PluginRender r (settingsAt (44100.0, 256), quality);
        r.setParam ("fx_delay", 0.3f);
        r.setParam ("fx_chorus", 0.4f);
        r.setParam ("arp_on", 1.0f);
        auto& p = r.p();
        p.editorOpen = true;  // the meters run too
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        const auto preset = juce::parseXML ("<PARAMETERS><PARAM id=\"osc1_wave\" value=\"2\"/></PARAMETERS>");

        long allocations = 0;
        for (int block = 0; block < 400; ++block)
        {
            midi.clear();
            if (block % 20 == 0)
                for (int key : { 48, 55, 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, key + block % 7, (juce::uint8) 100), 17);
            if (block % 20 == 10)
                for (int key : { 48, 55, 60, 64, 67 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, key + block % 7), 3);
            if (block == 200)
                p.loadPresetXml (*preset, "Other");  // the hand-over happens inside the next callback
            if (block == 250)
                p.limiterOn = ! p.limiterOn.load();
            if (block == 280)
                p.meterResetRequest = true;
            if (block == 300)
                p.qualityLevel = quality == Corvelle::Quality::ECO ? Corvelle::Quality::STUDIO : Corvelle::Quality::ECO;

            AllocationGuard guard;
            p.processBlock (buffer, midi);
            allocations += guard.count();
        }
        EXPECT_EQ (allocations, 0) << "quality " << (int) quality;
        EXPECT_TRUE (measure::allFinite (buffer));
    }
}

TEST (AudioCallback, AFloodOfEventsInOneBlockPlaysInOrderWithoutAllocating)
{
    // Thousands of host events in one block beside the on-screen keyboard's: short notes of every
    // key, pitch-wheel moves ending at the centre and a controller sweep. Played in order, only the
    // held note 69 sounds afterwards, at concert pitch; any event out of place leaves a note hanging
    // or the wheel off-centre.
    for (auto quality : { Corvelle::Quality::ECO, Corvelle::Quality::STANDARD })
    {
        SCOPED_TRACE ((int) quality);
        const int n = 4096;
        PluginRender r (settingsAt (48000.0, n), quality);
        r.setParam ("fx_reverb", 0.0f);
        r.setParam ("amp_release", 0.001f);
        auto& p = r.p();

        juce::MidiBuffer flood;
        flood.ensureSize (65536);
        flood.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        juce::Random random (7);
        for (int i = 0; i < 2000; ++i)
        {
            const int pos = 1 + i * 2;
            const int key = 30 + i % 30;
            flood.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90), pos);
            flood.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), pos);
            flood.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), pos);
            flood.addEvent (juce::MidiMessage::noteOff (1, key), pos + 1);
        }
        flood.addEvent (juce::MidiMessage::pitchWheel (1, 8192), n - 1);
        ASSERT_EQ (flood.getNumEvents(), 8002);

        p.keyboardState.noteOn (1, 40, 0.8f);
        p.keyboardState.noteOff (1, 40, 0.0f);

        juce::AudioBuffer<float> buffer (2, n);
        long allocations = 0;
        {
            AllocationGuard guard;
            p.processBlock (buffer, flood);
            allocations = guard.count();
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_TRUE (measure::allFinite (buffer));

        juce::MidiBuffer none;
        juce::AudioBuffer<float> after (2, n * 6);
        for (int b = 0; b < 6; ++b)
        {
            juce::AudioBuffer<float> block (after.getArrayOfWritePointers(), 2, b * n, n);
            p.processBlock (block, none);
        }
        EXPECT_EQ (p.uiVoiceCount.load(), 1);
        EXPECT_NEAR (cents (measure::zeroCrossingFrequency (after.getReadPointer (0) + n * 2, n * 4, 48000.0), 440.0), 0.0, 0.5);
    }
}
