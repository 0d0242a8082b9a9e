// Several plug-in instances share one process: each open window draws with a look and feel of its
// own, and none of them installs it as the framework's process-wide default.
#include "WidgetImages.h"
#include "editor/StudioLookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace
{
// Every component below root that does not draw with the given look and feel.
int strangers (juce::Component& root, juce::LookAndFeel& expected)
{
    int n = &root.getLookAndFeel() == &expected ? 0 : 1;
    for (auto* child : root.getChildren())
        n += strangers (*child, expected);
    return n;
}

} // namespace

TEST (EditorLookAndFeel, TwoInstancesWindowsEachOwnTheirs)
{
    auto& processDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    std::unique_ptr<juce::AudioProcessor> first (createPluginFilter()), second (createPluginFilter());
    std::unique_ptr<juce::AudioProcessorEditor> firstWindow (first->createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> secondWindow (second->createEditor());

    auto* firstLook = dynamic_cast<StudioLookAndFeel*> (&firstWindow->getLookAndFeel());
    auto* secondLook = dynamic_cast<StudioLookAndFeel*> (&secondWindow->getLookAndFeel());
    ASSERT_NE (firstLook, nullptr);
    ASSERT_NE (secondLook, nullptr);
    EXPECT_NE (firstLook, secondLook);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &processDefault);
    EXPECT_EQ (dynamic_cast<StudioLookAndFeel*> (&processDefault), nullptr);

    // Every control of a window draws with that window's look and feel.
    EXPECT_EQ (strangers (*firstWindow, *firstLook), 0);
    EXPECT_EQ (strangers (*secondWindow, *secondLook), 0);

    // Closing one window leaves the other drawing exactly as before.
    const auto before = widgets::paint (*secondWindow);
    widgets::keep (before, "two-instances-second-window");
    firstWindow.reset();
    EXPECT_TRUE (widgets::samePicture (before, widgets::paint (*secondWindow)));
    EXPECT_EQ (&secondWindow->getLookAndFeel(), secondLook);
    secondWindow.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &processDefault);
}
