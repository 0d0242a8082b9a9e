// The browser in the window: opened from the preset display, its loads undoable as one step per opening.
#include "EditorProbe.h"
#include "common/MessagePump.h"
#include "editor/MasterPanel.h"
#include "library/BrowserSearchEditor.h"

#include <gtest/gtest.h>

// Drives the browser inside a whole editor and checks what reaches the processor, the painted
// image and the neighbouring controls. Clicks on the preset display and the meter button go
// through triggerClick, which only posts a message, so each one is followed by a short pump before
// its effect is checked. Loads and the Escape key are handed straight to the browser's callback
// and search box and take effect without pumping.
TEST (EditorBrowser, PresetDisplayOpensItAndItsLoadsMergeIntoOneUndoStep)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& browser = EditorProbe::browser (*editor);
    EXPECT_FALSE (browser.isVisible());
    // The expected place is given for a window 1400 wide and scaled by the actual width, so the
    // check holds at whatever size the editor opens.
    EXPECT_EQ (browser.getBounds(), juce::Rectangle<float> (14.0f, 62.0f, 1372.0f, 668.0f).transformedBy (
                                        juce::AffineTransform::scale (editor->getWidth() / 1400.0f)).toNearestInt());

    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (5);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_TRUE ((bool) EditorProbe::presetDisplay (*editor).getProperties()["active"]);
    EXPECT_GT (browser.getNumRows(), 50);

    const auto& library = p->presetLibrary->library;
    // onLoad takes an index into the library's entries, not a row of the list, so the ids are
    // looked up here and must both be found before use.
    const int bell = library.indexOfId ("factory:Glass Bell"), bass = library.indexOfId ("factory:Rubber Acid Bass");
    ASSERT_GE (bell, 0);
    ASSERT_GE (bass, 0);
    const auto before = p->getCurrentPresetName();
    browser.callbacks.onLoad (bell);
    EXPECT_EQ (p->getCurrentPresetName(), "Glass Bell");
    EXPECT_EQ (browser.currentId, "factory:Glass Bell");
    browser.callbacks.onLoad (bass);
    EXPECT_EQ (p->getCurrentPresetName(), "Rubber Acid Bass");

    // Escape closes the browser; both auditions undo as one step.
    browser.searchBox->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (browser.isVisible());
    EXPECT_FALSE ((bool) EditorProbe::presetDisplay (*editor).getProperties()["active"]);
    EXPECT_TRUE (p->performUndo());
    // Landing on Glass Bell here would mean that each load had left an undo step of its own.
    EXPECT_EQ (p->getCurrentPresetName(), before);
}

TEST (EditorBrowser, OpenBrowserCoversTheSectionsAtEveryScale)
{
    auto p = makeProcessor();
    for (const double scale : { 0.7, 1.0, 2.0 })
    {
        // Set before the editor is opened, since the new window takes its size from this property.
        // The processor is shared by all three passes, while each pass has its own editor.
        p->apvts.state.setProperty ("uiScale", scale, nullptr);
        auto editor = openEditor (*p);
        auto& browser = EditorProbe::browser (*editor);
        EditorProbe::presetDisplay (*editor).triggerClick();
        testkit::pumpMessages (5);
        ASSERT_TRUE (browser.isVisible());
        EXPECT_NEAR (browser.fontScale, (float) scale, 0.001f);
        // Rows are 26 high at scale 1 and rounded to whole pixels: 18.2 gives 18 at 0.7, and 2.0
        // gives 52.
        EXPECT_EQ (browser.list.getRowHeight(), juce::roundToInt (26.0 * scale));

        juce::Image img (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (img);
            editor->paintEntireComponent (g, true);
        }
        if (const auto dir = juce::SystemStats::getEnvironmentVariable ("TW_WIDGET_PNG_DIR", {}); dir.isNotEmpty())
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile ("editor-browser-" + juce::String (scale) + ".png"));
            // FileOutputStream opens an existing file at its end, so without the rewind and
            // truncate a second run would append to the old picture.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (img, out);
        }
        // The panel's edge colour runs along the browser's left side, the row text inside.
        const auto bounds = browser.getBounds();
        // The image starts fully transparent, so any alpha at the browser's centre shows that
        // something was painted there.
        EXPECT_GT (img.getPixelAt (bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2).getAlpha(), 0);
        int lit = 0;
        // Counts bright pixels in the left half of the first three rows, where light text is
        // expected. listArea is relative to the browser, hence the added bounds.
        for (int y = browser.listArea.getY(); y < browser.listArea.getY() + 3 * browser.list.getRowHeight(); ++y)
            for (int x = browser.listArea.getX(); x < browser.listArea.getCentreX(); ++x)
                lit += img.getPixelAt (bounds.getX() + x, bounds.getY() + y).getBrightness() > 0.8f ? 1 : 0;
        EXPECT_GT (lit, 30) << scale;
    }
}

// The browser covers the panels: the meter button opens no master field over it, and a field
// that was open closes as the browser opens.
TEST (EditorBrowser, TheMasterFieldStaysShutWhileTheBrowserIsOpen)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    auto& browser = EditorProbe::browser (*editor);
    auto& field = EditorProbe::masterPanel (*editor);
    auto& meter = EditorProbe::meterButton (*editor);

    meter.triggerClick();
    testkit::pumpMessages (5);
    ASSERT_TRUE (field.isVisible());
    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (5);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_FALSE (field.isVisible());

    // The same click that opened the field above must now do nothing, and must not close the
    // browser either.
    meter.triggerClick();
    testkit::pumpMessages (5);
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (browser.isVisible());

    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (5);
    ASSERT_FALSE (browser.isVisible());
    // Also shows that the refused click left no trace: had it flipped a hidden open state, this
    // click would close the field instead of opening it.
    meter.triggerClick();
    testkit::pumpMessages (5);
    EXPECT_TRUE (field.isVisible());
    meter.triggerClick();
    testkit::pumpMessages (5);
    EXPECT_FALSE (field.isVisible());
}
