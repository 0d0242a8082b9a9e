/*
 * Plays MIDI into the note generator and compares what comes out, event by event, with hand-worked
 * lists. A rig holds one generator, cuts a timeline into blocks, hands over each block's events
 * with settings chosen from its start, and turns the output offsets back into timeline positions.
 * Small helpers then reduce the events to note-ons, pitches, gaps or notes still sounding. The
 * generator keeps its state between blocks and between runs of one rig, so a case that needs a
 * fresh start builds a new rig or prepares the generator again.
 */
#include "processor/NoteGenerators.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <algorithm>
#include <set>
#include <vector>

// Hold, chords and the arpeggiator, driven block by block as the audio callback drives them, with
// the emitted events read back at their absolute sample positions.
namespace
{
using Q = Corvelle::Quality;
using Settings = NoteGenerators::Settings;

// One short MIDI message on the timeline. The low four bits of the status byte hold the channel
// counted from 0, so a note-on for channel 2 is 0x91.
struct Ev
{
    long pos;
    int status; // with channel
    int d1, d2;

    bool isOn() const { return (status & 0xF0) == 0x90 && d2 > 0; }
    // MIDI also allows a note-on with velocity 0 as a release, so both forms count as an end here
    // and neither counts as a start above.
    bool isOff() const { return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && d2 == 0); }
    // Every field counts, so an expected release also fixes the release velocity: off() builds it
    // with 0.
    bool operator== (const Ev& o) const { return pos == o.pos && status == o.status && d1 == o.d1 && d2 == o.d2; }
};

std::ostream& operator<< (std::ostream& os, const Ev& e)
{
    // GoogleTest prints failing events through this operator. The stream keeps its number base, so
    // it goes back to decimal after the status or the note number would print in hex.
    return os << "{" << e.pos << ", 0x" << std::hex << e.status << std::dec << ", " << e.d1 << ", " << e.d2 << "}";
}

// Channels are given from 1 as musicians count them and stored from 0.
Ev on (long pos, int note, int vel = 100, int ch = 1) { return { pos, 0x90 | (ch - 1), note, vel }; }
Ev off (long pos, int note, int ch = 1) { return { pos, 0x80 | (ch - 1), note, 0 }; }

// Runs a generator over [0, total) in blocks, feeding `input` at absolute positions; `settingsAt`
// gives the settings of the block starting at a position.
struct Rig
{
    double rate = 48000.0;
    bool deterministic = false;
    // Keeps held keys and arpeggio state after a run ends. A second run on the same rig counts
    // positions from 0 again but continues from that state.
    NoteGenerators gen;
    juce::MidiBuffer in, out;

    Rig (double r = 48000.0, bool det = false) : rate (r), deterministic (det)
    {
        // The flag is set ahead of prepare, because preparing is what starts the random sequence
        // over.
        gen.setDeterministic (det);
        gen.prepare (rate);
        // Reserves room up front so that filling the buffers in the block loop need not allocate.
        in.ensureSize (65536);
        out.ensureSize (65536);
    }

    // Scans the whole input for every block, so the list need not be sorted across blocks. Events
    // at one position keep their list order, and events at or after total are never fed.
    std::vector<Ev> run (const std::vector<Ev>& input, long total, int block,
                         const std::function<Settings (long)>& settingsAt)
    {
        std::vector<Ev> result;
        for (long start = 0; start < total; start += block)
        {
            // The last block is cut to what remains: 12001 samples in blocks of 512 end with one
            // of 225.
            const int n = (int) std::min<long> (block, total - start);
            in.clear();
            // process appends to its output, so events of the previous block would be counted
            // twice without this.
            out.clear();
            for (const auto& e : input)
            {
                if (e.pos >= start && e.pos < start + n)
                {
                    const juce::uint8 bytes[3] = { (juce::uint8) e.status, (juce::uint8) e.d1, (juce::uint8) e.d2 };
                    // Channel pressure has two bytes and most other channel messages three. Taking
                    // the length from the status byte keeps the unused d2 out of the buffer.
                    const int size = juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]);
                    in.addEvent (bytes, size, (int) (e.pos - start));
                }
            }
            // The settings function is called once per block, in order. Callers that draw random
            // settings rely on this.
            gen.process (in, out, n, settingsAt (start));
            for (const auto m : out)
            {
                // Data bytes a message lacks read as 0, so a two-byte message compares equal to an
                // Ev written with d2 = 0.
                Ev e { start + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : 0, m.numBytes > 2 ? m.data[2] : 0 };
                EXPECT_GE (m.samplePosition, 0);
                // An offset must fall inside its own block. One at n would belong to the next
                // block and break the order of the joined list.
                EXPECT_LT (m.samplePosition, std::max (n, 1));
                result.push_back (e);
            }
        }
        return result;
    }

    std::vector<Ev> run (const std::vector<Ev>& input, long total, int block, const Settings& s)
    {
        // The settings are captured by value, so each block gets the same copy.
        return run (input, total, block, [s] (long) { return s; });
    }
};

std::vector<Ev> onsOf (const std::vector<Ev>& evs)
{
    std::vector<Ev> r;
    for (const auto& e : evs)
        if (e.isOn())
            r.push_back (e);
    return r;
}

std::vector<int> notesOf (const std::vector<Ev>& evs)
{
    std::vector<int> r;
    for (const auto& e : evs)
        r.push_back (e.d1);
    return r;
}

std::vector<long> gapsOf (const std::vector<Ev>& evs)
{
    // Gives one gap fewer than there are events. An empty list or a single event gives no gaps,
    // since counting starts at 1 and nothing is subtracted from the size.
    std::vector<long> r;
    for (size_t i = 1; i < evs.size(); ++i)
        r.push_back (evs[i].pos - evs[i - 1].pos);
    return r;
}

Settings arp (int mode = 0, int octaves = 1, Q q = Q::STANDARD)
{
    // The fields not set here keep their defaults, which give a step of 6000 samples at 48 kHz: 60
    // / 120 x 0.25 x 48000, a 1/16 at 120 BPM.
    Settings s;
    s.arpOn = true;
    s.arpMode = mode;
    s.arpOctaves = octaves;
    s.quality = q;
    return s;
}

// Notes still sounding after the events, with the synthesiser's one-voice-per-note reading.
std::set<int> sounding (const std::vector<Ev>& evs)
{
    // As a set, it holds a note started twice only once, and a single release ends it. The channel
    // is ignored.
    std::set<int> s;
    for (const auto& e : evs)
    {
        if (e.isOn())
            s.insert (e.d1);
        else if (e.isOff())
            s.erase (e.d1);
    }
    return s;
}
} // namespace

//==============================================================================
TEST (NoteGenerators, EachChordOnKey60PlaysItsNotesAtTheKeysPositionAndVelocity)
{
    // The row number is the chord type: row 2 adds 4, 7 and 11 semitones to the key, row 10 only
    // 12.
    const std::vector<std::vector<int>> expected = {
        { 60, 64, 67 }, { 60, 63, 67 }, { 60, 64, 67, 71 }, { 60, 63, 67, 70 }, { 60, 62, 67 }, { 60, 65, 67 },
        { 60, 64, 67, 74 }, { 60, 63, 66 }, { 60, 64, 68 }, { 60, 67 }, { 60, 72 },
    };
    // The loop below indexes the table by type, so a type without a row must stop the test here.
    ASSERT_EQ (expected.size(), (size_t) NoteGenerators::numChordTypes);

    for (int type = 0; type < NoteGenerators::numChordTypes; ++type)
    {
        SCOPED_TRACE (type);
        // The key is never released, so a rig shared between types would carry the earlier chord
        // over.
        Rig rig;
        Settings s;
        s.chordOn = true;
        s.chordType = type;
        const auto evs = rig.run ({ on (130, 60, 77) }, 512, 512, s);
        std::vector<Ev> want;
        for (int x : expected[(size_t) type])
            want.push_back (on (130, x, 77));
        EXPECT_EQ (evs, want);
    }
}

TEST (NoteGenerators, ChordReleaseUsesTheNotesItStartedAndClampsAtTheTop)
{
    {
        // The type changes from Maj7 to Min while the key is down: the release still ends 71.
        Rig rig;
        // The key goes down in the block at 0 and up in the block at 512. Releasing by the new
        // type would end 60, 63 and 67 and leave 64 and 71 sounding.
        const auto evs = rig.run ({ on (0, 60), off (700, 60) }, 1024, 512, [] (long start) {
            Settings s;
            s.chordOn = true;
            s.chordType = start == 0 ? 2 : 1;
            return s;
        });
        EXPECT_EQ (evs, (std::vector<Ev> { on (0, 60), on (0, 64), on (0, 67), on (0, 71),
                                           off (700, 60), off (700, 64), off (700, 67), off (700, 71) }));
    }

    struct Case { int type, key; std::vector<int> notes; };
    const Case cases[] = {
        { 10, 127, { 127 } },     // Octave above 127 lands on the key: not repeated
        { 9, 120, { 120, 127 } }, // Power: 127 is the top
        { 2, 120, { 120, 124, 127 } }, // Maj7: 127 and 131 -> 127 once
        { -1, 60, { 60 } },       // unknown types play the key alone
        { 11, 60, { 60 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        Rig rig;
        Settings s;
        s.chordOn = true;
        s.chordType = c.type;
        // Nothing is released within the 64 samples, so the pitches of all events are the pitches
        // of the chord.
        EXPECT_EQ (notesOf (rig.run ({ on (0, c.key) }, 64, 64, s)), c.notes);
    }
}

TEST (NoteGenerators, ChordsNeedPolyOrTheArpeggiator)
{
    for (int mode : { 1, 2 })
    {
        Rig rig;
        Settings s;
        s.chordOn = true;
        s.chordType = 0;
        s.voiceMode = mode;
        // Outside voice mode 0 the chord shrinks to its key when the arpeggiator is off.
        EXPECT_EQ (notesOf (rig.run ({ on (0, 60) }, 64, 64, s)), std::vector<int> { 60 });

        Rig arpRig;
        auto a = arp();
        a.chordOn = true;
        a.voiceMode = mode;
        // Steps fall at 0, 6000 and 12000. The next one, at 18000, lies just past the end, so
        // exactly three note-ons arrive, one for each chord note.
        EXPECT_EQ (notesOf (onsOf (arpRig.run ({ on (0, 60) }, 18000, 512, a))), (std::vector<int> { 60, 64, 67 }));
    }
}

//==============================================================================
TEST (NoteGenerators, HoldKeepsNotesUntilSwitchedOff)
{
    Rig rig;
    const std::vector<Ev> input = { on (10, 60), on (20, 64), on (30, 67), off (300, 60), off (310, 64), off (320, 67) };
    const auto evs = rig.run (input, 2048, 512, [] (long start) {
        Settings s;
        // Settings change only at block starts. The block at 1024 is the first to see hold off, so
        // the three releases withheld since 300, 310 and 320 come out together there, in key
        // order.
        s.holdOn = start < 1024;
        return s;
    });
    EXPECT_EQ (evs, (std::vector<Ev> { on (10, 60), on (20, 64), on (30, 67), off (1024, 60), off (1024, 64), off (1024, 67) }));

    // Released by the switch, the notes are gone: a new press starts afresh and its release acts.
    const auto later = rig.run ({ on (5, 62), off (50, 62) }, 512, 512, Settings {});
    // This run uses the same rig. A key left over from the first run would add events or swallow
    // the release at 50.
    EXPECT_EQ (later, (std::vector<Ev> { on (5, 62), off (50, 62) }));
}

TEST (NoteGenerators, HoldKeepsTheArpeggioRunningAfterTheKeysAreReleased)
{
    Rig rig;
    const auto evs = rig.run ({ on (0, 60), on (0, 64), off (100, 60), off (100, 64) }, 30000, 500, [] (long start) {
        auto s = arp();
        // 24000 is a block start (48 x 500) and also the time of the fifth step. The release has
        // to win, or a fifth note would start there.
        s.holdOn = start < 24000;
        return s;
    });
    const auto ons = onsOf (evs);
    ASSERT_EQ (ons.size(), 4u); // steps at 0, 6000, 12000, 18000
    EXPECT_EQ (notesOf (ons), (std::vector<int> { 60, 64, 60, 64 }));
    EXPECT_EQ (evs.back(), off (24000, 64)); // the hold switch ends the arpeggio at once
    EXPECT_TRUE (sounding (evs).empty());
}

TEST (NoteGenerators, HoldReleasedAsTheArpeggiatorStartsEndsTheHeldNotes)
{
    // Held plain notes, then hold off and the arpeggiator on in one block (a preset load or an
    // automation step can do both): the plain notes must end and nothing is left to arpeggiate.
    Rig rig;
    // Steps counted from the switch at 512 would fall at 512, 6512 and 12512, all within the run,
    // so a key left in the arpeggio would show up as extra notes.
    const auto evs = rig.run ({ on (10, 60), on (10, 64), off (100, 60), off (100, 64) }, 13000, 512, [] (long start) {
        auto s = arp();
        s.holdOn = start < 512;
        s.arpOn = start >= 512;
        return s;
    });
    EXPECT_EQ (evs, (std::vector<Ev> { on (10, 60), on (10, 64), off (512, 60), off (512, 64) }));
}

//==============================================================================
TEST (NoteGenerators, StepTimingFollowsRateTempoAndSwing)
{
    struct Case { const char* name; int rate; bool sync; bool swing; double bpm; std::vector<long> gaps; };
    // Swing moves the middle of a pair of steps but not its end: 8000 + 4000 equals two straight
    // steps of 6000. Unsynced rows ignore bpm and keep the 120 BPM lengths. Tempo has a floor of
    // 40 BPM: 60 / 40 x 48000 = 72000.
    const Case cases[] = {
        { "1/16 synced 120", 2, true, false, 120.0, { 6000, 6000, 6000, 6000 } },
        { "1/16 swing", 2, true, true, 120.0, { 8000, 4000, 8000, 4000 } },
        { "1/8 synced 120", 1, true, false, 120.0, { 12000, 12000, 12000 } },
        { "1/32 synced 120", 3, true, false, 120.0, { 3000, 3000, 3000 } },
        { "1/4 swing has none", 0, true, true, 120.0, { 24000, 24000 } },
        { "1/16 synced 60", 2, true, false, 60.0, { 12000, 12000 } },
        { "1/4 free", 0, false, false, 60.0, { 24000, 24000 } },
        { "1/32 free", 3, false, false, 300.0, { 3000, 3000 } },
        { "1/4 at 30 BPM has the 40 BPM length", 0, true, false, 30.0, { 72000, 72000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starting from 1 puts the last expected step on the final sample. Gaps of 24000 and 24000
        // give 48001 samples and steps at 0, 24000 and 48000.
        long total = 1;
        for (long g : c.gaps)
            total += g;
        Rig rig;
        auto s = arp();
        s.arpRate = c.rate;
        s.arpSync = c.sync;
        s.arpSwing = c.swing;
        s.bpm = c.bpm;
        const auto ons = onsOf (rig.run ({ on (0, 60), on (0, 64) }, total, 512, s));
        EXPECT_EQ (gapsOf (ons), c.gaps);
        // front() on an empty list is undefined, so an empty result has to end the test first.
        ASSERT_FALSE (ons.empty());
        EXPECT_EQ (ons.front().pos, 0);
    }
}

TEST (NoteGenerators, EachArpNoteEndsWhereTheNextBegins)
{
    Rig rig;
    const auto evs = rig.run ({ on (0, 60, 90), on (0, 64, 50) }, 12001, 512, arp());
    // The comparison depends on order: at 6000 the old note must end before the new one begins.
    // Each step also carries the velocity of its own key.
    EXPECT_EQ (evs, (std::vector<Ev> { on (0, 60, 90), off (6000, 60), on (6000, 64, 50), off (12000, 64), on (12000, 60, 90) }));
}

TEST (NoteGenerators, RateMatchedStepsKeepTheirExactAverageAt44100)
{
    // 1/16 at 97 BPM is 6819.587... samples at 44.1 kHz.
    const double exact = 60.0 / 97.0 * 0.25 * 44100.0;
    // Forty steps are enough to expose drift: a step rounded to 6820 gains about 0.41 samples each
    // time, some 16 by the end.
    const int steps = 40;
    const long total = (long) (exact * steps) + 10;

    Rig matched (44100.0);
    auto s = arp (0, 1, Q::STANDARD);
    s.bpm = 97.0;
    const auto ons = onsOf (matched.run ({ on (0, 60) }, total, 512, s));
    ASSERT_GE (ons.size(), (size_t) steps);
    for (size_t i = 1; i < ons.size(); ++i)
    {
        const long gap = ons[i].pos - ons[i - 1].pos;
        // Single gaps may round either way, but the positions may not wander more than a sample
        // from the exact grid, so the fraction has to be carried from step to step.
        EXPECT_TRUE (gap == 6819 || gap == 6820) << gap;
        EXPECT_LE (std::abs ((double) ons[i].pos - exact * (double) i), 1.0) << i;
    }

    // ECO rounds the step to whole samples and repeats it, so each gap is the same 6820 and the
    // drift is accepted.
    Rig eco (44100.0);
    s.quality = Q::ECO;
    for (long g : gapsOf (onsOf (eco.run ({ on (0, 60) }, total, 512, s))))
        EXPECT_EQ (g, 6820);
}

TEST (NoteGenerators, TempoChangeReachesTheNextStepComputedAfterIt)
{
    Rig rig;
    // The step at 6000 is computed in the block 5632..6143 at 120 BPM; from the block at 6144 the
    // host plays at 60 BPM, so the step at 12000 already lasts 12000 samples.
    const auto ons = onsOf (rig.run ({ on (0, 60) }, 36001, 512, [] (long start) {
        // A step's length is fixed when the step is computed. The gap from 6000 to 12000 therefore
        // keeps the old tempo, though most of it plays after the change.
        auto s = arp();
        s.bpm = start < 6144 ? 120.0 : 60.0;
        return s;
    }));
    std::vector<long> pos;
    for (const auto& e : ons)
        pos.push_back (e.pos);
    EXPECT_EQ (pos, (std::vector<long> { 0, 6000, 12000, 24000, 36000 }));
}

//==============================================================================
TEST (NoteGenerators, PatternsPlayTheirOrder)
{
    struct Case { const char* name; int mode, octaves; std::vector<Ev> keys; std::vector<int> notes; };
    const std::vector<Ev> ceg = { on (0, 60), on (0, 64), on (0, 67) };
    // Down starts on the lowest key and then wraps to the top. With two octaves, UpDown changes
    // octave at each turn: 60 64 67 low, 76 72 high, then 64 67 low again. A key pressed twice
    // keeps its first place in AsPlayed. In the last row 100 + 36 = 136 becomes 127.
    const Case cases[] = {
        { "Up, 2 octaves", 0, 2, ceg, { 60, 64, 67, 72, 76, 79, 60, 64 } },
        { "Down", 1, 1, ceg, { 60, 67, 64, 60, 67, 64 } },
        { "Down, 2 octaves", 1, 2, ceg, { 60, 79, 76, 72, 67, 64, 60, 79 } },
        { "UpDown", 2, 1, ceg, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "UpDown, 2 octaves", 2, 2, ceg, { 60, 64, 67, 76, 72, 64, 67, 76, 72 } },
        { "UpDown, one note", 2, 2, { on (0, 60) }, { 60, 72, 60, 72 } },
        { "Up, one note, 3 octaves", 0, 3, { on (0, 60) }, { 60, 72, 84, 60, 72 } },
        { "AsPlayed", 4, 1, { on (0, 67), on (0, 60), on (0, 64), on (0, 67) }, { 67, 60, 64, 67, 60, 64 } },
        { "unknown mode steps like Up", 7, 1, { on (0, 67), on (0, 60) }, { 60, 67, 60 } },
        { "top octave clamps to 127", 0, 4, { on (0, 100) }, { 100, 112, 124, 127, 100 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        // The first note sounds at 0, so n notes need n - 1 steps and one sample more: 8 notes
        // take 42001 samples.
        const long total = 6000 * (long) (c.notes.size() - 1) + 1;
        EXPECT_EQ (notesOf (onsOf (rig.run (c.keys, total, 512, arp (c.mode, c.octaves)))), c.notes);
    }
}

TEST (NoteGenerators, RandomIsRepeatableInDeterministicModeAndUsesEveryNote)
{
    const std::vector<Ev> keys = { on (0, 60), on (0, 64), on (0, 67) };
    // 59 step lengths plus one sample give 60 notes, counting the one at 0.
    const long total = 6000 * 59 + 1;

    Rig a (48000.0, true), b (48000.0, true);
    const auto first = notesOf (onsOf (a.run (keys, total, 512, arp (3, 2))));
    const auto second = notesOf (onsOf (b.run (keys, total, 512, arp (3, 2))));
    ASSERT_EQ (first.size(), 60u);
    EXPECT_EQ (first, second);

    // A new preparation starts the same sequence again.
    a.gen.prepare (48000.0);
    // The earlier run ended with its keys still down, so the match also needs prepare to reset the
    // arpeggio's place and octave.
    EXPECT_EQ (notesOf (onsOf (a.run (keys, total, 512, arp (3, 2)))), first);

    std::set<int> seen (first.begin(), first.end());
    // Three keys in two octaves make six pitches, and 60 steps have to reach all of them.
    EXPECT_EQ (seen, (std::set<int> { 60, 64, 67, 72, 76, 79 }));
    // The octave moves on after the steps counted 3, 6, 9 ..., so steps 1-3, 4-6 ... share an octave.
    for (size_t i = 1; i + 2 < first.size(); i += 3)
        EXPECT_TRUE (first[i] / 12 == first[i + 1] / 12 && first[i] / 12 == first[i + 2] / 12) << i;

    // Without the flag two generators almost surely differ.
    Rig c, d;
    // With a single octave, a difference can come only from the choice of keys.
    EXPECT_NE (notesOf (onsOf (c.run (keys, total, 512, arp (3, 1)))), notesOf (onsOf (d.run (keys, total, 512, arp (3, 1)))));
}

//==============================================================================
TEST (NoteGenerators, ReleasingTheSoundingKeyCutsItAndTheNextStepFollowsAtOnce)
{
    // STANDARD: the release of E at 7000 cuts the sounding E there and G follows at once.
    Rig rig;
    // The cut also moves the step clock: G starts at 7000 and lasts a full step to 13000, instead
    // of ending on the old grid at 12000.
    const auto evs = rig.run ({ on (0, 60), on (0, 64), on (0, 67), off (7000, 64) }, 13001, 512, arp());
    EXPECT_EQ (evs, (std::vector<Ev> { on (0, 60), off (6000, 60), on (6000, 64), off (7000, 64), on (7000, 67),
                                       off (13000, 67), on (13000, 60) }));

    // The arpeggio plays C an octave up when C is released: the release does not cut it; it ends
    // at its step.
    Rig up;
    // After the release D is the only key left. The octave is still the upper one at 18000, so the
    // step plays 62 + 12 = 74.
    const auto evs2 = up.run ({ on (0, 60), on (0, 62), off (13000, 60) }, 18001, 512, arp (0, 2));
    EXPECT_EQ (evs2, (std::vector<Ev> { on (0, 60), off (6000, 60), on (6000, 62), off (12000, 62), on (12000, 72),
                                        off (18000, 72), on (18000, 74) }));
}

TEST (NoteGenerators, LastReleaseStopsTheArpeggioWhereTheListEmpties)
{
    Rig rig;
    // The second step plays E's neighbour C an octave up (the octave moved on after the single C);
    // releasing both keys ends it at the last release, and a new key starts afresh in octave 0.
    const auto evs = rig.run ({ on (100, 60), on (6100, 64), off (9000, 60), off (9500, 64), on (20000, 67) }, 20600, 512, arp (0, 2));
    // Releasing C at 9000 does not cut the sounding 72, and E's release at 9500 empties the list.
    // The new key sounds at its own position, not on the old grid, which would give 18100 or
    // 24100.
    EXPECT_EQ (evs, (std::vector<Ev> { on (100, 60), off (6100, 60), on (6100, 72), off (9500, 72), on (20000, 67) }));
}

TEST (NoteGenerators, EcoAppliesTheBlocksNoteEventsAtItsStart)
{
    Rig rig;
    // The press at 300 belongs to block 0. The release at 9000 lies in the block from 8704 (17 x
    // 512), so it acts there, and no step follows at 12000. Steps themselves stay exact to the
    // sample: 6000 is inside a block.
    const auto evs = rig.run ({ on (300, 60), off (9000, 60) }, 12288, 512, arp (0, 2, Q::ECO));
    // Steps from the block start (0), then every 6000; the release lands at its block's start.
    EXPECT_EQ (evs, (std::vector<Ev> { on (0, 60), off (6000, 60), on (6000, 72), off (8704, 72) }));
}

TEST (NoteGenerators, SwitchingTheArpeggiatorHandsNotesOverAtTheBlockStart)
{
    Rig rig;
    const auto evs = rig.run ({ on (40, 60, 90), on (40, 64, 70) }, 8192, 1024, [] (long start) {
        auto s = arp();
        // On from block 1 up to block 7. The step at 1024 + 6000 = 7024 still plays, and at 7168
        // the keys held all along start again as plain notes with their own velocities.
        s.arpOn = start >= 1024 && start < 7168;
        return s;
    });
    EXPECT_EQ (evs, (std::vector<Ev> {
                        on (40, 60, 90), on (40, 64, 70),     // plain notes
                        off (1024, 60), off (1024, 64),       // arpeggio takes over
                        on (1024, 60, 90), off (7024, 60), on (7024, 64, 70),
                        off (7168, 64), on (7168, 60, 90), on (7168, 64, 70) })); // plain again
}

//==============================================================================
TEST (NoteGenerators, ChannelMessagesFollowTheNotesOntoChannel1)
{
    Rig rig;
    // The status bytes end in 1, channel 2, and have to come out ending in 0 with data and
    // position unchanged.
    const std::vector<Ev> input = {
        { 10, 0x91, 60, 100 },  // note-on, channel 2
        { 20, 0xE1, 0x00, 0x60 }, // pitch wheel
        { 30, 0xB1, 64, 127 },  // sustain
        { 40, 0xB1, 1, 90 },    // mod wheel
        { 50, 0xD1, 33, 0 },    // channel pressure
        { 60, 0x81, 60, 0 },    // note-off
        { 70, 0xB1, 64, 0 },
    };
    const auto evs = rig.run (input, 128, 128, Settings {});
    EXPECT_EQ (evs, (std::vector<Ev> { on (10, 60), { 20, 0xE0, 0x00, 0x60 }, { 30, 0xB0, 64, 127 }, { 40, 0xB0, 1, 90 },
                                       { 50, 0xD0, 33, 0 }, off (60, 60), { 70, 0xB0, 64, 0 } }));

    // System messages pass unchanged.
    juce::MidiBuffer in, out;
    // Fed straight to process because an Ev holds three bytes at most, too few for the system
    // exclusive message.
    const juce::uint8 clock[1] = { 0xF8 };
    in.addEvent (clock, 1, 5);
    // JUCE wraps the two payload bytes in 0xF0 and 0xF7, which is why four bytes are expected
    // back.
    in.addEvent (juce::MidiMessage::createSysExMessage ("\x01\x02", 2), 6);
    rig.gen.process (in, out, 16, Settings {});
    std::vector<std::vector<juce::uint8>> got;
    for (const auto m : out)
        got.emplace_back (m.data, m.data + m.numBytes);
    ASSERT_EQ (got.size(), 2u);
    EXPECT_EQ (got[0], std::vector<juce::uint8> { 0xF8 });
    EXPECT_EQ (got[1], (std::vector<juce::uint8> { 0xF0, 0x01, 0x02, 0xF7 }));
}

TEST (NoteGenerators, ProcessAppendsToTheOutputBuffer)
{
    // Works without a rig, since the rig clears the output before every call.
    NoteGenerators gen;
    gen.prepare (48000.0);
    juce::MidiBuffer in, out;
    // Shares position 0 with the note. A MidiBuffer keeps events of one position in the order they
    // were added, so the wheel must be read first.
    out.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 0);
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    gen.process (in, out, 64, Settings {});
    EXPECT_EQ (out.getNumEvents(), 2);
    EXPECT_TRUE ((*out.begin()).getMessage().isPitchWheel()); // the wheel stays first
}

//==============================================================================
TEST (NoteGenerators, BlockSizesGiveTheSameEventPositions)
{
    // With the power chord, key 60 also sounds 67, which is pressed as a key of its own at 1001
    // and released at 9999 while 60 is still down.
    const std::vector<Ev> input = { on (37, 60, 90), on (1001, 67, 80), on (1500, 64), off (9999, 67),
                                    { 12345, 0xE1, 5, 70 }, off (15000, 60), on (20000, 72), off (31000, 72),
                                    off (31000, 64), on (33333, 48, 20), off (40000, 48) };
    // Depends on start alone, so each block size gets the same settings at the same time. Quality
    // stays STANDARD, since ECO moves notes to block starts and its positions vary with block
    // size.
    const auto settingsAt = [] (long start) {
        auto s = arp (2, 2);
        // A 1/32 at 133 BPM is about 2706.8 samples at 48 kHz, so the fraction has to survive
        // block borders, even at one sample per block.
        s.arpRate = 3;
        s.arpSwing = true;
        s.chordOn = true;
        s.chordType = 9;
        // 15872 is 31 x 512, hence a multiple of 1, 31 and 512.
        s.bpm = start < 15872 ? 133.0 : 87.0; // a block start for every block size tried
        return s;
    };
    const long total = 45000;

    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        Rig ref (rate);
        const auto reference = ref.run (input, total, 512, settingsAt);
        // Guards against agreement between runs that play next to nothing.
        ASSERT_GT (onsOf (reference).size(), 10u);
        for (int block : { 1, 31 })
        {
            SCOPED_TRACE (block);
            Rig rig (rate);
            EXPECT_EQ (rig.run (input, total, block, settingsAt), reference);
        }
        EXPECT_TRUE (sounding (reference).empty());
    }
}

TEST (NoteGenerators, NoNoteIsLeftSoundingAfterEverythingIsReleased)
{
    // Random playing with the switches flipping between blocks; at the end every key is released,
    // hold and the arpeggiator go off, and nothing may keep sounding.
    juce::Random random (1234);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        std::vector<Ev> input;
        std::set<int> down;
        const long total = 60000;
        // The advance can be 0, so several events may share one position.
        for (long t = 0; t < total - 4096; t += random.nextInt (900))
        {
            const int key = 48 + random.nextInt (24);
            if (down.count (key) != 0)
            {
                // The channel is drawn anew and may differ from the one of the press, so the
                // release has to find its note by key.
                input.push_back (off (t, key, 1 + random.nextInt (2)));
                down.erase (key);
            }
            else
            {
                // Velocity runs from 1 to 127. A 0 would turn the press into a release while down
                // still counted the key as held.
                input.push_back (on (t, key, 1 + random.nextInt (127), 1 + random.nextInt (2)));
                down.insert (key);
            }
        }
        // Releases whatever is still down 4096 samples before the end, leaving several blocks of
        // up to 700 samples for the switches to go off.
        for (int key : down)
            input.push_back (off (total - 4096, key));

        const int block = 1 + random.nextInt (700);
        const auto evs = Rig (random.nextBool() ? 48000.0 : 44100.0).run (input, total, block, [&] (long start) {
            Settings s;
            // The block containing the final releases still gets random settings, so hold may
            // catch them. Later blocks get the defaults, with hold and the arpeggiator off, which
            // must end everything.
            if (start < total - 4096 + block)
            {
                s.holdOn = random.nextInt (8) == 0;
                s.chordOn = random.nextBool();
                // Draws 0 to 11, where 11 is past the last chord and plays the key alone.
                s.chordType = random.nextInt (12);
                s.voiceMode = random.nextInt (3);
                s.arpOn = random.nextInt (3) != 0;
                s.arpSwing = random.nextBool();
                s.arpRate = random.nextInt (4);
                s.arpMode = random.nextInt (5);
                s.arpOctaves = 1 + random.nextInt (4);
                s.quality = random.nextBool() ? Q::STANDARD : Q::ECO;
                s.bpm = 60.0 + random.nextInt (200);
            }
            return s;
        });
        for (const auto& e : evs)
        {
            // Input comes on channels 1 and 2, and everything has to leave on channel 1, stored as
            // 0.
            EXPECT_EQ (e.status & 0x0F, 0);
            EXPECT_TRUE (e.d1 >= 0 && e.d1 <= 127 && e.d2 >= 0 && e.d2 <= 127);
        }
        EXPECT_TRUE (sounding (evs).empty());
    }
}

//==============================================================================
TEST (NoteGenerators, SettingsReadTheProcessorsParameters)
{
    CorvelleAudioProcessor proc;
    const auto read = [&proc] {
        // Tempo and quality are handed in beside the parameter lookup, so they have to come back
        // just as given.
        return Settings::read ([&proc] (CorvelleAudioProcessor::AP id) { return proc.paramValue (id); }, 133.0, Q::STUDIO);
    };

    const auto defaults = read();
    EXPECT_FALSE (defaults.arpOn);
    EXPECT_TRUE (defaults.arpSync);
    EXPECT_EQ (defaults.arpRate, 2);
    EXPECT_EQ (defaults.arpOctaves, 1);
    EXPECT_EQ (defaults.chordType, 0);
    EXPECT_DOUBLE_EQ (defaults.bpm, 133.0);
    EXPECT_EQ (defaults.quality, Q::STUDIO);

    const auto set = [&proc] (const char* id, float plain) {
        // The id has to exist in the parameter tree, as an unknown one yields a null pointer. The
        // host-facing setter takes 0 to 1, so the plain value is converted through the parameter's
        // own range first.
        auto* p = proc.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set ("arp_on", 1.0f);
    set ("arp_sync", 0.0f);
    set ("arp_swing", 1.0f);
    set ("arp_rate", 3.0f);
    set ("arp_mode", 4.0f);
    set ("arp_octaves", 4.0f);
    set ("hold_on", 1.0f);
    set ("chord_on", 1.0f);
    set ("chord_type", 10.0f);
    set ("voice_mode", 2.0f);

    // The lambda refers to the processor, so this second call sees the values just set.
    const auto s = read();
    EXPECT_TRUE (s.arpOn && ! s.arpSync && s.arpSwing && s.holdOn && s.chordOn);
    EXPECT_EQ (s.arpRate, 3);
    EXPECT_EQ (s.arpMode, 4);
    EXPECT_EQ (s.arpOctaves, 4);
    EXPECT_EQ (s.chordType, 10);
    EXPECT_EQ (s.voiceMode, 2);
}
