#pragma once

#include "library/LibraryBrowser.h"

// The search text box. Every key goes to the browser first, so Return, Escape and the arrow and
// page keys drive the result list while the text keeps the keyboard focus.
class LibraryBrowser::SearchEditor : public juce::TextEditor
{
public:
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    std::function<bool (const juce::KeyPress&)> onKey;
};
