// tonewarden-preset-table as a user calls it: a good call prints one row per preset with finite
// measurements (and writes the renders when asked); bad calls fail with one line and exit status 2.
#include "common/RunTool.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <map>

namespace
{
} // namespace

TEST (PresetTableTool, MeasuresTheChosenPresetsAndWritesTheirRenders)
{
    const auto dir = juce::File::createTempFile ("renders");
    ASSERT_TRUE (dir.createDirectory());
    const auto r = runTool ("tonewarden-preset-table", "-p \"Sub Bass\" -p \"Closed Hat\" -s 1 -f csv -w " + dir.getFullPathName().quoted());
    ASSERT_EQ (r.exitCode, 0) << r.err;

    auto lines = juce::StringArray::fromLines (r.out.trim());
    ASSERT_EQ (lines.size(), 3) << r.out;
    EXPECT_TRUE (lines[0].startsWith ("name,integrated_lufs,"));
    std::map<juce::String, juce::StringArray> rows;
    for (int i = 1; i < lines.size(); ++i)
    {
        auto cells = juce::StringArray::fromTokens (lines[i], ",", "");
        ASSERT_EQ (cells.size(), 8) << lines[i];
        for (int c = 1; c <= 5; ++c)
            EXPECT_TRUE (std::isfinite (cells[c].getDoubleValue())) << lines[i];
        EXPECT_EQ (cells[7], "1");
        rows[cells[0]] = cells;
    }
    ASSERT_EQ (rows.count ("Sub Bass"), 1u);
    ASSERT_EQ (rows.count ("Closed Hat"), 1u);
    EXPECT_EQ (rows["Sub Bass"][6], "Mono");
    EXPECT_EQ (rows["Closed Hat"][6], "Poly");
    // A sine bass sits far below a noise hat.
    EXPECT_LT (rows["Sub Bass"][5].getDoubleValue() * 10.0, rows["Closed Hat"][5].getDoubleValue());
    EXPECT_GT (rows["Sub Bass"][1].getDoubleValue(), -40.0);

    EXPECT_GT (dir.getChildFile ("Sub Bass.wav").getSize(), 48000 * 2 * 4);
    EXPECT_TRUE (dir.getChildFile ("Closed Hat.wav").existsAsFile());
    dir.deleteRecursively();
}

TEST (PresetTableTool, BadCallsFailWithOneLine)
{
    const juce::String cases[] = { "--bogus", "-q ultra", "-s 0.1", "-s fast", "-p \"No Such Preset\"", "-f xml",
                                   "-w /no/such/folder", "-p" };
    for (const auto& args : cases)
    {
        const auto r = runTool ("tonewarden-preset-table", args);
        EXPECT_EQ (r.exitCode, 2) << args;
        EXPECT_TRUE (r.out.isEmpty()) << args;
        EXPECT_EQ (juce::StringArray::fromLines (r.err.trim()).size(), 1) << args << ": " << r.err;
    }
}
