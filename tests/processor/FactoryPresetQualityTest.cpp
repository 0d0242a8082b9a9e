// Every factory preset sounds the same in every quality level: nothing falls silent, breaks or
// jumps in level when a user switches quality.
#include "common/PluginRender.h"
#include "common/ReferenceLoudness.h"

#include <gtest/gtest.h>

namespace
{
class FactoryPresetInEveryQuality : public ::testing::TestWithParam<int>
{
};

// Integrated loudness of notes 48 and 55 held for 1.5 s, as the preset import measures a sound.
double loudness (int preset, Corvelle::Quality quality)
{
    OfflineHost::Settings s;
    s.sampleRate = 48000.0;
    PluginRender r (s, quality);
    r.p().deterministic = true;
    for (auto* v : r.p().voiceList)
        v->setDeterministic (true);
    r.p().prepareToPlay (48000.0, 512);
    EXPECT_TRUE (r.p().loadFactoryPreset (preset));
    const auto out = r.render ({ Note { 0.0, 10.0, 48, 100 }, Note { 0.0, 10.0, 55, 100 } }, 1.5);
    measure::ReferenceLoudness meter (2, 48000.0);
    meter.add (out.getReadPointer (0), out.getReadPointer (1), out.getNumSamples());
    return meter.integrated();
}
} // namespace

TEST_P (FactoryPresetInEveryQuality, StaysWithinOneLuOfItself)
{
    const int preset = GetParam();
    SCOPED_TRACE (CorvelleAudioProcessor::getFactoryPresetNames()[preset].toStdString());
    const double eco = loudness (preset, Corvelle::Quality::ECO);
    const double standard = loudness (preset, Corvelle::Quality::STANDARD);
    const double studio = loudness (preset, Corvelle::Quality::STUDIO);
    ASSERT_GT (eco, -70.0);
    EXPECT_NEAR (standard, eco, 1.0);
    EXPECT_NEAR (studio, eco, 1.0);
    EXPECT_NEAR (studio, standard, 1.0);
}

INSTANTIATE_TEST_SUITE_P (All, FactoryPresetInEveryQuality, ::testing::Range (0, 72));
