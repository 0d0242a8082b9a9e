/*
 * Draws one rounded outline, translucent cyan with keyboard focus, which wins over hover, grey
 * when only hovered; the pressed state makes no difference.
 */
#include "editor/MeterButton.h"

#include "editor/PaintHelpers.h"
#include "editor/UiTheme.h"

void MeterButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool focused = hasKeyboardFocus (false);
    if (! focused && ! highlighted)
        return;
    g.setColour (focused ? PaintHelpers::alpha (UiTheme::cyan, 0xcc) : juce::Colour (0xff3a4452));
    g.drawRoundedRectangle (PaintHelpers::framed ((float) getWidth(), (float) getHeight()), 4.0f, 1.0f);
}
