// The master field and the browser on a real X display (a private Xvfb): the Return key, sent
// through the X server, presses the meter button that holds the keyboard focus. The field opens
// from it, closes when the browser opens (the search box takes the focus), and stays shut while
// the browser covers the panels, even when the focus is put back on the covered meter button.
#include "editor/MasterPanel.h"
#include "library/BrowserSearchEditor.h"
#include "window/EditorOnScreen.h"

namespace
{
class MasterFieldWindow : public EditorOnScreen
{
protected:
    void SetUpWindow() override
    {
        // No window manager hands the window the X input focus here: the test gives it, as a
        // musician's click on the title bar would, so the keys sent below reach this window.
        XSetInputFocus (input.display, (Window) (juce::pointer_sized_uint) editor->getWindowHandle(), RevertToParent, CurrentTime);
        XSync (input.display, False);
        testkit::pumpMessages (100);
        // The X window takes the input focus first; focus moves inside it at once from then on.
        editor->grabKeyboardFocus();
        testkit::pumpMessages (300);
    }

    void focusMeterButton()
    {
        auto& meter = EditorProbe::meterButton (*editor);
        meter.grabKeyboardFocus();
        testkit::pumpMessages (100);
        ASSERT_TRUE (meter.hasKeyboardFocus (false));
    }

    void pressReturn()
    {
        input.tap (XK_Return);
        testkit::pumpMessages (150);
    }
};
} // namespace

TEST_F (MasterFieldWindow, TheMeterButtonOpensNoFieldWhileTheBrowserCoversThePanels)
{
    auto& field = EditorProbe::masterPanel (*editor);
    auto& browser = EditorProbe::browser (*editor);

    focusMeterButton();
    pressReturn();
    ASSERT_TRUE (field.isVisible());
    EXPECT_TRUE (field.hasKeyboardFocus (true));

    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (200);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (browser.searchBox->hasKeyboardFocus (false));

    focusMeterButton();
    pressReturn();
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (browser.isVisible());
    screenshot ("browser-over-the-closed-master-field");

    // With the browser closed the same key opens the field again.
    EditorProbe::presetDisplay (*editor).triggerClick();
    testkit::pumpMessages (200);
    ASSERT_FALSE (browser.isVisible());
    focusMeterButton();
    pressReturn();
    EXPECT_TRUE (field.isVisible());
}
