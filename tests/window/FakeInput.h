#pragma once

// The test's own connection to the X display, for input sent through the X server as a user's
// would be (the XTest extension): the events reach the window's components exactly as a real
// pointer's and keyboard's do. The X server times the events (XTest's delay), as a user's hand
// would, whatever the window's message thread is doing meanwhile; the test then waits until the
// window has taken them in, however long that takes.
#include "common/MessagePump.h"

// X11 defines None, Bool and Status as macros: the framework's and the test library's headers go
// first.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>

struct FakeInput
{
    Display* display = XOpenDisplay (nullptr);
    ~FakeInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // The window's own pointer, and the count of presses it has taken in.
    static juce::MouseInputSource pointer() { return juce::Desktop::getInstance().getMainMouseSource(); }
    static int pressesTaken() { return juce::Desktop::getInstance().getMouseButtonClickCounter(); }

    // Waits until the X server shows the component's window: input sent from here reaches it.
    bool waitUntilViewable (juce::Component& c)
    {
        return testkit::pumpMessagesUntil ([&]
        {
            if (! c.isShowing())
                return false;
            XWindowAttributes attributes;
            const auto window = (Window) (juce::pointer_sized_uint) c.getWindowHandle();
            return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        }, testkit::windowDeadlineMs);
    }

    // Moves the pointer there. The window takes the motion in before any button or key sent after
    // it: the X server keeps the order.
    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XFlush (display);
    }
    // Moves there and runs the window's loop until done() holds (false at the deadline). The
    // framework reads X events when its connection has bytes waiting: a move that one of its own
    // round trips read ahead (the tooltip's timer queries the pointer eight times a second) waits
    // in Xlib's queue until another event comes. So while done() does not hold, the pointer moves
    // to the pixel beside and back, a few times a second.
    bool moveUntil (juce::Point<int> screen, const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + testkit::windowDeadlineMs;
        for (int moves = 0;; ++moves)
        {
            moveTo (screen.translated (moves % 2, 0));
            if (testkit::pumpMessagesUntil (done, 250))
                return true;
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
        }
    }
    // X buttons: 1 left, 3 right. afterMs: the X server's pause before this event.
    void button (bool down, unsigned int which = 1, unsigned long afterMs = 0)
    {
        XTestFakeButtonEvent (display, which, down ? True : False, afterMs);
        XFlush (display);
    }
    void key (KeySym symbol, bool down, unsigned long afterMs = 0)
    {
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbol), down ? True : False, afterMs);
        XFlush (display);
    }

    // Waits until the window has taken in presses up to the given count and every release, then
    // until what they posted has run.
    void waitForPresses (int count)
    {
        XSync (display, False);
        EXPECT_TRUE (testkit::pumpMessagesUntil ([count] { return pressesTaken() >= count && ! pointer().isDragging(); },
                                                 testkit::windowDeadlineMs))
            << "the window took in " << pressesTaken() << " presses of " << count;
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
    }

    // Moves there, then presses and releases holdMs later, and waits until the window has taken
    // the click in.
    void clickAt (juce::Point<int> screen, unsigned int which = 1, unsigned long holdMs = 60)
    {
        moveTo (screen);
        const int presses = pressesTaken();
        button (true, which);
        button (false, which, holdMs);
        waitForPresses (presses + 1);
    }
    // Two clicks as a hand makes them, timed by the X server: 40 ms down, 60 ms apart.
    void sendDoubleClick()
    {
        button (true);
        button (false, 1, 40);
        button (true, 1, 60);
        button (false, 1, 40);
    }
    void doubleClickAt (juce::Point<int> screen)
    {
        moveTo (screen);
        const int presses = pressesTaken();
        sendDoubleClick();
        waitForPresses (presses + 2);
    }
    // Presses and releases a key; the caller waits for what the key does.
    void tap (KeySym symbol)
    {
        key (symbol, true);
        key (symbol, false, 30);
        XSync (display, False);
    }
};

// A test on the X display that ctest gives it (a private Xvfb), with its own connection for input;
// skipped where there is no display. A fixture's own set-up goes in SetUpOnDisplay, which runs
// only once the display is there.
class OnXDisplay : public ::testing::Test
{
protected:
    void SetUp() final
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (ctest runs this under Xvfb)";
        ASSERT_NE (input.display, nullptr);
        SetUpOnDisplay();
    }
    virtual void SetUpOnDisplay() {}

    FakeInput input;
};
