// Every test process runs with its own temporary HOME, preset, data and temporary folders, so no test
// ever reads or writes the user's own files, and with a fixed locale for letter classification.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

int main (int argc, char** argv)
{
    char tmpl[] = "/tmp/tonewarden-test-XXXXXX";
    const char* root = mkdtemp (tmpl);
    if (root != nullptr)
    {
        const std::string base (root);
        const std::string home = base + "/home", presets = base + "/presets", data = base + "/data";
        const std::string temp = base + "/tmp";
        for (const auto& d : { home, presets, data, temp })
            juce::File (d).createDirectory();
        // Test folders are picked by name under the temporary folder; a shared one would let two
        // test processes started together pick the same name.
        setenv ("TMPDIR", temp.c_str(), 1);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("CW_PRESET_DIR", presets.c_str(), 1);
        setenv ("CW_DATA_DIR", data.c_str(), 1);
    }
    setenv ("LC_ALL", "C.UTF-8", 1);

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    if (root != nullptr)
        juce::File (root).deleteRecursively();
    return result;
}
