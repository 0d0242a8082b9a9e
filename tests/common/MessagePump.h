#pragma once

#include <functional>

// Runs the message loop of a test process for a while (the framework's dispatch loop is not
// available in plug-in builds): asynchronous updates, timers and posted callbacks get delivered.
namespace testkit
{
void pumpMessages (int milliseconds);

// Runs the loop until done() holds or timeoutMs passed; returns done().
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs);

// Runs the loop until every message posted before this call was delivered (or timeoutMs passed).
bool pumpPostedMessages (int timeoutMs);

// How long a test with a real window waits for what it needs: far beyond the slowest run (a
// sanitizer build on a loaded machine), reached only when the awaited thing never comes.
constexpr int windowDeadlineMs = 60000;
}
