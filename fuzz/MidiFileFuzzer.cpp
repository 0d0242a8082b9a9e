// Standard MIDI files from arbitrary bytes, read as the render tool reads them: whatever the
// header, deltas and tempi say, the reader answers at once with events inside the render limit,
// in time order, or with one line of error.
#include "MidiSchedule.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr double rate = 48000.0, limit = 600.0;
    MidiSchedule schedule;
    const auto error = parseMidiSchedule (data, size, "input", rate, limit, schedule);
    if (error.isNotEmpty())
    {
        if (error.containsChar ('\n'))
            std::abort();
        return 0;
    }

    juce::int64 previous = 0;
    for (const auto& e : schedule.events)
    {
        if (e.samplePosition < previous || e.samplePosition > (juce::int64) (limit * rate) + 1)
            std::abort();
        previous = e.samplePosition;
    }
    return 0;
}
