#pragma once

// The whole X display as the real-window tests see it: screenshots (xwd and ImageMagick), text
// pixels in an area, the window's tooltip, waiting for a window's first paint, finding a top-level
// window by title, and the X pointer parked off every window.
// Screenshots land in TW_SHOT_DIR for a person to look at.
#include "common/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

inline juce::File shotFolder()
{
    auto folder = juce::File (TW_SHOT_DIR);
    folder.createDirectory();
    return folder;
}

inline juce::String runTool (const juce::String& command)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { "/bin/sh", "-c", command }))
        return {};
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (20000);
    return output;
}

// The whole screen as an image, through xwd and ImageMagick.
inline juce::Image grabScreen (const juce::File& png)
{
    png.deleteFile();
    runTool ("xwd -root -silent | convert xwd:- png:" + png.getFullPathName().quoted());
    return juce::ImageFileFormat::loadFrom (png);
}

// Keeps a picture as png, for a person to look at.
inline void savePicture (const juce::Image& picture, const juce::File& png)
{
    png.deleteFile();
    juce::FileOutputStream out (png);
    juce::PNGImageFormat().writeImageToStream (picture, out);
}

// Pixels inside area drawn as text: light and nearly grey, as the theme's text colours are.
inline int textPixels (const juce::Image& screen, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (screen.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = screen.getPixelAt (x, y);
            const int hi = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
            const int lo = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
            if (lo > 120 && hi - lo < 60)
                ++count;
        }
    return count;
}

// Whether a tooltip of the window shows inside area. The window's tooltip is a child of the editor,
// drawn inside the window (not an X window of its own), so it is found in the pixels: its 1-pixel
// frame, the panel edge colour brightened (#494F58), runs straight along its top and bottom edges
// for the tooltip's width. Nothing else the window draws, at any scale, has a straight run of that
// colour longer than a few pixels.
inline bool showsTooltip (const juce::Image& screen, juce::Rectangle<int> area)
{
    constexpr int frameRun = 20;  // the frame of a tooltip of a single letter is longer
    const auto frameColour = [] (juce::Colour c)
    { return std::abs (c.getRed() - 0x49) <= 2 && std::abs (c.getGreen() - 0x4f) <= 2 && std::abs (c.getBlue() - 0x58) <= 2; };
    area = area.getIntersection (screen.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(), run = 0; x < area.getRight(); ++x)
        {
            run = frameColour (screen.getPixelAt (x, y)) ? run + 1 : 0;
            if (run >= frameRun)
                return true;
        }
    return false;
}

// Moves the X pointer to the screen's bottom-right corner, away from every window: nothing it
// would hover lights up, fills the status bar or opens a tooltip in a picture.
inline void parkPointer()
{
    const auto size = juce::StringArray::fromTokens (runTool ("xdotool getdisplaygeometry"), " \n", "");
    if (size.size() >= 2)
        runTool ("xdotool mousemove " + juce::String (size[0].getIntValue() - 1) + " " + juce::String (size[1].getIntValue() - 1));
}

// Takes the screen until the window shows its text: more than minimumText text pixels in area(),
// about the same count in two grabs running (the paint has finished) and no tooltip over it, or
// until the deadline; returns the last grab. letItWork runs before each grab: the window paints
// when its process gets round to it, which a slow run delays.
inline juce::Image grabOncePainted (const juce::File& png, const std::function<juce::Rectangle<int>()>& area, int minimumText,
                             const std::function<void()>& letItWork)
{
    juce::Image screen;
    int last = -1;
    const auto end = juce::Time::getMillisecondCounterHiRes() + testkit::windowDeadlineMs;
    do
    {
        letItWork();
        screen = grabScreen (png);
        const int text = screen.isValid() ? textPixels (screen, area()) : 0;
        if (text > minimumText && std::abs (text - last) <= text / 100 && ! showsTooltip (screen, area()))
            break;
        last = text;
    } while (juce::Time::getMillisecondCounterHiRes() < end);
    return screen;
}

// Width and height of the first top-level window whose name contains title, from xwininfo.
inline juce::Rectangle<int> findWindow (const juce::String& title)
{
    const auto lines = juce::StringArray::fromLines (runTool ("xwininfo -root -tree"));
    for (const auto& line : lines)
    {
        if (! line.contains ("\"" + title))
            continue;
        // ... "Tonewarden Pro": ("..." "...")  1190x789+0+0  +0+0
        for (const auto& token : juce::StringArray::fromTokens (line, " ", "\""))
            if (token.containsChar ('x') && token.containsChar ('+') && token[0] >= '0' && token[0] <= '9')
            {
                const auto size = token.upToFirstOccurrenceOf ("+", false, false);
                const auto pos = token.fromFirstOccurrenceOf ("+", false, false);
                return { pos.upToFirstOccurrenceOf ("+", false, false).getIntValue(),
                         pos.fromFirstOccurrenceOf ("+", false, false).getIntValue(),
                         size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                         size.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
            }
    }
    return {};
}
