#pragma once

#include "library/LibraryBrowser.h"

// The strip of filter chips over the list: the filters recognised in the search text, then one
// chip per tag. Chips that do not fit are gathered behind a "+N" chip that opens a menu; active
// filters are placed before plain tag chips.
class LibraryBrowser::ChipBar : public juce::Component
{
public:
    struct Chip
    {
        juce::String label;
        juce::Colour colour;
        int style = 0;           // StudioLookAndFeel::ChipStyle: 0 plain, 1 tinted, 2 removable
        bool fromText = false;   // a filter recognised in the search text
        int value = 0;           // fromText: index among the recognised filters; else the tag bit
        juce::Rectangle<float> bounds;
        bool visible = false;    // placed by layout; a hidden chip is neither drawn nor hit
    };

    static constexpr int overflowIndex = 10000;

    void layout();
    void resized() override { layout(); }
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // A chip's index under the point, overflowIndex for the count chip, -1 for none.
    int chipAt (juce::Point<float> p) const;
    // Shows the menu of hidden chips; its choice acts as a click on that chip.
    void showOverflowMenu();
    void menuChosen (int result);

    std::vector<Chip> chips;
    std::function<void (const Chip&)> onChipClicked;
    float fontScale = 0.85f;
    juce::String overflowText;
    juce::Rectangle<float> overflowBounds;
    int hiddenCount = 0;
    int hoverIndex = -1;

private:
    float chipWidth (const Chip&) const;
    float plainTextWidth (const juce::String&) const;
    // Places the chips into width; returns the pen x after the last chip and the hidden count.
    std::pair<float, int> place (float width);
};
