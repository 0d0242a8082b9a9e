// The plug-in's window on a real X display (a private Xvfb): the Standalone application and the
// VST3 hosted through JUCE's plug-in hosting open it at its design size with text on it, and a
// host can resize it to every scale. Screenshots land in TW_SHOT_DIR for a person to look at.
#include <juce_audio_processors/juce_audio_processors.h>

#include "RealScreen.h"
#include "common/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TW_VST3_PATH);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display (ctest runs this under Xvfb)";
        parkPointer();  // the screen's centre lies inside the window at twice its size
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
};
} // namespace

TEST_F (Window, HostedVst3OpensAtItsSizeWithTextAtEveryScale)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1190);
    EXPECT_EQ (editor->getHeight(), 789);

    editor->setTopLeftPosition (0, 0);
    editor->setOpaque (true);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (testkit::pumpMessagesUntil ([&] { return editor->isShowing(); }, testkit::windowDeadlineMs));

    const std::pair<float, juce::Point<int>> scales[] = { { 0.85f, { 1190, 789 } }, { 0.7f, { 980, 650 } },
                                                          { 1.0f, { 1400, 928 } }, { 2.0f, { 2800, 1856 } } };
    for (const auto& [scale, size] : scales)
    {
        SCOPED_TRACE (scale);
        editor->setSize (size.x, size.y);
        // The plug-in keeps its aspect ratio: a host's size may move by a pixel.
        const auto sized = [&] { return std::abs (editor->getWidth() - size.x) <= 1 && std::abs (editor->getHeight() - size.y) <= 1; };
        testkit::pumpMessagesUntil (sized, testkit::windowDeadlineMs);
        EXPECT_NEAR (editor->getWidth(), size.x, 1);
        EXPECT_NEAR (editor->getHeight(), size.y, 1);

        // Text is drawn all over the window: captions of the knobs, button and box texts.
        const int minimumText = (int) (1500.0f * scale * scale);
        const auto png = shotFolder().getChildFile ("vst3-scale-" + juce::String (scale, 2) + ".png");
        const auto screen = grabOncePainted (png, [&] { return editor->getScreenBounds(); }, minimumText,
                                             [] { testkit::pumpMessages (100); });
        ASSERT_TRUE (screen.isValid());
        const auto area = editor->getScreenBounds();
        const int text = textPixels (screen, area);
        EXPECT_GT (text, minimumText) << png.getFullPathName();
        EXPECT_GT (textPixels (screen, area.withTrimmedBottom (area.getHeight() / 2)), 200);
    }
    editor.reset();  // detaches the plug-in's view before the host window goes
    testkit::pumpPostedMessages (testkit::windowDeadlineMs);
}

TEST_F (Window, StandaloneOpensAtItsDesignSize)
{
    const auto home = juce::File::createTempFile ("standalone-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { TW_STANDALONE_PATH }, 0));
    // The application starts, opens its window and paints it in its own time: the test looks
    // again until the window shows its text.
    juce::Rectangle<int> window;
    const auto screen = grabOncePainted (shotFolder().getChildFile ("standalone.png"), [&] { return window; }, 1500, [&]
    {
        juce::Thread::sleep (100);
        window = findWindow ("Tonewarden Pro");
    });
    app.kill();
    home.deleteRecursively();

    // The Standalone's own frame: a 4-pixel border and a 26-pixel title bar around the editor.
    ASSERT_FALSE (window.isEmpty());
    EXPECT_EQ (window.getWidth(), 1190 + 2 * 4);
    EXPECT_EQ (window.getHeight(), 789 + 26 + 2 * 4);
    ASSERT_TRUE (screen.isValid());
    EXPECT_GT (textPixels (screen, window), 1500);
}
