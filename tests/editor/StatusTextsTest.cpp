// The texts of the status line and the indicators, without a window.
#include "editor/Expiry.h"
#include "editor/StatusTexts.h"

#include <gtest/gtest.h>

namespace
{
// The bytes are the UTF-8 form of a middle dot, so they must go through fromUTF8. The status line
// puts two blanks on each side of it, the loudness caption below only one.
const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
}

TEST (StatusTexts, FactsOfTheStatusLine)
{
    EXPECT_EQ (StatusTexts::voiceCount (0), "0 voices");
    EXPECT_EQ (StatusTexts::voiceCount (1), "1 voice");
    EXPECT_EQ (StatusTexts::voiceCount (16), "16 voices");

    struct Case
    {
        StatusTexts::LibraryState state;
        juce::String text;
    };
    // A total of 0 gives the checking text instead of "0 / 0", even in the second row, which
    // already carries a count of 72. With the first flag off, the preset count appears with its
    // thousands grouped, or no text at all as in the last row.
    const Case cases[] = {
        { { true, true, 1234, 5000, false, 0 }, "Indexing 1,234 / 5,000" },
        { { true, true, 0, 0, true, 72 }, "Checking library" },  // the walk has not counted its files yet
        { { true, false, 0, 0, false, 0 }, "Checking library" },
        { { false, true, 40, 40, true, 1071 }, "1,071 presets" },
        { { false, false, 0, 0, false, 0 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StatusTexts::library (c.state), c.text) << c.text;

    // The version is spelled out in the expected text, so this line and the next must change
    // together with it.
    EXPECT_EQ (StatusTexts::info (0, { false, false, 0, 0, true, 71 }), "0 voices" + dot + "71 presets" + dot + "v0.7.0");
    // An empty library text takes its separator with it: one dot remains, not two in a row.
    EXPECT_EQ (StatusTexts::info (1, {}), "1 voice" + dot + "v0.7.0");
}

TEST (StatusTexts, LoudnessCaption)
{
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    EXPECT_EQ (StatusTexts::loudnessCaption (-14.24f, -1.0f),
               minus + "14.2 LUFS" + juce::String::fromUTF8 (" \xc2\xb7 ") + "TP " + minus + "1.0");
    // A peak above 0 gets a plus sign and the OVER mark; exactly 0.0 is not over yet.
    EXPECT_TRUE (StatusTexts::loudnessCaption (-9.0f, 0.3f).endsWith ("TP +0.3 OVER"));
    EXPECT_FALSE (StatusTexts::loudnessCaption (-9.0f, 0.0f).contains ("OVER"));
    // At -200 an en dash takes the place of the number.
    EXPECT_TRUE (StatusTexts::loudnessCaption (-200.0f, -200.0f).startsWith (juce::String::fromUTF8 ("\xe2\x80\x93 LUFS")));
}

TEST (StatusTexts, QualityTooltipNamesTheOversamplingAtTheRate)
{
    struct Case
    {
        double rate;
        juce::String factors;
    };
    // The factors halve with each doubling from 48 to 192 kHz; at 22.05 kHz both are 8x.
    const Case cases[] = { { 44100.0, "(4x / 8x at 44.1 kHz)" }, { 48000.0, "(4x / 8x at 48 kHz)" },
                           { 96000.0, "(2x / 4x at 96 kHz)" },   { 192000.0, "(1x / 2x at 192 kHz)" },
                           { 22050.0, "(8x / 8x at 22.1 kHz)" } };
    for (const auto& c : cases)
        EXPECT_TRUE (StatusTexts::qualityTooltip (1, 1, c.rate, 128).contains (c.factors)) << c.rate;
    EXPECT_EQ (StatusTexts::kilohertz (22050.0), "22.1");  // one decimal, halves as the number text rounds

    // Before the host prepared the plug-in: 48 kHz and no sample count.
    const auto unprepared = StatusTexts::qualityTooltip (1, 1, 0.0, 0);
    EXPECT_TRUE (unprepared.contains ("(4x / 8x at 48 kHz)"));
    EXPECT_FALSE (unprepared.contains ("samples"));
    EXPECT_TRUE (StatusTexts::qualityTooltip (1, 1, 48000.0, 96).contains ("(now 96 samples)"));

    // The setting (1) and the quality in effect (2) differ here, so the tooltip names both and the
    // reason.
    const auto offline = StatusTexts::qualityTooltip (1, 2, 48000.0, 96);
    EXPECT_TRUE (offline.startsWith ("Quality of this instance: STANDARD (renders in STUDIO now: offline render). ECO:"));
    EXPECT_EQ (StatusTexts::qualityName (7), "ECO");
    EXPECT_EQ (StatusTexts::qualityName (-1), "ECO");
}

TEST (StatusTexts, ReverbTypeDescriptions)
{
    EXPECT_TRUE (StatusTexts::reverbTypeDescription (0).contains ("MOD has no effect"));
    EXPECT_TRUE (StatusTexts::reverbTypeDescription (4).contains ("pre-delay (40 ms)"));
    EXPECT_EQ (StatusTexts::reverbTypeDescription (6), "studio reverb.");
    EXPECT_EQ (StatusTexts::reverbTypeDescription (-1), "studio reverb.");
}

TEST (Expiry, HoldsAcrossTheCounterWrap)
{
    struct Case
    {
        juce::uint32 now;
        int duration;
        juce::uint32 later;
        bool reached;
    };
    // The end itself counts as reached: 1000 + 4000 is reached at 5000, not at 4999. 0xffffff00
    // lies 256 before the wrap, so its end is 4000 - 256 = 3744, which is 0x0ea0. The last row
    // ends at 0xffffffa0, still 96 before the wrap.
    const Case cases[] = {
        { 1000u, 4000, 4999u, false },       { 1000u, 4000, 5000u, true },
        { 0xffffff00u, 4000, 0x00000010u, false },  // set just before the wrap, asked just after
        { 0xffffff00u, 4000, 0x00000ea0u, true },
        { 0xfffff000u, 4000, 0xfffff001u, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Expiry::reached (c.later, Expiry::after (c.now, c.duration)), c.reached) << c.now << " " << c.later;
}
