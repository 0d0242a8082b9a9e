#pragma once

// The test's own connection to the X display, for input sent through the X server as a user's
// would be (the XTest extension): the events reach the window's components exactly as a real
// pointer's and keyboard's do.
#include "common/MessagePump.h"

// X11 defines None, Bool and Status as macros: the framework's and the test library's headers go
// first.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

struct FakeInput
{
    Display* display = XOpenDisplay (nullptr);
    ~FakeInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XFlush (display);
    }
    // X buttons: 1 left, 3 right.
    void button (bool down, unsigned int which = 1)
    {
        XTestFakeButtonEvent (display, which, down ? True : False, CurrentTime);
        XFlush (display);
    }
    void key (KeySym symbol, bool down)
    {
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, symbol), down ? True : False, CurrentTime);
        XFlush (display);
    }

    // Moves there, lets the window see the pointer arrive, then presses and releases, delivering
    // each event before the next.
    void clickAt (juce::Point<int> screen, unsigned int which = 1, int holdMs = 60)
    {
        moveTo (screen);
        testkit::pumpMessages (80);
        button (true, which);
        testkit::pumpMessages (holdMs);
        button (false, which);
        testkit::pumpMessages (80);
    }
    void doubleClickAt (juce::Point<int> screen)
    {
        moveTo (screen);
        testkit::pumpMessages (80);
        for (int i = 0; i < 2; ++i)
        {
            button (true);
            testkit::pumpMessages (40);
            button (false);
            testkit::pumpMessages (60);
        }
        testkit::pumpMessages (100);
    }
    void tap (KeySym symbol)
    {
        key (symbol, true);
        testkit::pumpMessages (30);
        key (symbol, false);
        testkit::pumpMessages (30);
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
