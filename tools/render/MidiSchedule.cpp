/*
 * Turns MIDI ticks, or beats of a fixed phrase, into events at sample positions in time order.
 * Loading a file reads its bytes and hands them to the parser, which collects tempo changes and
 * playable events from all tracks, sorts each list by tick and walks them together, carrying the
 * time reached at the latest tempo change. The built-in phrase skips ticks and computes positions
 * from the tempo directly. Both also record the last event's sample and second, from which a
 * caller can work out the length.
 */
#include "MidiSchedule.h"

namespace
{
struct TempoChange
{
    double tick;
    double secondsPerQuarter;
};

// Points at a message inside the parsed MidiFile, so it must not outlive that object; the message
// is copied when it goes into the schedule.
struct TickedEvent
{
    double tick;
    const juce::MidiMessage* message;
};

// A set-tempo meta event with its three data bytes (a shorter one is ignored).
bool readTempo (const juce::MidiMessage& m, double& secondsPerQuarter)
{
    const auto* d = m.getRawData();
    if (m.getRawDataSize() < 6 || d[0] != 0xff || d[1] != 0x51 || d[2] != 3)
        return false;
    // The three bytes are microseconds per quarter note, high byte first: 07 A1 20 is 500000,
    // giving 0.5 s or 120 BPM.
    secondsPerQuarter = (double) (((unsigned) d[3] << 16) | ((unsigned) d[4] << 8) | d[5]) / 1.0e6;
    return true;
}

juce::String secondsText (double s)
{
    return juce::String (s, 1) + " s";
}
} // namespace

juce::String loadMidiSchedule (const juce::File& file, double sampleRate, double maxSeconds, MidiSchedule& out)
{
    if (! file.existsAsFile())
        return "MIDI file not found: " + file.getFullPathName();

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return "cannot read MIDI file: " + file.getFullPathName();
    return parseMidiSchedule (bytes.getData(), bytes.getSize(), file.getFullPathName(), sampleRate, maxSeconds, out);
}

juce::String parseMidiSchedule (const void* data, size_t size, const juce::String& name, double sampleRate,
                                double maxSeconds, MidiSchedule& out)
{
    // Cleared first, so nothing from an earlier call survives, even on an error.
    out = {};
    // The stream reads the caller's bytes in place, without a copy.
    juce::MemoryInputStream in (data, size, false);
    juce::MidiFile midi;
    // No matched note-offs: the pairing scans ahead from every note-on (quadratic on a dense file),
    // and the synthesiser ends a retriggered note by itself.
    if (! midi.readFrom (in, false))
        return "not a standard MIDI file: " + name;

    // Ticks per quarter note, or SMPTE frames per second and ticks per frame.
    const int division = midi.getTimeFormat();
    double secondsPerTick = 0.0, ticksPerQuarter = 0.0;
    if (division > 0)
    {
        ticksPerQuarter = (double) division;
        secondsPerTick = 0.5 / ticksPerQuarter;  // 120 BPM until a tempo says otherwise
    }
    else if (division < 0)
    {
        // The high byte is the negative frame rate and the low byte the ticks per frame: 0xE728
        // gives 25 and 40, so a tick lasts 1 ms.
        const int framesPerSecond = -(division >> 8), ticksPerFrame = division & 0xff;
        if (framesPerSecond <= 0 || ticksPerFrame <= 0)
            return "the MIDI file's SMPTE time division is invalid: " + name;
        secondsPerTick = 1.0 / (framesPerSecond * ticksPerFrame);
    }
    else
    {
        return "the MIDI file's time division is 0: " + name;
    }

    // Every tempo change and every playable event, each in time order, then one walk over both:
    // linear in the number of events however many tempo changes there are.
    std::vector<TempoChange> tempi;
    std::vector<TickedEvent> ticked;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* e : *midi.getTrack (t))
        {
            const auto& m = e->message;
            double spq = 0.0;
            // With an SMPTE division ticksPerQuarter stays 0: ticks are then fixed lengths of
            // time, and tempo events are dropped with the other meta events.
            if (ticksPerQuarter > 0.0 && readTempo (m, spq))
                tempi.push_back ({ m.getTimeStamp(), spq });
            else if (! m.isMetaEvent() && ! m.isSysEx())
                ticked.push_back ({ m.getTimeStamp(), &m });
        }
    // The sorts are stable, so events on the same tick keep their order in the file, such as a
    // note-off ahead of the next note-on.
    auto byTick = [] (const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort (tempi.begin(), tempi.end(), byTick);
    std::stable_sort (ticked.begin(), ticked.end(), byTick);

    out.events.reserve (ticked.size());
    double tempoTick = 0.0, tempoSeconds = 0.0;
    size_t nextTempo = 0;
    for (const auto& e : ticked)
    {
        // Moves the reference point to each tempo change before the event. At 480 ticks per
        // quarter, with a change to 1 s per quarter at tick 960, an event at tick 1440 falls at
        // 1.0 + 480 / 480 = 2.0 s. A change on the event's own tick can wait, as it does not alter
        // that event's time.
        for (; nextTempo < tempi.size() && tempi[nextTempo].tick < e.tick; ++nextTempo)
        {
            tempoSeconds += (tempi[nextTempo].tick - tempoTick) * secondsPerTick;
            tempoTick = tempi[nextTempo].tick;
            secondsPerTick = tempi[nextTempo].secondsPerQuarter / ticksPerQuarter;
        }
        const double seconds = tempoSeconds + (e.tick - tempoTick) * secondsPerTick;
        // Written as a negated comparison so that a NaN time is refused too.
        if (! (seconds <= maxSeconds))
            return "the MIDI file plays for more than " + secondsText (maxSeconds)
                   + " (the render limit; --max-seconds raises it): " + name;

        const auto pos = (juce::int64) std::llround (seconds * sampleRate);
        out.events.push_back ({ pos, *e.message });
        // Events arrive in ascending time, so the latest one written is the last.
        out.lastEventSample = pos;
        out.lastEventSeconds = seconds;
    }
    return {};
}

MidiSchedule builtInPhrase (double sampleRate, double bpm)
{
    MidiSchedule s;
    // Samples per beat: 24000 at 120 BPM and 48 kHz.
    const double beat = 60.0 / bpm * sampleRate;
    auto note = [&] (int key, double startBeat, double lengthBeats, int velocity)
    {
        const auto on = (juce::int64) std::llround (startBeat * beat);
        const auto off = (juce::int64) std::llround ((startBeat + lengthBeats) * beat);
        s.events.push_back ({ on, juce::MidiMessage::noteOn (1, key, (juce::uint8) velocity) });
        s.events.push_back ({ off, juce::MidiMessage::noteOff (1, key) });
        s.lastEventSample = std::max (s.lastEventSample, off);
        s.lastEventSeconds = std::max (s.lastEventSeconds, (startBeat + lengthBeats) * 60.0 / bpm);
    };

    for (int key : { 60, 63, 67 })
        note (key, 0.0, 2.0, 96);
    const int line[] = { 72, 74, 75, 77, 79, 77, 75, 74 };
    // Half-beat steps from beat 2, each held 0.45 beat to leave a small gap; velocities cycle
    // through 80, 92 and 104.
    for (int i = 0; i < 8; ++i)
        note (line[i], 2.0 + 0.5 * i, 0.45, 80 + (i % 3) * 12);
    note (48, 6.0, 2.0, 100);

    // Each note was added as an on and off pair, so positions are out of order until sorted.
    // Stability keeps the chord's note-offs at beat 2 ahead of the line's first note-on there.
    std::stable_sort (s.events.begin(), s.events.end(),
                      [] (const TimedMidi& a, const TimedMidi& b) { return a.samplePosition < b.samplePosition; });
    return s;
}
