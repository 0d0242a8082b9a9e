#include "MidiSchedule.h"

juce::String loadMidiSchedule (const juce::File& file, double sampleRate, MidiSchedule& out)
{
    if (! file.existsAsFile())
        return "MIDI file not found: " + file.getFullPathName();

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return "cannot read MIDI file: " + file.getFullPathName();

    juce::MidiFile midi;
    if (! midi.readFrom (in, true))
        return "not a standard MIDI file: " + file.getFullPathName();

    midi.convertTimestampTicksToSeconds();
    out = {};
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto* track = midi.getTrack (t);
        for (const auto* e : *track)
        {
            const auto& m = e->message;
            if (m.isMetaEvent() || m.isSysEx())
                continue;
            const auto pos = (juce::int64) std::llround (m.getTimeStamp() * sampleRate);
            out.events.push_back ({ pos, m });
            out.lastEventSample = std::max (out.lastEventSample, pos);
        }
    }
    std::stable_sort (out.events.begin(), out.events.end(),
                      [] (const TimedMidi& a, const TimedMidi& b) { return a.samplePosition < b.samplePosition; });
    return {};
}

MidiSchedule builtInPhrase (double sampleRate, double bpm)
{
    MidiSchedule s;
    const double beat = 60.0 / bpm * sampleRate;
    auto note = [&] (int key, double startBeat, double lengthBeats, int velocity)
    {
        const auto on = (juce::int64) std::llround (startBeat * beat);
        const auto off = (juce::int64) std::llround ((startBeat + lengthBeats) * beat);
        s.events.push_back ({ on, juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity) });
        s.events.push_back ({ off, juce::MidiMessage::noteOff (1, key) });
        s.lastEventSample = std::max (s.lastEventSample, off);
    };

    for (int key : { 60, 63, 67 })
        note (key, 0.0, 2.0, 96);
    const int line[] = { 72, 74, 75, 77, 79, 77, 75, 74 };
    for (int i = 0; i < 8; ++i)
        note (line[i], 2.0 + 0.5 * i, 0.45, 80 + (i % 3) * 12);
    note (48, 6.0, 2.0, 100);

    std::stable_sort (s.events.begin(), s.events.end(),
                      [] (const TimedMidi& a, const TimedMidi& b) { return a.samplePosition < b.samplePosition; });
    return s;
}
