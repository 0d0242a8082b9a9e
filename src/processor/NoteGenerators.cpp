/*
 * Turns the incoming notes of each block into the notes the synthesiser hears. process() first
 * settles changes of the hold and arpeggiator switches, then takes the events in order. A key-on
 * expands into its chord and enters the held lists, a key-off takes the same notes out again, and
 * anything else passes through. With the arpeggiator off, held notes sound directly; with it on
 * they only fill the lists, and advanceArp() plays from them one step at a time. The position
 * within a step lives in members, so a step can run across block boundaries. The note writers need
 * the output pointer, which is set only while process() runs.
 */
#include "processor/NoteGenerators.h"

#include <cmath>

namespace
{
constexpr int fallbackVelocity = 102; // a held note that lost its velocity still plays audibly
constexpr double minSyncedBpm = 40.0; // slower tempos would stretch steps past any musical use

// Each row gives the number of added notes, then their semitones above the key; the key itself is
// not listed and unused slots stay 0. Rows are indexed by chordType, so their order must not
// change. Maj on key 60 gives 60, 64 and 67.
constexpr NoteGenerators::Chord chordTable[NoteGenerators::numChordTypes] = {
    { 2, { 4, 7, 0 } },   // Maj
    { 2, { 3, 7, 0 } },   // Min
    { 3, { 4, 7, 11 } },  // Maj7
    { 3, { 3, 7, 10 } },  // Min7
    { 2, { 2, 7, 0 } },   // Sus2
    { 2, { 5, 7, 0 } },   // Sus4
    { 3, { 4, 7, 14 } },  // Add9
    { 2, { 3, 6, 0 } },   // Dim
    { 2, { 4, 8, 0 } },   // Aug
    { 1, { 7, 0, 0 } },   // Power
    { 1, { 12, 0, 0 } },  // Octave
};

// Step lengths per rate index, in beats when synced and in seconds when free. The two agree at 120
// bpm: rate 2 gives 60 / 120 * 0.25 = 0.125 s.
constexpr double syncedBeats[4] = { 1.0, 0.5, 0.25, 0.125 };
constexpr double freeSeconds[4] = { 0.5, 0.25, 0.125, 0.0625 };

int clampNote (int x) noexcept { return juce::jlimit (0, 127, x); }
} // namespace

//==============================================================================
bool NoteGenerators::NoteList::contains (int note) const noexcept
{
    for (int i = 0; i < size; ++i)
        if (notes[(size_t) i] == note)
            return true;
    return false;
}

// Shifts larger notes up one place until the gap fits: adding 64 to 60, 67 gives 60, 64, 67. A
// duplicate or a full list leaves everything as it was.
void NoteGenerators::NoteList::addSorted (int note) noexcept
{
    if (contains (note) || size >= (int) notes.size())
        return;

    int i = size;
    while (i > 0 && notes[(size_t) i - 1] > note)
    {
        notes[(size_t) i] = notes[(size_t) i - 1];
        --i;
    }
    notes[(size_t) i] = note;
    ++size;
}

// Keeps the order of playing. A note already in the list keeps its earlier place when struck
// again.
void NoteGenerators::NoteList::append (int note) noexcept
{
    if (contains (note) || size >= (int) notes.size())
        return;
    notes[(size_t) size++] = note;
}

void NoteGenerators::NoteList::remove (int note) noexcept
{
    for (int i = 0; i < size; ++i)
    {
        if (notes[(size_t) i] == note)
        {
            // Closing the gap by shifting, not by swapping in the last note, preserves the order
            // both lists depend on.
            for (int j = i + 1; j < size; ++j)
                notes[(size_t) j - 1] = notes[(size_t) j];
            --size;
            return;
        }
    }
}

//==============================================================================
NoteGenerators::NoteGenerators() = default; // juce::Random's default constructor seeds from the system

NoteGenerators::Chord NoteGenerators::chord (int type) noexcept
{
    if (type < 0 || type >= numChordTypes)
        return { 0, { 0, 0, 0 } };
    return chordTable[type];
}

double NoteGenerators::stepSeconds (int rate, bool sync, double bpm) noexcept
{
    const int r = juce::jlimit (0, 3, rate);
    if (sync)
        return 60.0 / std::max (bpm, minSyncedBpm) * syncedBeats[r];
    return freeSeconds[r];
}

void NoteGenerators::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    clearHeld();
    // An arpeggiator that is still on then counts as newly switched on in the next block.
    // switchArp() finds nothing to release there, as the lists are empty by now.
    arpWasOn = false;
    restartArp();
    arpRemainder = 0.0;

    if (deterministic)
        arpRandom.setSeed (0x5EED);
}

// Sends no note-offs, so notes that still sound must be released before this call. The chord lists
// go too, and a key-off arriving later then releases its key alone.
void NoteGenerators::clearHeld() noexcept
{
    heldVelocities.fill (0);
    heldSorted.clear();
    heldInOrder.clear();
    for (auto& c : chordNotes)
        c.size = 0;
}

// Forgets arpNote without a note-off, so code running inside process() releases it first. With
// arpSamplesLeft at 0 the next step starts at once. The carried fraction in arpRemainder is left
// to the caller.
void NoteGenerators::restartArp() noexcept
{
    arpIndex = 0;
    arpNote = -1;
    arpSamplesLeft = 0;
    arpStepCount = 0;
    arpDirection = 1;
    arpOctave = 0;
}

//==============================================================================
void NoteGenerators::noteOn (int note, int velocity, int position) noexcept
{
    const juce::uint8 bytes[3] = { 0x90, (juce::uint8) note, (juce::uint8) velocity };
    output->add (bytes, 3, position);
}

void NoteGenerators::noteOff (int note, int position) noexcept
{
    const juce::uint8 bytes[3] = { 0x80, (juce::uint8) note, 0 };
    output->add (bytes, 3, position);
}

void NoteGenerators::passThrough (const juce::uint8* data, int numBytes, int position) noexcept
{
    // Channel messages follow the notes onto channel 1, whatever channel the keyboard sends on.
    if (numBytes >= 1 && numBytes <= 3 && data[0] >= 0x80 && data[0] < 0xF0)
    {
        // The mask keeps the message type and clears the channel: 0xB3 becomes 0xB0.
        juce::uint8 bytes[3] = { (juce::uint8) (data[0] & 0xF0), 0, 0 };
        for (int i = 1; i < numBytes; ++i)
            bytes[i] = data[i];
        output->add (bytes, numBytes, position);
        return;
    }
    output->add (data, numBytes, position);
}

//==============================================================================
void NoteGenerators::releaseHold (const Settings& s) noexcept
{
    if (holdWasOn && ! s.holdOn)
    {
        // The held notes sound as plain notes when the arpeggiator was off in the previous block;
        // asking the current switch would leave them hanging when it turns on in this block.
        if (! arpWasOn)
            for (int i = 0; i < heldSorted.size; ++i)
                noteOff (heldSorted.notes[(size_t) i], 0);

        if (arpNote >= 0)
        {
            noteOff (arpNote, 0);
            arpNote = -1;
        }
        clearHeld();
    }
    holdWasOn = s.holdOn;
}

void NoteGenerators::switchArp (const Settings& s) noexcept
{
    if (s.arpOn != arpWasOn)
    {
        if (s.arpOn)
        {
            // The held notes sounded as plain notes until now; the arpeggio takes over.
            for (int i = 0; i < heldSorted.size; ++i)
                noteOff (heldSorted.notes[(size_t) i], 0);
            if (arpNote >= 0)
                noteOff (arpNote, 0);
            restartArp();
            arpRemainder = 0.0;
        }
        else
        {
            if (arpNote >= 0)
            {
                noteOff (arpNote, 0);
                arpNote = -1;
            }
            // Keys still held return as plain notes, each at the velocity it was played with.
            for (int i = 0; i < heldSorted.size; ++i)
            {
                const int x = heldSorted.notes[(size_t) i];
                const int w = heldVelocities[(size_t) x];
                noteOn (x, juce::jlimit (0, 127, w > 0 ? w : fallbackVelocity), 0);
            }
            arpIndex = 0;
            arpSamplesLeft = 0;
            arpStepCount = 0;
        }
    }
    arpWasOn = s.arpOn;
}

void NoteGenerators::process (const juce::MidiBuffer& in, juce::MidiBuffer& out, int numSamples,
                              const Settings& s) noexcept
{
    MidiAppender writer (out);
    output = &writer;
    const int n = std::max (0, numSamples);
    const bool chordActive = s.chordOn && (s.arpOn || s.voiceMode <= 0);
    arpTimed = s.arpOn && s.quality != Corvelle::Quality::ECO;
    int from = 0;

    releaseHold (s);
    switchArp (s);

    // In ECO every key change lands at 0, so the loop never advances the arpeggio and the whole
    // block runs afterwards with the final set of keys. Otherwise an event at sample 100 of 256
    // splits the run into 0..100 and 100..256.
    const auto arpPosition = [&] (int t) { return arpTimed ? juce::jlimit (0, std::max (0, n - 1), t) : 0; };

    for (const auto event : in)
    {
        const auto* data = event.data;
        const int t = event.samplePosition;
        const int status = event.numBytes >= 3 ? (data[0] & 0xF0) : 0;
        // MIDI lets a note-on with velocity 0 stand for a note-off, so both forms end the note.
        const bool isOn = status == 0x90 && data[2] > 0;
        const bool isOff = status == 0x80 || (status == 0x90 && data[2] == 0);

        if (! isOn && ! isOff)
        {
            passThrough (data, event.numBytes, t);
            continue;
        }

        const int p = arpPosition (t);
        // Steps before this event must still play from the old set of keys, so the arpeggio
        // catches up before the lists change.
        if (s.arpOn && p > from)
        {
            advanceArp (from, p, s);
            from = p;
        }

        const int key = std::min ((int) data[1], 127);
        auto& keyNotes = chordNotes[(size_t) key];

        if (isOn)
        {
            const int v = juce::jlimit (0, 127, (int) data[2]);

            // The key remembers the exact notes it starts, so its release finds them even if the
            // chord type or switch has changed since.
            keyNotes.size = 0;
            keyNotes.notes[(size_t) keyNotes.size++] = key;
            if (chordActive)
            {
                const auto c = chord (s.chordType);
                for (int i = 0; i < c.count && keyNotes.size < maxChordNotes; ++i)
                {
                    // Clamping can make intervals collide at the top: Maj on key 125 yields 127
                    // twice, and the check below leaves just 125 and 127.
                    const int x = clampNote (key + c.intervals[i]);
                    bool present = false;
                    for (int j = 0; j < keyNotes.size; ++j)
                        present = present || keyNotes.notes[(size_t) j] == x;
                    if (! present)
                        keyNotes.notes[(size_t) keyNotes.size++] = x;
                }
            }

            for (int i = 0; i < keyNotes.size; ++i)
            {
                const int x = keyNotes.notes[(size_t) i];
                heldVelocities[(size_t) x] = v;
                heldSorted.addSorted (x);
                heldInOrder.append (x);
                if (! s.arpOn)
                    noteOn (x, v, t);
            }
        }
        else
        {
            if (s.holdOn)
                continue; // hold keeps the key's notes and its chord list

            // A key with no remembered chord, such as one pressed before prepare() emptied the
            // lists, releases only its own note.
            ChordNotes single;
            single.notes[0] = key;
            single.size = 1;
            const auto& notes = keyNotes.size > 0 ? keyNotes : single;

            for (int i = 0; i < notes.size; ++i)
            {
                const int x = notes.notes[(size_t) i];
                heldVelocities[(size_t) x] = 0;
                heldSorted.remove (x);
                heldInOrder.remove (x);
                // Releasing the note that sounds cuts it here and lets the next step start at
                // once. A step transposed by octaves has another number and plays out its length
                // while other keys are held.
                if (s.arpOn && x == arpNote)
                {
                    noteOff (x, p);
                    arpNote = -1;
                    arpSamplesLeft = 0;
                }
                if (! s.arpOn)
                    noteOff (x, t);
            }
            keyNotes.size = 0;
        }
    }

    if (s.arpOn)
        advanceArp (from, n, s);

    // The writer is a local of this call, so the pointer must not outlive it.
    output = nullptr;
}

//==============================================================================
void NoteGenerators::advanceArp (int from, int to, const Settings& s) noexcept
{
    if (heldSorted.empty())
    {
        if (arpNote >= 0)
        {
            noteOff (arpNote, from);
            arpNote = -1;
        }
        restartArp();
        return;
    }

    // AsPlayed differs from Up only in reading the list in playing order.
    const auto& list = (s.arpMode == 4 && ! heldInOrder.empty()) ? heldInOrder : heldSorted;
    const int c = std::max (list.size, 1);
    const int last = c - 1;
    const int octaves = juce::jlimit (1, 4, s.arpOctaves);
    const bool rateMatched = s.quality != Corvelle::Quality::ECO && std::abs (sampleRate - 48000.0) > 0.5;

    while (from < to)
    {
        if (arpSamplesLeft > 0)
        {
            const int k = std::min (to - from, arpSamplesLeft);
            arpSamplesLeft -= k;
            from += k;
            continue;
        }

        if (arpNote >= 0)
            noteOff (arpNote, from);

        // Read before the switch moves them on, so an octave change takes effect from the next
        // step. The index may exceed a list that has shrunk since the last step, hence the clamps
        // below.
        const int i = arpIndex;
        const int o = arpOctave;
        const auto advanceOctave = [&] { arpOctave = (o + 1) % octaves; };
        int cur = 0;

        switch (s.arpMode)
        {
            // After a restart three notes run 0, 2, 1, 0, 2, and the octave moves after each 0.
            case 1: // Down
                cur = juce::jlimit (0, last, i);
                arpIndex = i - 1;
                if (i <= 0)
                {
                    arpIndex = last;
                    advanceOctave();
                }
                break;

            // The end notes are not repeated: three notes run 0, 1, 2, 1, 0, 1, and the octave
            // moves at each turn. A single note stays at index 0.
            case 2: // UpDown
                cur = juce::jlimit (0, last, i);
                arpIndex = i + arpDirection;
                if (arpIndex >= c)
                {
                    arpIndex = std::max (c, 2) - 2;
                    arpDirection = -1;
                    advanceOctave();
                }
                else if (arpIndex < 0)
                {
                    arpIndex = c > 1 ? 1 : 0;
                    arpDirection = 1;
                    advanceOctave();
                }
                break;

            // With three notes, steps 0 to 3 use the first octave and steps 4 to 6 the next, as
            // the count is tested before it is raised.
            case 3: // Random
                cur = arpRandom.nextInt (c);
                arpIndex = cur;
                if (arpStepCount > 0 && arpStepCount % c == 0)
                    advanceOctave();
                break;

            default: // Up, AsPlayed
                cur = juce::jlimit (0, last, i);
                arpIndex = cur + 1;
                if (arpIndex >= c)
                {
                    arpIndex = 0;
                    advanceOctave();
                }
                break;
        }

        const int base = list.notes[(size_t) juce::jlimit (0, last, cur)];
        arpNote = clampNote (12 * o + base);

        // Velocities are stored under the held note, so the lookup uses the note before its octave
        // shift.
        const int w = heldVelocities[(size_t) clampNote (base)];
        noteOn (arpNote, juce::jlimit (0, 127, w > 0 ? w : fallbackVelocity), from);

        double len = stepSeconds (s.arpRate, s.arpSync, s.bpm);
        // The factors of a pair add up to 2, so swing keeps the tempo: 0.125 s steps become about
        // 0.167 and 0.083 s. Rate 0 is never swung.
        if (s.arpSwing && juce::jlimit (0, 3, s.arpRate) > 0)
            len *= (arpStepCount % 2 == 0) ? 4.0 / 3.0 : 2.0 / 3.0;

        int samples;
        if (rateMatched)
        {
            // Carry the fractions so that the steps keep their exact average length.
            const double x = len * sampleRate + arpRemainder;
            // At 44100 Hz a 0.125 s step is 5512.5 samples: the first takes 5513 and carries -0.5,
            // the next takes 5512 and carries 0. The minimum of 1 keeps the loop moving.
            samples = std::max (1, (int) std::floor (x + 0.5));
            arpRemainder = x - samples;
        }
        else
        {
            samples = std::max (1, (int) std::lround (len * sampleRate));
        }

        ++arpStepCount;
        const int k = std::min (to - from, samples);
        arpSamplesLeft = samples - k;
        from += k;
    }
}
