// The render tool as a user calls it: bad calls fail with one line and exit status 2 and never
// leave a file behind; a good call writes a complete WAV.
#include <juce_audio_formats/juce_audio_formats.h>

#include "common/RunTool.h"

#include <gtest/gtest.h>

namespace
{
class RenderTool : public ::testing::Test
{
protected:
    juce::File dir = juce::File::createTempFile ("render");
    void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }
    void TearDown() override { dir.deleteRecursively(); }
    juce::String out() const { return dir.getChildFile ("out.wav").getFullPathName().quoted(); }
};
} // namespace

TEST_F (RenderTool, BadCallsFailWithOneLineAndLeaveNoFile)
{
    ASSERT_TRUE (dir.getChildFile ("not-midi.mid").replaceWithText ("hello"));
    ASSERT_TRUE (dir.getChildFile ("empty.state").create());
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
