#pragma once

#include <functional>

// Runs the message loop of a test process for a while (the framework's dispatch loop is not
// available in plug-in builds): asynchronous updates, timers and posted callbacks get delivered.
namespace testkit
{
void pumpMessages (int milliseconds);

// Runs the loop until done() holds or timeoutMs passed; returns done().
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs);
}
