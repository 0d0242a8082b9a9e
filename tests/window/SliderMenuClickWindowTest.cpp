// A popup-menu click on the window's knobs, faders, step bars and wheels, made with the X pointer:
// it moves nothing, begins no host gesture and records no undo step; on a knob or fader it opens
// the slider menu headed by the value as it was before the click, on a step bar or wheel nothing.
#include "editor/UiTheme.h"
#include "library/BrowserChipBar.h"
#include "window/EditorOnScreen.h"

#include <functional>

namespace
{
// Counts what the slider itself did: value changes and drag starts (the wheels have no parameter).
struct SliderView : juce::Slider::Listener
{
    explicit SliderView (juce::Slider& s) : slider (s) { slider.addListener (this); }
    ~SliderView() override { slider.removeListener (this); }
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    void sliderDragStarted (juce::Slider*) override { ++drags; }

    juce::Slider& slider;
    int changes = 0, drags = 0;
};

juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            if (auto* handler = window->getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
                return window;
    return nullptr;
}

// The texts of the open popup menu's rows, top to bottom (section headers included); empty when
// no menu is open. The menu's rows name themselves to accessibility clients.
juce::StringArray openMenuTexts()
{
    juce::StringArray texts;
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle().isNotEmpty())
                    texts.add (handler->getTitle());
            walk (*child);
        }
    };
    if (auto* window = openMenuWindow())
        walk (*window);
    return texts;
}

struct Case
{
    const char* what;
    std::function<juce::Slider& (CorvelleAudioProcessorEditor&)> control;
    const char* parameterId;  // nullptr for the wheels
    float fx, fy;             // where on the control the click lands
    bool opensMenu;
    bool withCtrl = false;    // a Ctrl-click instead of the right button
};

const Case cases[] = {
    { "filter cutoff knob", [] (auto& e) -> juce::Slider& { return EditorProbe::knob (e, "filter_cutoff"); }, "filter_cutoff", 0.5f, 0.2f, true },
    { "filter cutoff knob, Ctrl-click", [] (auto& e) -> juce::Slider& { return EditorProbe::knob (e, "filter_cutoff"); }, "filter_cutoff", 0.5f, 0.2f, true, true },
    { "OSC 2 fader above its thumb", [] (auto& e) -> juce::Slider& { return EditorProbe::mixerFader (e, 1); }, "osc2_level", 0.5f, 0.25f, true },
    { "step bar 4 near its top", [] (auto& e) -> juce::Slider& { return EditorProbe::seqStep (e, 3); }, "seq_step_4", 0.5f, 0.1f, false },
    { "step bar 4, Ctrl-click", [] (auto& e) -> juce::Slider& { return EditorProbe::seqStep (e, 3); }, "seq_step_4", 0.5f, 0.1f, false, true },
    { "pitch wheel near its top", [] (auto& e) -> juce::Slider& { return EditorProbe::pitchWheel (e); }, nullptr, 0.5f, 0.1f, false },
    { "mod wheel near its top", [] (auto& e) -> juce::Slider& { return EditorProbe::modWheel (e); }, nullptr, 0.5f, 0.1f, false },
};

class SliderMenuClick : public EditorOnScreen
{
protected:
    size_t undoSteps() { return processor->history.currentStack().undo.size(); }

    void popupClick (juce::Point<int> at, bool withCtrl)
    {
        // The X server sends the click after the Ctrl press and marks it as made with Ctrl held.
        if (withCtrl)
            input.key (XK_Control_L, true);
        input.clickAt (at, withCtrl ? 1u : 3u, 120);
        if (withCtrl)
            input.key (XK_Control_L, false, 30);
        XSync (input.display, False);
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
    }

    static bool menuClosed() { return openMenuWindow() == nullptr; }
    static void dismissMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        testkit::pumpMessagesUntil (menuClosed, testkit::windowDeadlineMs);
    }
};
} // namespace

TEST_F (SliderMenuClick, ChangesNothingAndOnAKnobOrFaderShowsTheValueBeforeTheClick)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& slider = c.control (*editor);
        ASSERT_TRUE (slider.isShowing());
        auto* parameter = c.parameterId != nullptr ? processor->apvts.getParameter (c.parameterId) : nullptr;
        ASSERT_TRUE (c.parameterId == nullptr || parameter != nullptr);

        const double valueBefore = slider.getValue();
        const float parameterBefore = parameter != nullptr ? parameter->getValue() : 0.0f;
        const int pitchBefore = processor->uiPitchWheel.load(), modBefore = processor->uiModWheel.load();
        const auto stepsBefore = undoSteps();
        const auto headerBefore = (slider.getName().isNotEmpty() ? slider.getName() : juce::String ("Value")) + "  " + editor->formatValue (slider);
        HostView host (parameter);
        SliderView view (slider);

        popupClick (onScreen (slider, c.fx, c.fy), c.withCtrl);
        if (c.opensMenu)
            testkit::pumpMessagesUntil ([] { return openMenuWindow() != nullptr; }, testkit::windowDeadlineMs);

        EXPECT_EQ (slider.getValue(), valueBefore);
        EXPECT_EQ (view.changes, 0);
        EXPECT_EQ (view.drags, 0);
        EXPECT_EQ (host.begun, 0);
        EXPECT_EQ (host.ended, 0);
        EXPECT_EQ (host.changes, 0);
        if (parameter != nullptr)
        {
            EXPECT_EQ (parameter->getValue(), parameterBefore);
        }
        EXPECT_EQ (processor->uiPitchWheel.load(), pitchBefore);
        EXPECT_EQ (processor->uiModWheel.load(), modBefore);
        EXPECT_EQ (undoSteps(), stepsBefore);

        const auto menu = openMenuTexts();
        if (c.opensMenu)
        {
            ASSERT_FALSE (menu.isEmpty()) << "no slider menu opened";
            EXPECT_EQ (menu[0], headerBefore);
            EXPECT_TRUE (menu.contains ("Enter Value...")) << menu.joinIntoString (" | ");
            if (! c.withCtrl && juce::String (c.parameterId) == "osc2_level")
                screenshot ("slider-menu-osc2-fader");
        }
        else
        {
            EXPECT_TRUE (menu.isEmpty()) << menu.joinIntoString (" | ");
        }
        dismissMenus();
        EXPECT_TRUE (openMenuTexts().isEmpty());
    }
}

// The same points taken with the left button still play the controls: the fader and the step bar
// jump to the pointer as one undo step inside one host gesture, the pitch wheel bends and springs
// back when let go.
TEST_F (SliderMenuClick, LeftClicksAtTheSamePointsStillMoveTheControls)
{
    for (const auto& c : cases)
    {
        if (c.withCtrl || c.parameterId == nullptr || juce::String (c.parameterId) == "filter_cutoff")
            continue;
        SCOPED_TRACE (c.what);
        auto& slider = c.control (*editor);
        auto* parameter = processor->apvts.getParameter (c.parameterId);
        const double valueBefore = slider.getValue();
        const auto stepsBefore = processor->history.currentStack().undo.size();
        HostView host (parameter);

        input.clickAt (onScreen (slider, c.fx, c.fy));

        EXPECT_GT (slider.getValue(), valueBefore + 0.5 * (slider.getMaximum() - valueBefore));
        EXPECT_EQ (host.begun, 1);
        EXPECT_EQ (host.ended, 1);
        EXPECT_EQ (processor->history.currentStack().undo.size(), stepsBefore + 1);
        EXPECT_TRUE (openMenuTexts().isEmpty());
    }

    auto& wheel = EditorProbe::pitchWheel (*editor);
    SliderView view (wheel);
    const auto at = onScreen (wheel, 0.5f, 0.1f);
    input.moveTo (at);
    input.button (true);
    testkit::pumpMessagesUntil ([this] { return processor->uiPitchWheel.load() > 8192 + 4096; }, testkit::windowDeadlineMs);
    EXPECT_GT (processor->uiPitchWheel.load(), 8192 + 4096);
    input.button (false);
    testkit::pumpMessagesUntil ([this] { return processor->uiPitchWheel.load() == 8192; }, testkit::windowDeadlineMs);
    EXPECT_EQ (processor->uiPitchWheel.load(), 8192);
    EXPECT_GE (view.changes, 2);
}

// The window's menus (the slider menu, MENU, the quality button and the browser's chip menu) are
// drawn in the window's own look: the outline in the panel edge colour and the section header in
// the quiet text colour, not the framework's default light outline and white header.
TEST_F (SliderMenuClick, WindowMenusAreDrawnInTheWindowsLook)
{
    const std::pair<const char*, std::function<void()>> openers[] = {
        { "slider menu", [this] { input.clickAt (onScreen (EditorProbe::knob (*editor, "filter_cutoff"), 0.5f, 0.5f), 3); } },
        { "options menu", [this] { input.clickAt (onScreen (EditorProbe::menuButton (*editor), 0.5f, 0.5f)); } },
        { "quality menu", [this] { input.clickAt (onScreen (EditorProbe::quality (*editor), 0.5f, 0.5f)); } },
        { "browser's chip menu", [this] {
             // The browser open, its chip bar too narrow for every tag: "+N" opens the rest.
             input.clickAt (onScreen (EditorProbe::presetDisplay (*editor), 0.5f, 0.5f));
             testkit::pumpMessagesUntil ([this] { return EditorProbe::browser (*editor).isVisible(); }, testkit::windowDeadlineMs);
             auto& bar = *EditorProbe::browser (*editor).chipBar;
             bar.setSize (300, bar.getHeight());
             ASSERT_GT (bar.hiddenCount, 0);
             input.clickAt (bar.localPointToGlobal (bar.overflowBounds.getCentre()).roundToInt());
         } },
    };
    for (const auto& [what, open] : openers)
    {
        SCOPED_TRACE (what);
        open();
        testkit::pumpMessagesUntil ([] { return openMenuWindow() != nullptr && openMenuWindow()->isShowing(); }, testkit::windowDeadlineMs);
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
        auto* window = openMenuWindow();
        ASSERT_NE (window, nullptr);
        const auto image = window->createComponentSnapshot (window->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (0, image.getHeight() / 2).toDisplayString (true), UiTheme::panelEdge.toDisplayString (true));
        EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, 0).toDisplayString (true), UiTheme::panelEdge.toDisplayString (true));
        if (juce::String (what) == "slider menu")
        {
            // The brightest pixel of the header row is no brighter than the quiet text colour.
            float brightest = 0.0f;
            for (int y = 2; y < juce::jmin (28, image.getHeight()); ++y)
                for (int x = 2; x < image.getWidth() - 2; ++x)
                    brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
            EXPECT_LE (brightest, UiTheme::textLo.getBrightness() + 0.02f);
            EXPECT_GE (brightest, UiTheme::textLo.getBrightness() - 0.15f) << "the header is drawn";
        }
        dismissMenus();
    }
}
