/*
 * Plays one synthesiser note and adds it to the host's buffer in sub-blocks. For each sub-block
 * controlPass advances the modulators, sums the matrix and fills the control rows, and a render
 * path then turns those rows into sound with a bank of oscillators. A change of quality during a
 * note runs a second bank on the new path beside the live one; when the fade is over that bank is
 * copied into the live one. prepare has to run before notes, because it sets the rates, latency
 * and steal length that rendering reads.
 */
#include "engine/SynthVoice.h"

#include "engine/Clamp.h"
#include "engine/Fades.h"
#include "engine/ModMatrix.h"
#include "engine/RandomSkip.h"
#include "engine/SilenceFloor.h"

#include <algorithm>
#include <cmath>

namespace
{
using Corvelle::levelFloor;
// Slightly under 1, so that fractional steps whose sum rounding leaves just short still count as a
// whole one: ten steps of 0.1 add up to 0.9999999999999999 in doubles.
constexpr double wholeStep = 0.999999999999;

using Corvelle::clampf;

// base + mod[s] clamped, for every sample of a matrix row; one clamp when no slot wrote the row.
template <typename Sums>
void clampedRow (const Sums& sums, int row, float base, float lo, float hi, float* out, int n) noexcept
{
    if (! sums.isWritten (row))
    {
        // Adding 0.0f keeps this equal to the loop below with a zero sum, down to a base of -0
        // turning into +0.
        std::fill_n (out, n, clampf (base + 0.0f, lo, hi));
        return;
    }
    const float* mod = sums.read (row);
    for (int s = 0; s < n; ++s)
        out[s] = clampf (base + mod[s], lo, hi);
}

// Equal temperament around note 69 at 440 Hz: note 81 gives 440 * 2^(12/12) = 880. Fractional
// notes are valid, which the glide depends on.
inline float noteToHz (double note) noexcept { return (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0)); }

} // namespace

//==============================================================================
SynthVoice::SynthVoice()
{
    ampEnv.attack = 0.01f;
    ampEnv.decay = 0.15f;
    ampEnv.sustain = 0.8f;
    ampEnv.release = 0.35f;
    ampEnv.recalculateRates();

    filterEnv.attack = 0.005f;
    filterEnv.decay = 0.2f;
    filterEnv.sustain = 0.0f;
    filterEnv.release = 0.25f;
    filterEnv.recalculateRates();

    liveSub.waveform = WavetableOscillator::Sine;
    liveSub.shape = 0.5f;

    for (int j = 0; j < numOscs; ++j)
        for (int k = 0; k < maxUnison; ++k)
        {
            liveBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
            fadeBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
            // Only the live bank gets a shape here, since beginFade copies the whole live bank
            // over the fade bank before that one plays.
            liveBank[(size_t) j][(size_t) k].shape = clampf (oscShape[(size_t) j], 0.0f, 1.0f);
        }
}

SynthVoice::~SynthVoice() = default;

float SynthVoice::noteHz (float note) const noexcept { return noteToHz ((double) note); }

//==============================================================================
// Parameter push helpers

void SynthVoice::setOscWave (int osc, int choice)
{
    if (osc < 0 || osc >= numOscs)
        return;

    const auto w = WavetableOscillator::waveformForChoice (choice);
    // Kept outside the banks because prepare writes the waveforms back from this array.
    oscWave[(size_t) osc] = w;
    for (int k = 0; k < maxUnison; ++k)
    {
        liveBank[(size_t) osc][(size_t) k].waveform = w;
        fadeBank[(size_t) osc][(size_t) k].waveform = w;
    }
}

void SynthVoice::setOscShape (int osc, float shape) noexcept
{
    if (osc < 0 || osc >= numOscs)
        return;

    oscShape[(size_t) osc] = shape;
    // The value being played moves along with the base, so a shape still held from earlier
    // modulation gives way to the new setting.
    oscShapeNow[(size_t) osc] = shape;
    for (int k = 0; k < maxUnison; ++k)
    {
        liveBank[(size_t) osc][(size_t) k].shape = shape;
        fadeBank[(size_t) osc][(size_t) k].shape = shape;
    }
}

// Choice 1 is the pulse and every other number the sine. Both copies of the sub are written, so a
// change during a cross-fade is heard on both sides of it.
void SynthVoice::setSubWave (int choice) noexcept
{
    const auto w = choice == 1 ? WavetableOscillator::Pulse : WavetableOscillator::Sine; // Pulse at 0.5 is a square
    liveSub.waveform = w;
    fadeSub.waveform = w;
    liveSub.shape = 0.5f;
    fadeSub.shape = 0.5f;
}

void SynthVoice::setFilterMode (int mode) noexcept
{
    filterMode = mode;
    ecoSvf.type = mode;
}

//==============================================================================
// Notes

void SynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    // A start mode counts for one start only. It goes back to full here and not in stopNote, which
    // needs to see it when a restart stops the voice first.
    const StartMode mode = startMode;
    startMode = StartMode::full;

    const auto note = (float) midiNoteNumber;
    targetNote = note;
    targetHz = noteHz (note);
    pitchWheel = currentPitchWheelPosition;

    const auto glideTo = [this] (float from)
    {
        glideFrom = from;
        currentNote = from;
        // A glide of 0.1 s at 48000 Hz takes 4800 steps. The minimum of 1 keeps the divisor in
        // glideStep above zero for very short times.
        glideSamples = std::max (1, (int) std::lround ((double) glideTime * sampleRate));
        glidePos = 0;
        gliding = true;
        baseHz = noteHz (from);
    };

    const auto jump = [this, note]
    {
        currentNote = note;
        gliding = false;
        baseHz = targetHz;
    };

    if (mode == StartMode::jump)
    {
        // This restart takes the new pitch at once and retriggers, but leaves oscillator phases,
        // filters and render history running, unlike the full start below.
        jump();
        velocity = newVelocity;
        retrigger();
        return;
    }

    if (mode != StartMode::full)
    {
        // Mono and legato restarts glide from wherever the pitch is now.
        if (currentNote >= 0.0f && glideTime > 0.0f && std::abs (currentNote - note) > 0.0001f)
            glideTo (currentNote);
        else
            jump();

        // Only the pitch moves in this mode: velocity, envelopes and LFOs go on from the note
        // already sounding.
        if (mode == StartMode::glideOnly)
            return;

        velocity = newVelocity;
        retrigger();
        return;
    }

    // Full start.
    stealFading = false;

    // A cross-fade left open by the previous note is settled at once. beginFade has already
    // applied the target path's settings, so only the banks and the path have to change hands.
    if (fading)
    {
        liveBank = fadeBank;
        liveSub = fadeSub;
        currentPath = fadeTarget;
        fading = false;
        fadePending = false;
    }
    if (pathOf (quality) != currentPath)
        switchPathNow (pathOf (quality));

    if (glideSource >= 0.0f && glideTime > 0.0f && std::abs (glideSource - note) > 0.0001f)
        glideTo (glideSource);
    else
        jump();

    velocity = newVelocity;

    // Has to follow the path handling above, which may replace liveBank with the fade bank or
    // configure it anew.
    resetBankForNote (liveBank, liveSub, midiNoteNumber);

    if (deterministic)
    {
        // The same key gives the same noise each time. The two offsets keep the generators apart:
        // note 60 seeds them with 24361 and 55589.
        noiseRandom.setSeed (midiNoteNumber + 24301);
        // The host-rate noise that plays beside the grid noise during a quality cross-fade too.
        hostNoiseRandom.setSeed (midiNoteNumber + 55529);
    }

    resetEcoFilters();
    for (auto* path : { &standardPath, &studioPath })
    {
        // Once Fold or Glass has switched the fold equaliser on it stays on across notes.
        const bool foldEqWasActive = path->foldEqActive;
        path->reset();
        path->foldEqActive = foldEqWasActive;
    }
    resetRenderHistory();

    retrigger();
}

void SynthVoice::resetBankForNote (Bank& bank, WavetableOscillator& sub, int note)
{
    // With free phases off or fewer than two unison voices, each copy starts from zeros and
    // nothing is drawn from unisonRandom. The sub starts from zeros in both cases.
    if (unisonFree && unisonVoices >= 2)
    {
        if (deterministic)
            unisonRandom.setSeed (note + 1592653038);

        // Two draws per copy whatever the switches, so a switch does not move the other copies' phases.
        for (int j = 0; j < numOscs; ++j)
            for (int k = 0; k < maxUnison; ++k)
            {
                const float r1 = unisonRandom.nextFloat();
                const float r2 = unisonRandom.nextFloat();
                if (oscUnison[(size_t) j])
                    bank[(size_t) j][(size_t) k].startNote (r1, r2, true);
                else
                    bank[(size_t) j][(size_t) k].startNote (0.0f, 0.0f, false);
            }
    }
    else
    {
        for (auto& copies : bank)
            for (auto& o : copies)
                o.startNote (0.0f, 0.0f, false);
    }

    sub.startNote (0.0f, 0.0f, false);
}

void SynthVoice::retrigger() noexcept
{
    lfo1.restart();
    lfo2.restart();
    ampEnv.noteOn();
    filterEnv.noteOn();
    // Drops the two envelope values held for interpolation, so that the next read takes fresh
    // steps after noteOn instead of sliding on from the old note's levels.
    ampRef.valid = false;
    filterRef.valid = false;
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    // A voice being stolen is already on its way to silence, so a release request changes nothing.
    // A hard stop ends the steal fade and goes on to cut the note below.
    if (stealFading)
    {
        if (allowTailOff)
            return;
        stealFading = false;
    }

    // The allocator's mono and legato restarts stop the voice first: that stop must not cut it.
    if (startMode != StartMode::full && ! allowTailOff)
        return;

    ampEnv.noteOff();
    filterEnv.noteOff();

    if (allowTailOff)
        return;

    ampEnv.stop();
    filterEnv.stop();
    // Hands the voice back to the JUCE synthesiser as free. After a release with a tail this waits
    // for finishIfEnded.
    clearCurrentNote();
}

void SynthVoice::pitchWheelMoved (int newValue)
{
    pitchWheel = juce::jlimit (0, 16383, newValue);
}

void SynthVoice::controllerMoved (int controllerNumber, int newValue)
{
    // Controller 1 is the MIDI modulation wheel; other controllers are ignored.
    if (controllerNumber == 1)
        modWheel = juce::jlimit (0, 127, newValue);
}

//==============================================================================
// Modulation

void SynthVoice::glideStep() noexcept
{
    if (! gliding)
        return;

    // The glide is linear in note numbers, not in Hz: from 60 to 72 in four samples it gives 63,
    // 66, 69, 72. The last step copies the target and its stored frequency, so no rounding error
    // stays in the held pitch.
    ++glidePos;
    if (glidePos < glideSamples)
    {
        const auto ratio = (float) ((double) glidePos / (double) glideSamples);
        currentNote = glideFrom + (targetNote - glideFrom) * ratio;
        baseHz = noteHz (currentNote);
    }
    else
    {
        currentNote = targetNote;
        baseHz = targetHz;
        gliding = false;
    }
}

void SynthVoice::envFrames (Corvelle::Envelope& env, EnvRef& ref, float* out, int n) noexcept
{
    // A ratio of 0 means that the envelopes run at the host rate, one step per sample; otherwise
    // they tick at 48000 Hz and are interpolated.
    if (envGridRatio <= 0.0)
    {
        env.stepBlock (out, n);
        return;
    }
    for (int s = 0; s < n; ++s)
        out[s] = nextEnvOnGrid (env, ref);
}

// Reads an envelope that ticks at 48000 Hz at the host's sample times, on a straight line between
// two neighbouring ticks. At 96000 Hz the ratio is 0.5, so the output runs prev, halfway, next. At
// 44100 Hz it is about 1.088, so one sample sometimes takes two ticks.
float SynthVoice::nextEnvOnGrid (Corvelle::Envelope& env, EnvRef& ref) noexcept
{
    const double r = envGridRatio;
    if (! ref.valid)
    {
        ref.prev = env.step();
        ref.next = env.step();
        ref.acc = 0.0;
        ref.valid = true;
    }

    const float result = ref.prev + (ref.next - ref.prev) * (float) ref.acc;

    ref.acc += r;
    while (ref.acc >= wholeStep)
    {
        ref.prev = ref.next;
        ref.next = env.step();
        ref.acc -= 1.0;
    }
    // A step accepted just under 1 leaves a tiny negative remainder, which would place the next
    // read before ref.prev.
    if (ref.acc < 0.0)
        ref.acc = 0.0;

    return result;
}

SynthVoice::BlockControls SynthVoice::blockControls() const noexcept
{
    BlockControls bc;
    // Bend in semitones, two either way from the rest position 8192: wheel 0 gives -2, wheel 16383
    // gives 8191 / 8192 * 2 = 1.9998.
    bc.bend = (float) (pitchWheel - 8192) / 8192.0f * 2.0f;
    bc.bendRatio = std::exp2 (bc.bend / 12.0f);
    // The setting says how far velocity may pull the level down. With ampVelocity 0.5 and velocity
    // 0.4 the factor is 1 - 0.5 * 0.6 = 0.7; with a setting of 0 it stays 1.
    bc.ampVel = 1.0f - ampVelocity * (1.0f - velocity);
    bc.fenvVel = 1.0f - fenvVelocity * (1.0f - velocity);
    bc.pitchTracking = filterEnvSemis != 0.0f || filterKeytrack > 0.0f;
    bc.semisVel = filterEnvSemis * bc.fenvVel;
    return bc;
}

void SynthVoice::controlPass (const BlockControls& bc, int numSamples, int seqStart) noexcept
{
    // Stage by stage over the sub-block, each in a loop of its own: every sample gets the values the
    // per-sample formulas give, in the same order of operations.
    ModFrames m;
    // The order is fixed: the matrix reads the frames filled here, and the two control stages read
    // both the frames and the sums. numSamples must not exceed maxSubBlock, the length of the
    // stages' local arrays.
    stepModulators (numSamples, seqStart, m);
    MatrixSums sums;
    applyMatrix (m, numSamples, sums);
    oscControls (bc, m, sums, numSamples);
    filterAmpControls (bc, m, sums, numSamples);
    noisePass (numSamples);
}

void SynthVoice::stepModulators (int n, int seqStart, ModFrames& m) noexcept
{
    // If the glide ends within the sub-block, glideStep returns at once for the remaining samples
    // and they hold the target.
    if (gliding)
    {
        for (int s = 0; s < n; ++s)
        {
            glideStep();
            m.note[s] = currentNote;
            m.hz[s] = baseHz;
        }
    }
    else
    {
        std::fill_n (m.note, n, currentNote);
        std::fill_n (m.hz, n, baseHz);
    }

    lfo1.processBlock (m.lfo1, n);
    lfo2.processBlock (m.lfo2, n);
    envFrames (ampEnv, ampRef, m.amp, n);
    envFrames (filterEnv, filterRef, m.filter, n);

    // A switched-off sequencer reads 0 everywhere and keeps no state to advance.
    if (modSequencer == nullptr || ! modSequencer->enabled)
        std::fill_n (m.seq, n, 0.0f);
    else
        for (int s = 0; s < n; ++s)
            m.seq[s] = modSequencer->valueAt (seqStart + s);
}

void SynthVoice::applyMatrix (const ModFrames& m, int n, MatrixSums& sums) const noexcept
{
    // Slot by slot over the sub-block; a slot that cannot play writes nothing (the usual case).
    sums.clear();
    for (const auto& slot : modSlots)
    {
        // Both are filled in by rowOf while it tests the destination, so the condition below must
        // reach that call before add may use them.
        int row = 0;
        float scale = 0.0f;
        if (slot.src == Corvelle::toInt (Corvelle::ModSource::none) || std::abs (slot.amount) < levelFloor
            || ! MatrixSums::rowOf (slot.dst, row, scale) || addsOnlyZeros (slot))
            continue;

        // sourceFrames may return a pointer to this array, so it has to outlive the call to add.
        float constant[maxSubBlock];
        sums.add (row, scale, slot.amount, sourceFrames (m, slot.src, constant, n), n);
    }
}

bool SynthVoice::addsOnlyZeros (const ModSlot& slot) const noexcept
{
    // An LFO at depth 0 gives only zeros; a finite amount times zero leaves every row's sum as it
    // was (a sum that starts at +0 never turns -0), so such a slot may be left out.
    using Corvelle::ModSource;
    // Infinity or NaN times zero is NaN and not zero, so a slot with such an amount cannot be left
    // out without changing the sum.
    if (! std::isfinite (slot.amount))
        return false;
    switch (static_cast<ModSource> (slot.src))
    {
        case ModSource::lfo1: return lfo1.depth == 0.0f;
        case ModSource::lfo2: return lfo2.depth == 0.0f;
        default:              return false;
    }
}

const float* SynthVoice::sourceFrames (const ModFrames& m, int source, float* constant, int n) const noexcept
{
    // Sources that move within the sub-block come from the modulators' frames; the others are
    // spread over `constant`. A number outside the list reads 0.
    using Corvelle::ModSource;
    float value = 0.0f;
    switch (static_cast<ModSource> (source))
    {
        case ModSource::lfo1:      return m.lfo1;
        case ModSource::lfo2:      return m.lfo2;
        case ModSource::ampEnv:    return m.amp;
        case ModSource::filterEnv: return m.filter;
        case ModSource::modSeq:    return m.seq;
        case ModSource::velocity:  value = velocity; break;
        case ModSource::modWheel:  value = (float) modWheel / 127.0f; break;
        case ModSource::macro1: case ModSource::macro2: case ModSource::macro3: case ModSource::macro4:
            // The index is the distance from macro1, so macro3 reads macros[2]. This needs the
            // four source numbers to stay consecutive.
            value = macros[(size_t) (source - Corvelle::toInt (ModSource::macro1))];
            break;
        case ModSource::none:
        default: break;
    }
    std::fill_n (constant, n, value);
    return constant;
}

void SynthVoice::oscControls (const BlockControls& bc, const ModFrames& m, const MatrixSums& sums, int n) noexcept
{
    const float wheel = (float) modWheel / 127.0f;
    // Vibrato in semitones: full wheel with an LFO value of 1 raises the pitch by 0.35. It uses
    // the same LFO 1 frames as the matrix and the cutoff.
    float vib[maxSubBlock];
    for (int s = 0; s < n; ++s)
        vib[s] = wheel * m.lfo1[s] * 0.35f;

    // With the wheel down the vibrato is zeros; with no pitch routing either, the pitch holds.
    const PitchFrames pitch { vib, sums.read (MatrixSums::pitch), m.hz,
                              wheel == 0.0f && ! sums.isWritten (MatrixSums::pitch) };
    for (int k = 0; k < numOscs; ++k)
    {
        const auto kk = (size_t) k;
        // The shape rows of the oscillators must follow one another in the matrix, as must the
        // level rows, because k is used as the offset.
        const int shapeRow = MatrixSums::shape1 + k;
        if (sums.isWritten (shapeRow))
            modulatedShapes (k, sums.read (shapeRow), n);
        else
            std::fill_n (ctl.shape[k], n, oscShapeNow[kk]);

        const int levelRow = MatrixSums::level1 + k;
        clampedRow (sums, levelRow, oscLevel[kk], 0.0f, 1.5f, ctl.level[k], n);

        // Tuning in semitones, with fine in hundredths: coarse 12, fine -50 and a bend of 2 give
        // 12 - 0.5 + 2 = 13.5.
        const float tuning = (float) oscCoarse[kk] + 0.01f * oscFine[kk] + bc.bend;
        // Needs the level row filled just above, because it decides which samples get a pitch. An
        // unwritten level row is one constant, so its first sample can speak for them all.
        oscFrequencies (k, tuning, pitch, ! sums.isWritten (levelRow), n);
    }

    const float* detuneMod = sums.read (MatrixSums::detune);
    const float detune = unisonDetune;
    const float subRatio = bc.bendRatio;
    for (int s = 0; s < n; ++s)
    {
        ctl.detune[s] = detune + detuneMod[s];
        // The sub runs an octave below the note. It follows glide and pitch wheel, but not the
        // oscillators' tuning, the vibrato or the matrix pitch row.
        ctl.subFreq[s] = m.hz[s] * 0.5f * subRatio;
    }
}

void SynthVoice::modulatedShapes (int k, const float* shapeMod, int n) noexcept
{
    // Modulation below the floor holds the shape it last reached.
    const auto kk = (size_t) k;
    for (int s = 0; s < n; ++s)
    {
        // With a base of 0.5, modulation of 0.2 and then 0 gives 0.7 and again 0.7, not 0.5. The
        // held value also carries over into later sub-blocks.
        if (std::abs (shapeMod[s]) > levelFloor)
            oscShapeNow[kk] = clampf (oscShape[kk] + shapeMod[s], 0.0f, 1.0f);
        ctl.shape[k][s] = oscShapeNow[kk];
    }
}

void SynthVoice::oscFrequencies (int k, float tuning, const PitchFrames& p, bool steadyLevel, int n) noexcept
{
    const float* level = ctl.level[k];
    float* freq = ctl.freq[k];

    // Samples below the level floor have no pitch (0).
    int quiet = level[0] < levelFloor ? 1 : 0;
    // quiet says that some sample lies under the floor, loud that some sample does not. Both
    // become 1 when a modulated level crosses the floor within the sub-block.
    int loud = 1 - quiet;
    if (! steadyLevel)
        for (int s = 1; s < n; ++s)
        {
            const int q = level[s] < levelFloor ? 1 : 0;
            quiet |= q;
            loud |= 1 - q;
        }
    if (loud == 0)
    {
        std::fill_n (freq, n, 0.0f);
        return;
    }

    // The exponent is in octaves, so 12 semitones give 1 and double the frequency.
    const auto exponent = [&p, tuning] (int s) { return (tuning + p.vibrato[s] + p.matrix[s]) / 12.0f; };
    const float first = exponent (0);
    int moving = 0;
    if (! p.steady)
        for (int s = 1; s < n; ++s)
            moving |= exponent (s) == first ? 0 : 1;

    // Every sample sounding at one pitch: one power of two for the sub-block.
    if (moving == 0 && quiet == 0)
    {
        // The glide sits in p.hz and not in the exponent, so a gliding note can take this route as
        // well.
        const float ratio = pitchPower (k, first);
        for (int s = 0; s < n; ++s)
            freq[s] = p.hz[s] * ratio;
        return;
    }
    for (int s = 0; s < n; ++s)
        freq[s] = level[s] < levelFloor ? 0.0f : p.hz[s] * pitchPower (k, exponent (s));
}

// Remembers one exponent per oscillator. As the oscillators can be tuned apart, a single shared
// entry would be overwritten at each change of oscillator.
float SynthVoice::pitchPower (int k, float e) noexcept
{
    // Steady pitch exponents skip the exp2.
    if (! (e == pitchExpIn[k]))
    {
        pitchExpIn[k] = e;
        pitchExpOut[k] = std::exp2 (e);
    }
    return pitchExpOut[k];
}

void SynthVoice::filterAmpControls (const BlockControls& bc, const ModFrames& m, const MatrixSums& sums, int n) noexcept
{
    float track[maxSubBlock];
    if (bc.pitchTracking)
    {
        for (int s = 0; s < n; ++s)
        {
            // Octaves of cutoff shift, counted from note 60. With filterKeytrack at 1 and no
            // envelope, note 72 gives (72 - 60) / 12 = 1 and doubles the cutoff. The note is the
            // gliding one, so the filter follows a glide.
            const float e = ((m.note[s] - 60.0f) * filterKeytrack + m.filter[s] * bc.semisVel) / 12.0f;
            if (! (e == trackExpIn))
            {
                trackExpIn = e;
                trackExpOut = std::exp2 (e);
            }
            track[s] = filterCutoff * trackExpOut;
        }
    }
    else
    {
        std::fill_n (track, n, filterCutoff);
    }

    const float* cutoffMod = sums.read (MatrixSums::cutoff);
    const float envAmount = filterEnvAmount, envVel = bc.fenvVel;
    // The envelope acts twice: in semitones within track, and here in Hz. A track of 1000,
    // envAmount 0.5, envelope and velocity factor at 1 and no other modulation give 1000 + 4000 =
    // 5000 Hz. LFO 1 adds up to 1500 Hz at a value of 1. The clamp comes last, so the parts may
    // pass the limits before they are summed.
    for (int s = 0; s < n; ++s)
        ctl.cutoff[s] = clampf (track[s] + envAmount * m.filter[s] * 8000.0f * envVel + 1500.0f * m.lfo1[s] + cutoffMod[s],
                                20.0f, 20000.0f);

    clampedRow (sums, MatrixSums::resonance, filterRes, 0.1f, 1.2f, ctl.res, n);

    float ampMod[maxSubBlock];
    // The base of 1 leaves the level alone when nothing is routed here; modulation can take it
    // down to silence or up to 1.5.
    clampedRow (sums, MatrixSums::amp, 1.0f, 0.0f, 1.5f, ampMod, n);
    const float ampVel = bc.ampVel, gain = masterGain;
    // A zero envelope has to come out as exactly 0, because keepHistory counts exact zeros to find
    // the end of the tail.
    for (int s = 0; s < n; ++s)
        ctl.amp[s] = ampMod[s] * m.amp[s] * ampVel * gain;
}

void SynthVoice::noisePass (int n) noexcept
{
    // The shortcut holds for host-rate noise only, where one sample takes one draw. On the grid
    // the number of draws depends on the clock.
    if (noiseLevel == 0.0f && ! noiseOnGrid)
    {
        // Silent noise: no path hears the values, but the generator moves on as if it had drawn
        // them, so noise faded in later plays the same sequence.
        std::fill_n (ctl.noise, n, 0.0f);
        Corvelle::skipRandomDraws (noiseRandom, n);
        return;
    }
    for (int s = 0; s < n; ++s)
        controlNoise (s);
}

void SynthVoice::controlNoise (int s) noexcept
{
    if (noiseOnGrid)
    {
        // The clock counts 48000 Hz steps, and the ring is filled to three values past its whole
        // part. At 96000 Hz the first sample puts the clock at 0.5 and draws three values; the
        // second puts it at 1.0 and draws one more.
        gridNoiseClock += envGridRatio;
        while ((double) gridNoiseCount < std::floor (gridNoiseClock) + 3.0)
        {
            gridNoise[gridNoiseCount % 256] = 2.0f * noiseRandom.nextFloat() - 1.0f;
            ++gridNoiseCount;
        }
        // These draws come from a generator of their own, so they do not shift the grid noise
        // sequence.
        ctl.noise[s] = 2.0f * hostNoiseRandom.nextFloat() - 1.0f;
    }
    else
    {
        ctl.noise[s] = 2.0f * noiseRandom.nextFloat() - 1.0f;
    }
}

void SynthVoice::renderPath (Path p, Bank& bank, WavetableOscillator& sub, int numSamples, int numChannels,
                             float* left, float* right) noexcept
{
    if (p == Path::ECO)
        renderEcoPath (bank, sub, numSamples, numChannels, left, right);
    else
        renderOsPath (osPathFor (p), bank, sub, numSamples, numChannels, left, right);
}

//==============================================================================
// Block driver

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    // A block without samples can still release a voice whose tail is over.
    if (numSamples <= 0)
    {
        finishIfEnded();
        return;
    }

    const Path requested = pathOf (quality);
    if (fading)
    {
        // One fade runs at a time. Another request waits for completeFade, only the latest is
        // kept, and asking for the current target again cancels the wait.
        fadePending = requested != fadeTarget;
        pendingPath = requested;
    }
    else if (requested != currentPath)
    {
        beginFade (requested);
    }

    if (fading || currentPath != Path::ECO || stealFading)
    {
        // False means that the steal fade ran out and stopNote has already freed the voice, so the
        // check for the end is skipped.
        if (! renderSubBlocks (output, startSample, numSamples))
            return;
    }
    else
    {
        renderInlineEco (output, startSample, numSamples);
    }

    finishIfEnded();
}

void SynthVoice::renderInlineEco (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Same controls and signal chain as the sub-block route, without fades and without the history
    // that only the oversampled path reads.
    const auto bc = blockControls();
    const int numChannels = output.getNumChannels();
    float* outL = output.getWritePointer (0);
    float* outR = numChannels >= 2 ? output.getWritePointer (1) : nullptr;

    for (int off = 0; off < numSamples; off += maxSubBlock)
    {
        const int n = std::min (maxSubBlock, numSamples - off);
        controlPass (bc, n, startSample + off);
        renderEcoPath (liveBank, liveSub, n, numChannels, liveOutL, liveOutR);

        // Added and not assigned, since a synthesiser's voices share the output buffer.
        for (int i = 0; i < n; ++i)
            outL[startSample + off + i] += liveOutL[i];
        if (outR != nullptr)
            for (int i = 0; i < n; ++i)
                outR[startSample + off + i] += liveOutR[i];
    }
}

// Returns false when the steal fade reaches its end, which leaves the rest of the block without
// this voice.
bool SynthVoice::renderSubBlocks (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const auto bc = blockControls();
    const int numChannels = output.getNumChannels();
    float* outL = output.getWritePointer (0);
    float* outR = numChannels >= 2 ? output.getWritePointer (1) : nullptr;

    for (int off = 0; off < numSamples; off += maxSubBlock)
    {
        const int n = std::min (maxSubBlock, numSamples - off);
        const int at = startSample + off;

        controlPass (bc, n, at);
        // Sits between the controls, whose first values it copies, and the rendering that reads
        // the history.
        primeHistory();

        // Worked out once per sub-block, because both the live output and the side buffer in
        // mixFade use it.
        if (stealFading)
            for (int i = 0; i < n; ++i)
                stealGain[i] = stealPos + i < stealLength
                                   ? Corvelle::fadeOutWeight (stealPos + i + 1, stealLength)
                                   : 0.0f;

        renderPath (currentPath, liveBank, liveSub, n, numChannels, liveOutL, liveOutR);

        // Has to come before the steal gain is applied to the live output: mixFade applies that
        // gain to the side buffer itself and needs the plain live signal for the difference.
        if (fading)
            mixFade (at, n, numChannels);

        if (stealFading)
            for (int i = 0; i < n; ++i)
            {
                liveOutL[i] *= stealGain[i];
                liveOutR[i] *= stealGain[i];
            }

        for (int i = 0; i < n; ++i)
            outL[at + i] += liveOutL[i];
        if (outR != nullptr)
            for (int i = 0; i < n; ++i)
                outR[at + i] += liveOutR[i];

        // The rings take this sub-block's controls only after both paths have rendered, so during
        // rendering they hold what came before it.
        keepHistory (n);

        if (fading && fadePos >= fadeLength)
            completeFade();

        if (stealFading)
        {
            stealPos = std::min (stealPos + n, stealLength);
            if (stealPos >= stealLength)
            {
                // Both resets must precede stopNote: a pending mono or legato start mode would
                // make it return early and leave the voice running.
                startMode = StartMode::full;
                stealFading = false;
                stopNote (0.0f, false);
                return false;
            }
        }
    }

    return true;
}

void SynthVoice::primeHistory() noexcept
{
    if (! controlsPrimed)
    {
        for (int k = 0; k < numOscs; ++k)
        {
            // The first sub-block takes its own first values as the previous ones, so no leftover
            // from an earlier note enters.
            prevLevel[(size_t) k] = ctl.level[k][0];
            prevShape[(size_t) k] = ctl.shape[k][0];
        }
        controlsPrimed = true;
    }

    if (! ringsPrimed)
    {
        std::fill (std::begin (cutoffRing), std::end (cutoffRing), ctl.cutoff[0]);
        std::fill (std::begin (resRing), std::end (resRing), ctl.res[0]);
        // Before the first sample there was silence, so the amplitude history is zero, while the
        // filter history takes the first controls and shows no jump.
        std::fill (std::begin (ampRing), std::end (ampRing), 0.0f);
        ringsPrimed = true;
    }
}

void SynthVoice::mixFade (int at, int n, int numChannels)
{
    renderPath (fadeTarget, fadeBank, fadeSub, n, numChannels, fadeOutL, fadeOutR);

    if (sideBuffer != nullptr)
    {
        // The rack completes this cross-fade: the live path goes on unchanged, the side
        // buffer carries what the new path adds.
        const bool sideStereo = sideBuffer->getNumChannels() >= 2 && numChannels >= 2;
        float* sideL = sideBuffer->getWritePointer (0);
        float* sideR = sideStereo ? sideBuffer->getWritePointer (1) : nullptr;
        for (int i = 0; i < n; ++i)
        {
            const float gain = stealFading ? stealGain[i] : 1.0f;
            // The difference is stored so that live plus side gives the new path: live 0.3 and new
            // 0.5 leave 0.2 here.
            sideL[at + i] += (fadeOutL[i] - liveOutL[i]) * gain;
            if (sideR != nullptr)
                sideR[at + i] += (fadeOutR[i] - liveOutR[i]) * gain;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            // A fade can end inside a sub-block; the samples after its end take the new path in
            // full.
            const float x = fadePos + i < fadeLength
                                ? Corvelle::fadeInWeight (fadePos + i + 1, fadeLength)
                                : 1.0f;
            liveOutL[i] = liveOutL[i] * (1.0f - x) + fadeOutL[i] * x;
            liveOutR[i] = liveOutR[i] * (1.0f - x) + fadeOutR[i] * x;
        }
    }
    // Advances with a side buffer as well, so the fade lasts equally long in both cases.
    fadePos += n;
}

void SynthVoice::keepHistory (int n) noexcept
{
    // Only the latest ringSize samples can stay in the rings.
    static_assert ((ringSize & (ringSize - 1)) == 0, "the rings wrap by mask");
    for (int i = std::max (0, n - ringSize); i < n; ++i)
    {
        // The mask replaces a modulo: a ring of 8 at position 6 would write slots 6, 7, 0 and so
        // on. Samples skipped at the start still count in i and in the advance of ringPos, so the
        // slots stay aligned with time.
        const int at = (ringPos + i) & (ringSize - 1);
        cutoffRing[at] = ctl.cutoff[i];
        resRing[at] = ctl.res[i];
        ampRing[at] = ctl.amp[i];
    }
    ringPos = (ringPos + n) & (ringSize - 1);

    // Zero amplitude samples in a row up to now.
    int lastLoud = n - 1;
    while (lastLoud >= 0 && ctl.amp[lastLoud] == 0.0f)
        --lastLoud;
    // In a sub-block of 32 whose last non-zero sample is number 20, the run is 31 - 20 = 11. If
    // all are zero, 32 is added to the run so far.
    zeroAmpCount = lastLoud < 0 ? zeroAmpCount + n : n - 1 - lastLoud;

    for (int k = 0; k < numOscs; ++k)
    {
        prevLevel[(size_t) k] = ctl.level[k][n - 1];
        prevShape[(size_t) k] = ctl.shape[k][n - 1];
    }
}

// Clears flags and counters only; primeHistory refills the arrays at the next sub-block.
void SynthVoice::resetRenderHistory() noexcept
{
    controlsPrimed = false;
    ringsPrimed = false;
    zeroAmpCount = 0;
    gridNoiseCount = 0;
    gridNoiseClock = 0.0;
}

void SynthVoice::completeFade() noexcept
{
    liveBank = fadeBank;
    liveSub = fadeSub;
    currentPath = fadeTarget;
    fading = false;

    if (fadePending)
    {
        fadePending = false;
        // With a side buffer the waiting change is not started here. The next renderNextBlock
        // finds quality and currentPath apart and begins the fade.
        if (pendingPath != currentPath && sideBuffer == nullptr)
            beginFade (pendingPath);
    }
}

void SynthVoice::finishIfEnded()
{
    // An idle envelope is enough only on ECO without a fade. Otherwise, with a latency of 60, the
    // voice stays until keepHistory has counted 60 zero-amplitude samples in a row.
    if (! ampEnv.isIdle())
        return;

    // The oversampled paths still hold latency samples of tail behind the envelope.
    if ((currentPath == Path::ECO && ! fading) || zeroAmpCount >= latency)
    {
        stealFading = false;
        clearCurrentNote();
    }
}

//==============================================================================
// Paths and preparation

void SynthVoice::configureBank (Bank& bank, WavetableOscillator& sub, Path p)
{
    const bool oversampled = p != Path::ECO;
    const double osRate = oversampled ? osPathFor (p).osRate : 0.0;

    for (auto& copies : bank)
        for (auto& o : copies)
            o.configureForPath (oversampled, osRate, sampleRate);
    sub.configureForPath (oversampled, osRate, sampleRate);
}

void SynthVoice::applyPathSettings (Path p, bool restartGridNoise) noexcept
{
    // On the oversampled paths the LFOs, envelopes and noise run on a 48000 Hz grid. A host
    // already at that rate, within half a hertz, needs no grid.
    const bool gridOn = p != Path::ECO && std::abs (sampleRate - 48000.0) > 0.5;

    if (gridOn)
    {
        // Grid steps per host sample: 0.5 at 96000 Hz, about 1.088 at 44100 Hz.
        const double ratio = 48000.0 / sampleRate;
        for (auto* l : { &lfo1, &lfo2 })
        {
            // The position restarts only when the grid comes into use. Between the two oversampled
            // paths it carries on without a jump.
            if (l->gridRatio <= 0.0)
                l->gridAcc = 0.0;
            l->gridRatio = ratio;
        }

        // The envelopes change their tick rate only on entering the grid, and values held for
        // interpolation at the other rate are dropped with it.
        if (envGridRatio <= 0.0)
        {
            ampEnv.sampleRate = 48000.0;
            filterEnv.sampleRate = 48000.0;
            ampRef.valid = false;
            filterRef.valid = false;
        }
        envGridRatio = ratio;
    }
    else
    {
        lfo1.gridRatio = 0.0;
        lfo2.gridRatio = 0.0;
        if (envGridRatio > 0.0)
        {
            ampEnv.sampleRate = sampleRate;
            filterEnv.sampleRate = sampleRate;
            ampRef.valid = false;
            filterRef.valid = false;
        }
        envGridRatio = 0.0;
    }

    ampEnv.releaseFromLevel = p != Path::ECO;
    filterEnv.releaseFromLevel = p != Path::ECO;

    const bool noiseChanged = noiseOnGrid != gridOn;
    noiseOnGrid = gridOn;
    // Only a fade asks for this. switchPathNow and prepare pass false and clear the count and
    // clock through resetRenderHistory.
    if (restartGridNoise && noiseChanged)
    {
        gridNoiseCount = 0;
        gridNoiseClock = 0.0;
        for (auto* path : { &standardPath, &studioPath })
            path->restartGridNoise (0);
    }
}

// Changes path without a fade, resetting both oversampled paths. It is used where no sound has to
// carry over: at a full start and on an inactive voice.
void SynthVoice::switchPathNow (Path p)
{
    fading = false;
    fadePending = false;
    currentPath = p;

    configureBank (liveBank, liveSub, p);
    applyPathSettings (p, false);

    standardPath.reset();
    studioPath.reset();
    resetRenderHistory();
}

void SynthVoice::beginFade (Path p)
{
    // 30 ms, which is 1440 samples at 48000 Hz.
    fadeLength = std::max (1, (int) std::lround (0.03 * sampleRate));

    // The new bank starts as a copy of the live one, so both sides of the fade play from the same
    // oscillator state. The copy must precede configureBank, or it would overwrite the new path's
    // configuration.
    fadeBank = liveBank;
    fadeSub = liveSub;

    configureBank (fadeBank, fadeSub, p);
    applyPathSettings (p, true);

    if (p != Path::ECO)
    {
        auto& target = osPathFor (p);
        target.reset();
        // Must follow applyPathSettings, which may have set the clock back to 0; the target then
        // starts its noise at the clock's present step.
        target.restartGridNoise ((std::int64_t) std::floor (gridNoiseClock));

        // STANDARD <-> STUDIO: the filter carries on from the live path's state.
        if (currentPath != Path::ECO)
            target.carryFiltersFrom (osPathFor (currentPath));
        else
        {
            // The inline ECO route keeps no history, so the rings may be out of date and are
            // refilled at the next sub-block.
            ringsPrimed = false;
        }
    }
    else
    {
        resetEcoFilters();
    }

    fadeTarget = p;
    fadePos = 0;
    fading = true;
}

void SynthVoice::setQuality (Corvelle::Quality q)
{
    quality = q;
    const Path p = pathOf (q);

    if (isVoiceActive())
    {
        if (fading)
        {
            fadePending = p != fadeTarget;
            pendingPath = p;
        }
        else if (p != currentPath)
        {
            beginFade (p);
        }
    }
    else if (fading || p != currentPath)
    {
        // Nothing is sounding on an inactive voice, so it changes over at once, dropping any fade
        // left unfinished.
        switchPathNow (p);
    }
}

void SynthVoice::prepare (double newSampleRate)
{
    const double fs = newSampleRate;
    const double r1 = std::max (fs, 1.0);
    sampleRate = fs;

    for (auto& copies : liveBank)
        for (auto& o : copies)
            o.prepare (r1);
    liveSub.prepare (r1);

    // ECO filters, with the last coefficients they played.
    svfCutoffLimit = (float) (0.49 * r1);
    ecoSvf.prepare (r1);
    ecoLadder.prepare (r1);
    if (filterMode >= 0 && filterMode <= 2)
        ecoSvf.type = filterMode;
    {
        const float c = clampf (lastEcoCutoff, 20.0f, 20000.0f);
        const float r = clampf (lastEcoRes, 0.1f, 1.2f);
        // The limit keeps the cutoff under half the sample rate. At 44100 Hz it is 21609 and has
        // no effect on the 20000 maximum; at 32000 Hz it holds the cutoff to 15680.
        ecoSvf.setCoefficients (std::min (c, svfCutoffLimit), r);
        ecoLadder.setCoefficients (c, r);
    }

    lfo1.prepare (r1);
    lfo2.prepare (r1);

    ampEnv.sampleRate = fs;
    filterEnv.sampleRate = fs;
    // Marks the envelopes as running at the host rate, so that applyPathSettings below sees a
    // change if the path needs the grid and sets them up for it.
    envGridRatio = 0.0;

    for (int j = 0; j < numOscs; ++j)
        for (int k = 0; k < maxUnison; ++k)
        {
            liveBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
            fadeBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
        }

    // Oversampling factor of each quality: the smallest that reaches its target rate.
    const auto factorFor = [fs] (double target)
    {
        // The targets lie 1 Hz under exact multiples so that these pass: 4 * 44100 = 176400
        // reaches 176399. At 96000 Hz the factors are 2 and 4. When 4 is too little the answer is
        // 8, whether or not that reaches the target.
        for (int f : { 1, 2, 4 })
            if ((double) f * fs >= target)
                return f;
        return 8;
    };
    osFactors = { 1, factorFor (176399.0), factorFor (352799.0) };

    svfTable = std::abs (fs - 48000.0) >= 0.5 ? Corvelle::RateMatch::svfTable (fs) : nullptr;

    standardPath.prepare (fs, osFactors[1], true);
    studioPath.prepare (fs, osFactors[2], false);
    // Both paths are lined up to the larger latency, so a switch between them does not shift the
    // sound in time. The small subtraction stops rounding from adding a sample: 12.0000001 gives
    // 12, not 13.
    latency = std::max (0, (int) std::ceil (std::max (standardPath.pathLatency, studioPath.pathLatency) - 1e-6));
    standardPath.alignTo (latency);
    studioPath.alignTo (latency);

    // 5 ms, which is 240 samples at 48000 Hz.
    stealLength = std::max (1, (int) std::lround (0.005 * fs));
    stealFading = false;
    stealPos = 0;
    fading = false;
    fadePending = false;

    currentPath = pathOf (quality);
    // Has to follow the preparation of the two paths, because configureBank reads the oversampled
    // rate from them.
    configureBank (liveBank, liveSub, currentPath);
    applyPathSettings (currentPath, false);

    standardPath.reset();
    studioPath.reset();
    resetRenderHistory();
}
