// The quality button, the status bar and the meter button.
#include "RepaintRecorder.h"
#include "WidgetImages.h"
#include "editor/MeterButton.h"
#include "editor/QualityButton.h"
#include "editor/StatusBar.h"
#include "editor/UiTheme.h"

#include <random>

using widgets::colourNear;

namespace
{
const juce::Colour unlitDot { 0xff3a4452 };

// Dot i of a 120 x 28 quality button at scale 1: x 10.5, y 14 + (1 - i) 6.5, diameter 4.
juce::Point<int> dot (int i) { return { 10, (int) (14.0f + (float) (1 - i) * 6.5f) }; }

juce::Range<int> textSpan (const juce::Image& img, juce::Rectangle<int> area, juce::Colour c)
{
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        if (widgets::countNear (img, { x, area.getY(), 1, area.getHeight() }, c, 40) > 0)
        {
            first = first < 0 ? x : first;
            last = x;
        }
    return { first, last };
}
// The painted bar with one of its texts emptied.
juce::Image paintWithout (StatusBar& bar, juce::String StatusBar::*text)
{
    const auto kept = bar.*text;
    bar.*text = {};
    const auto img = widgets::paint (bar);
    bar.*text = kept;
    return img;
}

// First and last column where two pictures differ; empty when they are the same.
juce::Range<int> differingColumns (const juce::Image& a, const juce::Image& b)
{
    int first = -1, last = -1;
    for (int x = 0; x < a.getWidth(); ++x)
        for (int y = 0; y < a.getHeight(); ++y)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last);
}
} // namespace

TEST (QualityButton, DotsShowTheQualityInEffectAndTheWordTheSetting)
{
    QualityButton b;
    b.setBounds (0, 0, 120, 28);
    b.scale = 1.0f;
    for (int active : { -1, 0, 1, 2 })
    {
        b.activeQuality = active;
        b.shownQuality = active;
        const auto img = widgets::paint (b);
        widgets::keep (img, "quality-" + juce::String (active));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE (colourNear (img, dot (i).x, dot (i).y, active >= i ? UiTheme::cyan : unlitDot))
                << "quality " << active << ", dot " << i;
    }

    EXPECT_EQ (QualityButton::qualityWord (1), "STANDARD");
    EXPECT_EQ (QualityButton::qualityWord (2), "STUDIO");
    for (int q : { 0, -3, 3 })
        EXPECT_EQ (QualityButton::qualityWord (q), "ECO");

    // The word is centred between the dots (19 s) and the chevron (15 s from the right).
    const auto wordArea = juce::Rectangle<int> (19, 0, 120 - 19 - 15, 28);
    b.shownQuality = 0;
    const auto eco = textSpan (widgets::paint (b), wordArea, UiTheme::textHi);
    b.shownQuality = 1;
    const auto standard = textSpan (widgets::paint (b), wordArea, UiTheme::textHi);
    EXPECT_GT (standard.getLength(), 2 * eco.getLength());
    EXPECT_NEAR ((eco.getStart() + eco.getEnd()) / 2.0, 19 + (120 - 34) / 2.0, 2.5);
    EXPECT_GE (standard.getStart(), 19);
    EXPECT_LE (standard.getEnd(), 105);
}

TEST (QualityButton, HoverLightensAndScaleKeepsDotsVisible)
{
    QualityButton b;
    b.setBounds (0, 0, 120, 28);
    b.scale = 1.0f;
    const auto idle = widgets::paint (b);
    EXPECT_TRUE (colourNear (idle, 60, 0, juce::Colour (0xff2a313c)));
    // Chevron at (w - 0.5 - 9 s, cy + 0.5) in cyan at 0.8.
    EXPECT_GT (widgets::countNear (idle, { 106, 11, 9, 7 }, UiTheme::cyan, 60), 2);
    b.setState (juce::Button::buttonOver);
    const auto hovered = widgets::paint (b);
    widgets::keep (hovered, "quality-hovered");
    EXPECT_TRUE (colourNear (hovered, 60, 0, unlitDot));
    EXPECT_GT (hovered.getPixelAt (60, 14).getBrightness(), idle.getPixelAt (60, 2).getBrightness());

    // At scale 0.7 a dot is 3 wide (2.8 raised to 3): its centre pixel is still fully lit.
    b.setState (juce::Button::buttonNormal);
    b.scale = 0.7f;
    b.setBounds (0, 0, 84, 20);
    b.activeQuality = 2;
    const auto small = widgets::paint (b);
    widgets::keep (small, "quality-small");
    EXPECT_TRUE (colourNear (small, 7, 10, UiTheme::cyan, 20));
}

TEST (StatusBar, ColumnsTitleValueMessageAndHint)
{
    StatusBar bar;
    bar.scale = 1.0f;
    bar.setBounds (0, 0, 800, 24);
    bar.title = "Cutoff";
    bar.value = "1.20 kHz";
    bar.hint = "Double-click to reset";
    const float a = 780.0f;
    const auto img = widgets::paint (bar);
    widgets::keep (img, "status-bar");
    EXPECT_TRUE (bar.isOpaque());
    EXPECT_EQ (bar.getTitle(), "Status");
    EXPECT_TRUE (colourNear (img, 400, 12, UiTheme::wellFill, 0));
    EXPECT_TRUE (colourNear (img, 400, 0, UiTheme::wellEdge));

    // The value follows the title after "   ·   ": it changes only pixels right of the title.
    const auto title = textSpan (img, { 10, 0, (int) (0.42f * a), 24 }, UiTheme::textHi);
    EXPECT_NEAR (title.getStart(), 10, 1.5);
    const auto changed = differingColumns (img, paintWithout (bar, &StatusBar::value));
    EXPECT_GT (changed.getStart(), title.getEnd() + 8);
    EXPECT_LT (changed.getEnd(), 10 + (int) (0.42f * a));
    EXPECT_EQ (widgets::countNear (img, { 0, 0, 800, 24 }, UiTheme::cyan, 30), 0);  // no message
    const auto hint = textSpan (img, { 10 + (int) (0.71f * a), 0, (int) (0.29f * a), 24 }, UiTheme::textLo);
    EXPECT_NEAR (hint.getEnd(), 790, 2);  // right-aligned against the 10 s margin

    bar.message = "Saved: Warm Pad";
    const auto withMessage = widgets::paint (bar);
    const auto message = textSpan (withMessage, { 0, 0, 800, 24 }, UiTheme::cyan);
    EXPECT_GE (message.getStart(), 10 + (int) (0.43f * a));
    EXPECT_LE (message.getEnd(), 10 + (int) (0.70f * a));
    EXPECT_NEAR ((message.getStart() + message.getEnd()) / 2.0, 10 + 0.565 * a, 3.0);  // centred
}

TEST (StatusBar, ValueOnlyWhenItFitsBesideTheFullWidthTitle)
{
    // Column 1 is 20 pixels wider than the title: room for the title, not for the value.
    StatusBar bar;
    bar.scale = 1.0f;
    bar.title = "Filter Envelope Amount";
    bar.value = "+12.0 st";
    const float titleWidth = UiTheme::font (11.0f, "Demi Bold", 0.01f).getStringWidthFloat (bar.title);
    bar.setBounds (0, 0, juce::roundToInt ((titleWidth + 20.0f) / 0.42f + 20.0f), 24);
    const auto squeezed = widgets::paint (bar);
    widgets::keep (squeezed, "status-bar-long-title");
    EXPECT_TRUE (differingColumns (squeezed, paintWithout (bar, &StatusBar::value)).isEmpty());
    bar.title = "Filter";
    EXPECT_FALSE (differingColumns (widgets::paint (bar), paintWithout (bar, &StatusBar::value)).isEmpty());

    bar.title = "A very long title that no column of this width can hold";
    const auto cut = widgets::paint (bar);
    const int column = (int) (0.42f * (float) (bar.getWidth() - 20));
    const auto span = textSpan (cut, { 0, 0, bar.getWidth(), 24 }, UiTheme::textHi);
    EXPECT_LE (span.getEnd(), 10 + column);  // squeezed to 80 % and then cut by the column
}

// Seeded random changes of one, two or all of the texts (the facts on the right changing as notes
// play, a hover's title and hint, a message coming and going), each shown by repainting only the
// columns whose text changed: the bar ends as a fresh bar of the same texts paints it, pixel for
// pixel, at several widths and scales; a change of the facts alone repaints less than a third.
TEST (StatusBar, RepaintingOnlyTheChangedColumnsEndsAsAWholePaint)
{
    const juce::String titles[] = { "", "Cutoff", "Filter Envelope Amount", "A very long title that no column of this width can hold" };
    const juce::String values[] = { "", "1.20 kHz", "+12.0 st" };
    const juce::String messages[] = { "", "Saved: Warm Pad", "Could not load Broken.preset" };
    const char* const facts[] = { "16 voices", "-14.2 LUFS \xc2\xb7 TP -1.0 \xc2\xb7 3 voices", "Double-click to reset", "" };
    std::mt19937 random (9127);
    int shown = 0, factsAlone = 0;
    for (const auto& [width, scale] : { std::pair { 800, 1.0f }, std::pair { 1190, 0.85f }, std::pair { 2800, 2.0f } })
    {
        juce::Component top;
        StatusBar bar;
        top.setSize (width, 40);
        top.addAndMakeVisible (bar);
        bar.scale = scale;
        bar.setBounds (0, 8, width, juce::roundToInt (24.0f * scale));
        auto& recorder = RepaintRecorder::attach (top);
        juce::Image image (juce::Image::ARGB, width, 40, true);
        recorder.take();
        { juce::Graphics g (image); top.paintEntireComponent (g, true); }
        for (int step = 0; step < 40; ++step)
        {
            auto pick = [&] (const auto& from, const juce::String& now) {
                return random() % 3 == 0 ? from[random() % std::size (from)] : now;
            };
            const auto title = pick (titles, bar.title), value = pick (values, bar.value), message = pick (messages, bar.message);
            const auto hint = random() % 2 == 0 ? juce::String::fromUTF8 (facts[random() % std::size (facts)])
                                                 + juce::String ((int) (random() % 100)) : bar.hint;
            const bool onlyFacts = title == bar.title && value == bar.value && message == bar.message && hint != bar.hint;
            bar.show (title, value, message, hint);
            if (onlyFacts)
            {
                ++factsAlone;
                EXPECT_LT (recorder.pending().getBounds().getWidth(), width / 3);
            }
            recorder.paintPending (image);

            juce::Component freshTop;
            StatusBar fresh;
            freshTop.setSize (width, 40);
            freshTop.addAndMakeVisible (fresh);
            fresh.scale = scale;
            fresh.setBounds (bar.getBounds());
            fresh.title = title;
            fresh.value = value;
            fresh.message = message;
            fresh.hint = hint;
            juce::Image truth (juce::Image::ARGB, width, 40, true);
            {
                juce::Graphics g (truth);
                freshTop.paintEntireComponent (g, true);
            }
            ASSERT_EQ (widgets::differingPixels (image, truth), 0) << "width " << width << ", step " << step;
            ++shown;
        }
    }
    EXPECT_EQ (shown, 3 * 40);
    EXPECT_GT (factsAlone, 10);
}

TEST (StatusBar, ClicksReachTheComponentBeneath)
{
    juce::Component parent, beneath;
    StatusBar bar;
    parent.setSize (400, 100);
    parent.setVisible (true);
    parent.addAndMakeVisible (beneath);
    parent.addAndMakeVisible (bar);
    beneath.setBounds (0, 0, 400, 100);
    bar.setBounds (0, 70, 400, 24);
    EXPECT_EQ (parent.getComponentAt (200, 80), &beneath);
}

TEST (MeterButton, InvisibleUntilHoveredOrFocused)
{
    MeterButton b;
    b.setBounds (0, 0, 60, 120);
    EXPECT_EQ (b.getName(), "Output meter");
    EXPECT_EQ (widgets::countPainted (widgets::paint (b), { 0, 0, 60, 120 }), 0);
    b.setState (juce::Button::buttonOver);
    const auto hovered = widgets::paint (b);
    widgets::keep (hovered, "meter-button-hovered");
    EXPECT_TRUE (colourNear (hovered, 30, 0, unlitDot));
    EXPECT_TRUE (colourNear (hovered, 30, 60, widgets::canvas));
}
