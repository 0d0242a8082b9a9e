#pragma once

#include "library/LibraryBrowser.h"

// The browser's left column: under "LIBRARY" one row per scope of the result (all, favourites,
// recent, factory, user, each imported bank), under "CATEGORY" all categories and the eleven
// categories, each with its count. A click chooses the scope or category.
class LibraryBrowser::Sidebar : public juce::Component
{
public:
    struct Item
    {
        bool header = false;
        juce::String label;
        int count = 0;
        bool isCategory = false;
        int scope = PresetLibrary::scopeAll;
        juce::String bank;
        int category = -1;
        bool selected = false;
        juce::Rectangle<float> bounds;
    };

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The row (never a heading) under a point, -1 for none.
    int itemAt (juce::Point<float> p) const;

    std::vector<Item> items;
    std::function<void (const Item&)> onItemClicked;
    float fontScale = 0.85f;
    int hoverIndex = -1;

private:
    void paintItem (juce::Graphics&, const Item&, bool hovered) const;
    void paintScopeIcon (juce::Graphics&, const Item&, juce::Rectangle<float> box) const;
};
