#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

// Plays the host's part for a processor outside a real host: prepares it, feeds MIDI, tempo,
// song position, transport and the offline flag block by block and collects the output.
// The render tool, the tests and the benchmarks all drive the plug-in through this class.
struct TimedMidi
{
    juce::int64 samplePosition = 0;
    juce::MidiMessage message;
};

class OfflinePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    bool present = true;    // false: the host offers no position at all
    double bpm = 120.0;
    double startPpq = 0.0;  // song position at sample 0, in quarter notes
    bool playing = true;
    double sampleRate = 48000.0;
    juce::int64 samplePosition = 0;
};

class OfflineHost
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        std::vector<int> blockPattern;  // when set, block sizes cycle through this list
        double bpm = 120.0;
        double startPpq = 0.0;
        bool playing = true;
        bool offline = true;
        bool playHead = true;
        int numChannels = 2;
    };

    OfflineHost (juce::AudioProcessor& processor, Settings settings);
    ~OfflineHost();

    // Sets the bus layout, the offline flag and the play head, then prepares the processor.
    void prepare();

    using BeforeBlock = std::function<void (juce::int64 position, int length)>;
    // Receives each rendered block and its first sample position; returns false to stop the render.
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, juce::int64 position)>;

    // Renders numSamples from the current position; events are placed by absolute sample position
    // (events before the current position are ignored). The callback runs before each block and may
    // change the processor or the play head; it gets the block's first sample position and length.
    // The whole render is returned in one buffer, so numSamples must fit an int (else it is empty).
    juce::AudioBuffer<float> render (const std::vector<TimedMidi>& events, juce::int64 numSamples,
                                     const BeforeBlock& beforeBlock = {});

    // The same, handing each block to the sink instead of keeping it: any length, constant memory.
    // Returns false when the sink stopped the render.
    bool renderBlocks (const std::vector<TimedMidi>& events, juce::int64 numSamples, const BlockSink& sink,
                       const BeforeBlock& beforeBlock = {});

    juce::int64 getPosition() const noexcept { return position; }
    OfflinePlayHead& getPlayHead() noexcept { return playHead; }
    const Settings& getSettings() const noexcept { return settings; }

private:
    int largestBlock() const noexcept;

    juce::AudioProcessor& processor;
    Settings settings;
    OfflinePlayHead playHead;
    juce::int64 position = 0;
    size_t patternIndex = 0;
};
