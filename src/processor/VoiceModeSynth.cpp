/*
 * Decides which voice plays each note. In Poly (voiceMode 0) the framework's own noteOn runs and
 * calls back into findFreeVoice(), which turns to findVoiceToSteal() at the polyphony limit. Mono
 * and Legato bypass that choice and drive voice 0 directly, with heldNotes as a stack whose last
 * entry is the sounding note. How a note starts is passed to the voice through its startMode and
 * glideSource fields, so these must be set before startVoice().
 */
#include "processor/VoiceModeSynth.h"

#include "engine/SynthVoice.h"

namespace
{
SynthVoice* asSynthVoice (juce::SynthesiserVoice* v) noexcept { return dynamic_cast<SynthVoice*> (v); }

bool isStealFading (juce::SynthesiserVoice* v) noexcept
{
    auto* sv = asSynthVoice (v);
    return sv != nullptr && sv->stealFading;
}
} // namespace

SynthVoice* VoiceModeSynth::getSynthVoice (int index) const noexcept
{
    return asSynthVoice (getVoice (index));
}

void VoiceModeSynth::setOversampledTiming (bool oversampled) noexcept
{
    // Read in findFreeVoice(): true lets a stolen note fade on its own voice, false hands that
    // voice straight to the new note.
    fadeSteal = oversampled;
    setMinimumRenderingSubdivisionSize (oversampled ? 1 : 32, oversampled);
}

int VoiceModeSynth::findHeld (int note) const noexcept
{
    for (int i = 0; i < heldCount; ++i)
        if (heldNotes[i] == note)
            return i;
    return -1;
}

// Closes the gap so the press order survives. The index must come from a successful findHeld(), as
// heldCount drops unconditionally.
void VoiceModeSynth::removeHeldAt (int index) noexcept
{
    for (int i = index; i < heldCount - 1; ++i)
        heldNotes[i] = heldNotes[i + 1];
    --heldCount;
}

void VoiceModeSynth::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    if (voiceMode == 0)
    {
        // The framework picks the voice only inside noteOn(), so every voice gets the glide source
        // beforehand. It is -1 until a first note has been played.
        for (auto* v : voices)
            if (auto* sv = asSynthVoice (v))
                sv->glideSource = (float) lastNote;

        juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);
        lastNote = midiNoteNumber;
        return;
    }

    auto* voice = voices.isEmpty() ? nullptr : asSynthVoice (voices.getUnchecked (0));
    auto* sound = sounds.isEmpty() ? nullptr : sounds.getUnchecked (0).get();
    if (voice == nullptr || sound == nullptr)
        return;

    // A Poly steal can leave voice 0 fading; it is stopped without a tail before the start mode is
    // chosen below.
    if (voice->stealFading)
    {
        voice->startMode = SynthVoice::StartMode::full;
        voice->stopNote (0.0f, false);
    }

    // Read before this note is added, so Legato glides only if something was already held.
    const int held = heldCount;
    const int existing = findHeld (midiNoteNumber);
    // A repeated note moves to the end instead of appearing twice: 60, 64 and then 60 again leaves
    // 64, 60.
    if (existing >= 0)
    {
        removeHeldAt (existing);
        heldNotes[heldCount++] = midiNoteNumber;
    }
    else if (heldCount < maxHeldNotes)
    {
        heldNotes[heldCount++] = midiNoteNumber;
    }

    // On a busy voice Mono always glides and retriggers; Legato glides while a key was held, but
    // jumps if the voice was only ringing out. On an idle voice Mono still glides from the last
    // note, and Legato passes -1.
    if (voice->isVoiceActive())
        voice->startMode = voiceMode == 1 ? SynthVoice::StartMode::glideRetrigger
                                          : (held > 0 ? SynthVoice::StartMode::glideOnly : SynthVoice::StartMode::jump);
    else
        voice->glideSource = voiceMode == 1 ? (float) lastNote : -1.0f;

    startVoice (voice, sound, midiChannel, midiNoteNumber, velocity);
    lastNote = midiNoteNumber;
}

void VoiceModeSynth::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);

    if (voiceMode == 0)
    {
        juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
        return;
    }

    // A note that isn't on the stack, such as one started before allNotesOff() emptied it, gets
    // the framework's normal release.
    const int index = findHeld (midiNoteNumber);
    if (index < 0)
    {
        juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
        return;
    }

    // Only releasing the newest note changes the pitch. With 60, 64, 67 held, releasing 64 is
    // silent bookkeeping, and releasing 67 then returns to 60.
    const bool wasTop = index == heldCount - 1;
    removeHeldAt (index);
    if (! wasTop)
        return;

    auto* voice = voices.isEmpty() ? nullptr : asSynthVoice (voices.getUnchecked (0));
    auto* sound = sounds.isEmpty() ? nullptr : sounds.getUnchecked (0).get();

    if (heldCount > 0 && voice != nullptr && sound != nullptr && voice->isVoiceActive())
    {
        // Back to the previous held note: glide only, velocity, envelopes and LFOs kept.
        const int previous = heldNotes[heldCount - 1];
        voice->startMode = SynthVoice::StartMode::glideOnly;
        startVoice (voice, sound, midiChannel, previous, 0.0f);
        lastNote = previous;
        return;
    }

    juce::Synthesiser::noteOff (midiChannel, midiNoteNumber, velocity, allowTailOff);
}

void VoiceModeSynth::allNotesOff (int midiChannel, bool allowTailOff)
{
    const juce::ScopedLock sl (lock);
    // Emptied for any channel; a leftover entry would let a later release glide back to a key no
    // longer held.
    heldCount = 0;
    juce::Synthesiser::allNotesOff (midiChannel, allowTailOff);
}

juce::SynthesiserVoice* VoiceModeSynth::findFreeVoice (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                       int midiNoteNumber, bool stealIfNoneAvailable) const
{
    const juce::ScopedLock sl (lock);

    const auto firstInactive = [this, soundToPlay] (int limit) -> juce::SynthesiserVoice*
    {
        for (int i = 0; i < limit; ++i)
        {
            auto* v = voices.getUnchecked (i);
            if (! v->isVoiceActive() && v->canPlaySound (soundToPlay))
                return v;
        }
        return nullptr;
    };

    // The fading voice closest to the end of its fade; the first in voice order on a tie.
    const auto mostFaded = [this, soundToPlay]() -> juce::SynthesiserVoice*
    {
        SynthVoice* best = nullptr;
        for (auto* v : voices)
            if (auto* sv = asSynthVoice (v))
                if (sv->stealFading && sv->canPlaySound (soundToPlay) && (best == nullptr || sv->stealPos > best->stealPos))
                    best = sv;
        return best;
    };

    // Fading voices don't count as sounding, so a tail never uses up one of the 16 notes.
    int sounding = 0;
    for (auto* v : voices)
        if (v->isVoiceActive() && ! isStealFading (v))
            ++sounding;

    if (sounding < polyphonyLimit)
    {
        // Without fading, the first 16 voices are preferred; the second search then covers the
        // rest of the pool.
        const int k = fadeSteal ? voices.size() : std::min (polyphonyLimit, voices.size());
        if (auto* v = firstInactive (k))
            return v;
        if (auto* v = firstInactive (voices.size()))
            return v;
        // No idle voice is left although the limit isn't reached, so the tail nearest its end is
        // given up.
        return mostFaded();
    }

    if (! stealIfNoneAvailable)
        return nullptr;

    auto* stolen = findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);
    if (stolen == nullptr || ! fadeSteal)
        return stolen;

    auto* sv = asSynthVoice (stolen);
    if (sv == nullptr)
        return stolen;

    // The victim is only marked here and keeps its voice for the fade; the new note goes to
    // another one. A fade already running isn't restarted.
    if (sv->isVoiceActive() && ! sv->stealFading)
    {
        sv->stealFading = true;
        sv->stealPos = 0;
    }

    // An idle voice comes first, then the most advanced fade. The victim itself, at position 0, is
    // taken only when nothing better can play the sound.
    if (auto* v = firstInactive (voices.size()))
        return v;
    if (auto* v = mostFaded())
        return v;
    return stolen;
}

// Picks the oldest voice from the first group that has one: same note, released, held only by a
// pedal, then any other. The lowest and highest unreleased notes are spared in all but the first
// group. Returns null when no voice qualifies.
juce::SynthesiserVoice* VoiceModeSynth::findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                                          int midiNoteNumber) const
{
    // A fixed array on the stack avoids a heap allocation during a note-on; larger pools use the
    // framework's choice.
    constexpr int maxCandidates = 64;
    if (voices.size() > maxCandidates)
        return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

    juce::SynthesiserVoice* candidates[maxCandidates];
    int count = 0;
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* v : voices)
    {
        if (! v->isVoiceActive() || isStealFading (v) || ! v->canPlaySound (soundToPlay))
            continue;

        // Oldest first by the framework's note-on order.
        int at = count++;
        // Insertion sort: older voices move in front, so each search below finds the oldest match
        // first.
        while (at > 0 && v->wasStartedBefore (*candidates[at - 1]))
        {
            candidates[at] = candidates[at - 1];
            --at;
        }
        candidates[at] = v;

        if (! v->isPlayingButReleased())
        {
            const int note = v->getCurrentlyPlayingNote();
            if (low == nullptr || note < low->getCurrentlyPlayingNote())
                low = v;
            if (top == nullptr || note > top->getCurrentlyPlayingNote())
                top = v;
        }
    }

    // A single unreleased pitch would be both ends; it is then protected as the lowest only.
    if (top == low)
        top = nullptr;

    for (int i = 0; i < count; ++i)
        if (candidates[i]->getCurrentlyPlayingNote() == midiNoteNumber)
            return candidates[i];

    for (int i = 0; i < count; ++i)
        if (candidates[i] != low && candidates[i] != top && candidates[i]->isPlayingButReleased())
            return candidates[i];

    for (int i = 0; i < count; ++i)
        if (candidates[i] != low && candidates[i] != top && ! candidates[i]->isKeyDown())
            return candidates[i];

    for (int i = 0; i < count; ++i)
        if (candidates[i] != low && candidates[i] != top)
            return candidates[i];

    // Only the outer notes remain: with 48 and 72 the 72 goes, so the bass survives.
    return top != nullptr ? top : low;
}
