#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <climits>

// Adds events to a juce::MidiBuffer in constant time while they arrive in time order.
//
// MidiBuffer::addEvent searches the buffer from its start for every event, so filling a block
// with thousands of events (a controller flood, a chord of a hundred thousand notes) costs time
// quadratic in their number. The appender remembers the last position it wrote and appends
// behind it directly; an event earlier than that falls back to addEvent, so the buffer stays
// ordered whatever the caller does. An event lands after every event at the same or an earlier
// position, exactly as with addEvent, and the buffer's reserved room is used before it grows.
class MidiAppender
{
public:
    // The buffer's current events stay; new ones go behind them.
    explicit MidiAppender (juce::MidiBuffer& target) noexcept
        : buffer (target), lastPosition (target.isEmpty() ? INT_MIN : target.getLastEventTime())
    {
    }

    // numBytes must be the event's real length (as MidiBuffer's iterator and MidiMessage give it).
    bool add (const juce::uint8* data, int numBytes, int samplePosition) noexcept
    {
        if (numBytes <= 0 || data[0] < 0x80)
            return true;  // nothing addEvent would keep either
        if (numBytes > 0xffff)
            return false;
        if (samplePosition < lastPosition)
            return buffer.addEvent (data, numBytes, samplePosition);

        // The buffer's own layout: 32-bit position, 16-bit size, then the bytes.
        const auto position = (juce::int32) samplePosition;
        const auto size = (juce::uint16) numBytes;
        auto& bytes = buffer.data;
        const int header = (int) (sizeof (position) + sizeof (size));
        const int start = bytes.size();
        bytes.insertMultiple (start, 0, header + numBytes);
        auto* d = bytes.getRawDataPointer() + start;
        std::memcpy (d, &position, sizeof (position));
        std::memcpy (d + sizeof (position), &size, sizeof (size));
        std::memcpy (d + header, data, (size_t) numBytes);
        lastPosition = samplePosition;
        return true;
    }

    bool add (const juce::MidiMessage& m, int samplePosition) noexcept
    {
        return add (m.getRawData(), m.getRawDataSize(), samplePosition);
    }

private:
    juce::MidiBuffer& buffer;
    int lastPosition;
};

// Merges two ordered buffers into `out` (cleared first) in one pass: at equal positions the events
// of `first` come before those of `second`. Allocates nothing while `out` has room reserved.
inline void mergeOrderedMidi (const juce::MidiBuffer& first, const juce::MidiBuffer& second, juce::MidiBuffer& out) noexcept
{
    out.clear();
    MidiAppender writer (out);
    auto a = first.cbegin(), aEnd = first.cend();
    auto b = second.cbegin(), bEnd = second.cend();
    while (a != aEnd || b != bEnd)
    {
        const bool takeFirst = b == bEnd || (a != aEnd && (*a).samplePosition <= (*b).samplePosition);
        const auto event = takeFirst ? *a++ : *b++;
        writer.add (event.data, event.numBytes, event.samplePosition);
    }
}
