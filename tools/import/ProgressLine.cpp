#include "ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

namespace
{
constexpr int barWidth = 20;
constexpr juce::uint32 redrawMs = 100;

int terminalColumns()
{
    winsize size {};
    return ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? (int) size.ws_col : 80;
}

// Columns a character takes: wide (two) from the CJK and other East Asian blocks on, where a
// terminal draws most characters twice as wide, so a line of such names still fits.
int columnsOf (juce::juce_wchar c)
{
    return c >= 0x1100 ? 2 : 1;
}
} // namespace

ProgressLine::ProgressLine() : onTerminal (isatty (STDERR_FILENO) == 1) {}

juce::String ProgressLine::format (float fraction, const juce::String& text, int columns)
{
    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0f));
    const int filled = juce::jlimit (0, barWidth, (int) (fraction * (float) barWidth));
    auto line = "[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (" ", barWidth - filled) + "] "
                + juce::String (percent).paddedLeft (' ', 3) + "%";
    // The text after the bar, cut to the room left (the last column stays free: a terminal that
    // wraps at the edge would move the cursor to the next line).
    int room = columns - 1 - line.length() - 2;
    if (room <= 0)
        return line.substring (0, juce::jmax (0, columns - 1));
    juce::String shown;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // A control character in a name would move the cursor: it is shown as "?".
        const bool control = *p < 32 || (*p >= 0x7f && *p < 0xa0);
        const auto c = control ? juce::juce_wchar ('?') : *p;
        const int w = columnsOf (c);
        if (w > room)
            break;
        shown << c;
        room -= w;
    }
    return line + "  " + shown;
}

bool ProgressLine::update (float fraction, const juce::String& text)
{
    if (! onTerminal)
        return true;
    const auto now = juce::Time::getMillisecondCounter();
    if (drawnWidth > 0 && now - lastDraw < redrawMs)
        return true;
    lastDraw = now;
    const int columns = terminalColumns();
    const auto line = format (fraction, text, columns);
    if (drawnWidth > 0 && line == drawnLine)
        return true;
    drawnLine = line;
    int width = 0;
    for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
        width += columnsOf (*p);
    draw (line, width);
    return true;
}

void ProgressLine::clear()
{
    if (! onTerminal || drawnWidth == 0)
        return;
    std::cerr << "\r" << std::string ((size_t) drawnWidth, ' ') << "\r" << std::flush;
    drawnWidth = 0;
    drawnLine.clear();
}

void ProgressLine::draw (const juce::String& line, int width)
{
    // Padded over what the last line left, so no tail of a longer text stays behind.
    std::cerr << "\r" << line << std::string ((size_t) juce::jmax (0, drawnWidth - width), ' ') << std::flush;
    drawnWidth = juce::jmax (drawnWidth, width, 1);
}
