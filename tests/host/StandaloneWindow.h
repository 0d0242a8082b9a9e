#pragma once

// The Standalone application driven as a person drives it: started in a home folder of its own,
// clicked with the X pointer, its window's pixels taken once they have settled, and closed with its
// own close button (it then keeps the plug-in's state in its settings file, and opens on it again).
#include "RealScreen.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

namespace standalone
{
// The Standalone's own frame around the editor, and the editor's size at its first-start scale.
constexpr int border = 4, titleBar = 26;
constexpr float scale = 0.85f;

inline juce::Rectangle<int> scaled (float x, float y, float w, float h)
{
    return { juce::roundToInt (x * scale), juce::roundToInt (y * scale), juce::roundToInt (w * scale), juce::roundToInt (h * scale) };
}

// Areas that a window started afresh shows differently by design, in the editor's coordinates:
// the status line (a command's message for a few seconds) and the undo and redo buttons (the
// history is not kept across starts).
inline juce::RectangleList<int> ownCadenceAreas()
{
    juce::RectangleList<int> areas;
    areas.add (scaled (10, 895, 1380, 30));
    areas.add (scaled (1028, 14, 80, 38));
    return areas;
}

// Pixels outside those areas whose colour differs by more than tolerance in some channel.
inline int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    const auto excluded = ownCadenceAreas();
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int most = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                         std::abs (p.getBlue() - q.getBlue()));
            if (most > tolerance && ! excluded.containsPoint ({ x, y }))
                ++n;
        }
    return n;
}

// A drawing left from the previous sound differs by whole strokes and texts, thousands of pixels
// far apart in colour. A control that repainted itself alone may differ from a whole paint in the
// anti-aliased corner pixels of its rounded shapes, by a few levels: at most a few dozen pixels
// here, none by more than 21 levels.
constexpr int cornerLevels = 24, cornerPixels = 100;

// Whether the status bar names a control: its left-hand column shows the control under the pointer
// and is empty while the pointer rests where nothing lights up. The window has taken the pointer's
// move to rest once it is empty.
inline bool showsHoverText (const juce::Image& editor)
{
    return textPixels (editor, scaled (16, 901, 570, 18)) > 0;
}

inline void pointer (juce::Point<int> screen, bool click)
{
    runTool ("xdotool mousemove " + juce::String (screen.x) + " " + juce::String (screen.y) + (click ? " click 1" : ""));
}

class Standalone
{
public:
    // Starts the application and waits until its window shows its text.
    bool start()
    {
        parkPointer();  // nothing under the pointer while the window opens
        if (! app.start (juce::StringArray { TW_STANDALONE_PATH }, 0))
            return false;
        grabOncePainted (shotFolder().getChildFile ("standalone-start.png"), [this] { return window; }, 1500, [this] {
            juce::Thread::sleep (100);
            window = findWindow ("Tonewarden Pro");
        });
        return ! window.isEmpty();
    }

    juce::Rectangle<int> editor() const
    {
        return { window.getX() + border, window.getY() + border + titleBar, window.getWidth() - 2 * border,
                 window.getHeight() - 2 * border - titleBar };
    }
    juce::Point<int> at (float designX, float designY) const
    {
        return editor().getPosition() + juce::Point<int> (juce::roundToInt (designX * scale), juce::roundToInt (designY * scale));
    }

    // Moves the pointer onto the logo, where nothing lights up or shows a tooltip: to the pixel
    // beside the last resting place, so that every call is a move the window is sent.
    void rest()
    {
        restedAside = ! restedAside;
        pointer (at (200.0f, 33.0f) + juce::Point<int> (restedAside ? 1 : 0, 0), false);
    }
    void hover (float designX, float designY) const { pointer (at (designX, designY), false); }

    // A click of the X pointer at a place of the design, the pointer then put to rest.
    void click (float designX, float designY)
    {
        pointer (at (designX, designY), true);
        rest();
    }

    // The editor's pixels once the window has taken the pointer's move to rest (the status bar
    // names no control and no tooltip shows: a slowed application may still show both while the X
    // pointer already rests), two grabs running agree on them (the window has painted what the
    // last event changed) and they show what ready() looks for; saved as name.png.
    // While the window shows the pointer elsewhere, the pointer rests again beside: the framework
    // reads X events when its connection has bytes waiting, and a move that its own query of the
    // pointer (the tooltip's timer asks eight times a second) read ahead stays in Xlib's queue until
    // another event comes. A slowed application was seen keeping the move to rest unread for a
    // minute, the button's tooltip and hover text showing.
    juce::Image settled (const juce::String& name, const std::function<bool (const juce::Image&)>& ready = {})
    {
        const auto png = shotFolder().getChildFile (name + ".png");
        juce::Image last;
        const auto end = juce::Time::getMillisecondCounterHiRes() + testkit::windowDeadlineMs;
        for (;;)
        {
            juce::Thread::sleep (150);
            const auto shot = grab (png);
            const bool hover = showsHoverText (shot), tooltip = showsTooltip (shot, shot.getBounds());
            const bool still = last.isValid() && differingPixels (shot, last) == 0;
            const bool late = juce::Time::getMillisecondCounterHiRes() > end;
            if ((! hover && ! tooltip && still && (! ready || ready (shot))) || late)
            {
                EXPECT_FALSE (hover) << name << ": the status bar still names a control";
                EXPECT_FALSE (tooltip) << name << ": a tooltip still shows";
                EXPECT_TRUE (still) << name << ": the window kept changing";
                savePicture (shot, png);
                return shot;
            }
            if (hover || tooltip)
                rest();
            last = shot;
        }
    }

    // The editor's pixels now, through png.
    juce::Image grab (const juce::File& png) const { return grabScreen (png).getClippedImage (editor()).createCopy(); }

    // Presses the window's own close button (the Standalone then keeps its state) and waits for
    // the process to end.
    bool close()
    {
        pointer ({ window.getRight() - border - 13, window.getY() + border + 13 }, true);
        const auto end = juce::Time::getMillisecondCounterHiRes() + testkit::windowDeadlineMs;
        while (app.isRunning() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::sleep (50);
        return ! app.isRunning();
    }

    ~Standalone()
    {
        if (app.isRunning())
            app.kill();
    }

private:
    juce::ChildProcess app;
    juce::Rectangle<int> window;
    bool restedAside = false;
};

// HOME, the presets folder and the data folder of a session of its own, removed afterwards.
struct TemporaryHome
{
    juce::File folder = juce::File::createTempFile ("standalone-home");
    juce::File presets = folder.getChildFile ("presets");
    TemporaryHome()
    {
        presets.createDirectory();
        folder.getChildFile ("data").createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("CW_PRESET_DIR", presets.getFullPathName().toRawUTF8(), 1);
        setenv ("CW_DATA_DIR", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome() { folder.deleteRecursively(); }

    // The file in which the Standalone keeps its settings, the plug-in's state among them.
    juce::File settings() const { return folder.getChildFile (".config/Tonewarden Pro.settings"); }
};
// A test of the Standalone in a home of its own: skipped without an X display (ctest runs it under
// Xvfb). open() starts the application, again after a close, with the pointer at rest.
class StandaloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (ctest runs this under Xvfb)";
        juceInit.emplace();
        home.emplace();
    }

    void open()
    {
        window = std::make_unique<Standalone>();
        ASSERT_TRUE (window->start());
        window->rest();
    }

    void TearDown() override { window.reset(); }

    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::optional<TemporaryHome> home;
    std::unique_ptr<Standalone> window;
};
} // namespace standalone
