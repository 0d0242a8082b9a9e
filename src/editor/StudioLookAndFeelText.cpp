// Text fields, popup menus, combo boxes, scrollbars and tooltips of the window's look and feel.
#include "editor/PaintHelpers.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"

#include <cmath>

using namespace PaintHelpers;

namespace
{
// The field rectangle of text editors and combo boxes.
juce::Rectangle<float> field (int width, int height)
{
    // The half-pixel inset centres a one-pixel outline on whole pixels: a 100 x 24 component gives
    // a field from 0.5 to 99.5 across and 0.5 to 23.5 down. An empty component gives a zero size,
    // not a negative one.
    return { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };
}

// The true counts child components as well: the label lies over a combo box's text area and would
// otherwise hide the pointer from the box.
bool engagedByMouse (juce::Component& c) { return c.isMouseOver (true); }

// Shared by getTooltipBounds and drawTooltip, so a tip is measured with the font it is drawn in.
juce::Font tooltipFont() { return UiTheme::font (13.0f, "Medium", 0.0f); }
} // namespace

void StudioLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto r = field (width, height);
    // The corner radius is a quarter of the height, up to 6. drawTextEditorOutline repeats this
    // formula; the two must stay equal, or fill and outline would part at the corners.
    const float hh = r.getHeight(), k = juce::jmin (0.25f * hh, 6.0f);
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (r, k);
    g.setColour (alpha (juce::Colours::black, 0x4c));
    g.fillRect (k + 0.5f, 0.5f, juce::jmax (r.getWidth() - 2.0f * k, 0.0f), 1.0f);

    if (has (editor, "search"))
    {
        // Magnifier at the left end, lit while the field has the focus.
        const float s = 0.36f * hh, m = 0.12f * s, d = juce::jmax (s - 2.0f * m, 0.0f);
        // Here s is the icon's box, m its margin and d the lens diameter. With hh = 25 they are 9,
        // 1.08 and 6.84, and the lens starts at x = 10.08.
        const float left = 0.52f * hh + 0.5f - s * 0.5f + m;
        const float top = hh * 0.5f + 0.5f - 0.03f * hh - s * 0.5f + m;
        const juce::Point<float> centre (left + d * 0.5f, top + d * 0.5f);
        const juce::Point<float> diag (0.7071f, 0.7071f);
        juce::Path glass;
        glass.addEllipse (left, top, d, d);
        // The handle runs down the 45 degree diagonal from the rim, half a diameter from the
        // centre, to 0.95 of a diameter, so it does not cross the lens.
        glass.startNewSubPath (centre + diag * (d * 0.5f));
        glass.lineTo (centre + diag * (0.95f * d));
        g.setColour (editor.hasKeyboardFocus (true) ? alpha (UiTheme::cyan, 0xe6) : UiTheme::textLo);
        g.strokePath (glass, roundStroke (juce::jmax (0.05f * hh, 1.2f)));
    }
}

void StudioLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    const auto r = field (width, height);
    // A read-only editor can still take the focus, for selecting and copying, but must not look
    // ready for typing: it falls through to the hover or plain outline.
    const bool editable = ! editor.isReadOnly() && editor.isEnabled();
    if (editor.hasKeyboardFocus (true) && editable)
        g.setColour (editor.findColour (juce::TextEditor::focusedOutlineColourId));
    else if (engagedByMouse (editor))
        g.setColour (juce::Colour (0xff35404e));
    else
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (r, juce::jmin (0.25f * r.getHeight(), 6.0f), 1.0f);
}

//==============================================================================
void StudioLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (UiTheme::panelEdge);
    g.drawRect (0, 0, width, height, 1);
}

void StudioLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    g.setFont (UiTheme::font (11.5f, "Demi Bold", 0.12f));
    g.setColour (UiTheme::textLo);
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), juce::jmax (area.getWidth() - 12, 0),
                      juce::jmax (area.getHeight() - 2, 0), juce::Justification::bottomLeft, 1);
}

juce::Font StudioLookAndFeel::getPopupMenuFont() { return UiTheme::font (15.0f, "Medium", 0.0f); }

//==============================================================================
void StudioLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto r = field (width, height);
    const float w1 = r.getWidth(), h1 = r.getHeight();
    const float k = juce::jmin (0.25f * h1, 5.0f);
    const bool engaged = isButtonDown || engagedByMouse (box);

    g.setColour (UiTheme::wellFill);
    g.fillRoundedRectangle (r, k);
    g.setColour (engaged ? juce::Colour (0xff3b4555) : UiTheme::wellEdge);
    g.drawRoundedRectangle (r, k, 1.0f);

    const float v = juce::jmin (0.32f * h1, 8.0f), ah = 0.55f * v;
    // The arrow's centre is 0.48 of the height in from the right, inside the strip one box height
    // wide that positionComboBoxText keeps free of text.
    const juce::Point<float> c (w1 + 0.5f - 0.48f * h1, h1 * 0.5f + 1.0f);
    juce::Path arrow;
    arrow.startNewSubPath (c.x - v * 0.5f, c.y - ah * 0.5f);
    arrow.lineTo (c.x, c.y + ah * 0.5f);
    arrow.lineTo (c.x + v * 0.5f, c.y - ah * 0.5f);
    const auto arrowColour = box.findColour (juce::ComboBox::arrowColourId);
    g.setColour (alpha (arrowColour, engaged ? 0xff : 0xcc));
    g.strokePath (arrow, roundStroke (1.6f));

    if (flag (box, "marker"))
    {
        const float md = 2.0f * juce::jmax (0.14f * h1, 2.2f);
        const juce::Point<float> at (w1 + 0.5f - 0.8f * k, 0.5f + 0.8f * k);
        g.setColour (alpha (juce::Colours::black, 0xbf));
        // The larger dark disc has to come first: the part the coloured one leaves uncovered
        // becomes its rim.
        fillDisc (g, at, md + 2.0f);
        g.setColour (arrowColour.withAlpha (1.0f));
        fillDisc (g, at, md);
    }
}

juce::Font StudioLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A box 25 pixels high with a scale of 0.56 gets a font height of 14. UiTheme::font raises
    // heights below 9, so the lower limit of 8 ends up as 9.
    const float scale = number (box, "fontScale", 0.56f);
    return UiTheme::font (juce::jlimit (8.0f, 36.0f, (float) box.getHeight() * scale), "Medium", 0.0f);
}

void StudioLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Only what changed is set: the label repaints on every change.
    const int hb = box.getHeight();
    // The label starts a third of the height in, at least 6, and ends one height before the right
    // edge, where the arrow is drawn: a 120 x 24 box gives x = 8 and a width of 88.
    const int x = juce::jmax (hb / 3, 6);
    const juce::Rectangle<int> bounds (x, 0, box.getWidth() - hb - x, hb);
    if (label.getBounds() != bounds)
        label.setBounds (bounds);
    const auto font = getComboBoxFont (box);
    if (label.getFont() != font)
        label.setFont (font);
    if (label.findColour (juce::Label::textColourId) != UiTheme::textHi)
        label.setColour (juce::Label::textColourId, UiTheme::textHi);
    if (label.getJustificationType() != juce::Justification::centredLeft)
        label.setJustificationType (juce::Justification::centredLeft);
    if (label.getBorderSize() != juce::BorderSize<int> (0))
        label.setBorderSize (juce::BorderSize<int> (0));
    if (label.getMinimumHorizontalScale() != 0.8f)
        label.setMinimumHorizontalScale (0.8f);
}

//==============================================================================
void StudioLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool vertical, int thumbStart, int thumbSize, bool isMouseOver,
                                       bool isMouseDown)
{
    if (thumbSize <= 0)
        return;
    // The share of the bar's breadth that the centred thumb takes: on a bar 10 wide it grows from
    // 4.2 to 6.2 under the pointer or while pressed.
    const float f = isMouseOver || isMouseDown ? 0.62f : 0.42f;
    juce::Rectangle<float> thumb;
    if (vertical)
        thumb = { (float) x + (float) width * 0.5f - f * (float) width * 0.5f, (float) thumbStart + 2.0f,
                  f * (float) width, (float) thumbSize - 4.0f };
    else
        thumb = { (float) thumbStart + 2.0f, (float) y + (float) height * 0.5f - f * (float) height * 0.5f,
                  (float) thumbSize - 4.0f, f * (float) height };
    const float thickness = vertical ? thumb.getWidth() : thumb.getHeight();
    g.setColour (alpha (juce::Colours::white, isMouseDown ? 0x57 : isMouseOver ? 0x42 : 0x26));
    g.fillRoundedRectangle (thumb, thickness * 0.5f);
}

//==============================================================================
juce::Rectangle<int> StudioLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const float tw = tooltipFont().getStringWidthFloat (tipText);
    // The 22 and 10 are the side insets (2 x 11) and the top and bottom insets (2 x 5) of
    // drawTooltip, so both methods must change together. A text 500 wide gives ceil (522 / 320) =
    // 2 lines in a box of 320 x 44; one 150 wide gives 172 x 27.
    const int lines = juce::jmax (1, (int) std::ceil ((tw + 22.0f) / 320.0f));
    int width = juce::jmin ((int) tw, 298) + 22;
    int height = 17 * lines + 10;

    // The tip opens towards the roomier side: right of a pointer in the left half of the parent,
    // else left of it, and likewise below or above.
    int x = parentArea.getX() + parentArea.getWidth() / 2 >= screenPos.x ? screenPos.x + 18 : screenPos.x - width - 12;
    int y = parentArea.getY() + parentArea.getHeight() / 2 >= screenPos.y ? screenPos.y + 18
                                                                          : screenPos.y - height - 8;
    // The size is cut to the parent before the position is limited; otherwise a tip larger than
    // its parent would put the upper limit below the lower one.
    width = juce::jmin (width, parentArea.getWidth());
    height = juce::jmin (height, parentArea.getHeight());
    x = juce::jlimit (parentArea.getX(), parentArea.getRight() - width, x);
    y = juce::jlimit (parentArea.getY(), parentArea.getBottom() - height, y);
    return { x, y, width, height };
}

void StudioLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (juce::Colour (0xf0141920));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    g.setColour (UiTheme::panelEdge.brighter (0.2f));
    g.drawRoundedRectangle (framed ((float) width, (float) height), 5.0f, 1.0f);
    g.setColour (UiTheme::textHi);
    g.setFont (tooltipFont());
    // At most four lines: drawFittedText squeezes and finally shortens a text that needs more.
    g.drawFittedText (text, 11, 5, juce::jmax (width - 22, 0), juce::jmax (height - 10, 0),
                      juce::Justification::centredLeft, 4);
}
