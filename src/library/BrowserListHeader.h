#pragma once

#include "library/LibraryBrowser.h"

// The column titles over the result list; NAME, CATEGORY and BANK sort the list when clicked.
class LibraryBrowser::ListHeader : public juce::Component
{
public:
    explicit ListHeader (LibraryBrowser& owner) : browser (owner) {}

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    struct Columns
    {
        int name = 0, category = 0, bank = 0, format = 0;
    };
    Columns columns() const;

    LibraryBrowser& browser;
};
