#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The caption boxes under labelled controls. Each box is centred on its control and as wide as
// asked, but never wider than the distance to the nearest caption beside it on the same row less
// a gap, so that neighbouring captions never run together at small window scales.
std::vector<juce::Rectangle<int>> fitControlLabelBoxes (const std::vector<juce::Rectangle<int>>& wanted, int gap);
