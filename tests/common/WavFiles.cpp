/*
 * Loads a whole WAV file into a float buffer of the file's own channel count and length.
 */
#include "common/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tw::test
{
juce::AudioBuffer<float> readWavFile (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; true deletes it if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}
}
