#include "OfflineHost.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    if (! present)
        return {};

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds ((double) samplePosition / sampleRate);
    info.setPpqPosition (startPpq + (double) samplePosition / sampleRate * bpm / 60.0);
    info.setIsPlaying (playing);
    return info;
}

OfflineHost::OfflineHost (juce::AudioProcessor& p, Settings s) : processor (p), settings (std::move (s))
{
    playHead.bpm = settings.bpm;
    playHead.startPpq = settings.startPpq;
    playHead.playing = settings.playing;
    playHead.present = settings.playHead;
    playHead.sampleRate = settings.sampleRate;
}

OfflineHost::~OfflineHost()
{
    processor.setPlayHead (nullptr);
}

void OfflineHost::prepare()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (settings.numChannels == 1 ? juce::AudioChannelSet::mono()
                                                      : juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setNonRealtime (settings.offline);
    processor.setPlayHead (&playHead);

    int maxBlock = settings.blockSize;
    for (int b : settings.blockPattern)
        maxBlock = std::max (maxBlock, b);

    processor.setRateAndBufferSizeDetails (settings.sampleRate, maxBlock);
    processor.prepareToPlay (settings.sampleRate, maxBlock);
    position = 0;
    patternIndex = 0;
}

juce::AudioBuffer<float> OfflineHost::render (const std::vector<TimedMidi>& events, juce::int64 numSamples,
                                              const std::function<void (juce::int64, int)>& beforeBlock)
{
    const int channels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> out (std::max (1, channels), (int) numSamples);
    out.clear();

    int maxBlock = settings.blockSize;
    for (int b : settings.blockPattern)
        maxBlock = std::max (maxBlock, b);

    juce::AudioBuffer<float> block (std::max (1, channels), maxBlock);
    juce::MidiBuffer midi;

    const juce::int64 end = position + numSamples;
    const juce::int64 startOfRender = position;

    while (position < end)
    {
        int len = settings.blockSize;
        if (! settings.blockPattern.empty())
        {
            len = settings.blockPattern[patternIndex % settings.blockPattern.size()];
            ++patternIndex;
        }
        len = (int) std::min<juce::int64> (len, end - position);

        if (beforeBlock)
            beforeBlock (position, len);

        playHead.samplePosition = position;

        midi.clear();
        for (const auto& e : events)
            if (e.samplePosition >= position && e.samplePosition < position + len)
                midi.addEvent (e.message, (int) (e.samplePosition - position));

        block.setSize (block.getNumChannels(), len, false, false, true);
        block.clear();
        processor.processBlock (block, midi);

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.copyFrom (ch, (int) (position - startOfRender), block, std::min (ch, block.getNumChannels() - 1), 0, len);

        position += len;
    }

    return out;
}
