// The on-screen keyboard on a real X display (a private Xvfb): clicks and computer keys, sent
// through the X server as a user's would be, play notes into the processor, which sound at their
// pitch; notes held by MIDI light the keys on screen.
#include "common/AudioMeasure.h"
#include "common/MessagePump.h"
#include "common/PluginRender.h"
#include "editor/ProKeyboard.h"
#include "window/FakeInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// A plain sine voice with a short release: each note is easy to measure.
void plainSine (PluginRender& r)
{
    r.setParam ("osc1_wave", 3.0f);
    r.setParam ("amp_sustain", 1.0f);
    r.setParam ("amp_release", 0.005f);
    r.setParam ("fx_reverb", 0.0f);
}

double soundingHz (PluginRender& r)
{
    const auto out = r.render (std::vector<Note> {}, 0.4);
    const int n = out.getNumSamples();
    if (measure::rms (out.getReadPointer (0) + n / 2, n / 2) < 1.0e-3)
        return 0.0;
    return measure::peakFrequency (out.getReadPointer (0) + n / 4, 3 * n / 4, 48000.0);
}

double hzOf (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

class KeyboardWindow : public OnXDisplay
{
protected:
    void SetUpOnDisplay() override
    {
        plainSine (render);
        keyboard.setAvailableRange (48, 84);
        keyboard.setKeyWidth (30.0f);
        keyboard.setBounds (40, 40, 22 * 30, 110);
        keyboard.addToDesktop (0);
        keyboard.setVisible (true);
        ASSERT_TRUE (input.waitUntilViewable (keyboard));
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
    }
    void TearDown() override { keyboard.removeFromDesktop(); }

    juce::Point<int> onScreen (int note, float depth)
    {
        const auto r = keyboard.getRectangleForKey (note);
        return keyboard.localPointToGlobal (juce::Point<float> (r.getCentreX(), r.getY() + depth * r.getHeight())).roundToInt();
    }

    static OfflineHost::Settings at48k()
    {
        OfflineHost::Settings s;
        s.sampleRate = 48000.0;
        return s;
    }

    PluginRender render { at48k() };
    ProKeyboard keyboard { render.p().keyboardState };
};
} // namespace

TEST_F (KeyboardWindow, ClickingAKeyPlaysItUntilReleased)
{
    auto& state = render.p().keyboardState;
    EXPECT_EQ (soundingHz (render), 0.0);

    input.moveTo (onScreen (69, 0.8f));
    input.button (true);
    EXPECT_TRUE (testkit::pumpMessagesUntil ([&] { return state.isNoteOn (1, 69); }, testkit::windowDeadlineMs));
    EXPECT_NEAR (soundingHz (render), hzOf (69), 2.0);

    input.button (false);
    EXPECT_TRUE (testkit::pumpMessagesUntil ([&] { return ! state.isNoteOn (1, 69); }, testkit::windowDeadlineMs));
    render.render (std::vector<Note> {}, 0.1);
    EXPECT_EQ (soundingHz (render), 0.0);
}

TEST_F (KeyboardWindow, ComputerKeysPlayFromTheDefaultMapping)
{
    auto& state = render.p().keyboardState;
    keyboard.grabKeyboardFocus();
    ASSERT_TRUE (testkit::pumpMessagesUntil ([this] { return keyboard.hasKeyboardFocus (false); }, testkit::windowDeadlineMs));

    // The framework's mapping: "a" is C and "w" C sharp of its base octave 6 (C5, note 72).
    for (const auto& key : { std::pair<KeySym, int> { XK_a, 72 }, { XK_w, 73 } })
    {
        // Named copies: a lambda may not capture a structured binding before C++20 (clang refuses).
        const KeySym symbol = key.first;
        const int note = key.second;
        input.key (symbol, true);
        EXPECT_TRUE (testkit::pumpMessagesUntil ([&] { return state.isNoteOn (1, note); }, testkit::windowDeadlineMs)) << note;
        EXPECT_NEAR (soundingHz (render), hzOf (note), 2.0) << note;
        input.key (symbol, false);
        EXPECT_TRUE (testkit::pumpMessagesUntil ([&] { return ! state.isNoteOn (1, note); }, testkit::windowDeadlineMs)) << note;
    }
    render.render (std::vector<Note> {}, 0.1);
    EXPECT_EQ (soundingHz (render), 0.0);
}
