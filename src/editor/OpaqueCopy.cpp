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
} // namespace

namespace OpaqueCopy
{
bool draw (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
    if (renderer == nullptr || picture.getFormat() != juce::Image::ARGB)
        return false;
    auto& state = RendererState::of (*renderer);
    if (state.clip == nullptr)
        return true;  // nothing is visible: the renderer draws nothing either
    const auto format = state.image.getFormat();
    if (state.fillType.colour.getAlpha() != 255 || (format != juce::Image::ARGB && format != juce::Image::RGB))
        return false;
    const auto* rectangles = dynamic_cast<const RectangleListRegion*> (state.clip.get());
    const auto t = state.transform.getTransformWith (transform);
    if (rectangles == nullptr || ! State::isOnlyTranslationAllowingError (t, 0.002f))
        return false;

    // Rounded to whole pixels exactly as the renderer rounds a translated image at low quality.
    const int tx = ((int) (t.getTranslationX() * 256.0f) + 128) >> 8, ty = ((int) (t.getTranslationY() * 256.0f) + 128) >> 8;
    const auto placed = juce::Rectangle<int> (tx, ty, picture.getWidth(), picture.getHeight()).getIntersection (state.image.getBounds());
    if (placed.isEmpty())
        return true;
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (state.image, placed.getX(), placed.getY(), placed.getWidth(), placed.getHeight(),
                                 juce::Image::BitmapData::readWrite);
    for (const auto& visible : rectangles->clip)
    {
        const auto area = visible.getIntersection (placed);
        for (int y = area.getY(); y < area.getBottom(); ++y)
            copyRow (to.getPixelPointer (area.getX() - placed.getX(), y - placed.getY()), format,
                     from.getPixelPointer (area.getX() - tx, y - ty), area.getWidth());
    }
    return true;
}
} // namespace OpaqueCopy
