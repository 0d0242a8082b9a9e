// STANDARD and STUDIO rendered by the voices alone: the path's delay against the reported latency,
// the sound matched to the 48 kHz reference at other host rates, aliasing against ECO, noise on
// the reference grid, the double-rate Fold stream, and the filter hand-over between the two
// oversampled paths.
#include "common/AudioMeasure.h"
#include "common/TestBuffers.h"
#include "VoiceRig.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
constexpr double twoPi = 6.283185307179586;

double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// Complex amplitude of the component at f (Hann window, evaluated at exactly f, so no bin scalloping).
std::complex<double> toneAt (const float* x, int n, double f, double rate)
{
    std::complex<double> acc;
    const std::complex<double> rot = std::polar (1.0, -twoPi * f / rate);
    std::complex<double> phasor (1.0, 0.0);
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (i + 0.5) / n);
        acc += w * (double) x[i] * phasor;
        phasor *= rot;
    }
    return acc * (4.0 / n);
}

double dbOf (std::complex<double> c)
{
    return 20.0 * std::log10 (std::abs (c) + 1e-30);
}

const char* qualityName (Corvelle::Quality q)
{
    return q == Corvelle::Quality::ECO ? "ECO" : q == Corvelle::Quality::STANDARD ? "STANDARD" : "STUDIO";
}

// One note held from sample 0, rendered for numSamples with the rig's settings as set up by setUp.
juce::AudioBuffer<float> holdNote (double rate, Corvelle::Quality q, int note, int numSamples,
                                   const std::function<void (VoiceSettings&)>& setUp, int* latency = nullptr)
{
    VoiceRig rig (rate, q);
    if (latency != nullptr)
        *latency = rig.voice (0).commonLatency();
    setUp (rig.s);
    juce::MidiBuffer midi;
    addNote (midi, note, 0);
    return rig.render (numSamples, midi);
}

// Levels in dB of harmonics 1..count of f0 between from and from + n.
std::vector<double> harmonicLevels (const juce::AudioBuffer<float>& b, int from, int n, double f0, double rate, int count)
{
    std::vector<double> levels;
    for (int h = 1; h <= count; ++h)
        levels.push_back (dbOf (toneAt (b.getReadPointer (0) + from, n, f0 * h, rate)));
    return levels;
}
} // namespace

//==================================================================================================
TEST (OversampledPath, DelayEqualsTheCommonLatency)
{
    // A 1 kHz sine through a high-pass at 20 Hz (transparent at 1 kHz in every path), against ECO,
    // which has no delay: the phase difference is the oversampled path's delay.
    const int note = 84;
    const auto setUp = [] (VoiceSettings& s)
    {
        s.wave[0] = 3; // Sine
        s.level[0] = 0.3f;
        s.filterType = 1;
        s.filterMode = 2;
        s.cutoff = 20.0f;
        s.res = 0.7f;
    };

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // Measured early in the note, before the float phase accumulators of the two paths drift apart.
        const int from = (int) (rate * 0.02), n = (int) (rate * 0.1);
        const auto eco = holdNote (rate, Corvelle::Quality::ECO, note, from + n, setUp);
        const auto ecoTone = toneAt (eco.getReadPointer (0) + from, n, noteHz (note), rate);

        for (auto q : { Corvelle::Quality::STANDARD, Corvelle::Quality::STUDIO })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz " + qualityName (q));
            int latency = 0;
            const auto out = holdNote (rate, q, note, from + n, setUp, &latency);
            const auto tone = toneAt (out.getReadPointer (0) + from, n, noteHz (note), rate);
            const double delay = std::arg (ecoTone / tone) / (twoPi * noteHz (note)) * rate;
            EXPECT_NEAR (delay, latency, 0.2);
            EXPECT_NEAR (dbOf (tone), dbOf (ecoTone), 0.1);
        }
    }
}

TEST (OversampledPath, SoundsAsAt48kHzAtOtherHostRates)
{
    // Saw through a resonant filter at 2 kHz: the first 20 harmonics as the 48 kHz render has them.
    const int note = 57;
    for (int type : { 0, 1 })
        for (auto q : { Corvelle::Quality::STANDARD, Corvelle::Quality::STUDIO })
        {
            const auto setUp = [type] (VoiceSettings& s)
            {
                s.cutoff = 2000.0f;
                s.res = 0.6f;
                s.filterType = type;
            };
            const auto levelsAt = [&] (double rate)
            {
                const int from = (int) (rate * 0.2), n = (int) (rate * 0.5);
                return harmonicLevels (holdNote (rate, q, note, from + n, setUp), from, n, noteHz (note), rate, 20);
            };

            const auto reference = levelsAt (48000.0);
            for (double rate : { 44100.0, 96000.0 })
            {
                const auto levels = levelsAt (rate);
                for (int h = 0; h < 20; ++h)
                    EXPECT_NEAR (levels[(size_t) h], reference[(size_t) h], 0.5)
                        << (type == 1 ? "ladder " : "state-variable ") << qualityName (q) << " at " << rate
                        << " Hz, harmonic " << h + 1;
            }
        }
}

TEST (OversampledPath, AliasingFallsFromEcoToStandardToStudio)
{
    // A saw at about 5 kHz: everything that is not a harmonic is aliasing. Its strongest component
    // in the audible band, relative to the fundamental.
    const int note = 99;
    const int order = 15;
    for (double rate : { 44100.0, 48000.0 })
    {
        double worst[3] {};
        for (int q = 0; q < 3; ++q)
        {
            const int from = (int) (rate * 0.1);
            const auto out = holdNote (rate, (Corvelle::Quality) q, note, from + (1 << order), [] (VoiceSettings&) {});
            const auto spectrum = measure::magnitudeSpectrum (out.getReadPointer (0) + from, 1 << order, order);
            const double binHz = rate / (1 << order);
            const double f0 = noteHz (note);
            const double fundamental = measure::levelAt (spectrum, f0, rate, order);

            double strongest = -300.0;
            for (size_t b = 1; b < spectrum.size(); ++b)
            {
                const double f = (double) b * binHz;
                const double fromHarmonic = std::abs (f / f0 - std::round (f / f0)) * f0 / binHz;
                if (f >= 20.0 && f <= 20000.0 && fromHarmonic > 40.0)
                    strongest = std::max (strongest, measure::toDb (spectrum[b]));
            }
            worst[q] = strongest - fundamental;
        }
        SCOPED_TRACE (rate);
        EXPECT_LT (worst[1], worst[0] - 30.0) << "ECO " << worst[0] << " dB, STANDARD " << worst[1] << " dB";
        EXPECT_LT (worst[2], worst[1] - 10.0) << "STANDARD " << worst[1] << " dB, STUDIO " << worst[2] << " dB";
    }
}

TEST (OversampledPath, NoiseKeepsTheReferenceLevelAndBand)
{
    // Off 48 kHz the noise is drawn on the 48 kHz grid and resampled: the same level at any rate, and
    // nothing above the reference band.
    const auto setUp = [] (VoiceSettings& s)
    {
        s.level[0] = 0.0f;
        s.noiseLevel = 0.05f; // small enough for the drive to stay linear
    };
    const auto noise = [&] (double rate, int order)
    {
        const int from = (int) (rate * 0.1);
        const auto out = holdNote (rate, Corvelle::Quality::STANDARD, 60, from + (1 << order), setUp);
        EXPECT_TRUE (measure::allFinite (out));
        return std::vector<float> (out.getReadPointer (0) + from, out.getReadPointer (0) + from + (1 << order));
    };

    const auto reference = noise (48000.0, 15);
    const double referenceDb = measure::toDb (measure::rms (reference.data(), (int) reference.size()));
    for (double rate : { 44100.0, 96000.0 })
    {
        const int order = rate > 50000.0 ? 16 : 15;
        const auto x = noise (rate, order);
        EXPECT_NEAR (measure::toDb (measure::rms (x.data(), (int) x.size())), referenceDb, 0.5) << rate;

        if (rate > 50000.0)
        {
            const auto spectrum = measure::magnitudeSpectrum (x.data(), (int) x.size(), order);
            double inBand = 0.0, above = 0.0;
            for (size_t b = 1; b < spectrum.size(); ++b)
            {
                const double f = (double) b * rate / (1 << order);
                if (f < 20000.0)
                    inBand += spectrum[b] * spectrum[b];
                else if (f > 28000.0)
                    above += spectrum[b] * spectrum[b];
            }
            EXPECT_LT (10.0 * std::log10 (above / inBand), -60.0);
        }
    }
}

TEST (OversampledPath, DoubleRateFoldSoundsAsStudio)
{
    // STANDARD renders Fold at twice its rate and equalises it: the harmonics come out as in STUDIO.
    for (double rate : { 44100.0, 48000.0 })
    {
        const auto setUp = [] (VoiceSettings& s)
        {
            s.wave[0] = 5; // Fold
            s.shape[0] = 0.8f;
        };
        const int from = (int) (rate * 0.1), n = (int) (rate * 0.3);
        const auto standard = harmonicLevels (holdNote (rate, Corvelle::Quality::STANDARD, 69, from + n, setUp), from, n, 440.0, rate, 40);
        const auto studio = harmonicLevels (holdNote (rate, Corvelle::Quality::STUDIO, 69, from + n, setUp), from, n, 440.0, rate, 40);
        for (int h = 0; h < 40; ++h)
        {
            if (studio[(size_t) h] > -90.0)
            {
                EXPECT_NEAR (standard[(size_t) h], studio[(size_t) h], 0.5) << rate << " Hz, harmonic " << h + 1;
            }
        }
    }
}

TEST (OversampledPath, FoldEqualiserStaysOnOnceFoldOrGlassIsChosen)
{
    VoiceRig rig (48000.0, Corvelle::Quality::STANDARD);
    auto& v = rig.voice (0);
    juce::MidiBuffer midi;
    addNote (midi, 60, 0);

    rig.s.wave[1] = 1; // Pulse at level 0
    rig.render (256, midi);
    EXPECT_FALSE (v.oversampledPath (SynthVoice::Path::STANDARD).foldEqActive);

    rig.s.wave[1] = 6; // Glass, still at level 0, turns it on
    rig.render (256, {});
    EXPECT_TRUE (v.oversampledPath (SynthVoice::Path::STANDARD).foldEqActive);

    rig.s.wave[1] = 1; // and it stays on, across a full start of the voice too
    rig.render (256, {});
    EXPECT_TRUE (v.oversampledPath (SynthVoice::Path::STANDARD).foldEqActive);
    v.startNote (64, 1.0f, nullptr, 8192);
    EXPECT_TRUE (v.oversampledPath (SynthVoice::Path::STANDARD).foldEqActive);

    v.switchPathNow (SynthVoice::Path::STANDARD);
    EXPECT_FALSE (v.oversampledPath (SynthVoice::Path::STANDARD).foldEqActive);
    EXPECT_FALSE (v.oversampledPath (SynthVoice::Path::STUDIO).foldDoubleRate);
}

TEST (OversampledPath, StudioTakesOverTheFilterStateOfStandard)
{
    // A resonant low-pass rings at its own pitch: had the new path's filter started from silence, the
    // cross-fade would dip. Taking over the state, the fade stays on the (nearly equal) old sound.
    const int switchAt = 9728;
    for (int type : { 0, 1 })
        for (double rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE ((type == 1 ? "ladder at " : "state-variable at ") + juce::String (rate));
            juce::AudioBuffer<float> outs[3]; // STANDARD, STUDIO, STANDARD switched to STUDIO
            for (int k = 0; k < 3; ++k)
            {
                VoiceRig rig (rate, k == 1 ? Corvelle::Quality::STUDIO : Corvelle::Quality::STANDARD);
                rig.s.cutoff = 600.0f;
                rig.s.res = 1.1f;
                rig.s.filterType = type;
                juce::MidiBuffer midi;
                addNote (midi, 45, 0);
                outs[k] = rig.render (switchAt + 4800, midi, 256, 2, [&] (int pos)
                {
                    if (k == 2 && pos == switchAt)
                    {
                        for (int i = 0; i < VoiceRig::numVoices; ++i)
                            rig.voice (i).setQuality (Corvelle::Quality::STUDIO);
                        EXPECT_TRUE (rig.voice (0).fading);
                        EXPECT_EQ (rig.voice (0).fadeOscillators()[0][0].phase, rig.voice (0).liveOscillators()[0][0].phase);
                    }
                });
            }

            const float* standard = outs[0].getReadPointer (0);
            const float* studio = outs[1].getReadPointer (0);
            const float* switched = outs[2].getReadPointer (0);
            const double peak = measure::peak (standard, switchAt);
            for (int i = switchAt; i < switchAt + 4800; ++i)
            {
                ASSERT_NEAR (switched[i], standard[i], 0.03 * peak) << i - switchAt << " samples into the fade";
                ASSERT_NEAR (switched[i], studio[i], 0.03 * peak) << i - switchAt << " samples into the fade";
            }
        }
}

TEST (OversampledPath, ExtremeSettingsStayFiniteAtEveryFactor)
{
    // Factor 8 at 22050 Hz, 4 and 8 at 44100 Hz, 1 at 384000 Hz (the ladder then runs at the host rate).
    for (double rate : { 22050.0, 44100.0, 384000.0 })
        for (auto q : { Corvelle::Quality::STANDARD, Corvelle::Quality::STUDIO })
            for (int type : { 0, 1 })
            {
                VoiceRig rig (rate, q);
                auto& s = rig.s;
                const int waves[4] { 5, 6, 4, 7 };
                for (int k = 0; k < 4; ++k)
                {
                    s.wave[k] = waves[k];
                    s.coarse[k] = 24;
                    s.shape[k] = 1.0f;
                    s.level[k] = 1.0f;
                }
                s.subWave = 1;
                s.subLevel = s.noiseLevel = 1.0f;
                s.res = 1.2f;
                s.drive = 10.0f;
                s.envAmount = 1.0f;
                s.filterType = type;
                s.unisonVoices = 8;
                s.unisonDetune = 0.08f;
                s.unisonSpread = 1.0f;
                s.masterGain = 1.0f;
                s.lfoRate[0] = 100.0f;
                s.lfoDepth[0] = 1.0f;
                s.slots[0] = { 1, 1, 1.0f }; // LFO 1 -> Cutoff
                s.slots[1] = { 1, 7, 1.0f }; // LFO 1 -> OSC2 Shape

                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
                for (int n : { 0, 60, 127 })
                    addNote (midi, n, 5 + n, (int) (rate * 0.05) + n);
                const auto out = rig.render ((int) (rate * 0.08), midi, 333);

                EXPECT_TRUE (measure::allFinite (out)) << rate << " " << qualityName (q) << " type " << type;
                EXPECT_LT (measure::peak (out.getReadPointer (0), out.getNumSamples()), 20.0);
                EXPECT_LT (measure::peak (out.getReadPointer (1), out.getNumSamples()), 20.0);
            }
}

TEST (OversampledPath, SilentOscillatorsFreezeWhileTheSilentSubRunsOn)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        VoiceRig rig (rate, Corvelle::Quality::STANDARD);
        rig.s.level[0] = 0.0f;
        rig.s.subLevel = 0.0f;
        rig.s.noiseLevel = 0.1f; // keeps the voice audible
        juce::MidiBuffer midi;
        addNote (midi, 60, 0);
        const auto out = rig.render (4096, midi);
        EXPECT_TRUE (measure::allFinite (out));

        auto& v = rig.voice (0);
        EXPECT_EQ (v.liveOscillators()[0][0].phase, 0.0f) << rate;
        // The sub at half the note's frequency has moved on by its own number of cycles.
        const double cycles = 4096.0 * noteHz (60) * 0.5 / rate;
        EXPECT_NEAR (v.liveSubOscillator().phase, cycles - std::floor (cycles), 0.002) << rate;
    }
}

// While no unison copy is panned only the left channel is computed; the first panned sub-block
// copies the left states over. Spread switched on mid-note (inside a sub-block, during a release and
// a second note) must sound exactly as it does with both channels computed all along.
TEST (OversampledPath, OneChannelShortcutMatchesBothChannelsComputed)
{
    for (double rate : { 44100.0, 48000.0 })
        for (auto q : { Corvelle::Quality::STANDARD, Corvelle::Quality::STUDIO })
            for (int type = 0; type < 2; ++type)
            {
                const auto renderWith = [&] (bool shortcut)
                {
                    VoiceRig rig (rate, q);
                    for (int i = 0; i < VoiceRig::numVoices; ++i)
                    {
                        rig.voice (i).setDeterministic (true);
                        rig.voice (i).setCentredShortcut (shortcut);
                    }
                    rig.s.wave[1] = 5; // Fold: the double-rate stream and its equaliser too
                    rig.s.level[1] = 0.4f;
                    rig.s.unisonVoices = 4;
                    rig.s.unisonDetune = 0.02f;
                    rig.s.noiseLevel = 0.05f;
                    rig.s.subLevel = 0.2f;
                    rig.s.cutoff = 3000.0f;
                    rig.s.res = 0.9f;
                    rig.s.filterType = type;
                    juce::MidiBuffer midi;
                    addNote (midi, 57, 0, rig.seconds (0.05));
                    addNote (midi, 64, rig.seconds (0.03));
                    return rig.render (rig.seconds (0.1), midi, 100, 2, [&] (int start)
                    {
                        rig.s.unisonSpread = start >= rig.seconds (0.04) ? 0.9f : 0.0f;
                    });
                };
                const auto fast = renderWith (true);
                const auto full = renderWith (false);
                EXPECT_GT (measure::rms (fast.getReadPointer (1), fast.getNumSamples()), 0.01);
                EXPECT_TRUE (testbuffers::bitIdentical (fast, full))
                    << rate << " " << qualityName (q) << " filter type " << type;
            }
}
