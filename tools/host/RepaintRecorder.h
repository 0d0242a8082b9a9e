#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The host window's side of a plug-in window that is not on screen: collects every area that the
// window or one of its children asks to repaint, and paints exactly those areas the way a window
// peer does (one paint of the whole component tree, clipped to the list of dirty rectangles).
// Installed on the top-level component, which owns it; the component becomes visible, since an
// invisible component drops its repaints.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& attach (juce::Component& top)
    {
        top.setVisible (true);
        auto* recorder = new RepaintRecorder (top);
        top.setCachedComponentImage (recorder);
        recorder->dirty.clear();
        return *recorder;
    }

    // The areas asked for since the last take, in the component's coordinates.
    juce::RectangleList<int> take()
    {
        auto areas = dirty;
        dirty.clear();
        return areas;
    }

    const juce::RectangleList<int>& pending() const noexcept { return dirty; }

    // Paints the pending areas into image (at the component's size) and clears them; returns the
    // number of pixels painted.
    int paintPending (juce::Image& image)
    {
        auto areas = take();
        if (areas.isEmpty())
            return 0;
        // As the Linux peer does for a window with an alpha channel, the areas start transparent.
        if (image.hasAlphaChannel())
            for (const auto& r : areas)
                image.clear (r);
        juce::Graphics g (image);
        g.reduceClipRegion (areas);
        component.paintEntireComponent (g, true);
        int pixels = 0;
        for (const auto& r : areas)
            pixels += r.getWidth() * r.getHeight();
        return pixels;
    }

    // Not a cache: painting goes straight to the component.
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override
    {
        dirty.add (component.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area.getIntersection (component.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

private:
    explicit RepaintRecorder (juce::Component& c) : component (c) {}

    juce::Component& component;
    juce::RectangleList<int> dirty;
};
