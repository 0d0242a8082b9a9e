#pragma once

// Runs the message loop of a test process for a while (the framework's dispatch loop is not
// available in plug-in builds): asynchronous updates, timers and posted callbacks get delivered.
namespace testkit
{
void pumpMessages (int milliseconds);
}
