#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Drawing calls kept for later: a live graph or caption records its fills, strokes and texts once
// and replays them on every paint until what it shows changes. A stroke is kept as its outline,
// made for the pixel scale the recording is for, and a text as its placed glyphs, so a replay
// draws exactly what the direct calls would draw, without building paths or laying out text.
class PaintRecording
{
public:
    // Forgets every call; later calls are for the given physical pixel scale.
    void reset (float pixelScale);
    float getPixelScale() const noexcept { return pixelScale; }

    void setColour (juce::Colour colour) { fill = juce::FillType (colour); }
    void setGradientFill (const juce::ColourGradient& gradient) { fill = juce::FillType (gradient); }

    void fillRect (juce::Rectangle<float> area);
    void fillRect (float x, float y, float w, float h) { fillRect ({ x, y, w, h }); }
    void fillRoundedRectangle (juce::Rectangle<float> area, float corner);
    void fillRoundedRectangle (float x, float y, float w, float h, float corner) { fillRoundedRectangle ({ x, y, w, h }, corner); }
    void drawRoundedRectangle (juce::Rectangle<float> area, float corner, float thickness);
    void fillEllipse (juce::Rectangle<float> area);
    void drawEllipse (juce::Rectangle<float> area, float thickness);
    void fillPath (const juce::Path& path);
    void strokePath (const juce::Path& path, const juce::PathStrokeType& stroke);
    // A text as UiTheme::drawFitted draws it.
    void fittedText (const juce::String& text, juce::Rectangle<float> area, juce::Justification justification, float height,
                     const char* style, float kerning);

    // A picture of the caller's own that covers area (whole pixels) opaquely, drawn by draw on
    // replay: whatever lies beneath it need not be painted.
    void drawOpaque (juce::Rectangle<int> area, std::function<void (juce::Graphics&)> draw);

    void replay (juce::Graphics& g) const;

    // The pixels the recorded calls may touch (empty when nothing was recorded).
    juce::Rectangle<int> getBounds() const;
    // The pixels an opaque picture covers whole (empty when there is none).
    juce::Rectangle<int> getOpaqueArea() const noexcept { return opaqueArea; }

private:
    enum class Kind { rect, roundedRect, roundedFrame, ellipse, ellipseFrame, path, text, opaque };
    struct Call
    {
        Kind kind = Kind::rect;
        juce::FillType fill;
        juce::Rectangle<float> area;
        float a = 0.0f, b = 0.0f;
        juce::Path path;
        juce::Font font;
        juce::GlyphArrangement glyphs;
        std::function<void (juce::Graphics&)> draw;
    };

    Call& add (Kind kind, juce::Rectangle<float> area, juce::Rectangle<float> touched);
    // The next call kept, set to kind and the current fill; its path, font and glyphs are
    // whatever it held before, for the caller to set where its kind draws them.
    Call& next (Kind kind, juce::Rectangle<float> area);

    std::vector<Call> calls;
    size_t used = 0;  // the calls recorded since reset (the rest are kept for reuse)
    juce::FillType fill;
    juce::Rectangle<float> extent;
    juce::Rectangle<int> opaqueArea;
    float pixelScale = 1.0f;
};
