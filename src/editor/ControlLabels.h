#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The caption boxes under labelled controls. Each box is centred on its control and as wide as
// asked, but never wider than the distance to the nearest caption beside it on the same row less
// a gap, so that neighbouring captions never run together at small window scales.
std::vector<juce::Rectangle<int>> fitControlLabelBoxes (const std::vector<juce::Rectangle<int>>& wanted, int gap);

// The room kept between two captions side by side at window scale s: the design's 4 units while
// the text is drawn at its design height. Below about 95 % the text stays at its smallest legible
// height while the layout shrinks, so the room follows the text instead: two thirds of its height.
// Captions squeezed into boxes only 4 units apart read as one phrase there ("SUSTAIN RELEASE").
int captionGap (float s);

// The room kept between a section label (drawn at designHeight·s) and the control right of it at
// window scale s: the one pixel the layout keeps while the text is drawn at its design height.
// Below that the text stays at the smallest legible height and fills its box up to the control,
// so a third of that height is kept ("OSC 1" once touched its UNI button at 70 %).
int labelRoomBeside (float s, float designHeight);
