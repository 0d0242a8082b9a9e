#pragma once

// The plug-in window on the test's X display, with a processor as the host builds it.
#include "editor/EditorProbe.h"
#include "window/FakeInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

class EditorOnScreen : public OnXDisplay
{
protected:
    void SetUpOnDisplay() override
    {
        processor = makeProcessor();
        editor = openEditor (*processor);
        editor->setTopLeftPosition (30, 30);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (input.waitUntilViewable (*editor));
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
        SetUpWindow();
    }
    // A fixture's own set-up, once the window shows.
    virtual void SetUpWindow() {}
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        testkit::pumpPostedMessages (testkit::windowDeadlineMs);
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        processor.reset();
    }

    // A point of a component on the screen, from proportions of its width and height.
    static juce::Point<int> onScreen (juce::Component& c, float fx, float fy)
    {
        return c.localPointToGlobal (juce::Point<float> (fx * (float) c.getWidth(), fy * (float) c.getHeight())).roundToInt();
    }

    // Takes the whole screen into dir/name.png when TW_SHOT_DIR names a folder.
    static void screenshot (const char* name)
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("TW_SHOT_DIR", {});
        if (dir.isEmpty())
            return;
        juce::File (dir).createDirectory();
        const auto file = juce::File (dir).getChildFile (juce::String (name) + ".png");
        const auto command = "import -window root '" + file.getFullPathName() + "'";
        EXPECT_EQ (std::system (command.toRawUTF8()), 0) << command;
    }

    std::unique_ptr<CorvelleAudioProcessor> processor;
    std::unique_ptr<CorvelleAudioProcessorEditor> editor;
};
