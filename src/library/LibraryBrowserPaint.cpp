// The browser's own backdrop: panel, result count, empty-list states and the footer.
#include "library/LibraryBrowser.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

using namespace PaintHelpers;

namespace
{
// fromUTF8 is needed because juce::String's plain char pointer constructor expects ASCII.
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

// A key cap of the footer's hints; returns its width.
float drawKeyCap (juce::Graphics& g, float x, float cy, float s, const juce::String& label, int arrow)
{
    // A non-zero arrow selects a square cap of 18 units with a triangle and ignores the label. A
    // text cap is its label plus 10 units, but at least 18: at scale 1, a 24 wide label gives 34
    // and a 5 wide one gives 18.
    const auto font = UiTheme::font (8.5f * s, "Demi Bold", 0.1f);
    const float w = arrow != 0 ? 18.0f * s : juce::jmax (font.getStringWidthFloat (label) + 10.0f * s, 18.0f * s);
    const juce::Rectangle<float> cap (x, cy - 9.0f * s, w, 18.0f * s);
    g.setColour (alpha (juce::Colours::white, 0x0a));
    g.fillRoundedRectangle (cap, 3.0f * s);
    g.setColour (juce::Colour (0xff2c343f));
    g.drawRoundedRectangle (cap.getX() + 0.5f, cap.getY() + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, cap.getHeight() - 1.0f),
                            3.0f * s, 1.0f);
    g.setColour (UiTheme::textMid);
    if (arrow == 0)
    {
        g.setFont (font);
        g.drawText (label, cap, juce::Justification::centred, false);
        return w;
    }
    // The sign of dir mirrors the triangle vertically. At scale 1 gHalf is 3.24, so for -1 the
    // base lies 1.94 below the centre and the tip 2.59 above it.
    const float gHalf = 0.18f * 18.0f * s, mx = cap.getCentreX(), my = cap.getCentreY();
    const float dir = (float) arrow;  // -1 up, +1 down
    juce::Path p;
    p.addTriangle (mx - gHalf, my - dir * 0.6f * gHalf, mx + gHalf, my - dir * 0.6f * gHalf, mx, my + dir * 0.8f * gHalf);
    g.fillPath (p);
    return w;
}
} // namespace

// The backdrop goes first because it fills the whole component. Count, empty-list text and footer
// stay out of its cached image, since they change without any change of size or place.
void LibraryBrowser::paint (juce::Graphics& g)
{
    paintBackdrop (g);
    paintCount (g);
    if (result.indices.empty())
        paintEmptyList (g);
    paintFooter (g);
}

// The key must hold every layout value paintPanel reads; a new one left out of it would keep
// showing the old image. The vertical position and the parent's height belong to it because the
// background gradient depends on them, while the horizontal position has no effect on the drawing.
void LibraryBrowser::paintBackdrop (juce::Graphics& g)
{
    const auto* parent = getParentComponent();
    const auto key = juce::StringArray { juce::String (getWidth()), juce::String (getHeight()), juce::String (fontScale), juce::String (getY()),
                                         juce::String (parent != nullptr ? parent->getHeight() : -1), sidebarArea.toString(),
                                         footerArea.toString() }.joinIntoString (",");
    // Drawn at the device scale, so a scaled context still gets sharp edges.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto fullKey = key + "," + juce::String (scale);
    if (fullKey != backdropKey || ! backdrop.isValid())
    {
        backdropKey = fullKey;
        backdrop = PaintHelpers::renderAtPixelScale (*this, scale, false, [this] (juce::Graphics& bg) { paintPanel (bg); });
    }
    // Fitting the image to the local bounds gives it the component's size whatever pixel scale it
    // was rendered at.
    g.drawImage (backdrop, getLocalBounds().toFloat());
}

void LibraryBrowser::paintPanel (juce::Graphics& g) const
{
    const float s = fontScale, W = (float) getWidth(), H = (float) getHeight();
    // The gradient spans the parent, not the browser, so its colours line up with the parent's
    // full height. At y = 40 in a parent 700 high it runs from -40 to 660 in local coordinates.
    if (const auto* parent = getParentComponent())
        g.setGradientFill ({ UiTheme::bgTop, 0.0f, (float) -getY(), UiTheme::bgBottom, 0.0f, (float) (parent->getHeight() - getY()), false });
    else
        g.setColour (UiTheme::bgBottom);
    g.fillAll();

    const juce::Rectangle<float> panel (s, s, juce::jmax (0.0f, W - 2.0f * s), juce::jmax (0.0f, H - 2.0f * s));
    g.setColour (alpha (juce::Colours::black, 0x66));
    // The shadow is the panel's shape moved 2 units down. The panel drawn over it next leaves only
    // the strip along the lower edge visible.
    g.fillRoundedRectangle (panel.translated (0.0f, 2.0f * s), 9.0f * s);
    g.setGradientFill ({ UiTheme::panelTop, 0.0f, 0.0f, UiTheme::panelBottom, 0.0f, H, false });
    g.fillRoundedRectangle (panel, 9.0f * s);

    {
        // The two tints are plain rectangles, so they are clipped to the rounded panel to keep
        // them out of its corners. The clip ends with this block, before the separators and edges
        // are drawn.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path rounded;
        rounded.addRoundedRectangle (panel, 9.0f * s);
        g.reduceClipRegion (rounded);
        g.setColour (alpha (juce::Colours::black, 0x29));
        g.fillRect (sidebarArea.withHeight (juce::jmax (0, getHeight() - footerArea.getHeight())));
        g.setColour (alpha (juce::Colours::black, 0x33));
        g.fillRect (footerArea);
    }

    g.setColour (alpha (juce::Colours::white, 0x0d));
    g.fillRect ((float) sidebarArea.getRight() - 1.0f, s, 1.0f, (float) footerArea.getY() - s);
    g.setColour (alpha (juce::Colours::white, 0x0f));
    g.fillRect (s, (float) footerArea.getY(), W - 2.0f * s, 1.0f);

    g.setColour (UiTheme::panelEdge);
    g.drawRoundedRectangle (s + 0.5f, s + 0.5f, juce::jmax (0.0f, W - 2.0f * s - 1.0f), juce::jmax (0.0f, H - 2.0f * s - 1.0f), 9.0f * s, 1.0f);
    g.setColour (alpha (juce::Colours::white, 0x0d));
    // The highlight stops 9 units short of either side, the corner radius, so it keeps to the
    // straight part of the top edge: from 9 to 891 for a width of 900 at scale 1.
    g.fillRect (9.0f * s, s + 1.0f, juce::jmax (0.0f, W - 18.0f * s), 1.0f);
}

// With 5,680 entries of which 2 are init patches, total is 5,678. Only the counts are compared, so
// an empty library reads "0 presets".
juce::String LibraryBrowser::resultCountText() const
{
    const int n = (int) result.indices.size();
    const int total = (int) library.entries.size() - library.initCount;
    return n == total ? UiTheme::withThousands (n) + " presets" : UiTheme::withThousands (n) + " of " + UiTheme::withThousands (total);
}

void LibraryBrowser::paintCount (juce::Graphics& g) const
{
    const auto text = resultCountText();
    g.setFont (UiTheme::font (11.5f * fontScale, "Medium", 0.01f));
    g.setColour (UiTheme::textMid);
    g.drawText (text, countArea, juce::Justification::centredRight, true);
}

// Until the library has applied a result, an empty list means it is still loading, so that is
// tested before the filters are blamed. filtersActive then separates a search without matches from
// a list that has nothing to show even unfiltered.
void LibraryBrowser::paintEmptyList (juce::Graphics& g) const
{
    const float s = fontScale, x = (float) listArea.getX(), y = (float) listArea.getY(), w = (float) listArea.getWidth();
    const juce::Point<float> centre (x + w * 0.5f, y + 64.0f * s);
    g.setColour (alpha (UiTheme::textLo, 0x99));
    g.drawEllipse (centre.x - 11.0f * s, centre.y - 11.0f * s, 22.0f * s, 22.0f * s, 2.0f * s);
    // The handle starts 8 units right and down of the centre, a distance of about 11.3, so it
    // meets the rim of the circle of radius 11.
    g.drawLine ({ centre + juce::Point<float> (8.0f * s, 8.0f * s), centre + juce::Point<float> (17.0f * s, 17.0f * s) }, 2.0f * s);

    const bool applied = library.resultApplied;
    g.setFont (UiTheme::font (15.0f * s, "Demi Bold", 0.0f));
    g.setColour (UiTheme::textHi);
    g.drawText (applied ? "No presets match" : "Loading library...", juce::Rectangle<float> (x, y + 94.0f * s, w, 22.0f * s),
                juce::Justification::centred, false);
    g.setFont (UiTheme::font (12.0f * s, "Medium", 0.0f));
    g.setColour (UiTheme::textLo);
    const char* second = ! applied ? "This only takes a moment."
                       : result.filtersActive ? "Try fewer words or remove a filter." : "Import presets or save your own sounds.";
    g.drawText (second, juce::Rectangle<float> (x, y + 118.0f * s, w, 18.0f * s), juce::Justification::centred, false);
}

// Everything is laid out from left to right along x, which each part moves on by the width it
// used. Parts that aren't shown take no room, so the scan progress moves left when there is no
// message.
void LibraryBrowser::paintFooter (juce::Graphics& g) const
{
    const float s = fontScale;
    float x = (float) footerArea.getX() + 18.0f * s;
    const float cy = (float) (footerArea.getY() + footerArea.getHeight() / 2);
    const auto captionFont = UiTheme::font (11.0f * s, "Medium", 0.01f);

    // Captures x by reference and advances it. At scale 1 a 90 wide caption starts 3 units in and
    // moves x by 112, leaving 19 units before the next key cap.
    const auto caption = [&] (const juce::String& text)
    {
        const float w = captionFont.getStringWidthFloat (text);
        g.setFont (captionFont);
        g.setColour (UiTheme::textLo);
        g.drawText (text, juce::Rectangle<float> (x + 3.0f * s, cy - 9.0f * s, w + 4.0f * s, 18.0f * s), juce::Justification::centredLeft, false);
        x += w + 22.0f * s;
    };
    x += drawKeyCap (g, x, cy, s, {}, -1) + 3.0f * s;
    x += drawKeyCap (g, x, cy, s, {}, 1) + 3.0f * s;
    caption ("Browse & listen");
    x += drawKeyCap (g, x, cy, s, "ENTER", 0) + 3.0f * s;
    caption ("Load & close");
    x += drawKeyCap (g, x, cy, s, "ESC", 0) + 3.0f * s;
    caption ("Close");

    if (transientMessage.isNotEmpty())
    {
        g.setFont (UiTheme::font (11.0f * s, "Demi Bold", 0.01f));
        g.setColour (UiTheme::amber);
        g.drawText (transientMessage, juce::Rectangle<float> (x, cy - 9.0f * s, 360.0f * s, 18.0f * s), juce::Justification::centredLeft, true);
        x += 370.0f * s;
    }

    if (! library.scanning)
        return;
    // Each counter is read once into a local, so bar and label show the same numbers even if the
    // scan advances while painting. scanShared may be null although scanning is set; both then
    // count as 0.
    const int parsed = library.scanShared != nullptr ? library.scanShared->parsed.load() : 0;
    const int toParse = library.scanShared != nullptr ? library.scanShared->toParse.load() : 0;
    g.setColour (juce::Colour (0xff0b0e13));
    g.fillRoundedRectangle (x, cy - 2.0f * s, 120.0f * s, 4.0f * s, 2.0f * s);
    // A zero toParse means the amount of work isn't known yet: the test avoids dividing by zero,
    // and only the empty track and the "Checking library" label appear.
    if (toParse > 0)
    {
        g.setColour (UiTheme::cyan);
        // 250 of 1,000 parsed fills 30 of the 120 units. The minimum of 4 units equals the bar's
        // height, so its rounded ends keep their shape even at zero progress.
        g.fillRoundedRectangle (x, cy - 2.0f * s, juce::jmax ((float) parsed * 120.0f * s / (float) toParse, 4.0f * s), 4.0f * s, 2.0f * s);
    }
    g.setFont (UiTheme::font (11.0f * s, "Medium", 0.01f));
    g.setColour (alpha (UiTheme::cyan, 0xe6));
    const auto label = toParse > 0 ? "Indexing " + UiTheme::withThousands (parsed) + " / " + UiTheme::withThousands (toParse) + ellipsis
                                   : "Checking library" + ellipsis;
    g.drawText (label, juce::Rectangle<float> (x + 130.0f * s, cy - 9.0f * s, 220.0f * s, 18.0f * s), juce::Justification::centredLeft, true);
}
