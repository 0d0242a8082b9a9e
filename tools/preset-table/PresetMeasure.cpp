/*
 * Renders a factory preset to a buffer and reduces the sound to a few numbers: loudness, peaks and
 * spectral centre. The measuring function reads the voice mode from the preset's XML, renders
 * through a fresh processor, optionally saves the WAV, then scans the same buffer for sample peak,
 * loudness and centroid. The loudness meter needs interleaved frames, so the sample scan also
 * builds that copy and keeps non-finite values out of it. Levels share one floor of -300 dB for
 * silence, while loudness falls back to -70 LUFS.
 */
#include "PresetMeasure.h"

#include "OfflineHost.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <ebur128.h>

#include <cmath>

namespace
{
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // An output stream on an existing file appends to it, so an earlier render has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return;
    juce::WavAudioFormat wav;
    // The raw stream pointer is passed while the unique_ptr still owns it, so a failed creation
    // frees the stream here; ownership is released once a writer exists.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return;
    stream.release();  // the writer owns it now
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Linear amplitude to decibels: 0.5 gives about -6.02. Zero would give minus infinity, so it maps
// to -300, the same value the measurement fields start with.
double toDb (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -300.0;
}
} // namespace

juce::AudioBuffer<float> renderFactoryPreset (int index, const PresetRenderSettings& s)
{
    // A plain processor, as the import's measurement builds it: no instance defaults, limiter off.
    CorvelleAudioProcessor processor;
    processor.loadFactoryPreset (index);
    // Stored after the preset load, so these values stand whatever the load sets.
    processor.qualityLevel.store (s.quality);
    processor.renderStudioOffline.store (false);
    processor.limiterOn.store (false);
    // Fixed random seeds (noise, unison phases, S&H), so that every run measures the same sound.
    processor.deterministic = true;
    for (auto* voice : processor.voiceList)
        if (voice != nullptr)
            voice->setDeterministic (true);

    OfflineHost::Settings hs;
    hs.sampleRate = s.sampleRate;
    hs.blockSize = s.blockSize;
    hs.offline = false;
    hs.playHead = false;  // no host transport: tempo-synced parts run at 120 BPM from the first note
    OfflineHost host (processor, hs);
    host.prepare();

    std::vector<TimedMidi> notes { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                   { 0, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100) } };
    // The buffer length is fixed by the settings, 4 s at 48 kHz being 192000 samples; no note-off
    // is sent, so the notes are held to the end.
    auto audio = host.render (notes, (juce::int64) std::llround (s.seconds * s.sampleRate));
    processor.releaseResources();
    return audio;
}

// Averages over time by summing power per bin over half-overlapping Hann frames of all channels,
// and takes the root once at the end. A tail that does not fill a frame is left out, and audio
// shorter than 4096 samples gives 0.
double spectralCentroid (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    constexpr int order = 12, size = 1 << order, hop = size / 2;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2 + 1, 0.0);
    // Twice the FFT size, because JUCE's frequency-only transform works in place and needs the
    // extra room.
    std::vector<float> frame (2 * size);

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int start = 0; start + size <= audio.getNumSamples(); start += hop)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            std::copy (audio.getReadPointer (ch, start), audio.getReadPointer (ch, start) + size, frame.begin());
            window.multiplyWithWindowingTable (frame.data(), size);
            fft.performFrequencyOnlyForwardTransform (frame.data(), true);
            for (int k = 0; k <= size / 2; ++k)
                power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];
        }

    double weighted = 0.0, total = 0.0;
    // Bin 0 is skipped, so a DC offset cannot pull the centre down. Bin k lies at k * sampleRate /
    // 4096, which at 48 kHz is about 11.7 Hz per bin.
    for (int k = 1; k <= size / 2; ++k)
    {
        const double magnitude = std::sqrt (power[(size_t) k]);
        weighted += magnitude * k * sampleRate / size;
        total += magnitude;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

PresetMeasurement measureFactoryPreset (int index, const PresetRenderSettings& s, const juce::File& wavFolder)
{
    PresetMeasurement m;
    m.name = CorvelleAudioProcessor::getFactoryPresetNames()[index];
    if (auto doc = CorvelleAudioProcessor::getFactoryPresetXml (index))
    {
        // A preset without a voice_mode entry counts as mode 0, Poly.
        const int mode = doc->getChildByAttribute ("id", "voice_mode") != nullptr
                             ? doc->getChildByAttribute ("id", "voice_mode")->getIntAttribute ("value")
                             : 0;
        m.voiceMode = mode == 1 ? "Mono" : mode == 2 ? "Legato" : "Poly";
    }

    const auto audio = renderFactoryPreset (index, s);
    if (wavFolder != juce::File())
        writeWav (wavFolder.getChildFile (juce::File::createLegalFileName (m.name) + ".wav"), audio, s.sampleRate);
    const int n = audio.getNumSamples(), channels = audio.getNumChannels();

    std::vector<float> interleaved ((size_t) n * (size_t) channels);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const float x = audio.getSample (ch, i);
            // A non-finite sample marks the whole measurement and reaches the meter as 0, since
            // one NaN would spoil the meter's running filters for the rest of the render.
            if (! std::isfinite (x))
                m.finite = false;
            peak = std::max (peak, std::abs (x));
            interleaved[(size_t) i * (size_t) channels + (size_t) ch] = std::isfinite (x) ? x : 0.0f;
        }
    m.samplePeakDb = toDb (peak);

    auto* meter = ebur128_init ((unsigned) channels, (unsigned long) s.sampleRate,
                                EBUR128_MODE_I | EBUR128_MODE_M | EBUR128_MODE_TRUE_PEAK);
    // Feed 10 ms at a time and keep the loudest 400 ms window, as the import's measurement does.
    const int step = (int) std::lround (s.sampleRate / 100.0);
    double loudestWindow = -HUGE_VAL;
    for (int start = 0; start < n; start += step)
    {
        const int len = std::min (step, n - start);
        ebur128_add_frames_float (meter, interleaved.data() + (size_t) start * (size_t) channels, (size_t) len);
        // The first full window exists after 0.4 s, 19200 samples at 48 kHz or 40 steps of 480;
        // earlier readings would cover a partly filled window.
        if (start + len >= (int) std::lround (0.4 * s.sampleRate))
        {
            double momentary = -HUGE_VAL;
            if (ebur128_loudness_momentary (meter, &momentary) == EBUR128_SUCCESS)
                loudestWindow = std::max (loudestWindow, momentary);
        }
    }
    double integrated = -HUGE_VAL;
    ebur128_loudness_global (meter, &integrated);
    double truePeak = 0.0;
    // The meter gives a linear true peak per channel; the loudest channel counts.
    for (int ch = 0; ch < channels; ++ch)
    {
        double tp = 0.0;
        if (ebur128_true_peak (meter, (unsigned) ch, &tp) == EBUR128_SUCCESS)
            truePeak = std::max (truePeak, tp);
    }
    ebur128_destroy (&meter);

    // Silence gives minus infinity, which would not print or average usefully, so the result
    // becomes -70.
    m.integratedLufs = std::isfinite (integrated) ? integrated : -70.0;
    m.maxMomentaryLufs = std::isfinite (loudestWindow) ? loudestWindow : -70.0;
    m.truePeakDb = toDb (truePeak);
    m.centroidHz = spectralCentroid (audio, s.sampleRate);
    return m;
}
