/*
 * Drives an audio processor block by block, with a sample counter as the clock that places MIDI
 * events and feeds the play head. prepare() has to run before rendering, since it hands over the
 * play head, the sample rate and the largest block size and resets the counters. render() gathers
 * into one buffer what renderBlocks() passes to its sink. The sample position and the pattern
 * index carry over between renders, so a second call continues where the first ended.
 */
#include "OfflineHost.h"

#include "processor/MidiAppender.h"

#include <limits>

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    if (! present)
        return {};

    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds ((double) samplePosition / sampleRate);
    // The whole elapsed time counts at the present bpm: at 48000 Hz and 120 bpm, sample 24000 is
    // 0.5 s, one quarter note past startPpq.
    info.setPpqPosition (startPpq + (double) samplePosition / sampleRate * bpm / 60.0);
    info.setIsPlaying (playing);
    return info;
}

OfflineHost::OfflineHost (juce::AudioProcessor& p, Settings s) : processor (p), settings (std::move (s))
{
    // Copied here and not again in prepare(), so later changes made through getPlayHead() stay.
    playHead.bpm = settings.bpm;
    playHead.startPpq = settings.startPpq;
    playHead.playing = settings.playing;
    playHead.present = settings.playHead;
    playHead.sampleRate = settings.sampleRate;
}

OfflineHost::~OfflineHost()
{
    // The play head is a member of this object, so the processor must let go of it before it is
    // destroyed.
    processor.setPlayHead (nullptr);
}

int OfflineHost::largestBlock() const noexcept
{
    // An upper bound for every block: blockSize 512 with the pattern {64, 1024} gives 1024.
    int largest = settings.blockSize;
    for (int b : settings.blockPattern)
        largest = std::max (largest, b);
    return largest;
}

void OfflineHost::prepare()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (settings.numChannels == 1 ? juce::AudioChannelSet::mono()
                                                      : juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setNonRealtime (settings.offline);
    processor.setPlayHead (&playHead);

    const int maxBlock = largestBlock();
    processor.setRateAndBufferSizeDetails (settings.sampleRate, maxBlock);
    processor.prepareToPlay (settings.sampleRate, maxBlock);
    position = 0;
    patternIndex = 0;
}

juce::AudioBuffer<float> OfflineHost::render (const std::vector<TimedMidi>& events, juce::int64 numSamples,
                                              const BeforeBlock& beforeBlock)
{
    if (numSamples <= 0 || numSamples > std::numeric_limits<int>::max())
        return {};

    const int channels = std::max (1, processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out (channels, (int) numSamples);
    out.clear();
    const juce::int64 startOfRender = position;
    renderBlocks (events, numSamples, [&] (const juce::AudioBuffer<float>& block, juce::int64 at)
    {
        // Block positions are absolute, so the render's start is subtracted to index the output.
        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom (ch, (int) (at - startOfRender), block, std::min (ch, block.getNumChannels() - 1), 0,
                          block.getNumSamples());
        return true;
    }, beforeBlock);
    return out;
}

bool OfflineHost::renderBlocks (const std::vector<TimedMidi>& events, juce::int64 numSamples, const BlockSink& sink,
                                const BeforeBlock& beforeBlock)
{
    // Events in time order (stable, so equal positions keep the caller's order), walked once.
    std::vector<const TimedMidi*> order;
    order.reserve (events.size());
    // Holds pointers into the caller's vector, which must stay unchanged until the render ends.
    for (const auto& e : events)
        if (e.samplePosition >= position)
            order.push_back (&e);
    std::stable_sort (order.begin(), order.end(),
                      [] (const TimedMidi* a, const TimedMidi* b) { return a->samplePosition < b->samplePosition; });
    size_t next = 0;

    const int channels = std::max (1, processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, largestBlock());
    juce::MidiBuffer midi;
    const juce::int64 end = position + std::max<juce::int64> (0, numSamples);

    while (position < end)
    {
        int len = settings.blockSize;
        if (! settings.blockPattern.empty())
        {
            len = settings.blockPattern[patternIndex % settings.blockPattern.size()];
            ++patternIndex;
        }
        // The last block is cut to fit: 1000 samples in blocks of 512 give 512 and 488.
        len = (int) std::min<juce::int64> (len, end - position);

        if (beforeBlock)
            beforeBlock (position, len);

        // Set after the callback, so a samplePosition written there is replaced, while a new bpm
        // or playing state holds for this block.
        playHead.samplePosition = position;

        midi.clear();
        MidiAppender writer (midi);
        // Offsets are relative to the block: an event at 700 in a block starting at 512 gets 188.
        // One exactly at the block's end waits for the next.
        for (; next < order.size() && order[next]->samplePosition < position + len; ++next)
            writer.add (order[next]->message, (int) (order[next]->samplePosition - position));

        block.setSize (channels, len, false, false, true);
        block.clear();
        processor.processBlock (block, midi);

        const auto at = position;
        // Advanced before the sink runs, so after a stop the next render continues behind the
        // block just delivered.
        position += len;
        if (! sink (block, at))
            return false;
    }
    return true;
}
