#pragma once

// One action due at a time of the framework's millisecond counter, run on the message thread. Its
// owner holds it as a member, so nothing stays queued once the owner is gone; a newer call
// replaces the pending one.
#include <juce_events/juce_events.h>

#include <functional>

class DelayedCall : private juce::Timer
{
public:
    DelayedCall() = default;
    ~DelayedCall() override;

    // Runs action once the counter reaches dueMs (at once, on the next timer tick, when it already has).
    void callAt (juce::uint32 dueMs, std::function<void()> action);
    // Drops the pending action, releasing what it holds.
    void cancel();
    bool isPending() const noexcept { return pending != nullptr; }

private:
    void timerCallback() override;

    juce::uint32 due = 0;
    std::function<void()> pending;

    JUCE_DECLARE_NON_COPYABLE (DelayedCall)
};
