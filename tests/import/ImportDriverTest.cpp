#include "import/ImportFixtures.h"

#include "common/RunTool.h"

#include <gtest/gtest.h>

using namespace importfixture;

TEST (ImportDriver, ParsesFilesAndFoldersAndWritesTheSoundsFound)
{
    const juce::TemporaryFile scratch;
    const auto in = scratch.getFile().getChildFile ("in"), out = scratch.getFile().getChildFile ("out");
    in.getChildFile ("Pads").createDirectory();
    in.getChildFile ("Pads/Warm Pad.h2p").replaceWithText (divaText());
    in.getChildFile ("Broken.h2p").replaceWithText ("not a preset");
    const auto pack = zip ({ { "Bank/Lead.h2p", bytesOf (divaText()) } });
    in.getChildFile ("Pack.zip").replaceWithData (pack.getData(), pack.getSize());

    const auto r = runTool ("tonewarden-import", "--parse-only -o '" + out.getFullPathName() + "' '"
                                                     + in.getFullPathName() + "'");
    EXPECT_EQ (r.exitCode, 0) << r.err;
    EXPECT_TRUE (r.out.contains ("files found: 3")) << r.out;
    EXPECT_TRUE (r.out.contains ("Pack.zip: 1 sounds")) << r.out;
    EXPECT_TRUE (r.out.contains ("Broken.h2p: failed: not a Diva preset")) << r.out;
    EXPECT_TRUE (r.out.contains ("Warm Pad [Diva, Pads]")) << r.out;
    EXPECT_TRUE (r.out.contains ("sounds: 2, files failed: 1")) << r.out;

    const auto written = out.getChildFile ("Diva/Pack/Lead.preset");
    ASSERT_TRUE (written.existsAsFile());
    const auto xml = juce::parseXML (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead");
    EXPECT_GE (xml->getNumChildElements(), 64);
}

TEST (ImportDriver, BadCallsFailWithOneLine)
{
    for (const char* args : { "", "--frobnicate x.h2p", "-o" })
    {
        const auto r = runTool ("tonewarden-import", args);
        EXPECT_EQ (r.exitCode, 2) << args;
        EXPECT_EQ (r.err.trim().indexOfChar ('\n'), -1) << args;
        EXPECT_TRUE (r.err.startsWith ("tonewarden-import: ")) << args;
    }
}
