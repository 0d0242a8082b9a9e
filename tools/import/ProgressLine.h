#pragma once

#include <juce_core/juce_core.h>

// The run's progress on a terminal: one line on stderr, rewritten in place, with the fraction and
// text the window's progress bar shows. Silent when stderr is not a terminal, so that logs and
// pipes get exactly the output they always did.
class ProgressLine
{
public:
    ProgressLine();
    ~ProgressLine() { clear(); }

    bool isShown() const noexcept { return onTerminal; }

    // Draws the line, at most ten times a second; always true (the run goes on).
    bool update (float fraction, const juce::String& text);
    // Blanks the line, before anything else is written to the terminal.
    void clear();

    // The line as drawn for a terminal `columns` wide: never wider, so it never wraps.
    static juce::String format (float fraction, const juce::String& text, int columns);

private:
    const bool onTerminal;
    int drawnWidth = 0;
    juce::String drawnLine;
    juce::uint32 lastDraw = 0;

    void draw (const juce::String& line, int width);
};
