// The captions under knobs and faders stay inside their own boxes at every window scale: at the
// smallest scale the mixer's "OSC 1".."NOISE", the envelopes' "SUSTAIN RELEASE" and the wheels'
// "PITCH MOD" once ran into each other. No two captions of the window touch, and two side by side
// stand as far apart as at the design size, so none reads as one phrase with its neighbour.
#include "EditorProbe.h"
#include "WidgetImages.h"
#include "editor/ControlLabels.h"
#include "editor/UiTheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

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

// A text the window painted, measured in the font it was drawn with: the bounds of its glyph
// outlines and the widest gap between two of its words.
struct Caption
{
    juce::String text;
    juce::Rectangle<float> ink;
    float height = 0.0f;
    float wordGap = 0.0f;
};

juce::Rectangle<float> inkOf (const juce::PositionedGlyph& glyph)
{
    juce::Path path;
    glyph.createPath (path);
    return path.getBounds();
}

Caption measure (const juce::String& text, const UiTheme::FittedLine& line)
{
    Caption c { text, {}, line.font.getHeight(), 0.0f };
    juce::Path path;
    line.glyphs.createPath (path);
    c.ink = path.getBounds();
    auto glyphs = line.glyphs;
    for (int i = 1; i + 1 < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).isWhitespace() && ! glyphs.getGlyph (i - 1).isWhitespace() && ! glyphs.getGlyph (i + 1).isWhitespace())
            c.wordGap = juce::jmax (c.wordGap, inkOf (glyphs.getGlyph (i + 1)).getX() - inkOf (glyphs.getGlyph (i - 1)).getRight());
    return c;
}

// Every fitted text of the window at a new size, as placed: the live layer's, recorded for the new
// layout, and the chrome's, made by a whole paint. The tempo readout is a value beside its unit,
// set close on purpose: not a caption.
std::vector<Caption> paintedCaptions (CorvelleAudioProcessorEditor& editor, int width, int height)
{
    std::vector<Caption> captions;
    UiTheme::fittedLineObserver() = [&] (const juce::String& text, const UiTheme::FittedLine& line) {
        if (text.trim().isNotEmpty())
            captions.push_back (measure (text, line));
    };
    editor.setSize (width, height);
    const auto tempo = EditorProbe::bpmArea (editor).toFloat();
    captions.erase (std::remove_if (captions.begin(), captions.end(), [tempo] (const Caption& c) { return tempo.contains (c.ink); }),
                    captions.end());
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (image);
        editor.paint (g);
    }
    UiTheme::fittedLineObserver() = nullptr;
    return captions;
}

// A text as the window paints it: who painted it, the area it was laid out in and the pixels its
// glyphs cover in the bundled font, any coverage counted (window coordinates).
struct PaintedText
{
    juce::String text;
    const juce::Component* painter = nullptr;
    juce::Rectangle<int> area;
    juce::Rectangle<int> ink;
};

juce::Rectangle<int> inkPixels (const UiTheme::FittedLine& line)
{
    juce::Path path;
    line.glyphs.createPath (path);
    const auto box = path.getBounds().getSmallestIntegerContainer().expanded (2);
    if (box.isEmpty())
        return {};
    juce::Image image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        juce::Graphics g (image);
        g.setOrigin (-box.getPosition());
        g.setColour (juce::Colours::white);
        g.setFont (line.font);
        line.glyphs.draw (g);
    }
    juce::Rectangle<int> ink;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() > 0)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink.translated (box.getX(), box.getY());
}

// The visible components under the window, parents before their children.
void visibleDescendants (const juce::Component& parent, std::vector<const juce::Component*>& out)
{
    for (auto* child : parent.getChildren())
        if (child->isVisible())
        {
            out.push_back (child);
            visibleDescendants (*child, out);
        }
}

juce::Rectangle<int> inWindow (const juce::Component& window, const juce::Component& c)
{
    return window.getLocalArea (&c, c.getLocalBounds());
}

// Every fitted text of the window at a new size, each with the component that painted it: the
// window's own (its live layer recorded for the new layout and its chrome), then each visible
// component's, painted alone.
std::vector<PaintedText> paintedTexts (CorvelleAudioProcessorEditor& editor, int width, int height)
{
    std::vector<PaintedText> texts;
    const juce::Component* painter = &editor;
    juce::Point<int> origin;
    UiTheme::fittedLineObserver() = [&] (const juce::String& text, const UiTheme::FittedLine& line) {
        if (text.trim().isNotEmpty())
            texts.push_back ({ text, painter, line.area.getSmallestIntegerContainer() + origin, inkPixels (line) + origin });
    };
    editor.setSize (width, height);
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    {
        juce::Graphics g (scratch);
        editor.paint (g);
    }
    std::vector<const juce::Component*> components;
    visibleDescendants (editor, components);
    for (const auto* c : components)
    {
        painter = c;
        origin = inWindow (editor, *c).getPosition();
        juce::Graphics g (scratch);
        const_cast<juce::Component*> (c)->paint (g);
    }
    UiTheme::fittedLineObserver() = nullptr;
    return texts;
}

bool isInside (const juce::Component* c, const juce::Component* ancestor)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (c == ancestor)
            return true;
    return false;
}

// What a hand sees of the window: each visible control's bounds, clipped by its parents and less
// the overlays above it (the browser, the master field), and each text's ink less the overlays
// above it. Every text keeps a clear pixel to every other text and to every control but the one
// it is painted on, and stays inside the component that paints it (whose clip would cut it).
std::vector<juce::String> textFaults (CorvelleAudioProcessorEditor& editor, const std::vector<PaintedText>& texts)
{
    const std::vector<const juce::Component*> overlays { &EditorProbe::browser (editor), &EditorProbe::masterPanel (editor) };
    // The meter's caption is part of the meter's button, the meter's place to click.
    const juce::Component* carrier = &EditorProbe::meterButton (editor);
    const auto seen = [&] (const juce::Component* owner, juce::Rectangle<int> area) {
        for (auto* a = owner; a != &editor; a = a->getParentComponent())
            area = area.getIntersection (inWindow (editor, *a));
        juce::RectangleList<int> list (area);
        for (const auto* o : overlays)
            if (o->isVisible() && ! isInside (owner, o))
                list.subtract (inWindow (editor, *o));
        return list;
    };
    const auto touch = [] (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b) {
        for (const auto& r : a)
            if (b.intersectsRectangle (r.expanded (1)))
                return true;
        return false;
    };

    std::vector<const juce::Component*> components;
    visibleDescendants (editor, components);
    std::vector<std::pair<const juce::Component*, juce::RectangleList<int>>> controls;
    for (const auto* c : components)
        controls.emplace_back (c, seen (c->getParentComponent(), inWindow (editor, *c)));

    std::vector<std::pair<const PaintedText*, juce::RectangleList<int>>> shown;
    for (const auto& t : texts)
        if (auto ink = seen (t.painter, t.ink); ! ink.isEmpty())
            shown.emplace_back (&t, ink);

    std::vector<juce::String> faults;
    for (const auto& [t, ink] : shown)
    {
        const auto where = "\"" + t->text + "\" ink " + t->ink.toString();
        if (t->painter != &editor && ! inWindow (editor, *t->painter).contains (t->ink))
            faults.push_back (where + " is cut by its component at " + inWindow (editor, *t->painter).toString());
        for (const auto& [c, area] : controls)
        {
            const bool own = isInside (t->painter, c) || (c == carrier && inWindow (editor, *c).contains (t->ink));
            if (! own && touch (ink, area))
                faults.push_back (where + " touches " + c->getName().quoted() + " " + juce::String (typeid (*c).name()) + " at "
                                  + inWindow (editor, *c).toString());
        }
        for (const auto& [u, other] : shown)
            if (u > t && touch (ink, other))
                faults.push_back (where + " touches \"" + u->text + "\" ink " + u->ink.toString());
    }
    return faults;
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

// Measured with the bundled font over the whole range of window sizes, every 5 %. Two captions on
// one line keep at least 0.6 of their text height between them and 1.2 times the gap between the
// words inside either of them (the design size keeps 0.72 and 1.28 at least); any two keep a clear
// pixel. At 70 % "SUSTAIN RELEASE" once stood 0.45 of a text height apart and "16 STEPS RATE"
// closer than the two words of "16 STEPS".
TEST (ControlCaptions, NoTwoCaptionsTouchOrReadAsOnePhraseAtAnySizeFrom70To200Percent)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    size_t expectedCount = 0;
    for (int percent = 70; percent <= 200; percent += 5)
    {
        const float scale = (float) percent / 100.0f;
        SCOPED_TRACE (juce::String (percent) + " %");
        const auto captions = paintedCaptions (*editor, juce::roundToInt (1400.0f * scale), juce::roundToInt (928.0f * scale));
        if (expectedCount == 0)
            expectedCount = captions.size();
        ASSERT_GE (captions.size(), 90u);
        ASSERT_EQ (captions.size(), expectedCount) << "every caption is painted at every size";
        for (const char* text : { "SUSTAIN", "RELEASE", "16 STEPS", "RATE", "MODE", "MACRO 4", "PITCH", "MOD" })
            EXPECT_TRUE (std::any_of (captions.begin(), captions.end(), [text] (const Caption& c) { return c.text == text; })) << text;

        for (size_t i = 0; i < captions.size(); ++i)
            for (size_t j = i + 1; j < captions.size(); ++j)
            {
                const auto& a = captions[i];
                const auto& b = captions[j];
                const float across = juce::jmax (b.ink.getX() - a.ink.getRight(), a.ink.getX() - b.ink.getRight());
                const float down = juce::jmax (b.ink.getY() - a.ink.getBottom(), a.ink.getY() - b.ink.getBottom());
                const auto pair = a.text + " | " + b.text + " at " + a.ink.toString() + " / " + b.ink.toString();
                EXPECT_GE (juce::jmax (across, down), 1.0f) << pair;
                if (down < 0.0f && across >= 0.0f)
                {
                    const float wanted = juce::jmax (0.6f * juce::jmax (a.height, b.height), 1.2f * juce::jmax (a.wordGap, b.wordGap));
                    EXPECT_GE (across, wanted) << pair;
                }
            }
        if (percent == 70 || percent == 100 || percent == 200)
            widgets::keep (widgets::paint (*editor), "captions-window-" + juce::String (percent));
    }
}

// Every text the window paints (section labels, captions, button texts, the master field's and the
// browser's) measured in painted pixels of the bundled font, at every 5 % from 70 to 200, with
// the keyboard shown and hidden, the browser open and the master field open. At 70 % the
// oscillators' labels "OSC 1".."OSC 4" once ran into the UNI buttons, which cut off their digit.
TEST (ControlCaptions, NoTextTouchesAControlOrIsCutAtAnySizeFrom70To200Percent)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    struct View
    {
        const char* name;
        bool keyboard, browser, masterField;
    };
    for (const View view : { View { "panels", true, false, false }, View { "no keyboard", false, false, false },
                             View { "browser", true, true, false }, View { "master field", true, false, true } })
    {
        EditorProbe::showKeyboard (*editor, view.keyboard);
        if (view.browser)
            EditorProbe::toggleBrowser (*editor);
        if (view.masterField)
            EditorProbe::toggleMasterPanel (*editor);
        for (int percent = 70; percent <= 200; percent += 5)
        {
            const float scale = (float) percent / 100.0f;
            SCOPED_TRACE (juce::String (view.name) + " at " + juce::String (percent) + " %");
            const int height = view.keyboard ? 928 : 766;
            const auto texts = paintedTexts (*editor, juce::roundToInt (1400.0f * scale), juce::roundToInt ((float) height * scale));
            ASSERT_GE (texts.size(), view.browser ? 40u : 100u);
            for (const auto& f : textFaults (*editor, texts))
                ADD_FAILURE() << f;
            if (percent == 70 || percent == 85 || percent == 100 || percent == 200)
                widgets::keep (widgets::paint (*editor), juce::String ("texts-") + view.name + "-" + juce::String (percent));
        }
        if (view.browser)
            EditorProbe::toggleBrowser (*editor);
        if (view.masterField)
            EditorProbe::toggleMasterPanel (*editor);
    }
}

// The browser covers the panels, not the top bar and the keyboard strip. A size change while it
// was open left the live layer under it as drawn for the old size: from 200 % to 70 % the
// oscillators' "TUNE" and "FINE" stood in the keyboard strip, from 70 % to 200 % the scope's
// caption and trace in the top bar, and the macros' captions were missing.
TEST (ControlCaptions, FollowASizeChangeMadeWhileTheBrowserIsOpen)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    for (const auto& [from, to] : { std::pair { 200, 70 }, std::pair { 70, 200 }, std::pair { 100, 85 } })
    {
        SCOPED_TRACE (juce::String (from) + " % to " + juce::String (to) + " %");
        const auto size = [] (int percent) {
            return juce::Point<int> (juce::roundToInt (14.0f * (float) percent), juce::roundToInt (9.28f * (float) percent));
        };
        editor->setSize (size (from).x, size (from).y);
        EditorProbe::toggleBrowser (*editor);
        editor->setSize (size (to).x, size (to).y);
        const auto resized = widgets::paint (*editor);
        // Closed and opened again at the new size, every caption is made anew.
        EditorProbe::toggleBrowser (*editor);
        EditorProbe::toggleBrowser (*editor);
        const auto reopened = widgets::paint (*editor);
        const juce::RectangleList<int> browser (EditorProbe::browser (*editor).getBounds());
        EXPECT_EQ (widgets::differingPixels (resized, reopened, browser), 0);
        widgets::keep (resized, "browser-resized-" + juce::String (from) + "-" + juce::String (to));
        EditorProbe::toggleBrowser (*editor);
    }
}
