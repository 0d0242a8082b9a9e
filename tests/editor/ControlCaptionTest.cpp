// The captions under knobs and faders stay inside their own boxes at every window scale: at the
// smallest scale the mixer's "OSC 1".."NOISE", the envelopes' "SUSTAIN RELEASE" and the wheels'
// "PITCH MOD" once ran into each other.
#include "EditorProbe.h"
#include "WidgetImages.h"
#include "editor/ControlLabels.h"

#include <gtest/gtest.h>

namespace
{
struct Escapes
{
    int outside = 0;
    std::vector<int> inside;
};

// Painted pixels of the captions alone (on black), counted per box and outside every box (one
// pixel of anti-aliasing allowed).
Escapes countCaptionPixels (const juce::Image& image, const std::vector<juce::Rectangle<int>>& boxes)
{
    Escapes e;
    e.inside.assign (boxes.size(), 0);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            if (juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) < 48)
                continue;
            bool found = false;
            for (size_t i = 0; i < boxes.size(); ++i)
                if (boxes[i].expanded (1).contains (x, y))
                {
                    ++e.inside[i];
                    found = true;
                }
            e.outside += found ? 0 : 1;
        }
    return e;
}
} // namespace

TEST (ControlCaptions, StayInsideTheirOwnBoxesAtEveryScale)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    for (const float scale : { 0.7f, 0.85f, 1.0f, 1.37f, 2.0f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (1400.0f * scale), juce::roundToInt (928.0f * scale));
        std::vector<juce::Rectangle<int>> boxes;
        for (const auto& entry : EditorProbe::labelBoxes (*editor))
            boxes.push_back (entry.second);
        ASSERT_GE (boxes.size(), 60u);
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE (boxes[i].intersects (boxes[j])) << boxes[i].toString() << " / " << boxes[j].toString();

        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            EditorProbe::drawLabels (*editor, g);
        }
        const auto pixels = countCaptionPixels (image, boxes);
        EXPECT_EQ (pixels.outside, 0);
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_GT (pixels.inside[i], 10) << "caption " << i << " at " << boxes[i].toString() << " is not drawn";
        widgets::keep (image, "captions-" + juce::String (scale));
        widgets::keep (widgets::paint (*editor), "window-" + juce::String (scale));
    }
}

TEST (ControlCaptions, BoxesNarrowToTheirNeighboursOnTheSameRowOnly)
{
    using R = juce::Rectangle<int>;
    // Three captions 30 apart on one row, one far below, and two alternatives on one centre.
    const std::vector<R> wanted { { 0, 100, 80, 13 }, { 30, 100, 80, 13 }, { 60, 100, 80, 13 },
                                  { 30, 200, 80, 13 }, { 300, 100, 50, 13 }, { 300, 100, 50, 13 } };
    const auto boxes = fitControlLabelBoxes (wanted, 4);
    ASSERT_EQ (boxes.size(), wanted.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (boxes[i].getWidth(), 26);
        EXPECT_NEAR (boxes[i].getCentreX(), wanted[i].getCentreX(), 1);
    }
    EXPECT_FALSE (boxes[0].intersects (boxes[1]));
    EXPECT_FALSE (boxes[1].intersects (boxes[2]));
    EXPECT_EQ (boxes[3], wanted[3]);
    EXPECT_EQ (boxes[4], wanted[4]);
    EXPECT_EQ (boxes[5], wanted[5]);
}
