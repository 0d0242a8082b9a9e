// A host may save the state on its own thread while the window is being resized, which writes
// the window's scale into the state: under ThreadSanitizer this shows any unguarded access.
#include "EditorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// The project as a host saves it now; nullptr when its bytes do not read back.
std::unique_ptr<juce::XmlElement> savedProject (CorvelleAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The host's own thread: repeats one round without pause until stopped, counting the rounds.
class HostThread
{
public:
    explicit HostThread (std::function<void()> round)
        : thread ([this, round = std::move (round)] {
              while (! stopped.load())
              {
                  round();
                  done.fetch_add (1);
              }
          })
    {
    }
    ~HostThread() { stop(); }

    void stop()
    {
        stopped = true;
        if (thread.joinable())
            thread.join();
    }
    int rounds() const { return done.load(); }

private:
    std::atomic<bool> stopped { false };
    std::atomic<int> done { 0 };
    std::thread thread;
};
} // namespace

TEST (EditorWindowState, ASaveRacingAResizeReadsAConsistentState)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    std::atomic<int> scalesSeen { 0 };

    HostThread host ([&] {
        const auto xml = savedProject (*p);
        if (xml != nullptr && xml->hasAttribute ("uiScale"))
            scalesSeen.fetch_add (1);
    });
    for (int i = 0; i < 200 || host.rounds() < 20; ++i)
        editor->setSize (i % 2 == 0 ? 1400 : 1190, i % 2 == 0 ? 928 : 789);
    host.stop();
    editor->setSize (1190, 789);

    EXPECT_EQ (scalesSeen.load(), host.rounds());
    const auto xml = savedProject (*p);
    ASSERT_NE (xml, nullptr);
    EXPECT_NEAR (xml->getDoubleAttribute ("uiScale"), 0.85, 1e-6);
}

// A host restoring a project on its own thread replaces the tree, its "presetId" and the preset
// baseline while the window's timer reads them: under ThreadSanitizer this shows a torn read.
TEST (EditorWindowState, AStateLoadRacingTheTimerReadsWholeValues)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);

    juce::MemoryBlock saved;
    p->apvts.state.setProperty ("presetId", "User/Racing.preset", nullptr);
    p->apvts.state.setProperty ("presetName", "Racing", nullptr);
    p->getStateInformation (saved);

    HostThread host ([&] { p->setStateInformation (saved.getData(), (int) saved.getSize()); });
    for (int i = 0; i < 300 || host.rounds() < 20; ++i)
        EditorProbe::tick (*editor);
    host.stop();

    EditorProbe::tick (*editor);
    EXPECT_EQ (EditorProbe::currentPresetId (*editor), "User/Racing.preset");
    EXPECT_EQ (EditorProbe::presetDisplay (*editor).getButtonText(), "Racing");
}

// A host saving and restoring the project on its own thread, without pause, while the user loads
// presets from the browser, a file and Init, saves a preset, opens and closes the browser, and
// closes and reopens the window: every access of the window to the state tree takes the state
// lock, so under ThreadSanitizer nothing races, and every saved project and preset file is whole.
TEST (EditorWindowState, AHostSavingAndRestoringRacesLoadsSavesTheBrowserAndRebuilds)
{
    auto p = makeProcessor();
    const auto& library = p->presetLibrary->library;
    const int bell = library.indexOfId ("factory:Glass Bell"), bass = library.indexOfId ("factory:Rubber Acid Bass");
    ASSERT_GE (bell, 0);
    ASSERT_GE (bass, 0);
    const auto folder = library.getPresetsRoot().getChildFile ("Race");

    juce::MemoryBlock project;
    p->apvts.state.setProperty ("presetId", "factory:Init", nullptr);
    p->apvts.state.setProperty ("uiScale", 1.0, nullptr);
    p->getStateInformation (project);

    std::atomic<int> unreadable { 0 };
    HostThread host ([&] {
        const auto xml = savedProject (*p);
        if (xml == nullptr || xml->getNumChildElements() != p->getParameters().size())
            unreadable.fetch_add (1);
        p->setStateInformation (project.getData(), (int) project.getSize());
    });

    juce::StringArray saved;
    for (int opening = 0; opening < 4 || host.rounds() < 20; ++opening)
    {
        auto editor = openEditor (*p);
        EditorProbe::loadEntry (*editor, bell);
        EditorProbe::toggleBrowser (*editor);
        EditorProbe::loadEntry (*editor, bass);
        EditorProbe::tick (*editor);
        EditorProbe::toggleBrowser (*editor);
        const auto file = folder.getChildFile ("Race " + juce::String (opening) + ".preset");
        EditorProbe::savePresetFile (*editor, file);
        saved.add (file.getFullPathName());
        EditorProbe::loadPresetFile (*editor, file);
        EditorProbe::loadInitPatch (*editor);
        EditorProbe::tick (*editor);
        if (opening > 200)
            break;
    }
    host.stop();

    EXPECT_EQ (unreadable.load(), 0);
    for (const auto& path : saved)
    {
        const auto xml = juce::XmlDocument::parse (juce::File (path));
        ASSERT_NE (xml, nullptr) << path;
        EXPECT_EQ (xml->getNumChildElements(), p->getParameters().size()) << path;
        for (const auto& name : CorvelleAudioProcessor::getSessionPropertyNames())
            EXPECT_FALSE (xml->hasAttribute (name)) << path << " " << name;
    }
    folder.deleteRecursively();
}
