// The rack's colour stage: host-rate and oversampled colour paths, the clean path, the dry
// signal it hands the rack, and the 30 ms cross-fade between qualities.
#include "common/AudioMeasure.h"
#include "effects/ColourStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int ECO = 0, STANDARD = 1, STUDIO = 2;

// Drives a ColourStage the way the rack does: sub-blocks, the clean mix ramp advanced after
// each one, the fade finished after each one.
struct Rig
{
    ColourStage stage;
    ColourStage::Settings settings;
    double rate = 48000.0;
    float cleanMix = 0.0f, cleanStep = 0.0f;
    std::vector<float> out[2], dry[2];

    Rig (double r, int quality, ColourStage::Settings s = {}) : settings (s), rate (r)
    {
        stage.prepare (rate, 4096, quality);
        cleanStep = (float) (1.0 / (0.02 * rate));
        cleanMix = settings.clean ? 1.0f : 0.0f;
        stage.updateTone (settings.tone);
    }

    void setQuality (int q) // as the processor does at a quality change
    {
        stage.updateTone (settings.tone);
        stage.requestQuality (q);
    }

    // Processes a stereo signal (the same on both channels unless right is given) in sub-blocks
    // of `block` samples; appends to out and dry.
    void run (const std::vector<float>& left, int block, const std::vector<float>* sideSignal = nullptr,
              const std::vector<float>* right = nullptr)
    {
        std::vector<float> l (left), r (right != nullptr ? *right : left);
        std::vector<float> d0 ((size_t) block), d1 ((size_t) block);
        for (size_t pos = 0; pos < l.size(); pos += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, l.size() - pos);
            float* io[2] { l.data() + pos, r.data() + pos };
            float* dryPtr[2] { d0.data(), d1.data() };
            const float* side[2] {};
            if (sideSignal != nullptr)
                side[0] = side[1] = sideSignal->data() + pos;
            stage.process (io, 2, n, sideSignal != nullptr ? side : nullptr, 2, n, dryPtr, false, settings, cleanMix,
                           cleanStep);
            const float target = settings.clean ? 1.0f : 0.0f;
            if (cleanMix != target)
                cleanMix = target > cleanMix ? std::min (cleanMix + n * cleanStep, target)
                                             : std::max (cleanMix - n * cleanStep, target);
            stage.finishSubBlock (n);
            out[0].insert (out[0].end(), io[0], io[0] + n);
            out[1].insert (out[1].end(), io[1], io[1] + n);
            dry[0].insert (dry[0].end(), d0.begin(), d0.begin() + n);
            dry[1].insert (dry[1].end(), d1.begin(), d1.begin() + n);
        }
    }
};

std::vector<float> sine (double freq, double rate, int n, float amp, int start = 0)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * (i + start) / rate);
    return x;
}

ColourStage::Settings neutralClean()
{
    ColourStage::Settings s;
    s.drive = 0.0f;
    s.fold = 0.0f;
    s.tone = 1.0f;
    s.clean = true;
    return s;
}
} // namespace

//==============================================================================
// With the clean path on and nothing engaged, ECO passes the input untouched and the oversampled
// qualities pass it delayed by the reported latency, equal to the dry signal they hand the rack.
TEST (ColourStage, NeutralCleanPathIsTransparentAndAlignedWithDry)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int q : { ECO, STANDARD, STUDIO })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, quality " + juce::String (q));
            Rig rig (rate, q, neutralClean());
            const auto in = sine (330.0, rate, 3000, 0.7f);
            rig.run (in, 333);
            const int lat = q == ECO ? 0 : rig.stage.getLatency();
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ (rig.out[0][i], rig.dry[0][i]) << i;
            if (q == ECO)
            {
                EXPECT_EQ (rig.out[0], in);
            }
            else
            {
                // Band-limited and delayed by the whole-sample latency: within the pad's fraction.
                double err = 0.0;
                for (size_t i = 500; i < in.size(); ++i)
                    err = std::max (err, (double) std::abs (rig.out[0][i] - in[i - (size_t) lat]));
                EXPECT_LT (err, 0.7 * 2.0 * juce::MathConstants<double>::pi * 330.0 / rate * 0.6);
            }
        }
    }
}

// In the oversampled qualities the coloured output and the dry copy stay aligned, and both lag
// the input by the reported latency, so the rack's dry/wet mix never combs.
TEST (ColourStage, ColouredOutputAndDryShareTheLatency)
{
    std::mt19937 rng (7);
    std::normal_distribution<float> noise (0.0f, 0.15f);
    // Noise with its energy below a few kHz, where the body of a sound is.
    std::vector<float> in (8192);
    const float a = std::exp (-2.0f * juce::MathConstants<float>::pi * 2000.0f / 48000.0f);
    float z1 = 0.0f, z2 = 0.0f;
    for (auto& v : in)
    {
        z1 = a * z1 + (1.0f - a) * noise (rng);
        z2 = a * z2 + (1.0f - a) * z1;
        v = 4.0f * z2;
    }
    for (int q : { STANDARD, STUDIO })
    {
        SCOPED_TRACE (q);
        ColourStage::Settings s;
        s.drive = 0.0f;
        s.tone = 1.0f;
        Rig rig (48000.0, q, s);
        rig.run (in, 512);
        EXPECT_EQ (measure::bestLag (in.data(), rig.dry[0].data(), 8000, 32), rig.stage.getLatency());
        EXPECT_EQ (measure::bestLag (rig.dry[0].data(), rig.out[0].data(), 8000, 32), 0);
    }
}

//==============================================================================
// Switching the clean path moves between the laws over 20 ms as one ramp across sub-blocks of
// any size: no step beyond the signal's own, and the clean result at the end.
TEST (ColourStage, CleanSwitchRampsWithoutAStep)
{
    for (int q : { ECO, STANDARD })
    {
        SCOPED_TRACE (q);
        ColourStage::Settings s;
        s.drive = 1.0f;
        s.fold = 0.6f;
        s.tone = 0.3f;
        Rig rig (48000.0, q, s);
        const auto in = sine (180.0, 48000.0, 4800, 0.6f);
        rig.run (in, 100);
        rig.settings.clean = true;
        const auto more = sine (180.0, 48000.0, 4800, 0.6f, 4800);
        rig.run (more, 100);

        const double ownStep = std::max (measure::maxStep (rig.out[0].data() + 2000, 2800),
                                         measure::maxStep (rig.out[0].data() + 7000, 2600));
        EXPECT_LT (measure::maxStep (rig.out[0].data() + 4700, 1200), 1.5 * ownStep);
        EXPECT_EQ (rig.cleanMix, 1.0f);

        // After the ramp the output is what the clean path gives when it was on all along.
        ColourStage::Settings cleanAllAlong = s;
        cleanAllAlong.clean = true;
        Rig reference (48000.0, q, cleanAllAlong);
        reference.run (in, 100);
        reference.run (more, 100);
        for (size_t i = 8000; i < 9600; ++i)
            ASSERT_NEAR (rig.out[0][i], reference.out[0][i], 1e-4f) << i;
    }
}

//==============================================================================
// A split fade (old quality's render in the main buffer, new one's in the side buffer) follows a
// raised-cosine over lround(0.03 × rate) samples: 1323 at 44.1 kHz, 1440 at 48 kHz.
TEST (ColourStageFade, LastsThirtyMillisecondsAsARaisedCosineWithoutAStep)
{
    for (auto [rate, length] : { std::pair { 44100.0, 1323 }, std::pair { 48000.0, 1440 } })
    {
        SCOPED_TRACE (rate);
        Rig rig (rate, ECO, neutralClean());
        const std::vector<float> silence (4096, 0.0f), level (4096, 0.5f);
        rig.run (silence, 256);
        rig.setQuality (STANDARD);
        EXPECT_TRUE (rig.stage.isFading());
        EXPECT_EQ (rig.stage.qualityFadeLength, length);
        // As the processor renders: the new quality in the side buffer while the fade runs, then
        // in the main buffer.
        const std::vector<float> silentBlock (256, 0.0f), levelBlock (256, 0.5f);
        for (int pos = 0; pos < 4096; pos += 256)
        {
            if (rig.stage.isFading())
                rig.run (silentBlock, 256, &levelBlock);
            else
                rig.run (levelBlock, 256);
        }
        EXPECT_FALSE (rig.stage.isFading());
        EXPECT_EQ (rig.stage.qualityFadeCount, 1);

        const float* y = rig.out[0].data() + 4096;
        for (int t = 40; t < length; t += 7)
        {
            const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (t + 1) / (length + 1));
            ASSERT_NEAR (y[t], 0.5 * w, 2e-4) << t;
        }
        EXPECT_LT (y[length - 200], 0.4999f);
        EXPECT_NEAR (y[length - 1], 0.5f, 1e-4f);
        EXPECT_NEAR (y[length + 500], 0.5f, 1e-4f);
        EXPECT_LT (measure::maxStep (y, 4096), 0.5 * 0.5 * juce::MathConstants<double>::pi / (length + 1) * 1.05);
    }
}

// A fade mixes both qualities' colour paths: on the same input without a side buffer, or on the
// two renders with one (here the same notes in both). Going ECO → STANDARD → STUDIO → ECO while
// a driven tone plays gives no click, also where the tone filters change form (away from 48 kHz).
TEST (ColourStageFade, FadesBetweenAllQualitiesHaveNoClick)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (bool split : { false, true })
        {
            SCOPED_TRACE (juce::String (rate) + (split ? " split" : " chunked"));
            ColourStage::Settings s;
            s.drive = 0.5f;
            s.fold = 0.2f;
            s.tone = 0.6f;
            Rig rig (rate, ECO, s);
            const int seg = (int) (0.1 * rate);
            int start = 0;
            rig.run (sine (220.0, rate, seg, 0.5f), 480);
            for (int q : { STANDARD, STUDIO, ECO })
            {
                start += seg;
                rig.setQuality (q);
                const auto x = sine (220.0, rate, seg, 0.5f, start);
                rig.run (x, 480, split ? &x : nullptr);
                EXPECT_FALSE (rig.stage.isFading());
                EXPECT_EQ (rig.stage.splitFadeUsed, false);
            }
            const double ownStep = measure::maxStep (rig.out[0].data() + seg / 2, seg / 2);
            EXPECT_LT (measure::maxStep (rig.out[0].data() + seg / 2, (int) rig.out[0].size() - seg / 2),
                       1.3 * ownStep);
            EXPECT_EQ (rig.stage.qualityFadeCount, 3);
        }
    }
}

// Requests during a fade wait for its end (only the latest counts; its own target cancels),
// a state load switches at once, and a reset ends a fade at the queued quality.
TEST (ColourStageFade, QueuedRequestsStateLoadsAndResets)
{
    Rig rig (48000.0, ECO);
    auto& st = rig.stage;
    const std::vector<float> block (1000, 0.1f);

    rig.setQuality (STANDARD);
    rig.run (block, 500);
    rig.setQuality (STUDIO);
    rig.setQuality (ECO); // latest request wins
    EXPECT_EQ (st.pendingQuality, ECO);
    rig.setQuality (STANDARD); // the running fade's own target cancels the queue
    EXPECT_EQ (st.pendingQuality, -1);
    rig.setQuality (STUDIO);
    rig.run (block, 500); // 1500 samples: the fade ends, the queued one starts
    EXPECT_EQ (st.qualityFadeCount, 2);
    EXPECT_EQ (st.previousQuality, STANDARD);
    EXPECT_EQ (st.rackQuality, STUDIO);
    EXPECT_EQ (st.qualityFadePos, 500); // the second fade began at the sub-block that ended the first

    rig.setQuality (ECO);
    st.reset();
    EXPECT_FALSE (st.isFading());
    EXPECT_EQ (st.rackQuality, ECO);
    EXPECT_EQ (st.previousQuality, ECO);

    st.switchQualityNow (STUDIO);
    EXPECT_FALSE (st.isFading());
    EXPECT_EQ (st.rackQuality, STUDIO);
    EXPECT_EQ (st.qualityFadeCount, 2);
}

//==============================================================================
// Every setting at its extremes, in every quality and during fades, with silence, DC, full-scale
// noise and huge values: the output stays finite and within the input's reach.
TEST (ColourStage, StaysFiniteAndBoundedForAllExtremes)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> full (-1.0f, 1.0f);
    const int n = 2048;
    std::vector<std::pair<const char*, std::vector<float>>> inputs;
    inputs.push_back ({ "silence", std::vector<float> (n, 0.0f) });
    inputs.push_back ({ "dc", std::vector<float> (n, 1.0f) });
    inputs.push_back ({ "negative dc", std::vector<float> (n, -1.0f) });
    std::vector<float> noise (n);
    for (auto& v : noise)
        v = full (rng);
    inputs.push_back ({ "noise", noise });
    std::vector<float> huge (n);
    for (int i = 0; i < n; ++i)
        huge[(size_t) i] = (i % 3 == 0 ? 1e20f : -3e19f) * (i % 7 == 0 ? 1.0f : 0.5f);
    inputs.push_back ({ "huge", huge });

    for (double rate : { 44100.0, 192000.0 })
        for (int q : { ECO, STANDARD, STUDIO })
            for (float drive : { 0.0f, 1.0f })
                for (float fold : { 0.0f, 1.0f })
                    for (float tone : { 0.0f, 1.0f })
                        for (int cleanCase : { 0, 1, 2 }) // off, on, switching
                            for (const auto& [name, signal] : inputs)
                            {
                                SCOPED_TRACE (juce::String (rate) + " q" + juce::String (q) + " drive "
                                              + juce::String (drive) + " fold " + juce::String (fold) + " tone "
                                              + juce::String (tone) + " clean " + juce::String (cleanCase) + " "
                                              + name);
                                ColourStage::Settings s;
                                s.drive = drive;
                                s.fold = fold;
                                s.tone = tone;
                                s.clean = cleanCase == 1;
                                Rig rig (rate, q, s);
                                rig.run (signal, 512);
                                if (cleanCase == 2)
                                    rig.settings.clean = true;
                                rig.setQuality ((q + 1) % 3); // and a fade on top
                                rig.run (signal, 301);

                                const double inPeak = measure::peak (signal.data(), n);
                                for (int ch = 0; ch < 2; ++ch)
                                {
                                    const auto& y = rig.out[(size_t) ch];
                                    const auto& d = rig.dry[(size_t) ch];
                                    ASSERT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); }));
                                    ASSERT_TRUE (std::all_of (d.begin(), d.end(), [] (float v) { return std::isfinite (v); }));
                                    ASSERT_LE (measure::peak (y.data(), (int) y.size()), 4.0 * std::max (1.0, inPeak));
                                    ASSERT_LE (measure::peak (d.data(), (int) d.size()), 4.0 * std::max (1.0, inPeak));
                                    if (inPeak == 0.0)
                                    {
                                        ASSERT_EQ (measure::peak (y.data(), (int) y.size()), 0.0);
                                    }
                                }
                            }
}
