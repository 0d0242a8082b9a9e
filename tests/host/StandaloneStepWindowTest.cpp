// Next clicked with the X pointer in the Standalone, three times in a row: after each click the
// window shows exactly what a window started afresh on that preset shows (the Standalone keeps the
// sound in its settings when its close button is pressed, and opens on it again).
#include "StandaloneWindow.h"

#include <gtest/gtest.h>

using namespace standalone;
using StandaloneStepping = StandaloneTest;

TEST_F (StandaloneStepping, EachNextShowsWhatAWindowStartedAfreshOnThatPresetShows)
{
    open();
    auto before = window->settled ("standalone-step-0-fresh");
    for (int step = 1; step <= 3; ++step)
    {
        SCOPED_TRACE (step);
        window->click (869.0f, 33.0f);  // Next
        const auto stepped = window->settled ("standalone-step-" + juce::String (step) + "-after-next",
                                              [&] (const juce::Image& shot) { return differingPixels (shot, before) > 1000; });
        EXPECT_GT (differingPixels (stepped, before), 1000) << "Next changed nothing";
        ASSERT_TRUE (window->close());
        open();
        before = window->settled ("standalone-step-" + juce::String (step) + "-fresh");
        const auto see = "see " + shotFolder().getFullPathName() + "/standalone-step-" + juce::String (step) + "-*.png";
        EXPECT_EQ (differingPixels (stepped, before, cornerLevels), 0) << see;
        EXPECT_LE (differingPixels (stepped, before), cornerPixels) << see;
    }
    window->close();
}
