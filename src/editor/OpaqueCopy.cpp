#include "editor/OpaqueCopy.h"

#include <cstring>

namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleListRegion = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

// The renderer keeps its current state (target image, transform, clip) in a protected member; a
// pointer to that member, formed through a class derived from the renderer, reads it in place.
struct RendererState : juce::LowLevelGraphicsSoftwareRenderer
{
    RendererState() = delete;

    static State& of (juce::LowLevelGraphicsSoftwareRenderer& renderer) { return *(renderer.*&RendererState::stack); }
};

// Rows of opaque ARGB pixels into the target's format, as the renderer's image fill writes them.
void copyRow (juce::uint8* to, juce::Image::PixelFormat format, const juce::uint8* from, int width)
{
    if (format == juce::Image::ARGB)
    {
        std::memcpy (to, from, (size_t) width * sizeof (juce::PixelARGB));
        return;
    }
    auto* rgb = reinterpret_cast<juce::PixelRGB*> (to);
    const auto* argb = reinterpret_cast<const juce::PixelARGB*> (from);
    for (int x = 0; x < width; ++x)
        rgb[x].set (argb[x]);
}

// The renderer's state where an opaque picture can be copied through transform: the software
// renderer, drawing at full opacity into ARGB or RGB pixels, a whole-pixel translation and a clip
// that is a list of rectangles (with the picture's top left in the target); nullptr otherwise.
// clipped is set when nothing is visible.
State* copyableState (juce::Graphics& g, const juce::AffineTransform& transform, juce::Point<int>& topLeft, bool& clipped)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr)
        return nullptr;
    auto& state = RendererState::of (*renderer);
    clipped = state.clip == nullptr;
    if (clipped)
        return &state;
    const auto format = state.image.getFormat();
    if (state.fillType.colour.getAlpha() != 255 || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return nullptr;
    const auto t = state.transform.getTransformWith (transform);
    if (dynamic_cast<const RectangleListRegion*> (state.clip.get()) == nullptr || ! State::isOnlyTranslationAllowingError (t, 0.002f))
        return nullptr;
    // Rounded to whole pixels exactly as the renderer rounds a translated image at low quality.
    topLeft = { ((int) (t.getTranslationX() * 256.0f) + 128) >> 8, ((int) (t.getTranslationY() * 256.0f) + 128) >> 8 };
    return &state;
}
} // namespace

namespace OpaqueCopy
{
bool draw (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    if (picture.getFormat() != juce::Image::ARGB)
        return false;
    juce::Point<int> topLeft;
    bool clipped = false;
    auto* state = copyableState (g, transform, topLeft, clipped);
    if (state == nullptr)
        return false;
    if (clipped)
        return true;  // nothing is visible: the renderer draws nothing either
    const int tx = topLeft.x, ty = topLeft.y;
    const auto format = state->image.getFormat();
    const auto& rectangles = static_cast<const RectangleListRegion&> (*state->clip);
    const auto placed = juce::Rectangle<int> (tx, ty, picture.getWidth(), picture.getHeight()).getIntersection (state->image.getBounds());
    if (placed.isEmpty())
        return true;
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (state->image, placed.getX(), placed.getY(), placed.getWidth(), placed.getHeight(),
                                 juce::Image::BitmapData::readWrite);
    for (const auto& visible : rectangles.clip)
    {
        const auto area = visible.getIntersection (placed);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            copyRow (to.getPixelPointer (area.getX() - placed.getX(), y - placed.getY()), format,
                     from.getPixelPointer (area.getX() - tx, y - ty), area.getWidth());
    }
    return true;
}

bool wholeTarget (juce::Graphics& g, juce::Point<int> size, const juce::AffineTransform& transform, juce::Image& target,
                  juce::Point<int>& topLeft)
{
    bool clipped = false;
    auto* state = copyableState (g, transform, topLeft, clipped);
    if (state == nullptr || clipped || state->image.getFormat() != juce::Image::ARGB)
        return false;
    const juce::Rectangle<int> placed (topLeft.x, topLeft.y, size.x, size.y);
    if (! state->image.getBounds().contains (placed)
        || ! static_cast<const RectangleListRegion&> (*state->clip).clip.containsRectangle (placed))
        return false;
    target = state->image;
    return true;
}
} // namespace OpaqueCopy
