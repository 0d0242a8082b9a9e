#include "library/BrowserSearchEditor.h"

bool LibraryBrowser::SearchEditor::keyPressed (const juce::KeyPress& key)
{
    if (onKey && onKey (key))
        return true;
    return juce::TextEditor::keyPressed (key);
}

// The look and feel draws the focused box differently: follow the focus at once.
void LibraryBrowser::SearchEditor::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
    repaint();
}

void LibraryBrowser::SearchEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    repaint();
}
