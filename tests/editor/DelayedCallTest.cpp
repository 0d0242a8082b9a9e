// A delayed action held by its owner: it runs once, not before its time; a newer call replaces it;
// cancelled or gone with its owner, it never runs and lets go of what it holds at once.
#include "common/MessagePump.h"
#include "editor/DelayedCall.h"
#include "editor/Expiry.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Schedules actions on the real millisecond clock and pumps the message loop to let them run. Due
// times are absolute ticks built by Expiry::after, and the actions record their runs in locals
// captured by reference. Waits for a run give up after 5000 ms, while fixed-length pumps give a
// run that must not happen the time to show.
TEST (DelayedCall, RunsOnceWhenDueAndNotBefore)
{
    DelayedCall call;
    for (const int delayMs : { 0, 1, 40, 110 })
    {
        SCOPED_TRACE (delayMs);
        int runs = 0;
        juce::uint32 ranAt = 0;
        const auto due = Expiry::after (juce::Time::getMillisecondCounter(), delayMs);
        call.callAt (due, [&]
        {
            ++runs;
            ranAt = juce::Time::getMillisecondCounter();
        });
        EXPECT_TRUE (call.isPending());
        EXPECT_EQ (runs, 0) << "never from inside callAt";
        ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return runs > 0; }, 5000));
        EXPECT_TRUE (Expiry::reached (ranAt, due));
        EXPECT_FALSE (call.isPending());
        // Pumps past the due time again, 170 ms for the 110 ms delay, so a timer left repeating
        // would raise runs to 2.
        testkit::pumpMessages (delayMs + 60);
        EXPECT_EQ (runs, 1);
    }
}

TEST (DelayedCall, ANewerCallReplacesThePendingOne)
{
    DelayedCall call;
    std::vector<int> ran;
    const auto now = juce::Time::getMillisecondCounter();
    call.callAt (Expiry::after (now, 30), [&] { ran.push_back (1); });
    call.callAt (Expiry::after (now, 80), [&] { ran.push_back (2); });
    // Ends at the first run of either action: had the 30 ms one survived, ran would start with 1.
    ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return ! ran.empty(); }, 5000));
    testkit::pumpMessages (150);
    EXPECT_EQ (ran, std::vector<int> ({ 2 }));

    // An action may schedule the next one from inside itself.
    ran.clear();
    call.callAt (juce::Time::getMillisecondCounter(), [&]
    {
        ran.push_back (3);
        // Scheduled while the first action is still running, so clearing the pending call after
        // the action returns would lose it.
        call.callAt (Expiry::after (juce::Time::getMillisecondCounter(), 20), [&] { ran.push_back (4); });
    });
    ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return ran.size() == 2; }, 5000));
    EXPECT_EQ (ran, std::vector<int> ({ 3, 4 }));
}

TEST (DelayedCall, NothingRunsOrStaysHeldOnceCancelledOrGone)
{
    int runs = 0;
    auto held = std::make_shared<int> (0);
    const auto soon = [] { return Expiry::after (juce::Time::getMillisecondCounter(), 20); };

    DelayedCall cancelled;
    cancelled.callAt (soon(), [&runs, held] { ++runs; });
    // One count is the test's own pointer, the other the copy inside the stored lambda.
    EXPECT_EQ (held.use_count(), 2);
    cancelled.cancel();
    EXPECT_FALSE (cancelled.isPending());
    // Checked before any pumping, so the release has to happen within cancel itself.
    EXPECT_EQ (held.use_count(), 1);

    {
        std::optional<DelayedCall> owner;
        owner.emplace();
        owner->callAt (soon(), [&runs, held] { ++runs; });
        owner.reset();
        EXPECT_EQ (held.use_count(), 1) << "the owner took its action with it";
    }
    testkit::pumpMessages (120);
    EXPECT_EQ (runs, 0);
}
