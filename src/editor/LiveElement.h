#pragma once

#include "editor/PaintRecording.h"

#include <vector>

// One element of the window's live layer (a graph, the meter, a caption): its drawing is recorded
// once and replayed by every paint that reaches its pixels, and recorded again only when the values
// it shows (its key) or the display's pixel scale change.
class LiveElement
{
public:
    // Everything a drawing reads: numbers (parameter values, rectangles, flags) and texts.
    struct Key
    {
        std::vector<double> numbers;
        juce::StringArray texts;

        // Room for a graph's values at once: the timer makes every element's key on every tick.
        Key() { numbers.reserve (16); }

        Key& operator<< (double v) { numbers.push_back (v); return *this; }
        Key& operator<< (juce::Rectangle<int> r);
        Key& operator<< (const juce::String& t) { texts.add (t); return *this; }
        bool operator== (const Key& other) const { return numbers == other.numbers && texts == other.texts; }
    };

    // Records the element again when its key or the pixel scale changed; returns the area to
    // repaint for the change (its pixels before and after), empty when nothing changed. Never
    // called from a paint: the caller repaints the area returned, so that the pixels follow the
    // drawing everywhere and not only where the current paint's clip happens to reach. A key that
    // changed is taken and the one shown before is left in its place, so a caller that keeps its
    // key (the scope's, of 512 values) fills the same buffers again on every tick.
    template <typename RecordFn>
    juce::Rectangle<int> update (Key& key, float pixelScale, RecordFn&& record)
    {
        if (recordings > 0 && key == shown && pixelScale == recording.getPixelScale())
            return {};
        const auto before = recording.getBounds();
        std::swap (shown.numbers, key.numbers);
        shown.texts.swapWith (key.texts);
        recording.reset (pixelScale);
        record (recording);
        ++recordings;
        const auto after = recording.getBounds();
        return before.isEmpty() ? after : after.isEmpty() ? before : before.getUnion (after);
    }

    // Replays the drawing when its pixels meet the clip region; true when it did.
    bool paint (juce::Graphics& g) const
    {
        const auto bounds = recording.getBounds();
        if (bounds.isEmpty() || ! g.clipRegionIntersects (bounds))
            return false;
        // Clipped to the element's own pixels, so the renderer's shapes span them alone and not
        // the whole repainted area.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (bounds);
        recording.replay (g);
        return true;
    }

    juce::Rectangle<int> getBounds() const { return recording.getBounds(); }
    // The pixels its drawing covers whole and opaquely (PaintRecording::drawOpaque).
    juce::Rectangle<int> getOpaqueArea() const { return recording.getOpaqueArea(); }
    // How many times the drawing was recorded (none yet: it shows nothing).
    int getRecordings() const noexcept { return recordings; }

private:
    Key shown;
    PaintRecording recording;
    int recordings = 0;
};

inline LiveElement::Key& LiveElement::Key::operator<< (juce::Rectangle<int> r)
{
    for (const int v : { r.getX(), r.getY(), r.getWidth(), r.getHeight() })
        numbers.push_back (v);
    return *this;
}
