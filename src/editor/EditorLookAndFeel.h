/*
 * Dresses the framework's stock widgets in the theme: the constructor replaces colours by id, and
 * the overrides pick a font for each kind of widget. Whichever font a widget ends up with,
 * getTypefaceForFont then supplies its typeface from UiTheme.
 */
#pragma once

#include "editor/PluginEditor.h"
#include "editor/UiTheme.h"

// Stand-in for the window's own look and feel: the framework's dark scheme with every text in the
// theme's bundled typeface, so nothing falls back to a system font.
class CorvelleAudioProcessorEditor::LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The base class has put in its own scheme by now, so these colours win; ids not named here
    // keep the framework's.
    LookAndFeel()
    {
        setColour (juce::ResizableWindow::backgroundColourId, UiTheme::bgBottom);
        setColour (juce::TextButton::buttonColourId, UiTheme::panelTop);
        setColour (juce::TextButton::textColourOffId, UiTheme::textMid);
        setColour (juce::TextButton::textColourOnId, UiTheme::textHi);
        setColour (juce::ComboBox::backgroundColourId, UiTheme::wellFill);
        setColour (juce::ComboBox::outlineColourId, UiTheme::wellEdge);
        setColour (juce::ComboBox::textColourId, UiTheme::textHi);
        setColour (juce::PopupMenu::backgroundColourId, UiTheme::panelBottom);
        setColour (juce::Slider::rotarySliderOutlineColourId, UiTheme::wellEdge);
        setColour (juce::Slider::backgroundColourId, UiTheme::wellFill);
    }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& f) override
    {
        if (auto face = UiTheme::typefaceForFont (f))
            return face;
        // Any font without a match still gets a theme face; only bold is told apart here, not
        // italic.
        return UiTheme::typeface (f.isBold() ? "Bold" : "Medium");
    }
    juce::Font getTextButtonFont (juce::TextButton&, int height) override
    {
        // Text at half the button's height: 30 gives 15.
        return UiTheme::font ((float) height * 0.5f, "Demi Bold", 0.04f);
    }
    juce::Font getComboBoxFont (juce::ComboBox& box) override
    {
        return UiTheme::font ((float) box.getHeight() * 0.5f, "Medium", 0.0f);
    }
    juce::Font getLabelFont (juce::Label& label) override
    {
        // Only the height of the label's own font is kept; its typeface and style are replaced.
        return UiTheme::font (label.getFont().getHeight(), "Medium", 0.0f);
    }
    juce::Font getPopupMenuFont() override { return UiTheme::font (15.0f, "Medium", 0.0f); }
};
