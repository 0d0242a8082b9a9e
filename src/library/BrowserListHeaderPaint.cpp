/*
 * Draws the column titles at the positions that mouseDown also tests, so what is drawn and what
 * reacts to a click agree. The title whose mode equals the query's sort mode is brighter and
 * carries a marker; FORMAT is drawn apart from the others because it has no sort mode.
 */
#include "library/BrowserListHeader.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

using namespace PaintHelpers;

void LibraryBrowser::ListHeader::paint (juce::Graphics& g)
{
    const float s = browser.fontScale, H = (float) getHeight();
    const auto c = columns();
    const int sortMode = browser.query.sortMode;
    struct Title
    {
        const char* text;
        int x, width, mode;
    };
    const Title titles[] = { { "NAME", c.name, c.category - c.name - 8, PresetLibrary::sortByName },
                             { "CATEGORY", c.category, browser.r (128) - 8, PresetLibrary::sortByCategory },
                             { "BANK", c.bank, browser.r (196) - 8, PresetLibrary::sortByBank } };
    for (const auto& t : titles)
    {
        const bool sorted = t.mode == sortMode;
        g.setColour (sorted ? UiTheme::textMid : UiTheme::textLo);
        // In a narrow header the category column can start left of the name column, which makes
        // the name's width negative; it is held at 0.
        const juce::Rectangle<float> area ((float) t.x, 0.0f, (float) juce::jmax (0, t.width), H);
        UiTheme::drawFitted (g, t.text, area, juce::Justification::centredLeft, 9.5f * s, "Demi Bold", 0.16f);
        if (! sorted)
            continue;
        // Measured with the font the title is drawn in, so that the marker starts 5 scaled units
        // after the text.
        const float tw = UiTheme::font (9.5f * s, "Demi Bold", 0.16f).getStringWidthFloat (t.text);
        const float x = (float) t.x;
        juce::Path marker;
        marker.addTriangle (x + tw + 5.0f * s, H * 0.5f - 1.5f * s, x + tw + 11.0f * s, H * 0.5f - 1.5f * s, x + tw + 8.0f * s, H * 0.5f + 2.1f * s);
        g.setColour (UiTheme::cyan);
        g.fillPath (marker);
    }

    g.setColour (UiTheme::textLo);
    UiTheme::drawFitted (g, "FORMAT", { (float) c.format, 0.0f, (float) browser.r (64), H }, juce::Justification::centredRight, 9.5f * s,
                         "Demi Bold", 0.16f);
    g.setColour (alpha (juce::Colours::white, 0x0f));
    g.fillRect (0.0f, H - 1.0f, (float) getWidth(), 1.0f);
}
