/*
 * Drives the framework's message queue by hand from a test, sleeping a millisecond when it is
 * empty. pumpPostedMessages() posts a marker and waits for it through pumpMessagesUntil().
 */
#include "common/MessagePump.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

void testkit::pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    // Runs at least once, so even 0 milliseconds delivers what is pending.
    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

bool testkit::pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        // One last check, as the condition may have come true since the loop's test.
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return done();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

bool testkit::pumpPostedMessages (int timeoutMs)
{
    // Posted messages are delivered in order: once this one arrives, the earlier ones have.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    // The callback shares ownership of the flag, so it may still arrive after a timeout has ended
    // this function.
    if (! juce::MessageManager::callAsync ([delivered] { *delivered = true; }))
        return false;
    return pumpMessagesUntil ([delivered] { return delivered->load(); }, timeoutMs);
}
