// Knobs, faders, wheels and sequencer step cells as the window's look and feel draws them.
#include "WidgetImages.h"
#include "editor/StudioLookAndFeel.h"
#include "editor/UiTheme.h"

#include <cmath>

using widgets::colourNear;
using widgets::over;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float startAngle = 1.25f * pi, endAngle = 2.75f * pi;  // the editor's 225..495 degrees
const juce::Colour track { 0xff242b35 };

juce::Colour withAlpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); }

// A 100 x 100 knob: knob square 94 wide, ring thickness T = 0.095 R, value arc at radius R - T.
struct Knob
{
    static constexpr float R = 47.0f, T = 0.095f * R;
    StudioLookAndFeel lnf;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    Knob (double min, double max, double value)
    {
        slider.setRange (min, max);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, 100, 100);
        slider.setLookAndFeel (&lnf);
    }
    ~Knob() { slider.setLookAndFeel (nullptr); }

    juce::Image image (const juce::String& name)
    {
        const auto img = widgets::draw (100, 100, [this] (juce::Graphics& g)
        {
            lnf.drawRotarySlider (g, 0, 0, 100, 100, (float) slider.valueToProportionOfLength (slider.getValue()),
                                  startAngle, endAngle, slider);
        });
        widgets::keep (img, name);
        return img;
    }

    // The pixel at an angle (0 at twelve o'clock, clockwise) and a radius from the knob's centre.
    static juce::Point<int> at (float angle, float radius)
    {
        return { (int) std::floor (50.0f + radius * std::sin (angle)), (int) std::floor (50.0f - radius * std::cos (angle)) };
    }
};

constexpr float top = 2.0f * pi;  // twelve o'clock, the middle of the knob's travel
} // namespace

TEST (StudioKnob, ValueArcTrackGlowAndPointer)
{
    Knob k (0.0, 1.0, 0.5);
    const auto img = k.image ("knob-half");
    const auto arc = Knob::at (top - 0.2f, Knob::R - Knob::T);
    EXPECT_TRUE (colourNear (img, arc.x, arc.y, UiTheme::cyan));
    const auto rest = Knob::at (top + 0.6f, Knob::R - Knob::T);
    EXPECT_TRUE (colourNear (img, rest.x, rest.y, track));
    // The glow, 2.6 T wide, shows outside the arc only along the value.
    const auto glow = Knob::at (top - 0.3f, Knob::R);
    EXPECT_TRUE (colourNear (img, glow.x, glow.y, over (widgets::canvas, withAlpha (UiTheme::cyan, 0x29))));
    const auto noGlow = Knob::at (top + 0.3f, Knob::R);
    EXPECT_TRUE (colourNear (img, noGlow.x, noGlow.y, widgets::canvas));
    // The pointer points at the value: straight up, from 0.44 to 0.9 of the body radius.
    const float rb = Knob::R - 2.35f * Knob::T;
    const auto pointer = Knob::at (top, 0.67f * rb);
    EXPECT_TRUE (colourNear (img, pointer.x - 1, pointer.y, juce::Colour (0xffdfe6ee)));
    // End dots at both ends of the travel, just inside the outer edge.
    for (float a : { startAngle, endAngle })
    {
        const auto dot = Knob::at (a, Knob::R - 0.15f * Knob::T);
        EXPECT_TRUE (colourNear (img, dot.x, dot.y, over (widgets::canvas, withAlpha (UiTheme::textLo, 0x8c)), 30));
    }
}

TEST (StudioKnob, BipolarRangeFillsFromTheZeroTickEitherWay)
{
    const auto left = Knob::at (top - 0.25f, Knob::R - Knob::T), right = Knob::at (top + 0.25f, Knob::R - Knob::T);
    const auto tick = Knob::at (top, Knob::R - Knob::T);
    {
        Knob k (-1.0, 1.0, 0.0);
        const auto img = k.image ("knob-bipolar-zero");
        EXPECT_TRUE (colourNear (img, tick.x - 1, tick.y, UiTheme::textLo));
        EXPECT_TRUE (colourNear (img, left.x, left.y, track));
        EXPECT_TRUE (colourNear (img, right.x, right.y, track));
    }
    {
        Knob k (-1.0, 1.0, -0.5);
        const auto img = k.image ("knob-bipolar-negative");
        EXPECT_TRUE (colourNear (img, left.x, left.y, UiTheme::cyan));
        EXPECT_TRUE (colourNear (img, right.x, right.y, track));
    }
    {
        Knob k (-1.0, 1.0, 0.5);
        const auto img = k.image ("knob-bipolar-positive");
        EXPECT_TRUE (colourNear (img, left.x, left.y, track));
        EXPECT_TRUE (colourNear (img, right.x, right.y, UiTheme::cyan));
    }
    {
        // Starting at 0 is not bipolar: no tick, the arc starts at the start angle.
        Knob k (0.0, 1.0, 0.0);
        const auto img = k.image ("knob-unipolar-zero");
        EXPECT_TRUE (colourNear (img, tick.x - 1, tick.y, track));
    }
}

TEST (StudioKnob, ModulationRingFollowsTheAmountAndStopsAtTheEnd)
{
    const float Rd = Knob::R - 0.15f * Knob::T;
    const auto ringColour = over (widgets::canvas, withAlpha (UiTheme::magenta, 0xe6));
    {
        Knob k (0.0, 1.0, 0.5);
        k.slider.getProperties().set ("mod", 0.25);
        const auto img = k.image ("knob-mod");
        const auto inRing = Knob::at (top + 0.2f * pi, Rd);  // between aV and aV + 0.375 pi
        EXPECT_TRUE (colourNear (img, inRing.x, inRing.y, ringColour, 6));
        const auto beyond = Knob::at (top + 0.5f * pi, Rd);
        EXPECT_TRUE (colourNear (img, beyond.x, beyond.y, widgets::canvas));
        const auto otherSide = Knob::at (top - 0.3f, Rd);
        EXPECT_FALSE (colourNear (img, otherSide.x, otherSide.y, ringColour, 20));
    }
    {
        Knob k (0.0, 1.0, 0.5);
        k.slider.getProperties().set ("mod", 0.004);
        const auto img = k.image ("knob-mod-tiny");
        const auto inRing = Knob::at (top + 0.05f, Rd);
        EXPECT_FALSE (colourNear (img, inRing.x, inRing.y, ringColour, 40));
    }
    {
        Knob k (0.0, 1.0, 0.9);
        k.slider.getProperties().set ("mod", 1.0);
        const auto img = k.image ("knob-mod-clipped");
        const auto nearEnd = Knob::at (endAngle - 0.1f, Rd);
        EXPECT_TRUE (colourNear (img, nearEnd.x, nearEnd.y, ringColour, 6));
        const auto pastEnd = Knob::at (endAngle + 0.3f, Rd);
        EXPECT_TRUE (colourNear (img, pastEnd.x, pastEnd.y, widgets::canvas));
    }
}

TEST (StudioKnob, DisabledArcDimsToAThirdAndMarkerSitsUpperRight)
{
    Knob k (0.0, 1.0, 0.5);
    k.slider.setEnabled (false);
    k.slider.getProperties().set ("marker", true);
    const auto img = k.image ("knob-disabled-marker");
    const auto arc = Knob::at (top - 0.2f, Knob::R - Knob::T);
    const auto expected = over (over (track, withAlpha (UiTheme::cyan, 0x29)), withAlpha (UiTheme::cyan, 89));
    EXPECT_TRUE (colourNear (img, arc.x, arc.y, expected, 4));
    // Marker: a disc of 2 max(0.14 R, 2.2) at (right - 0.16 R, top + 0.16 R) of the knob square.
    EXPECT_TRUE (colourNear (img, (int) (97.0f - 0.16f * Knob::R), (int) (3.0f + 0.16f * Knob::R), UiTheme::cyan));
}

//==============================================================================
namespace
{
struct Linear
{
    StudioLookAndFeel lnf;
    juce::Slider slider;

    Linear (juce::Slider::SliderStyle style, int w, int h, double value)
    {
        slider.setSliderStyle (style);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, w, h);
        slider.setLookAndFeel (&lnf);
    }
    ~Linear() { slider.setLookAndFeel (nullptr); }

    juce::Image image (int y, int height, float sliderPos, const juce::String& name)
    {
        const auto img = widgets::draw (slider.getWidth(), slider.getHeight(), [&] (juce::Graphics& g)
        {
            lnf.drawLinearSlider (g, 0, y, slider.getWidth(), height, sliderPos, (float) (y + height), (float) y,
                                  slider.getSliderStyle(), slider);
        });
        widgets::keep (img, name);
        return img;
    }
};
} // namespace

TEST (StudioFader, SlotFillThumbTicksAndModulationBar)
{
    // W = 40: track 5.2 wide at x 17.4; the thumb 32.8 x 18 centred on the value at y 100.
    Linear f (juce::Slider::LinearVertical, 40, 200, 0.5);
    f.slider.getProperties().set ("mod", 0.25);
    const auto img = f.image (10, 180, 100.0f, "fader");
    EXPECT_TRUE (colourNear (img, 20, 150, UiTheme::cyan));             // filled below the thumb
    EXPECT_TRUE (colourNear (img, 20, 50, juce::Colour (0xff05070a)));  // empty slot above
    EXPECT_TRUE (colourNear (img, 16, 150, over (widgets::canvas, withAlpha (UiTheme::cyan, 0x2e)), 4));  // glow
    EXPECT_LT (img.getPixelAt (20, 100).getBrightness(), img.getPixelAt (20, 96).getBrightness() - 0.2f);  // grip line
    EXPECT_GT (img.getPixelAt (20, 93).getBrightness(), 0.8f);            // light thumb top
    EXPECT_TRUE (colourNear (img, 2, 100, widgets::canvas));               // thumb 0.82 W wide: from 3.6 to 36.4
    EXPECT_TRUE (colourNear (img, 37, 100, widgets::canvas));
    // Modulation bar right of the track from the value up by 0.25 of the travel (to y 55).
    EXPECT_TRUE (colourNear (img, 27, 72, over (widgets::canvas, withAlpha (UiTheme::magenta, 0xe6))));
    EXPECT_TRUE (colourNear (img, 27, 50, widgets::canvas));
    // Long ticks (0.22 W) at 0, 5 and 10, short ones (0.12 W) between: x 8 lies only on long ones.
    EXPECT_GT (img.getPixelAt (8, 9).getBrightness() + img.getPixelAt (8, 10).getBrightness(), 0.05f);
    EXPECT_EQ (img.getPixelAt (8, 27).getBrightness() + img.getPixelAt (8, 28).getBrightness(), 0.0f);
    EXPECT_GT (img.getPixelAt (12, 27).getBrightness() + img.getPixelAt (12, 28).getBrightness(), 0.05f);
}

TEST (StudioWheel, WellInnerWheelAndPositionMark)
{
    Linear w (juce::Slider::LinearVertical, 30, 120, 0.5);
    w.slider.getProperties().set ("wheel", true);
    const auto img = w.image (0, 120, 60.0f, "wheel");
    EXPECT_TRUE (colourNear (img, 0, 60, juce::Colour (0xff232a34)));  // outline
    EXPECT_TRUE (colourNear (img, 3, 60, juce::Colour (0xff05070a)));  // well, left of the inner wheel at 4.8
    EXPECT_TRUE (colourNear (img, 15, 59, UiTheme::cyan));             // the mark, 2.4 high at the value
    EXPECT_TRUE (colourNear (img, 15, 4, juce::Colour (0xff0b0e12), 12));  // dark top of the inner wheel
}

TEST (StudioStepCell, FillOutlineAndActiveStep)
{
    const auto cellAt = [] (bool active, double value, const juce::String& name)
    {
        Linear c (juce::Slider::LinearBarVertical, 20, 100, value);
        c.slider.getProperties().set ("active", active);
        return c.image (0, 100, 0.0f, name);
    };
    const auto on = cellAt (true, 0.5, "step-active");
    EXPECT_TRUE (colourNear (on, 10, 30, juce::Colour (0xff141a22)));
    EXPECT_TRUE (colourNear (on, 10, 52, over (juce::Colour (0xff141a22), withAlpha (UiTheme::cyan, 0xfb)), 8));
    EXPECT_GT (on.getPixelAt (10, 50).getBrightness(), 0.8f);  // the white top line of the fill
    // The outline, centred on the cell's edge at x 1, covers half of pixel 1.
    EXPECT_TRUE (colourNear (on, 1, 30, over (juce::Colour (0xff141a22), withAlpha (UiTheme::cyan, 0x73)), 4));

    const auto off = cellAt (false, 0.5, "step-idle");
    EXPECT_TRUE (colourNear (off, 10, 30, juce::Colour (0xff0c1016)));
    EXPECT_TRUE (colourNear (off, 0, 30, widgets::canvas));  // no outline when neither active nor hovered

    const auto empty = cellAt (false, 0.001, "step-empty");
    EXPECT_TRUE (colourNear (empty, 10, 97, juce::Colour (0xff0c1016)));
}

TEST (StudioLookAndFeel, SliderThumbRadiusPerStyle)
{
    StudioLookAndFeel lnf;
    struct Case
    {
        juce::Slider::SliderStyle style;
        int w, h, radius;
    };
    const Case cases[] = {
        { juce::Slider::LinearVertical, 40, 200, 9 },     { juce::Slider::LinearVertical, 10, 200, 5 },
        { juce::Slider::LinearHorizontal, 200, 30, 12 },  { juce::Slider::LinearBar, 200, 11, 5 },
        { juce::Slider::TwoValueHorizontal, 200, 20, 10 }, { juce::Slider::Rotary, 50, 50, 12 },
        { juce::Slider::LinearBarVertical, 17, 80, 8 },
    };
    for (const auto& c : cases)
    {
        juce::Slider s (c.style, juce::Slider::NoTextBox);
        s.setSize (c.w, c.h);
        EXPECT_EQ (lnf.getSliderThumbRadius (s), c.radius) << c.w << " x " << c.h;
    }
}
