// The live graphs: the scope draws what the plug-in plays, the filter graph follows its knobs,
// and every graph stays finite wherever the parameters stand.
#include "EditorProbe.h"
#include "common/PluginRender.h"
#include "editor/LiveGraphMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
std::array<float, LiveGraphMath::scopeRingSize> ringOf (float amplitude, float cyclesPerRing, float phase = 0.0f)
{
    std::array<float, LiveGraphMath::scopeRingSize> ring {};
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * cyclesPerRing * (float) i / (float) ring.size() + phase);
    return ring;
}

// Correlation of a trace with the best sine of its own period and phase (1 for a pure sine).
double sineLikeness (const std::array<float, LiveGraphMath::scopePoints>& trace, double samplesPerCycle)
{
    double bestCorrelation = 0.0;
    for (int p = 0; p < 64; ++p)
    {
        const double phase = juce::MathConstants<double>::twoPi * p / 64.0;
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t k = 0; k < trace.size(); ++k)
        {
            const double ref = std::sin (juce::MathConstants<double>::twoPi * (double) k / samplesPerCycle + phase);
            xy += trace[k] * ref;
            xx += trace[k] * trace[k];
            yy += ref * ref;
        }
        if (xx > 0.0)
            bestCorrelation = std::max (bestCorrelation, xy / std::sqrt (xx * yy));
    }
    return bestCorrelation;
}

struct FilterPeak
{
    float frequency, magnitude;
};

FilterPeak peakOf (const LiveGraphMath::FilterView& view)
{
    FilterPeak best { 0.0f, 0.0f };
    for (int i = 0; i <= 600; ++i)
    {
        const float f = 20.0f * std::pow (1000.0f, (float) i / 600.0f);
        const float m = view.magnitude (f, view.cutoff);
        if (m > best.magnitude)
            best = { f, m };
    }
    return best;
}
} // namespace

TEST (Scope, TriggerAndGainFollowTheRing)
{
    const std::array<float, LiveGraphMath::scopeRingSize> silent {};
    const auto flat = LiveGraphMath::scopeWindow (silent.data(), 0);
    EXPECT_EQ (flat.trigger, 0);
    EXPECT_EQ (flat.gain, 1.0f);

    EXPECT_FLOAT_EQ (LiveGraphMath::scopeWindow (ringOf (0.05f, 8.0f).data(), 0).gain, 6.0f);
    EXPECT_NEAR (LiveGraphMath::scopeWindow (ringOf (0.3f, 8.0f).data(), 0).gain, 3.0f, 0.01f);

    // A sine starting at its top crosses zero upwards three quarters into its first cycle.
    const auto window = LiveGraphMath::scopeWindow (ringOf (0.5f, 8.0f, juce::MathConstants<float>::halfPi).data(), 0);
    EXPECT_NEAR (window.trigger, 96, 1);
}

// The window draws a silent ring as a flat line without searching its trace: the trace of a
// ring of zeros (negative zeros among them) is the flat line at every write position.
TEST (Scope, ASilentRingTracesTheFlatLine)
{
    std::array<float, LiveGraphMath::scopeRingSize> silent {};
    for (size_t i = 0; i < silent.size(); i += 3)
        silent[i] = -0.0f;
    for (const int writePos : { 0, 1, 511, 512, 1023 })
        for (const float v : LiveGraphMath::scopeTrace (silent.data(), writePos))
            ASSERT_EQ (v, 0.0f) << writePos;
}

TEST (Scope, ARenderedSineIsDrawnAsASine)
{
    OfflineHost::Settings settings;
    settings.sampleRate = 48000.0;
    settings.blockSize = 256;
    PluginRender r (settings);
    auto editor = openEditor (r.p());
    // One plain sine, no unison, open filter, no effects.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "osc1_wave", 3.0f }, { "osc1_unison", 0.0f }, { "osc1_level", 0.8f }, { "osc2_level", 0.0f },
             { "osc3_level", 0.0f }, { "osc4_level", 0.0f }, { "sub_level", 0.0f }, { "noise_level", 0.0f },
             { "filter_cutoff", 20000.0f }, { "filter_res", 0.0f }, { "filter_env_semis", 0.0f },
             { "filter_env_amount", 0.0f }, { "lfo_depth", 0.0f }, { "lfo2_depth", 0.0f }, { "fx_wet", 0.0f },
             { "amp_attack", 0.001f }, { "amp_sustain", 1.0f }, { "mod1_src", 0.0f }, { "mod2_src", 0.0f } })
        r.setParam (id, value);

    r.render ({ Note { 0.0, 2.0, 69, 100 } }, 0.5);  // 440 Hz
    EditorProbe::tick (*editor);
    const auto& ring = EditorProbe::scopeRing (*editor);
    const auto trace = LiveGraphMath::scopeTrace (ring.data(), EditorProbe::scopeWritePos (*editor));
    EXPECT_GT (sineLikeness (trace, 48000.0 / 440.0), 0.97);
    float peak = 0.0f;
    for (float v : trace)
        peak = std::max (peak, std::abs (v));
    // Scaled up to 90 % of the half height, by at most 6 times.
    EXPECT_NEAR (peak, std::min (0.9f, 6.0f * EditorProbe::outputLevel (*editor)), 0.05f);
    EXPECT_GT (EditorProbe::outputLevel (*editor), 0.01f);
}

TEST (FilterGraph, PeakFollowsCutoffAndResonance)
{
    LiveGraphMath::FilterView view;
    view.cutoff = 1000.0f;
    view.resonance = 0.8f;
    const auto at1k = peakOf (view);
    EXPECT_NEAR (at1k.frequency / 1000.0f, 1.0f, 0.05f);
    view.cutoff = 4000.0f;
    const auto at4k = peakOf (view);
    EXPECT_NEAR (at4k.frequency / 4000.0f, 1.0f, 0.05f);
    view.resonance = 0.2f;
    EXPECT_LT (peakOf (view).magnitude, at4k.magnitude * 0.5f);

    // Band-pass peaks at the cutoff at 0 dB, three tenths of the height below the top.
    view.mode = 1;
    EXPECT_NEAR (LiveGraphMath::levelPosition (view.magnitude (4000.0f, 4000.0f)), 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ (LiveGraphMath::frequencyPosition (20.0f), 0.0f);
    EXPECT_FLOAT_EQ (LiveGraphMath::frequencyPosition (20000.0f), 1.0f);
}

TEST (LiveGraphs, StayFiniteAtEveryParameterExtreme)
{
    auto p = makeProcessor();
    auto editor = openEditor (*p);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    for (const float end : { 0.0f, 1.0f })
    {
        for (auto* param : p->getParameters())
            param->setValueNotifyingHost (end);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
    // The arithmetic itself at the edges of its inputs.
    for (const float cutoff : { 0.0f, 20.0f, 20000.0f })
        for (const float f : { 0.0f, 20.0f, 20000.0f, 1.0e9f })
            for (int mode = 0; mode < 3; ++mode)
            {
                LiveGraphMath::FilterView view;
                view.cutoff = cutoff;
                view.resonance = 1.0f;
                view.mode = mode;
                view.ladder = true;
                view.highPass = 5000.0f;
                const float y = LiveGraphMath::levelPosition (view.magnitude (f, cutoff));
                EXPECT_TRUE (std::isfinite (y)) << cutoff << " " << f << " " << mode;
            }
    for (int shape = -1; shape < 7; ++shape)
        for (float t = 0.0f; t <= 2.0f; t += 0.01f)
        {
            EXPECT_TRUE (std::isfinite (LiveGraphMath::lfoValue (shape, t)));
            EXPECT_TRUE (std::isfinite (LiveGraphMath::waveValue (shape, t, 1.06f)));
        }
    const auto e = LiveGraphMath::envelopeShape (0.0f, 0.0f, 0.0f, 0.0f, { 0.0f, 0.0f, 100.0f, 50.0f });
    EXPECT_NEAR (e.xA - e.x0, 0.27f * 100.0f * 0.02f, 1e-4f);
    EXPECT_NEAR (e.xS - e.xD, 18.0f, 1e-4f);
    std::array<float, LiveGraphMath::scopeRingSize> wild {};
    wild[3] = std::numeric_limits<float>::infinity();
    wild[5] = std::numeric_limits<float>::quiet_NaN();
    for (float v : LiveGraphMath::scopeTrace (wild.data(), 0))
        EXPECT_TRUE (std::isfinite (v));
}
