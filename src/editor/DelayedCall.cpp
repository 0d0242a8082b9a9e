#include "editor/DelayedCall.h"

#include "editor/Expiry.h"

#include <utility>

DelayedCall::~DelayedCall()
{
    stopTimer();
}

void DelayedCall::callAt (juce::uint32 dueMs, std::function<void()> action)
{
    due = dueMs;
    pending = std::move (action);
    const auto now = juce::Time::getMillisecondCounter();
    startTimer (Expiry::reached (now, due) ? 1 : (int) (due - now));
}

void DelayedCall::cancel()
{
    stopTimer();
    pending = nullptr;
}

void DelayedCall::timerCallback()
{
    // The framework's timer thread may call a freshly started timer early by the time it had
    // already slept: an early call waits again.
    const auto now = juce::Time::getMillisecondCounter();
    if (! Expiry::reached (now, due))
    {
        startTimer ((int) (due - now));
        return;
    }
    stopTimer();
    // Taken out first: the action may start a new call, or end the owner.
    if (auto action = std::exchange (pending, nullptr))
        action();
}
