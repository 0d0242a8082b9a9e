// A host may save the state on its own thread while the window is being resized, which writes
// the window's scale into the state: under ThreadSanitizer this shows any unguarded access.
#include "EditorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (EditorWindowState, ASaveRacingAResizeReadsAConsistentState)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, scalesSeen { 0 };

    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            p->getStateInformation (block);
            auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            if (xml != nullptr && xml->hasAttribute ("uiScale"))
                scalesSeen.fetch_add (1);
            saves.fetch_add (1);
        }
    });
    for (int i = 0; i < 200 || saves.load() < 20; ++i)
        editor->setSize (i % 2 == 0 ? 1400 : 1190, i % 2 == 0 ? 928 : 789);
    done = true;
    host.join();
    editor->setSize (1190, 789);

    EXPECT_EQ (scalesSeen.load(), saves.load());
    juce::MemoryBlock block;
    p->getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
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

    std::atomic<bool> done { false };
    std::atomic<int> loads { 0 };
    std::thread host ([&] {
        while (! done.load())
        {
            p->setStateInformation (saved.getData(), (int) saved.getSize());
            loads.fetch_add (1);
        }
    });
    for (int i = 0; i < 300 || loads.load() < 20; ++i)
        EditorProbe::tick (*editor);
    done = true;
    host.join();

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

    std::atomic<bool> done { false };
    std::atomic<int> rounds { 0 }, unreadable { 0 };
    std::thread host ([&] {
        while (! done.load())
        {
            juce::MemoryBlock block;
            p->getStateInformation (block);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            if (xml == nullptr || xml->getNumChildElements() != p->getParameters().size())
                unreadable.fetch_add (1);
            p->setStateInformation (project.getData(), (int) project.getSize());
            rounds.fetch_add (1);
        }
    });

    juce::StringArray saved;
    for (int opening = 0; opening < 4 || rounds.load() < 20; ++opening)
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
    done = true;
    host.join();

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
