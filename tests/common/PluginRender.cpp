/*
 * Turns notes in seconds into sample-stamped MIDI and runs the processor over it through
 * OfflineHost. The constructor sets processor and host, which the other methods then use. Notes
 * pass through events() into the TimedMidi overload of render(), so both work at the host's rate.
 */
#include "common/PluginRender.h"

PluginRender::PluginRender (OfflineHost::Settings settings, Corvelle::Quality quality)
{
    plugin.reset (createPluginFilter());
    processor = dynamic_cast<CorvelleAudioProcessor*> (plugin.get());
    // Stored before host->prepare(), so the chosen quality is already in place when preparation
    // runs.
    processor->qualityLevel.store (quality);
    host = std::make_unique<OfflineHost> (*processor, settings);
    host->prepare();
}

void PluginRender::setParam (const char* id, float plainValue)
{
    auto* param = processor->apvts.getParameter (id);
    jassert (param != nullptr);
    // plainValue is in the parameter's own units, while setValueNotifyingHost() takes 0 to 1.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

std::vector<TimedMidi> PluginRender::events (const std::vector<Note>& notes) const
{
    const double rate = host->getSettings().sampleRate;
    std::vector<TimedMidi> result;
    for (const auto& n : notes)
    {
        result.push_back ({ (juce::int64) std::llround (n.start * rate),
                            juce::MidiMessage::noteOn (n.channel, n.key, (juce::uint8) n.velocity) });
        result.push_back ({ (juce::int64) std::llround ((n.start + n.length) * rate),
                            juce::MidiMessage::noteOff (n.channel, n.key) });
    }
    // Stable, so equal positions keep list order: at 48000 Hz, notes at 0-0.5 s and 0.5-1 s on one
    // key meet at sample 24000, and the first's note-off stays ahead of the second's note-on.
    std::stable_sort (result.begin(), result.end(),
                      [] (const TimedMidi& a, const TimedMidi& b) { return a.samplePosition < b.samplePosition; });
    return result;
}

juce::AudioBuffer<float> PluginRender::render (const std::vector<Note>& notes, double seconds,
                                               const std::function<void (juce::int64, int)>& beforeBlock)
{
    return render (events (notes), seconds, beforeBlock);
}

juce::AudioBuffer<float> PluginRender::render (const std::vector<TimedMidi>& ev, double seconds,
                                               const std::function<void (juce::int64, int)>& beforeBlock)
{
    return host->render (ev, (juce::int64) std::llround (seconds * host->getSettings().sampleRate), beforeBlock);
}
