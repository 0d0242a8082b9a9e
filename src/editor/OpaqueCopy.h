#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws an opaque ARGB picture (every alpha 255) at a whole-pixel place the way
// Graphics::drawImageTransformed does, but by copying its rows straight into the software
// renderer's target: the renderer blends an image pixel by pixel even when it is opaque and nothing
// but a translation lies between them, which made the live scope's copy into the window cost as
// much as drawing it. Anything else (another renderer, a transform that is not a whole-pixel
// translation, an opacity, a clip that is not a list of rectangles) is left to the renderer.
namespace OpaqueCopy
{
// Draws the picture through transform (component space) as drawImageTransformed would with low
// resampling quality; false when nothing was drawn and the caller must let the renderer draw it.
bool draw (juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform);

// The target's pixels where draw would copy a picture of size whole, with nothing of it clipped
// away: the image (ARGB) and the picture's top left in it. A picture made straight there needs no
// copy of its own; false where draw would not copy it, or would copy only part of it.
bool wholeTarget (juce::Graphics& g, juce::Point<int> size, const juce::AffineTransform& transform, juce::Image& target,
                  juce::Point<int>& topLeft);
} // namespace OpaqueCopy
