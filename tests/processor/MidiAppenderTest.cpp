// The constant-time MIDI appender and the one-pass merge build exactly the buffers that
// juce::MidiBuffer::addEvent builds, event for event and byte for byte.
#include "processor/MidiAppender.h"

#include <gtest/gtest.h>

namespace
{
struct Event
{
    int position;
    std::vector<juce::uint8> bytes;
};

// The raw storage holds each event's position and length beside its message bytes, so comparing it
// also checks timing and order.
std::vector<juce::uint8> bytesOf (const juce::MidiBuffer& b)
{
    return { b.data.begin(), b.data.end() };
}

// The reference result: JUCE's own insertion, applied to a copy of the starting buffer.
juce::MidiBuffer byAddEvent (const std::vector<Event>& events, const juce::MidiBuffer& start = {})
{
    juce::MidiBuffer b (start);
    for (const auto& e : events)
        b.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);
    return b;
}

const std::vector<juce::uint8> sysex { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0xf7 };
} // namespace

TEST (MidiAppender, BuildsTheSameBufferAsAddEvent)
{
    // In the out-of-order case the stored order becomes 2 (on, off), 10 (on, off), 11: sorted by
    // position, with ties kept in the order they were added.
    const std::vector<std::vector<Event>> cases {
        {},
        { { 0, { 0x90, 60, 100 } }, { 0, { 0xb0, 1, 64 } }, { 3, { 0xe0, 0, 64 } }, { 3, { 0x80, 60, 0 } } },
        { { 7, { 0xc0, 5 } }, { 7, sysex }, { 9, { 0xd0, 20 } } },
        // Out of order: the later event slots in behind every event at its own position.
        { { 10, { 0x90, 64, 90 } }, { 2, { 0x90, 67, 90 } }, { 10, { 0x80, 64, 0 } }, { 2, { 0x80, 67, 0 } }, { 11, { 0xf8 } } },
        // Bytes addEvent would not keep: data bytes without a status.
        { { 1, { 0x40, 1, 2 } }, { 4, { 0x90, 1, 1 } } },
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE (c);
        // The prefilled event at 3 makes additions at 0 go in front of existing content and those
        // at 3 go behind it.
        for (const bool prefilled : { false, true })
        {
            juce::MidiBuffer start;
            if (prefilled)
                start.addEvent (juce::MidiMessage::pitchWheel (1, 100), 3);

            juce::MidiBuffer appended (start);
            MidiAppender writer (appended);
            // Success is expected even for the bytes without a status, although nothing is stored
            // for them.
            for (const auto& e : cases[c])
                EXPECT_TRUE (writer.add (e.bytes.data(), (int) e.bytes.size(), e.position));
            EXPECT_EQ (bytesOf (appended), bytesOf (byAddEvent (cases[c], start)));
        }
    }
}

TEST (MidiAppender, MergesTwoOrderedBuffersAsAddEventWould)
{
    juce::MidiBuffer first, second;
    for (int i = 0; i < 50; ++i)
        first.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 20, (juce::uint8) 80), i * 7);
    // A fixed seed repeats the same run. Steps of 0 or 1 put many events on one position.
    juce::Random random (3);
    int pos = 0;
    for (int i = 0; i < 3000; ++i)
    {
        pos += random.nextInt (2);
        second.addEvent (juce::MidiMessage::controllerEvent (2, 1, i % 128), pos);
    }
    second.addEvent (sysex.data(), (int) sysex.size(), pos);

    // addEvent places an event behind those already at its position, so on a tie the first
    // buffer's events must precede the second's.
    juce::MidiBuffer expected (first);
    for (const auto meta : second)
        expected.addEvent (meta.getMessage(), meta.samplePosition);

    juce::MidiBuffer merged;
    merged.addEvent (juce::MidiMessage::noteOff (1, 1), 0);  // cleared first
    mergeOrderedMidi (first, second, merged);
    // 50 notes, 3000 controllers and one sysex; the note-off put in beforehand would make it 3052.
    EXPECT_EQ (merged.getNumEvents(), 3051);
    EXPECT_EQ (bytesOf (merged), bytesOf (expected));
}
