#include "editor/PaintRecording.h"

#include "editor/UiTheme.h"

void PaintRecording::reset (float scale)
{
    // The calls are kept and filled again: a live element is recorded again on every tick while
    // notes play, and a new call's glyph list and font each cost an allocation.
    used = 0;
    fill = juce::FillType();
    extent = {};
    opaqueArea = {};
    pixelScale = scale;
}

PaintRecording::Call& PaintRecording::add (Kind kind, juce::Rectangle<float> area, juce::Rectangle<float> touched)
{
    extent = extent.isEmpty() ? touched : extent.getUnion (touched);
    return next (kind, area);
}

PaintRecording::Call& PaintRecording::next (Kind kind, juce::Rectangle<float> area)
{
    if (used == calls.size())
        calls.emplace_back();
    auto& call = calls[used++];
    call.kind = kind;
    call.fill = fill;
    call.area = area;
    call.a = call.b = 0.0f;
    call.draw = nullptr;
    return call;
}

void PaintRecording::fillRect (juce::Rectangle<float> area)
{
    add (Kind::rect, area, area);
}

void PaintRecording::fillRoundedRectangle (juce::Rectangle<float> area, float corner)
{
    add (Kind::roundedRect, area, area).a = corner;
}

void PaintRecording::drawRoundedRectangle (juce::Rectangle<float> area, float corner, float thickness)
{
    auto& call = add (Kind::roundedFrame, area, area.expanded (thickness));
    call.a = corner;
    call.b = thickness;
}

void PaintRecording::fillEllipse (juce::Rectangle<float> area)
{
    add (Kind::ellipse, area, area);
}

void PaintRecording::drawEllipse (juce::Rectangle<float> area, float thickness)
{
    add (Kind::ellipseFrame, area, area.expanded (thickness)).a = thickness;
}

void PaintRecording::fillPath (const juce::Path& path)
{
    add (Kind::path, {}, path.getBounds()).path = path;
}

void PaintRecording::strokePath (const juce::Path& path, const juce::PathStrokeType& stroke)
{
    // As Graphics::strokePath makes it: the outline for the context's pixel scale, then filled.
    juce::Path outline;
    stroke.createStrokedPath (outline, path, {}, pixelScale);
    fillPath (outline);
}

void PaintRecording::fittedText (const juce::String& text, juce::Rectangle<float> area, juce::Justification justification,
                                 float height, const char* style, float kerning)
{
    if (text.isEmpty())
        return;
    auto line = UiTheme::layoutFitted (text, area, justification, height, style, kerning);
    const auto glyphBox = line.glyphs.getBoundingBox (0, -1, true);
    // Glyph outlines may reach a little past their advance boxes.
    auto& call = add (Kind::text, area, area.getUnion (glyphBox.expanded (0.25f * line.font.getHeight())));
    call.font = line.font;
    call.glyphs = std::move (line.glyphs);
}

void PaintRecording::drawOpaque (juce::Rectangle<int> area, std::function<void (juce::Graphics&)> draw)
{
    auto& call = next (Kind::opaque, {});
    call.fill = juce::FillType();  // drawn at full opacity, whatever colour was set before
    call.draw = std::move (draw);
    // Its edges are whole pixels: nothing reaches past them.
    opaqueArea = opaqueArea.isEmpty() ? area : opaqueArea.getUnion (area);
}

void PaintRecording::replay (juce::Graphics& g) const
{
    for (size_t i = 0; i < used; ++i)
    {
        const auto& call = calls[i];
        g.setFillType (call.fill);
        switch (call.kind)
        {
            case Kind::rect: g.fillRect (call.area); break;
            case Kind::roundedRect: g.fillRoundedRectangle (call.area, call.a); break;
            case Kind::roundedFrame: g.drawRoundedRectangle (call.area, call.a, call.b); break;
            case Kind::ellipse: g.fillEllipse (call.area); break;
            case Kind::ellipseFrame: g.drawEllipse (call.area, call.a); break;
            case Kind::path: g.fillPath (call.path); break;
            case Kind::text:
                g.setFont (call.font);
                call.glyphs.draw (g);
                break;
            case Kind::opaque: call.draw (g); break;
        }
    }
}

juce::Rectangle<int> PaintRecording::getBounds() const
{
    // Anti-aliased edges reach into the next pixel.
    const auto drawn = extent.isEmpty() ? juce::Rectangle<int>() : extent.getSmallestIntegerContainer().expanded (2);
    return drawn.isEmpty() ? opaqueArea : opaqueArea.isEmpty() ? drawn : drawn.getUnion (opaqueArea);
}
