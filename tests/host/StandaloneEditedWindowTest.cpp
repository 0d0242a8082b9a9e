// The EDITED mark in the Standalone, with the X pointer: slot A's unedited preset keeps no mark
// after slot B played the next preset, and a sound whose cutoff was turned down keeps its mark when
// the application is closed and started again (a host reopening its project).
#include "StandaloneWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace standalone;
using StandaloneEdited = StandaloneTest;

namespace
{
const juce::String mork = juce::String::fromUTF8 ("M\xc3\xb6rk Bass #2 (Wide) 50%");

juce::XmlElement presetDocument (const juce::String& name, std::initializer_list<std::pair<const char*, double>> values)
{
    juce::XmlElement doc ("PARAMETERS");
    doc.setAttribute ("presetName", name);
    for (const auto& [id, value] : values)
    {
        auto* e = doc.createNewChildElement ("PARAM");
        e->setAttribute ("id", id);
        e->setAttribute ("value", value);
    }
    return doc;
}

// The plug-in's state blob around a document, as the plug-in writes it.
juce::MemoryBlock stateBlob (const juce::XmlElement& root)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

// The Standalone's settings holding a state, as it writes them when it closes.
void writeSettings (const juce::File& file, const juce::MemoryBlock& state)
{
    juce::XmlElement props ("PROPERTIES");
    auto* value = props.createNewChildElement ("VALUE");
    value->setAttribute ("name", "filterState");
    value->setAttribute ("val", state.toBase64Encoding());
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (props.writeTo (file));
}

// The state the Standalone kept when it closed, as its XML document.
std::unique_ptr<juce::XmlElement> keptState (const juce::File& settings)
{
    const auto props = juce::XmlDocument::parse (settings);
    const auto* value = props != nullptr ? props->getChildByAttribute ("name", "filterState") : nullptr;
    juce::MemoryBlock blob;
    if (value == nullptr || ! blob.fromBase64Encoding (value->getStringAttribute ("val")))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

double keptValue (const juce::XmlElement& state, const char* id)
{
    const auto* param = state.getChildByAttribute ("id", id);
    return param != nullptr ? param->getDoubleAttribute ("value", -1.0) : -1.0;
}

// Pixels of the EDITED mark's amber where the preset display draws it, in the editor's picture.
int markPixels (const juce::Image& editor)
{
    const auto area = scaled (752, 20, 62, 26).getIntersection (editor.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = editor.getPixelAt (x, y);
            if (c.getRed() > 190 && c.getGreen() > 110 && c.getGreen() < 215 && c.getBlue() < 140)
                ++n;
        }
    return n;
}

constexpr int markShown = 20;  // the mark's dot and letters cover well over a hundred pixels

// A text or a stroke left over differs by a hundred levels and more; a graph that redrew itself
// alone may differ from a whole paint by a few dozen in a pixel of an anti-aliased edge (the filter
// curve's node was seen 27 levels apart in one pixel).
constexpr int strokeLevels = 48;
} // namespace

TEST_F (StandaloneEdited, SlotAShowsNoMarkAfterSlotBPlayedTheNextPreset)
{

    // Two presets of the user, and a project whose slot A holds the first as it is in its file.
    const auto morkDoc = presetDocument (mork, { { "filter_cutoff", 900 }, { "osc1_wave", 4 }, { "unison_voices", 3 },
                                                 { "filter_env_amount", 0 }, { "filter_env_semis", 0 } });
    ASSERT_TRUE (morkDoc.writeTo (home->presets.getChildFile (mork + ".preset")));
    ASSERT_TRUE (presetDocument ("Night 00", { { "filter_cutoff", 15000 }, { "fx_reverb", 0.6 }, { "osc2_level", 0.5 } })
                     .writeTo (home->presets.getChildFile ("Night 00.preset")));
    auto project = morkDoc;
    project.setAttribute ("presetId", mork + ".preset");
    writeSettings (home->settings(), stateBlob (project));

    open();
    const auto started = window->settled ("edited-ab-0-slot-a");
    EXPECT_EQ (markPixels (started), 0);

    window->click (947.0f, 33.0f);  // B
    window->click (869.0f, 33.0f);  // Next
    const auto slotB = window->settled ("edited-ab-1-slot-b-next", [&] (const juce::Image& shot) { return differingPixels (shot, started) > 1000; });
    EXPECT_GT (differingPixels (slotB, started), 1000) << "B played no other preset";

    window->click (915.0f, 33.0f);  // A
    const auto back = window->settled ("edited-ab-2-back-to-a", [&] (const juce::Image& shot) { return differingPixels (shot, slotB) > 1000; });
    const auto see = "see " + shotFolder().getFullPathName() + "/edited-ab-*.png";
    EXPECT_EQ (markPixels (back), 0) << see;
    EXPECT_EQ (differingPixels (back, started, strokeLevels), 0) << see;
    EXPECT_LE (differingPixels (back, started), cornerPixels) << see;

    // What it kept is slot A's preset, and it opens on it unedited.
    ASSERT_TRUE (window->close());
    const auto kept = keptState (home->settings());
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getStringAttribute ("presetName"), mork);
    EXPECT_EQ (kept->getStringAttribute ("presetId"), mork + ".preset");
    open();
    const auto reopened = window->settled ("edited-ab-3-reopened");
    EXPECT_EQ (markPixels (reopened), 0) << see;
    EXPECT_EQ (differingPixels (reopened, back, strokeLevels), 0) << see;
    EXPECT_LE (differingPixels (reopened, back), cornerPixels) << see;
    window->close();
}

TEST_F (StandaloneEdited, AReopenedProjectWithTheCutoffTurnedDownShowsTheMark)
{

    open();
    const auto init = window->settled ("edited-restart-0-init");
    EXPECT_EQ (markPixels (init), 0);

    // CUTOFF dragged all the way down: from 20 kHz to 20 Hz.
    const auto knob = window->at (1066.0f, 239.0f);
    juce::String drag ("xdotool mousemove " + juce::String (knob.x) + " " + juce::String (knob.y) + " mousedown 1");
    for (int dy = 40; dy <= 400; dy += 40)
        drag << " mousemove " << knob.x << " " << (knob.y + dy);
    runTool (drag + " mouseup 1");
    window->rest();
    const auto see = "see " + shotFolder().getFullPathName() + "/edited-restart-*.png";
    const auto turned = window->settled ("edited-restart-1-cutoff-down", [] (const juce::Image& shot) { return markPixels (shot) > markShown; });
    EXPECT_GT (markPixels (turned), markShown) << see;

    ASSERT_TRUE (window->close());
    const auto kept = keptState (home->settings());
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getStringAttribute ("presetName"), "Init");
    EXPECT_NEAR (keptValue (*kept, "filter_cutoff"), 20.0, 0.5);

    open();
    const auto reopened = window->settled ("edited-restart-2-reopened", [] (const juce::Image& shot) { return markPixels (shot) > markShown; });
    EXPECT_GT (markPixels (reopened), markShown) << see;
    EXPECT_EQ (differingPixels (reopened, turned, strokeLevels), 0) << see;
    EXPECT_LE (differingPixels (reopened, turned), cornerPixels) << see;
    window->close();
}
