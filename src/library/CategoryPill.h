#pragma once

#include <juce_graphics/juce_graphics.h>

// The small rounded label of a preset category in the category's colour: in every result row and
// under the details panel's preset name. leftCentre is the pill's left edge at its vertical centre.
void drawCategoryPill (juce::Graphics& g, juce::Point<float> leftCentre, int category, float height, float maxWidth,
                       float textHeight);

// The pill's text colour: the category colour a tenth closer to white in each channel.
juce::Colour categoryPillTextColour (juce::Colour c);
