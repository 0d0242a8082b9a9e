#pragma once
// One scenario shared by the gate's and the idle rack's tests: a single short echo dies away, then
// the delay time changes twice, to 0.137 s (a 30 ms cross-fade starts) and, one block later, to
// 1.5 s, which waits for that fade to end. The 1.5 s taps play the note again, so nothing may
// turn the output to exact zeros before that echo has come.
#include "common/AudioMeasure.h"
#include "common/PluginRender.h"

#include <vector>

namespace queuedDelay
{
inline const std::vector<Note> note { Note { 0.0, 0.1, 57 } };

inline void setUp (PluginRender& r)
{
    r.setParam ("fx_reverb", 0.0f);
    r.setParam ("fx_delay", 0.3f);
    r.setParam ("fx_delay_time", 0.05f); // free time 0.05 + 1.45 x 0.05 = 0.1225 s
    r.setParam ("fx_delay_feedback", 0.0f);
    r.setParam ("amp_release", 0.01f);
}

// Renders the note with the two time changes starting at sample `change` (a block boundary).
inline juce::AudioBuffer<float> renderWithChange (PluginRender& r, juce::int64 change, int block, double seconds)
{
    setUp (r);
    return r.render (note, seconds, [&] (juce::int64 pos, int)
    {
        if (pos == change)
            r.setParam ("fx_delay_time", 0.06f); // 0.137 s
        if (pos == change + block)
            r.setParam ("fx_delay_time", 1.0f);  // 1.5 s
    });
}

// Peak of the 100 ms where the note comes back, 1.5 s after it was played.
inline float echoPeak (const juce::AudioBuffer<float>& out, double rate)
{
    return measure::peak (out.getReadPointer (0, (int) (1.5 * rate)), (int) (0.1 * rate));
}
} // namespace queuedDelay
