// The pictures the Standalone tests compare are taken with the window at rest: the X pointer on a
// button fills the status bar and opens the button's tooltip, both of which the tests find in the
// pixels, and both are gone once the pointer rests on the logo.
#include "StandaloneWindow.h"

#include <gtest/gtest.h>

using namespace standalone;
using StandaloneAtRest = StandaloneTest;

TEST_F (StandaloneAtRest, AButtonsHoverTextAndTooltipAreSeenAndGoWhenThePointerRests)
{
    open();
    const auto start = window->settled ("rest-0-start");

    // On A, the pointer moved by a pixel now and then (as settled() does on the logo, so that the
    // window surely takes a move in).
    const auto png = shotFolder().getChildFile ("rest-1-hovering-a.png");
    juce::Image hovering;
    const auto shows = [&]
    {
        hovering = window->grab (png);
        return showsHoverText (hovering) && showsTooltip (hovering, hovering.getBounds());
    };
    const auto end = juce::Time::getMillisecondCounterHiRes() + testkit::windowDeadlineMs;
    for (int moves = 0; ! shows() && juce::Time::getMillisecondCounterHiRes() < end; ++moves)
        window->hover (915.0f + (float) (moves % 2), 33.0f);  // A
    savePicture (hovering, png);
    EXPECT_TRUE (showsHoverText (hovering)) << png.getFullPathName();
    EXPECT_TRUE (showsTooltip (hovering, hovering.getBounds())) << png.getFullPathName();

    window->rest();
    const auto rested = window->settled ("rest-2-rested");
    EXPECT_FALSE (showsHoverText (rested));
    EXPECT_FALSE (showsTooltip (rested, rested.getBounds()));
    EXPECT_LE (differingPixels (rested, start), cornerPixels) << "see " << shotFolder().getFullPathName() << "/rest-*.png";
    window->close();
}
