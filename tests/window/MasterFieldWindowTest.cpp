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
        // The X window takes the input focus first; focus moves inside it at once from then on.
        ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return editor->hasKeyboardFocus (true); }, testkit::windowDeadlineMs));
        editor->grabKeyboardFocus();
        ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return editor->hasKeyboardFocus (true); }, testkit::windowDeadlineMs));
        EditorProbe::meterButton (*editor).addListener (&meterClicks);
    }
    void TearDown() override
    {
        if (editor != nullptr)
            EditorProbe::meterButton (*editor).removeListener (&meterClicks);
        EditorOnScreen::TearDown();
    }

    void focusMeterButton()
    {
        auto& meter = EditorProbe::meterButton (*editor);
        meter.grabKeyboardFocus();
        ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return meter.hasKeyboardFocus (false); }, testkit::windowDeadlineMs));
    }

    // Return on the focused meter button: waits until the button has taken the press and what it
    // posted has run.
    void pressReturn()
    {
        const int before = meterClicks.count;
        input.tap (XK_Return);
        ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return meterClicks.count > before; }, testkit::windowDeadlineMs));
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
    }

    // Opens or closes the browser from the preset display, as its click does.
    void togglePresetDisplay (bool browserShown)
    {
        EditorProbe::presetDisplay (*editor).triggerClick();
        ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return EditorProbe::browser (*editor).isVisible() == browserShown; },
                                                 testkit::windowDeadlineMs));
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
    }

    struct ClickCount : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    } meterClicks;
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

    togglePresetDisplay (true);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (browser.searchBox->hasKeyboardFocus (false));

    focusMeterButton();
    pressReturn();
    EXPECT_FALSE (field.isVisible());
    EXPECT_TRUE (browser.isVisible());
    screenshot ("browser-over-the-closed-master-field");

    // With the browser closed the same key opens the field again.
    togglePresetDisplay (false);
    ASSERT_FALSE (browser.isVisible());
    focusMeterButton();
    pressReturn();
    EXPECT_TRUE (field.isVisible());
}
