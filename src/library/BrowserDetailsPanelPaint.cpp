// The details panel's column: caption, name, category, tags, fingerprint bars, notes, similar sounds.
#include "library/BrowserDetailsPanel.h"

#include "editor/PaintHelpers.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"
#include "library/CategoryPill.h"

#include <cmath>

using namespace PaintHelpers;

namespace
{
constexpr int playModeTags[] = { 1024, 2048, 4096, 8192 };  // Mono, Legato, Glide, Synced

// The entry's tags, play-mode tags first; returns how many of them are play-mode tags.
int orderedTags (uint16_t tags, std::vector<int>& out)
{
    // The count returned is the size of the list after this first pass, so the list has to be
    // empty on entry. Tags of 5121 (4096 + 1024 + 1) give 1024, 4096, 1 and a count of 2.
    for (const int t : playModeTags)
        if ((tags & t) != 0)
            out.push_back (t);
    const int playMode = (int) out.size();
    // The second pass goes through the 14 lowest bits and leaves out those already added, so no
    // tag appears twice.
    for (int bit = 0; bit < 14; ++bit)
        if ((tags & (1 << bit)) != 0 && std::find (std::begin (playModeTags), std::end (playModeTags), 1 << bit) == std::end (playModeTags))
            out.push_back (1 << bit);
    return playMode;
}

void heading (juce::Graphics& g, const char* text, juce::Colour colour, float s, float y, float cw)
{
    g.setColour (colour);
    UiTheme::drawFitted (g, text, { 18.0f * s, y, cw, 14.0f * s }, juce::Justification::centredLeft, 9.5f * s, "Demi Bold", 0.16f);
}
} // namespace

void LibraryBrowser::DetailsPanel::paint (juce::Graphics& g)
{
    const float s = browser.fontScale, W = (float) getWidth(), H = (float) getHeight();
    g.setColour (alpha (juce::Colours::black, 0x2e));
    g.fillAll();
    g.setColour (alpha (juce::Colours::white, 0x0d));
    g.fillRect (0.0f, 0.0f, 1.0f, H);

    const auto* e = shownEntry();
    if (e == nullptr)
    {
        // Without an entry there are no rows to click, and the rectangles of the last painted list
        // must not stay behind for the mouse.
        similarRowBounds.clear();
        const int m = browser.r (27);
        g.setFont (UiTheme::font (13.0f * s, "Medium", 0.0f));
        g.setColour (UiTheme::textLo);
        g.drawFittedText ("Select a preset to see its details and similar sounds.",
                          juce::Rectangle<int> (m, m, juce::jmax (0, getWidth() - 2 * m), juce::jmax (0, getHeight() - 2 * m)),
                          juce::Justification::centred, 3);
        return;
    }

    const auto entry = *e;  // painting reads the library only; a copy keeps the code plain
    // The header moves y down by the height of the name, and the tags start from there. The
    // fingerprint has a fixed place, while the similar sounds move down to make room for notes.
    float y = 0.0f;
    paintHeader (g, entry, y);
    paintTags (g, entry, y);
    paintFingerprint (g, entry);
    const float notesEnd = paintNotes (g);
    // At scale 1 the list starts at 398 without notes. Two notes end at 412 + 2 * 16 = 444, which
    // puts it at 456.
    paintSimilar (g, noteLines.isEmpty() ? 398.0f * s : notesEnd + 12.0f * s);
    juce::ignoreUnused (W);
}

void LibraryBrowser::DetailsPanel::paintHeader (juce::Graphics& g, const PresetLibrary::Entry& e, float& y) const
{
    const float s = browser.fontScale, W = (float) getWidth(), cw = W - 36.0f * s;
    const bool playing = shownId == browser.currentId;
    g.setColour (playing ? UiTheme::cyan : UiTheme::textLo);
    UiTheme::drawFitted (g, playing ? "NOW PLAYING" : "SELECTED", { 18.0f * s, 16.0f * s, cw, 14.0f * s }, juce::Justification::centredLeft,
                         9.5f * s, "Demi Bold", 0.16f);
    if (playing)
    {
        const float b = 2.2f * s;
        const float heights[] = { 0.55f, 1.0f, 0.72f };
        g.setColour (UiTheme::cyan);
        // Three bars stand on a common base line at 28, one bar width apart. At scale 1 they start
        // at W - 29, W - 24.6 and W - 20.2, so the last ends at W - 18, on the right margin.
        for (int k = 0; k < 3; ++k)
            g.fillRoundedRectangle (W - 29.0f * s + 2.0f * (float) k * b, 28.0f * s - heights[k] * 10.0f * s, b, heights[k] * 10.0f * s, 0.4f * b);
    }

    const auto nameFont = UiTheme::font (19.0f * s, "Demi Bold", 0.0f);
    // The name is measured at full size: one wider than the column gets two lines and a taller
    // box, and all that follows in the header and the tags moves down by 22 units.
    const bool twoLines = nameFont.getStringWidthFloat (e.name) > cw;
    g.setFont (nameFont);
    g.setColour (UiTheme::textHi);
    g.drawFittedText (e.name, juce::Rectangle<int> (browser.r (18), browser.r (34), juce::roundToInt (cw), browser.r (twoLines ? 48.0f : 26.0f)),
                      juce::Justification::topLeft, twoLines ? 2 : 1, 0.9f);
    y = 34.0f * s + (twoLines ? 54.0f : 32.0f) * s;

    drawCategoryPill (g, { 18.0f * s, y + 10.0f * s }, e.category, 20.0f * s, cw, 10.5f * s);
    auto bankLine = e.bank;
    // The separator goes through fromUTF8 because juce::String expects plain ASCII from an
    // ordinary char pointer.
    if (e.folder.isNotEmpty())
        bankLine << "  " << juce::String::fromUTF8 ("\xc2\xb7") << "  " << e.folder;
    g.setFont (UiTheme::font (12.0f * s, "Medium", 0.01f));
    g.setColour (UiTheme::textMid);
    g.drawText (bankLine, juce::Rectangle<float> (18.0f * s, y + 28.0f * s, cw, 18.0f * s), juce::Justification::centredLeft, true);
    y += 28.0f * s;  // the bank line's top: the tags start below it
}

// Draws the tags in at most two rows and sums up the rest in a "+N" chip. The rows have to end
// above the fingerprint heading at 196: with a two-line name yb is 116 at scale 1, so the second
// row starts at 168 and ends at 188.
void LibraryBrowser::DetailsPanel::paintTags (juce::Graphics& g, const PresetLibrary::Entry& e, float yb) const
{
    const float s = browser.fontScale, W = (float) getWidth(), cw = W - 36.0f * s, chipH = 20.0f * s;
    std::vector<int> tags;
    const int playMode = orderedTags (e.tags, tags);
    const int n = (int) tags.size();
    if (n == 0)
    {
        g.setFont (UiTheme::font (11.0f * s, "Medium", 0.0f));
        g.setColour (UiTheme::textLo);
        g.drawText ("No distinctive traits", juce::Rectangle<float> (18.0f * s, yb + 26.0f * s, cw, chipH), juce::Justification::centredLeft, true);
        return;
    }

    // The width is measured for two digits, which is enough, as there are at most 14 tags.
    const float plusW = std::ceil (UiTheme::font (10.5f * s, "Medium", 0.02f).getStringWidthFloat ("+00") + 0.95f * chipH);
    float x = 18.0f * s, y = yb + 26.0f * s;
    bool secondRow = false;
    int drawn = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto name = PresetLibrary::getTagName (tags[(size_t) i]);
        const bool play = i < playMode;
        const float w = std::ceil (UiTheme::font (10.5f * s, play ? "Demi Bold" : "Medium", 0.02f).getStringWidthFloat (name) + 19.0f * s);
        // The first tag that does not fit starts the second row. From then on a tag must also
        // leave room for the gap and the "+N" chip, unless it is the last. With W 280 and plusW 40
        // at scale 1 the limit is 262: a tag of 70 at x 150 would need 150 + 70 + 5 + 40 = 265 and
        // ends the loop, but as the last tag it needs only 220 and is drawn.
        if (! secondRow && x + w > W - 18.0f * s)
        {
            secondRow = true;
            y += 26.0f * s;
            x = 18.0f * s;
        }
        else if (secondRow && x + w + (i + 1 < n ? 5.0f * s + plusW : 0.0f) > W - 18.0f * s)
            break;
        StudioLookAndFeel::drawChip (g, { x, y, w, chipH }, name, UiTheme::cyan,
                                     play ? StudioLookAndFeel::ChipStyle::tinted : StudioLookAndFeel::ChipStyle::plain, false, 10.5f * s);
        x += w + 5.0f * s;
        ++drawn;
    }
    // After the break, x and y are still where the next tag would have gone, which is the place
    // kept free for this chip.
    if (drawn < n)
        StudioLookAndFeel::drawChip (g, { x, y, plusW, chipH }, "+" + juce::String (n - drawn), UiTheme::cyan,
                                     StudioLookAndFeel::ChipStyle::plain, false, 10.5f * s);
}

void LibraryBrowser::DetailsPanel::paintFingerprint (juce::Graphics& g, const PresetLibrary::Entry& e) const
{
    // Each label is paired with its index in the fingerprint; indices 3 and 4 have no bar.
    static const std::pair<const char*, int> bars[] = { { "Brightness", 0 }, { "Attack", 1 }, { "Length", 2 },
                                                        { "Width", 5 },      { "Movement", 6 }, { "Space", 7 } };
    const float s = browser.fontScale, cw = (float) getWidth() - 36.0f * s, trackW = cw - 90.0f * s;
    heading (g, "SOUND FINGERPRINT", UiTheme::textLo, s, 196.0f * s, cw);
    const auto c = UiTheme::categoryColour (e.category);
    int row = 0;
    for (const auto& [label, byte] : bars)
    {
        // The six rows are 20 apart from 218, so the last one ends at 336, above the buttons that
        // start at 352.
        const float y = 218.0f * s + 20.0f * s * (float) row++;
        g.setFont (UiTheme::font (11.5f * s, "Medium", 0.01f));
        g.setColour (UiTheme::textMid);
        g.drawText (label, juce::Rectangle<float> (18.0f * s, y, 86.0f * s, 18.0f * s), juce::Justification::centredLeft, false);

        // The track starts at 108 and is as wide as the column less 90, so it ends on the right
        // margin at W - 18.
        const juce::Rectangle<float> track (108.0f * s, y + 6.0f * s, trackW, 6.0f * s);
        g.setColour (juce::Colour (0xff0b0e13));
        g.fillRoundedRectangle (track, 3.0f * s);
        g.setColour (juce::Colour (0xff222933));
        g.drawRoundedRectangle (track.getX() + 0.5f, track.getY() + 0.5f, juce::jmax (0.0f, trackW - 1.0f),
                                juce::jmax (0.0f, track.getHeight() - 1.0f), 3.0f * s, 1.0f);
        const float v = (float) e.fingerprint[(size_t) byte] / 255.0f;
        // Values of 0 to 2 out of 255 leave the track empty; 3 is the first to show a bar.
        if (v <= 0.01f)
            continue;
        // A bar is never shorter than the track is high, so its rounded ends keep their shape. On
        // a track of 154, a value of 5 would give about 3 and is drawn as 6.
        const float w = juce::jmax (v * trackW, 6.0f * s);
        // The gradient spans the filled part instead of the whole track, so a short bar also
        // reaches the full colour at its end.
        g.setGradientFill ({ alpha (c, 0x73), track.getX(), 0.0f, c, track.getX() + w, 0.0f, false });
        g.fillRoundedRectangle (track.withWidth (w), 3.0f * s);
    }
}

float LibraryBrowser::DetailsPanel::paintNotes (juce::Graphics& g) const
{
    const float s = browser.fontScale, cw = (float) getWidth() - 36.0f * s;
    // The 0 is not a position: the caller checks for empty notes itself and then uses its own
    // fixed start.
    if (noteLines.isEmpty())
        return 0.0f;
    heading (g, "IMPORT NOTES", UiTheme::amber, s, 394.0f * s, cw);
    // Four notes fit as they are. From five on, three are shown and the fourth line holds the
    // count, so five notes give "+ 2 more", and the block never takes more than four lines.
    const int shown = noteLines.size() <= 4 ? noteLines.size() : 3;
    float y = 412.0f * s;
    for (int i = 0; i < shown; ++i, y += 16.0f * s)
    {
        g.setColour (alpha (UiTheme::amber, 0xcc));
        fillDisc (g, { 21.0f * s, y + 8.0f * s }, 4.0f * s);
        g.setColour (UiTheme::textMid);
        g.setFont (UiTheme::fitFont (noteLines[i], cw - 10.0f * s, 11.0f * s, "Medium", 0.0f, 0.75f).font);
        g.drawText (noteLines[i], juce::Rectangle<float> (28.0f * s, y, cw - 10.0f * s, 16.0f * s), juce::Justification::centredLeft, true);
    }
    if (shown < noteLines.size())
    {
        g.setFont (UiTheme::font (11.0f * s, "Demi Bold", 0.0f));
        g.setColour (UiTheme::textLo);
        g.drawText ("+ " + juce::String (noteLines.size() - shown) + " more", juce::Rectangle<float> (28.0f * s, y, cw, 16.0f * s),
                    juce::Justification::centredLeft, false);
        y += 16.0f * s;
    }
    return y;
}

// Draws the list and records the rectangle of each row it draws, which is what similarRowAt
// searches. That is why this method and paint are not const: the mouse sees the rows as they were
// last painted.
void LibraryBrowser::DetailsPanel::paintSimilar (juce::Graphics& g, float y)
{
    const float s = browser.fontScale, H = (float) getHeight(), cw = (float) getWidth() - 36.0f * s;
    heading (g, "SIMILAR SOUNDS", UiTheme::textLo, s, y, cw);
    y += 20.0f * s;
    // Cleared before the early return, so an empty list leaves no rows to hit.
    similarRowBounds.clear();
    if (similarIds.isEmpty())
    {
        g.setFont (UiTheme::font (11.5f * s, "Medium", 0.0f));
        g.setColour (UiTheme::textLo);
        g.drawText ("No similar sounds found", juce::Rectangle<float> (18.0f * s, y, cw, 20.0f * s), juce::Justification::centredLeft, true);
        return;
    }

    const auto& library = browser.library;
    for (int i = 0; i < similarIds.size(); ++i)
    {
        const int index = library.indexOfId (similarIds[i]);
        if (index < 0 || (size_t) index >= library.entries.size())
            continue;
        // Only whole rows are drawn, with 4 units left free at the bottom. With a height of 600 at
        // scale 1 and no notes, rows start at 418 and seven fit, the last ending at 586.
        if (y + 24.0f * s > H - 4.0f * s)
            break;
        const auto& e = library.entries[(size_t) index];
        // The row reaches 8 units past the text column on both sides, and this wider area is both
        // the hover background and the click target.
        const juce::Rectangle<float> row (10.0f * s, y, cw + 16.0f * s, 24.0f * s);
        similarRowBounds.push_back (row);
        const bool hovered = i == hoverIndex;
        if (hovered)
        {
            g.setColour (alpha (juce::Colours::white, 0x0b));
            g.fillRoundedRectangle (row, 4.0f * s);
        }
        g.setColour (UiTheme::categoryColour (e.category));
        fillDisc (g, { 23.0f * s, y + 12.0f * s }, 6.0f * s);

        const auto category = PresetLibrary::getCategoryName (e.category);
        const auto catFont = UiTheme::font (10.0f * s, "Medium", 0.02f);
        // The category is measured first because the name gets only what it leaves, with 8 units
        // between them. The name's width is held at 0 or more for a very narrow panel.
        const float catW = catFont.getStringWidthFloat (category);
        g.setFont (catFont);
        g.setColour (UiTheme::textLo);
        g.drawText (category, juce::Rectangle<float> (10.0f * s, y, cw + 8.0f * s, 24.0f * s), juce::Justification::centredRight, false);

        g.setFont (UiTheme::font (12.5f * s, "Medium", 0.0f));
        // The current sound stays cyan even under the mouse; hovering brightens only the other
        // names.
        g.setColour (e.id == browser.currentId ? UiTheme::cyan : hovered ? juce::Colours::white : UiTheme::textHi);
        g.drawText (e.name, juce::Rectangle<float> (34.0f * s, y, juce::jmax (0.0f, cw - 24.0f * s - catW), 24.0f * s),
                    juce::Justification::centredLeft, true);
        y += 24.0f * s;
    }
}
