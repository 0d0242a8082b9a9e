#pragma once

// The window's own drawing of every standard control. A control picks its style through named
// component properties ("lcd", "badge", "wheel", "mod", ...) that are read at paint time; the
// look and feel itself keeps no state beyond its colour scheme. Each editor owns one instance and
// sets it on itself only: several plug-in instances share one process, so the framework's
// process-wide default is never touched.
#include <juce_gui_basics/juce_gui_basics.h>

class StudioLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum class ChipStyle
    {
        plain = 0,
        tinted = 1,
        removable = 2
    };

    StudioLookAndFeel();

    // Fonts of the theme's family made by name find the faces bundled with the plug-in.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Scrollbars: a thin thumb only.
    bool areScrollbarButtonsVisible() override { return false; }
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override { return 24; }

    // Buttons.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    // Text fields, menus and combo boxes.
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // Knobs, faders, wheels and step cells.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    // Tooltips open away from the parent's centre and wrap at about 300 pixels.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // The face of the preset display (a "lcd" button with "sub"), drawn over its "lcd" background.
    static void drawPresetBar (juce::Graphics&, juce::TextButton& button, bool highlighted);
    // A pill-shaped filter or tag chip of the preset browser.
    static void drawChip (juce::Graphics&, juce::Rectangle<float> bounds, const juce::String& text,
                          juce::Colour colour, ChipStyle style, bool hovered, float fontHeight);

private:
    void drawFader (juce::Graphics&, int y, int height, float sliderPos, juce::Slider&);
    static void drawWheel (juce::Graphics&, float sliderPos, juce::Slider&);
    static void drawStepCell (juce::Graphics&, int x, int y, int width, int height, juce::Slider&);

    static void drawPlainBackground (juce::Graphics&, juce::Button&, bool highlighted, bool down);
    static void drawIconBackground (juce::Graphics&, juce::Button&, bool highlighted, bool down);
    static void drawStar (juce::Graphics&, juce::Button&, bool highlighted);
    void drawIconStarText (juce::Graphics&, juce::TextButton&, bool highlighted);
    static void drawEditedMark (juce::Graphics&, juce::Rectangle<float> textArea, float h);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioLookAndFeel)
};
