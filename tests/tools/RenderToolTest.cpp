// The render tool as a user calls it: bad calls fail with one line and exit status 2 and never
// leave a file behind; a good call writes a complete WAV.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "common/FuzzSeeds.h"
#include "common/RunTool.h"
#include "common/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
// Standard MIDI files written byte by byte, so each fixture shows exactly the field it abuses.
using Bytes = std::vector<juce::uint8>;

void put (Bytes& b, std::initializer_list<int> values)
{
    for (int v : values)
        b.push_back ((juce::uint8) v);
}

void putVarLength (Bytes& b, juce::uint32 value)
{
    Bytes groups { (juce::uint8) (value & 0x7f) };
    while ((value >>= 7) != 0)
        groups.insert (groups.begin(), (juce::uint8) (0x80 | (value & 0x7f)));
    b.insert (b.end(), groups.begin(), groups.end());
}

void putBigEndian (Bytes& b, juce::uint32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back ((juce::uint8) (value >> (8 * i)));
}

// One track of (delta ticks, event bytes); the end-of-track event is added.
struct Track
{
    Bytes bytes;
    Track& at (juce::uint32 delta, std::initializer_list<int> event)
    {
        putVarLength (bytes, delta);
        put (bytes, event);
        return *this;
    }
    Track& tempo (juce::uint32 delta, juce::uint32 microsPerQuarter)
    {
        return at (delta, { 0xff, 0x51, 0x03, (int) (microsPerQuarter >> 16) & 0xff, (int) (microsPerQuarter >> 8) & 0xff,
                            (int) microsPerQuarter & 0xff });
    }
};

juce::MemoryBlock midiFile (int division, const std::vector<Track>& tracks)
{
    Bytes b;
    put (b, { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, tracks.size() > 1 ? 1 : 0 });
    putBigEndian (b, (juce::uint32) tracks.size(), 2);
    putBigEndian (b, (juce::uint32) division & 0xffff, 2);
    for (const auto& t : tracks)
    {
        Bytes body = t.bytes;
        put (body, { 0, 0xff, 0x2f, 0 });
        put (b, { 'M', 'T', 'r', 'k' });
        putBigEndian (b, (juce::uint32) body.size(), 4);
        b.insert (b.end(), body.begin(), body.end());
    }
    return { b.data(), b.size() };
}

int firstNonZero (const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != 0.0f)
            return i;
    return -1;
}

class RenderTool : public ::testing::Test
{
protected:
    juce::File dir = juce::File::createTempFile ("render");
    void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }
    juce::String out() const { return dir.getChildFile ("out.wav").getFullPathName().quoted(); }
    juce::String write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto f = dir.getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f.getFullPathName().quoted();
    }
    void expectOneLineFailure (const ToolResult& r) const
    {
        EXPECT_EQ (r.exitCode, 2);
        EXPECT_TRUE (r.err.startsWith ("tonewarden-render: ")) << r.err;
        EXPECT_EQ (r.err.trimEnd().indexOfChar ('\n'), -1) << r.err;
        EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*.wav*").size(), 0);
    }
};
} // namespace

TEST_F (RenderTool, BadCallsFailWithOneLineAndLeaveNoFile)
{
    ASSERT_TRUE (dir.getChildFile ("not-midi.mid").replaceWithText ("hello"));
    ASSERT_TRUE (dir.getChildFile ("empty.state").create());
    // States the plug-in refuses: text, a preset file's XML, a framed document of another kind.
    ASSERT_TRUE (dir.getChildFile ("text.state").replaceWithText ("hello"));
    ASSERT_TRUE (dir.getChildFile ("preset.state").replaceWithText ("<PARAMETERS><PARAM id=\"osc1_wave\" value=\"1\"/></PARAMETERS>"));
    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHINGELSE"), other);
    ASSERT_TRUE (dir.getChildFile ("other.state").replaceWithData (other.getData(), other.getSize()));
    const juce::String d = dir.getFullPathName();
    const juce::String cases[] = {
        "--midi " + (d + "/missing.mid").quoted(),
        "--midi " + (d + "/not-midi.mid").quoted(),
        "--bogus",
        "--rate 22049",
        "--rate 384001",
        "--rate fast",
        "--block 0",
        "--block 8193",
        "--quality ultra",
        "--load-state " + (d + "/missing.state").quoted(),
        "--load-state " + (d + "/empty.state").quoted(),
        "--load-state " + (d + "/text.state").quoted(),
        "--load-state " + (d + "/preset.state").quoted(),
        "--load-state " + (d + "/other.state").quoted(),
        "--max-seconds 0",
        "--max-seconds 86401",
        "--tempo 0.01",  // the built-in phrase would last 48,000 s
        "--tail 5 --max-seconds 6",
        "--preset " + (d + "/missing.preset").quoted(),
        "--preset \"No Such Preset\"",
        "--switch-preset \"No Such Preset\"",
        "--switch-at -1",
        "--tempo",
    };
    for (const auto& args : cases)
    {
        SCOPED_TRACE (args.toStdString());
        const auto r = runTool ("tonewarden-render", args + " --out " + out());
        EXPECT_EQ (r.exitCode, 2);
        EXPECT_TRUE (r.err.startsWith ("tonewarden-render: ")) << r.err;
        EXPECT_EQ (r.err.trimEnd().indexOfChar ('\n'), -1) << r.err;
        EXPECT_FALSE (dir.getChildFile ("out.wav").exists());
        EXPECT_EQ (dir.findChildFiles (juce::File::findFiles, false, "*.wav*").size(), 0);
    }
}

TEST_F (RenderTool, WritesACompleteWavAndReportsLatency)
{
    const auto state = dir.getChildFile ("saved.state");
    const auto r = runTool ("tonewarden-render", "--rate 44100 --block 333 --tail 0.5 --latency --save-state " + state.getFullPathName().quoted()
                        + " --out " + out());
    ASSERT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("latency: ")) << r.out;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (dir.getChildFile ("out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_GT (reader->lengthInSamples, 44100 * 4);  // the built-in phrase lasts four seconds at 120 BPM
    EXPECT_TRUE (state.existsAsFile());

    // The saved state loads back.
    const auto again = runTool ("tonewarden-render", "--tail 0 --load-state " + state.getFullPathName().quoted() + " --out " + out());
    EXPECT_EQ (again.exitCode, 0) << again.err;
}

TEST_F (RenderTool, APresetLoadedMidNoteFadesTheOldSoundToExactSilence)
{
    // The built-in phrase holds a chord for its first second; the switch lands half-way through.
    // ECO: the output chain then passes the faded block untouched (in STANDARD its DC blocker follows).
    const auto r = runTool ("tonewarden-render", "--rate 48000 --block 480 --quality eco --tail 0.2 --switch-preset Init --switch-at 0.5 --out " + out());
    ASSERT_EQ (r.exitCode, 0) << r.err;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (dir.getChildFile ("out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    const int switchBlock = 24000, last = switchBlock + 479;
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* d = audio.getReadPointer (ch);
        ASSERT_GT (std::abs (d[switchBlock - 1]), 0.0f) << "the chord should still sound";
        EXPECT_EQ (d[last], 0.0f);
        float ownStep = 0.0f, switchStep = 0.0f;
        for (int i = 12000; i < switchBlock; ++i)
            ownStep = std::max (ownStep, std::abs (d[i] - d[i - 1]));
        for (int i = switchBlock; i <= last + 1; ++i)
            switchStep = std::max (switchStep, std::abs (d[i] - d[i - 1]));
        EXPECT_LE (switchStep, ownStep);
        // The fade is linear: each sample is the old sound scaled by (1 - i / 479).
        EXPECT_NEAR (d[switchBlock + 240], 0.0f, std::abs (ownStep) * 240.0f);
    }
}

TEST_F (RenderTool, MidiFilesPastTheLimitsFailAtOnceWithOneLine)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock file;
        const char* says;
    };
    const Case cases[] = {
        // One delta of 2^28 - 1 ticks: about 16 days at 96 ticks per quarter and 120 BPM.
        { "huge-delta", midiFile (96, { Track().at (0x0fffffff, { 0x90, 60, 100 }).at (0, { 0x80, 60, 0 }) }), "600.0 s" },
        // The slowest tempo there is (16.8 s per quarter) and a note 32767 quarters in.
        { "far-note", midiFile (1, { Track().tempo (0, 0xffffff).at (0x7fff, { 0x90, 60, 100 }).at (1, { 0x80, 60, 0 }) }), "600.0 s" },
        { "division-0", midiFile (0, { Track().at (0, { 0x90, 60, 100 }).at (96, { 0x80, 60, 0 }) }), "division" },
        { "smpte-0-ticks", midiFile (0xe700, { Track().at (0, { 0x90, 60, 100 }).at (96, { 0x80, 60, 0 }) }), "division" },
        // A note held for an hour at 480 ticks per quarter and 120 BPM.
        { "an-hour", midiFile (480, { Track().at (0, { 0x90, 60, 100 }).at (3600 * 2 * 480, { 0x80, 60, 0 }) }), "600.0 s" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tw::test::saveSeed ("MidiFileFuzzer", c.file);
        const auto r = runTool ("tonewarden-render", "--midi " + write (juce::String (c.name) + ".mid", c.file) + " --out " + out());
        expectOneLineFailure (r);
        EXPECT_TRUE (r.err.contains (c.says)) << r.err;
    }

    // Raising the limit counts the tail too: the hour and 2 s of tail do not fit in 3601 s.
    const auto hour = write ("an-hour.mid", cases[4].file);
    expectOneLineFailure (runTool ("tonewarden-render", "--midi " + hour + " --tail 2 --max-seconds 3601 --out " + out()));
}

TEST_F (RenderTool, DenseMidiFilesRenderInTimeOrder)
{
    // 20,000 tempo changes, one per tick at 10 ticks per quarter, alternating 1 ms and 3 ms per
    // quarter: the 20,000 ticks last 10,000 x 0.1 ms + 10,000 x 0.3 ms = 4 s, and then a note starts.
    Track tempi;
    for (int k = 0; k < 20000; ++k)
        tempi.tempo (k == 0 ? 0 : 1, k % 2 == 0 ? 1000 : 3000);
    Track notes;
    notes.at (20000, { 0x90, 69, 100 }).at (1, { 0x80, 69, 0 });
    const auto tempoFile = midiFile (10, { tempi, notes });
    tw::test::saveSeed ("MidiFileFuzzer", tempoFile);

    const auto r = runTool ("tonewarden-render", "--quality eco --tail 0.3 --midi " + write ("tempi.mid", tempoFile) + " --out " + out());
    ASSERT_EQ (r.exitCode, 0) << r.err;
    const auto audio = tw::test::readWavFile (dir.getChildFile ("out.wav"));
    EXPECT_NEAR (firstNonZero (audio), 4 * 48000, 2);

    // 100,000 notes in one tick, all released a quarter later: they steal each other's voices
    // and the block holding them all renders like any other.
    Track chord;
    for (int i = 0; i < 100000; ++i)
        chord.at (0, { 0x90 | (i % 16), 24 + i % 80, 1 + i % 127 });
    for (int i = 0; i < 100000; ++i)
        chord.at (i == 0 ? 96 : 0, { 0x80 | (i % 16), 24 + i % 80, 0 });
    const auto chordFile = midiFile (96, { chord });

    const auto c = runTool ("tonewarden-render", "--quality standard --tail 0.5 --midi " + write ("chord.mid", chordFile) + " --out " + out());
    ASSERT_EQ (c.exitCode, 0) << c.err;
    const auto played = tw::test::readWavFile (dir.getChildFile ("out.wav"));
    EXPECT_EQ (played.getNumSamples(), 24000 + 24000);
    float level = 0.0f;
    for (int i = 0; i < 24000; ++i)
        level = std::max (level, std::abs (played.getSample (0, i)));
    EXPECT_GT (level, 0.01f);
    EXPECT_LT (level, 4.0f);
}
