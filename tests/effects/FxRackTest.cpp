#include "RackRig.h"
#include "common/AudioMeasure.h"

#include <gtest/gtest.h>

using rackrig::Rig;

namespace
{
// Some effect that makes the rack's effect signal differ from its dry signal.
FxRack::Snapshot withEcho (bool clean, float wet)
{
    auto s = rackrig::transparent();
    s.delayMix = 0.6f;
    s.delayTime = 0.0f;
    s.delayFeedback = 0.3f;
    s.chorusMix = 0.4f;
    s.clean = clean;
    s.wet = wet;
    return s;
}

juce::AudioBuffer<float> renderWith (const FxRack::Snapshot& s, const juce::AudioBuffer<float>& input)
{
    Rig rig (s);
    juce::AudioBuffer<float> b (input);
    rig.render (b, 480);
    return b;
}
} // namespace

// The dry/wet laws, measured from renders alone: at wet 0 the rack gives the dry signal, at wet 1 the
// effects plus 0.45 of the dry (coloured) or the effects alone (clean); in between the blend is
// fx * wet + dry * (1 - 0.55 * wet) coloured and fx * wet + dry * (1 - wet) clean.
TEST (FxRack, DryWetLawsOfBothPaths)
{
    const auto input = rackrig::noise (2, 9600, 0.4f);
    for (bool clean : { false, true })
    {
        SCOPED_TRACE (clean ? "clean law" : "coloured law");
        const auto dry = renderWith (withEcho (clean, 0.0f), input);
        const auto full = renderWith (withEcho (clean, 1.0f), input);

        for (float wet : { 0.25f, 0.7f })
        {
            SCOPED_TRACE (wet);
            const auto out = renderWith (withEcho (clean, wet), input);
            double worst = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    const double d = dry.getSample (c, i);
                    const double fx = clean ? full.getSample (c, i) : full.getSample (c, i) - 0.45 * d;
                    const double want = clean ? fx * wet + d * (1.0 - wet) : fx * wet + d * (1.0 - 0.55 * wet);
                    worst = std::max (worst, std::abs (want - out.getSample (c, i)));
                }
            EXPECT_LT (worst, 1e-5);
        }

        // The wet-0 render is the input itself (the transparent colour settings leave it alone).
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (dry.getSample (0, i), input.getSample (0, i), 1e-6f);
    }
}

// The mix stage on its own: a change of the clean switch moves the dry gain linearly over 20 ms, with
// its per-sample steps continuing across sub-blocks.
TEST (FxRack, CleanLawRampLasts20Milliseconds)
{
    auto s = rackrig::transparent();
    s.clean = false;
    s.wet = 0.8f;
    Rig rig (s);
    FxRack& rack = *rig.rack;

    rack.snapshot.clean = true;
    const int n = 400;
    juce::AudioBuffer<float> fx (2, n);
    int done = 0;
    for (int block = 0; block < 4; ++block)
    {
        fx.clear();
        rack.dryBuffer.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                rack.dryBuffer.setSample (c, i, 1.0f); // dry = 1, fx = 0: the output is the dry gain
        rack.mixStage (fx, 2, n);
        for (int i = 0; i < n; ++i)
        {
            const float r = std::min ((float) (done + i + 1) / 960.0f, 1.0f);
            const float want = (1.0f - 0.55f * 0.8f) - 0.45f * 0.8f * r;
            ASSERT_NEAR (fx.getSample (0, i), want, 2e-5f) << "sample " << done + i;
        }
        done += n;
        EXPECT_NEAR (rack.cleanMix, std::min (done / 960.0f, 1.0f), 1e-5f);
    }
    EXPECT_EQ (rack.cleanMix, 1.0f);
}

TEST (FxRack, CleanSwitchRightAfterPreparationOrResetSnaps)
{
    auto s = rackrig::transparent();
    s.clean = false;
    Rig rig (s);
    FxRack& rack = *rig.rack;

    rack.snapshot.clean = true;
    rack.updateParameters();
    EXPECT_EQ (rack.cleanMix, 0.0f) << "an ordinary update ramps";

    juce::AudioBuffer<float> b (2, 512);
    b.clear();
    rack.process (b, nullptr);
    EXPECT_NEAR (rack.cleanMix, 512.0f / 960.0f, 1e-5f);

    rack.snapshot.clean = false;
    rack.reset();
    EXPECT_EQ (rack.cleanMix, 0.0f);
    rack.snapshot.clean = true;
    rack.updateParameters();
    EXPECT_EQ (rack.cleanMix, 1.0f) << "the first update after a reset jumps";
}

// Switching the clean law while a tone plays shows no click.
TEST (FxRack, CleanSwitchIsClickFree)
{
    auto s = withEcho (false, 0.7f);
    Rig rig (s);
    auto b = rackrig::sine (2, 9600, 220.0, 48000.0, 0.5f);
    rig.render (b, 256, [&] (int start) { rig.rack->snapshot.clean = start >= 4096; });
    ASSERT_TRUE (measure::allFinite (b));
    const double before = measure::maxStep (b.getReadPointer (0), 4000);
    const double during = measure::maxStep (b.getReadPointer (0) + 4000, 1200);
    EXPECT_LT (during, 1.3 * before);
}

// Width under the clean law: 0 folds to mono, 0.625 leaves the image, 1 raises the side signal by 1.6.
TEST (FxRack, WidthScalesTheSideSignal)
{
    const auto input = rackrig::noise (2, 4800, 0.4f, 3);
    auto sideRatio = [] (const juce::AudioBuffer<float>& b) {
        double mid = 0.0, side = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double l = b.getSample (0, i), r = b.getSample (1, i);
            mid += (l + r) * (l + r);
            side += (l - r) * (l - r);
        }
        return std::sqrt (side / mid);
    };
    const double original = sideRatio (input);

    for (float width : { 0.0f, 0.3f, 0.625f, 1.0f })
    {
        auto s = rackrig::transparent();
        s.width = width;
        const auto out = renderWith (s, input);
        EXPECT_NEAR (sideRatio (out), original * 1.6 * width, 1e-3) << "width " << width;
    }
}

// Large blocks are cut into sub-blocks of maxSub samples; the result is the same as for small blocks.
TEST (FxRack, SubBlocksAreSeamless)
{
    EXPECT_EQ (Rig (rackrig::transparent(), 48000.0, 512).rack->maxSub, 4096);
    EXPECT_EQ (Rig (rackrig::transparent(), 48000.0, 3000).rack->maxSub, 6000);
    EXPECT_EQ (Rig (rackrig::transparent(), 48000.0, 8192).rack->maxSub, 8192);
    EXPECT_EQ (Rig (rackrig::transparent(), 48000.0, 20000).rack->maxSub, 8192);

    const auto input = rackrig::noise (2, 10000, 0.5f, 5);
    auto s = withEcho (false, 0.6f);
    s.width = 0.9f;

    Rig whole (s);
    juce::AudioBuffer<float> a (input);
    whole.rack->process (a, nullptr);

    Rig pieces (s);
    juce::AudioBuffer<float> b (input);
    for (int start = 0; start < 10000; start += 1000)
    {
        juce::AudioBuffer<float> view (b.getArrayOfWritePointers(), 2, start, 1000);
        pieces.rack->process (view, nullptr);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 10000; ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 1e-6f) << c << ":" << i;
}

// During a quality fade the side buffer (the new quality's render) is cut at the same offsets as the
// main buffer; a side buffer shorter than the block is ignored. At 192 kHz the 30 ms fade (5760
// samples) spans more than one sub-block of a 10000-sample block.
TEST (FxRack, SideBufferFollowsTheSubBlocks)
{
    auto s = withEcho (false, 0.6f);
    s.drive = 0.5f;
    const auto mainIn = rackrig::noise (2, 10000, 0.5f, 15);
    const auto sideIn = rackrig::sine (2, 10000, 300.0, 48000.0, 0.5f);

    auto runFade = [&] (int block, const juce::AudioBuffer<float>* side) {
        Rig rig (s, 192000.0, 512, 0);
        rig.rack->setQuality (1, false);
        juce::AudioBuffer<float> out (mainIn);
        for (int start = 0; start < 10000; start += block)
        {
            const int n = std::min (block, 10000 - start);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
            if (side != nullptr && side->getNumSamples() >= 10000)
            {
                juce::AudioBuffer<float> sideView (const_cast<float* const*> (side->getArrayOfReadPointers()), 2, start, n);
                rig.rack->process (view, &sideView);
            }
            else
            {
                rig.rack->process (view, side);
            }
        }
        return out;
    };

    const auto whole = runFade (10000, &sideIn);
    const auto pieces = runFade (1000, &sideIn);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5760; ++i)
            ASSERT_NEAR (whole.getSample (c, i), pieces.getSample (c, i), 1e-6f) << c << ":" << i;

    // The new quality's render is heard once the fade is over.
    const auto withoutSide = runFade (10000, nullptr);
    double diff = 0.0;
    for (int i = 5000; i < 5760; ++i)
        diff = std::max (diff, (double) std::abs (whole.getSample (0, i) - withoutSide.getSample (0, i)));
    EXPECT_GT (diff, 0.1);

    juce::AudioBuffer<float> shortSide (2, 9999);
    shortSide.clear();
    const auto ignored = runFade (10000, &shortSide);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (ignored.getSample (0, i), withoutSide.getSample (0, i)) << i;
}

// In STANDARD and STUDIO the dry signal the final mix uses is delayed like the coloured one: a click
// comes out at the colour paths' latency even with the effects fully dry.
TEST (FxRack, OversampledDryIsLatencyAligned)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int quality : { 1, 2 })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, quality " + std::to_string (quality));
            auto s = rackrig::transparent();
            s.clean = false;
            s.wet = 0.0f;
            Rig rig (s, rate, 512, quality);
            const int latency = rig.rack->latencySamples();
            EXPECT_EQ (latency, rate == 48000.0 ? 6 : 7);

            auto b = rackrig::click (2, 512, 0.5f);
            rig.render (b, 512);
            // The click's peak sits on the latency or just after it (the latency is the aligned
            // group delay at low frequencies; the halfband stages' response peaks a little later).
            const auto peaks = rackrig::peaksAbove (b.getReadPointer (0), 512, 0.1f);
            ASSERT_EQ (peaks.size(), 1u);
            EXPECT_GE (peaks[0], latency);
            EXPECT_LE (peaks[0], latency + 1);
        }
}

TEST (FxRack, MonoAndSurplusChannels)
{
    auto s = withEcho (true, 0.5f);
    s.width = 1.0f;
    Rig rig (s);

    auto mono = rackrig::noise (1, 2048, 0.5f);
    rig.render (mono, 512);
    EXPECT_TRUE (measure::allFinite (mono));

    // A third channel passes untouched; the first two are processed.
    auto three = rackrig::noise (3, 2048, 0.5f, 9);
    const juce::AudioBuffer<float> original (three);
    rig.rack->reset();
    rig.render (three, 512);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (three.getSample (2, i), original.getSample (2, i));
    EXPECT_GT (std::abs (three.getSample (0, 1500) - original.getSample (0, 1500)), 0.0f);
}

// Chorus off means off: at 0.0001 it leaves the signal and its own state alone, so switching it on
// later sounds exactly like a chorus that never ran.
TEST (FxRack, ChorusSkipsItsWorkWhenOff)
{
    auto s = rackrig::transparent();
    s.chorusMix = 0.0001f;
    Rig idle (s);
    auto in = rackrig::noise (2, 4096, 0.5f, 11);
    juce::AudioBuffer<float> b (in);
    idle.rack->chorusStage (b, 2, 4096);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (b.getSample (c, i), in.getSample (c, i));

    s.chorusMix = 0.5f;
    idle.rack->snapshot = s;
    idle.rack->updateParameters();
    Rig fresh (s);

    auto x = rackrig::noise (2, 2048, 0.5f, 12);
    juce::AudioBuffer<float> y1 (x), y2 (x);
    idle.rack->chorusStage (y1, 2, 2048);
    fresh.rack->chorusStage (y2, 2, 2048);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (y1.getSample (0, i), y2.getSample (0, i));

    // Just above the threshold it runs.
    s.chorusMix = 0.00011f;
    Rig running (s);
    juce::AudioBuffer<float> z (in);
    running.rack->chorusStage (z, 2, 4096);
    double diff = 0.0;
    for (int i = 0; i < 4096; ++i)
        diff = std::max (diff, (double) std::abs (z.getSample (0, i) - in.getSample (0, i)));
    EXPECT_GT (diff, 0.0);
}

// The chorus delays a tone by about its 8 ms centre delay without moving its pitch or losing its level.
TEST (FxRack, ChorusDelaysTheTone)
{
    auto s = rackrig::transparent();
    s.chorusMix = 1.0f;
    s.chorusDepth = 0.0f;
    s.chorusRate = 0.5f;
    Rig rig (s);
    const auto in = rackrig::sine (2, 48000, 440.0, 48000.0, 0.5f);
    juce::AudioBuffer<float> b (in);
    rig.render (b, 512);
    ASSERT_TRUE (measure::allFinite (b));
    const float* y = b.getReadPointer (0) + 8192;
    EXPECT_NEAR (measure::peakFrequency (y, 32768, 48000.0), 440.0, 2.0);
    EXPECT_NEAR (measure::rms (y, 32768), 0.5 / std::sqrt (2.0), 0.08);
    // Fully wet, the output is the delayed copy: it lines up with the input about 384 samples later.
    const auto click = rackrig::click (2, 4096);
    juce::AudioBuffer<float> pulse (click);
    Rig second (s);
    second.render (pulse, 512);
    const auto peaks = rackrig::peaksAbove (pulse.getReadPointer (0), 4096, 0.1f);
    ASSERT_FALSE (peaks.empty());
    EXPECT_NEAR (peaks.front(), 384, 30);
}

// Every effect at the ends of its controls, fed silence, noise, DC, impulses and huge values, stays
// finite and bounded.
TEST (FxRack, StaysFiniteAtEveryExtreme)
{
    struct Input
    {
        const char* name;
        std::function<float (int)> sample;
        float bound;
    };
    juce::Random r (21);
    std::vector<float> noiseValues (6000);
    for (auto& v : noiseValues)
        v = 2.0f * r.nextFloat() - 1.0f;
    const Input inputs[] = {
        { "silence", [] (int) { return 0.0f; }, 1.0f },
        { "full-scale noise", [&] (int i) { return noiseValues[(size_t) i]; }, 1.0f },
        { "DC", [] (int) { return 1.0f; }, 1.0f },
        { "impulses", [] (int i) { return i % 997 == 0 ? 1.0f : 0.0f; }, 1.0f },
        { "huge", [] (int i) { return i % 2 ? 1.0e6f : -1.0e6f; }, 1.0e6f },
    };

    for (int variant = 0; variant < 32; ++variant)
    {
        FxRack::Snapshot s;
        const bool hi = (variant & 1) != 0;
        s.chorusMix = hi ? 1.0f : 0.00011f;
        s.chorusRate = hi ? 1.0f : 0.0f;
        s.chorusDepth = (variant & 2) ? 1.0f : 0.0f;
        s.delayMix = (variant & 2) ? 1.0f : 0.00011f;
        s.delayTime = hi ? 1.0f : 0.0f;
        s.delayFeedback = (variant & 4) ? 1.0f : 0.0f;
        s.syncBeatsL = (variant & 8) ? 8.0 : (hi ? 1.0 / 6.0 : 0.0);
        s.syncBeatsR = (variant & 4) ? 8.0 : 0.0;
        s.repeatBeats = (variant & 16) ? 8.0 : 0.0;
        s.fineL = s.fineR = s.fineRepeat = hi ? 2.0f : 0.5f;
        s.centre = (variant & 16) ? 1.0f : 0.0f;
        s.pingPong = (variant & 2) != 0 && (variant & 16) == 0;
        s.bpm = (variant & 8) ? 5.0 : 999.0;
        s.width = hi ? 1.0f : 0.0f;
        s.wet = (variant & 4) ? 1.0f : 0.0f;
        s.clean = (variant & 8) != 0;
        s.drive = hi ? 1.0f : 0.0f;
        s.fold = hi ? 1.0f : 0.0f;
        s.tone = (variant & 2) ? 1.0f : 0.0f;
        s.reverbMix = hi ? 1.0f : 0.00011f;
        s.reverbType = variant % 6;
        s.reverbMod = (variant & 4) != 0;
        s.reverbSize = s.reverbDamp = (variant & 8) ? 1.0f : 0.0f;

        for (const auto& in : inputs)
        {
            SCOPED_TRACE (std::string (in.name) + " variant " + std::to_string (variant));
            Rig rig (s);
            juce::AudioBuffer<float> b (2, 6000);
            for (int i = 0; i < 6000; ++i)
            {
                b.setSample (0, i, in.sample (i));
                b.setSample (1, i, -0.5f * in.sample (i));
            }
            rig.render (b, 1000);
            ASSERT_TRUE (measure::allFinite (b));
            EXPECT_LT (measure::peak (b.getReadPointer (0), 6000), 20.0 * in.bound);
            EXPECT_LT (measure::peak (b.getReadPointer (1), 6000), 20.0 * in.bound);
        }
    }
}

// Every effect on: the tails ring on after the input stops, and a rack reset silences all of them at once.
TEST (FxRack, ResetSilencesEveryTail)
{
    for (int type : { 0, 3 })
    {
        SCOPED_TRACE (type);
        auto s = withEcho (false, 0.6f);
        s.reverbMix = 0.5f;
        s.reverbType = type;
        Rig rig (s);
        auto loud = rackrig::noise (2, 9600, 0.5f);
        rig.render (loud, 512);

        juce::AudioBuffer<float> tail (2, 4800);
        tail.clear();
        rig.render (tail, 512);
        EXPECT_GT (measure::rms (tail.getReadPointer (0), 4800), 0.01) << "the effects ring on";

        rig.rack->reset();
        tail.clear();
        rig.render (tail, 512);
        EXPECT_LT (measure::peak (tail.getReadPointer (0), 4800), 1e-7);
        EXPECT_LT (measure::peak (tail.getReadPointer (1), 4800), 1e-7);
    }
}

// Quality changes through the rack: a 30 ms fade, then a queued quality starts its own fade; a reset
// ends a running fade at the queued quality; a change with a loaded state switches at once.
TEST (FxRack, QualityFadeEndsAndStartsTheQueuedOne)
{
    Rig rig (rackrig::transparent());
    FxRack& rack = *rig.rack;
    juce::AudioBuffer<float> b (2, 480);
    b.clear();

    const ColourStage& colour = rack.colour;
    rack.setQuality (1, false);
    EXPECT_TRUE (rack.oversampledQuality);
    EXPECT_EQ (colour.qualityFadeLength, 1440);
    EXPECT_EQ (colour.previousQuality, 0);
    EXPECT_EQ (colour.rackQuality, 1);
    EXPECT_EQ (colour.qualityFadeCount, 1);
    rack.setQuality (2, false); // waits for the running fade
    EXPECT_EQ (colour.rackQuality, 1);

    rack.process (b, nullptr);
    rack.process (b, nullptr);
    EXPECT_TRUE (rack.qualityFadeRunning());
    rack.process (b, nullptr);
    EXPECT_EQ (colour.previousQuality, 1);
    EXPECT_EQ (colour.rackQuality, 2);
    EXPECT_EQ (colour.qualityFadePos, 0);
    EXPECT_EQ (colour.qualityFadeLength, 1440);
    EXPECT_EQ (colour.qualityFadeCount, 2);
    EXPECT_EQ (colour.pendingQuality, -1);

    rack.setQuality (0, false);
    rack.reset();
    EXPECT_FALSE (rack.qualityFadeRunning());
    EXPECT_EQ (colour.rackQuality, 0);
    EXPECT_EQ (colour.previousQuality, 0);
    EXPECT_EQ (colour.pendingQuality, -1);

    // Right after a state load the quality switches without a fade.
    rack.setQuality (2, true);
    EXPECT_FALSE (rack.qualityFadeRunning());
    EXPECT_EQ (colour.rackQuality, 2);
    EXPECT_EQ (colour.qualityFadeCount, 2);
}
