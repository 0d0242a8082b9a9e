// The processor's side of undo, redo and the sound slots A and B: the snapshot hooks of the edit
// history and the commands that the window calls.
#include "processor/PluginProcessor.h"

#include <thread>

namespace
{
// Set while a parameter gesture is being handled. The framework calls the gesture listener
// under that parameter's listener lock, and a host restoring a state on another thread holds
// the state lock while it waits for the same listener lock: the snapshot then must not wait.
thread_local bool insideGestureCallback = false;

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void report (const std::function<void (const juce::String&)>& callback, const juce::String& text)
{
    if (callback)
        callback (text);
}
} // namespace

void CorvelleAudioProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    const juce::ScopedValueSetter<bool> inside (insideGestureCallback, true);
    history.gestureChanged (parameterIndex, gestureIsStarting);
}

EditHistory::State CorvelleAudioProcessor::captureSoundSnapshot()
{
    EditHistory::State s;
    std::unique_lock<std::mutex> lock (stateMutex, std::defer_lock);
    if (! insideGestureCallback)
        lock.lock();
    else
    {
        // Inside a gesture only: wait out a save or a baseline read (held briefly, and never
        // waiting for us), but not a replacement, which waits for the listener lock this
        // gesture holds. A host replacing the state clears the history anyway: no snapshot.
        while (! lock.try_lock())
        {
            if (stateReplacements.load() > 0)
                return s;
            std::this_thread::yield();
        }
    }

    // The tree with the current values written into the copy, as copyState would flush them.
    // copyState's own lock is not taken here: the framework holds it while it calls parameter
    // listeners, so taking it inside a gesture callback would invert the two locks. Every writer
    // of the live tree off the message thread holds stateMutex.
    static const juce::Identifier paramType ("PARAM"), idProp ("id"), valueProp ("value");
    s.tree = apvts.state.createCopy();
    for (auto child : s.tree)
    {
        if (! child.hasType (paramType))
            continue;
        if (const auto* raw = apvts.getRawParameterValue (child.getProperty (idProp).toString()))
        {
            const float v = raw->load (std::memory_order_relaxed);
            const auto* stored = child.getPropertyPointer (valueProp);
            if (stored == nullptr || (float) *stored != v)
                child.setProperty (valueProp, v, nullptr);
        }
    }
    s.baseline = presetBaseline;
    return s;
}

void CorvelleAudioProcessor::restoreSoundSnapshot (const EditHistory::State& snapshot, bool crossfade)
{
    if (! snapshot.tree.isValid())
        return;
    replaceSound (completeLoadedState (snapshot.tree, false), snapshot.baseline, true);
    // Raised only once the restored values are in place, so the hand-over fades to them.
    if (crossfade)
        stateLoaded.store (true);
}

bool CorvelleAudioProcessor::performUndo()
{
    auto& h = history;
    if (! h.enter())
        return false;
    h.forceClose();

    auto& stack = h.currentStack();
    if (stack.undo.empty())
        return false;

    auto step = std::move (stack.undo.back());
    stack.undo.pop_back();
    step.after = h.capture();
    {
        const juce::ScopedValueSetter<bool> restoring (h.restoring, true);
        h.restore (step.before, step.crossfade);
    }
    const auto label = step.label;
    stack.redo.push_back (std::move (step));
    h.mergeAllowed = false;
    ++h.changeCount;

    if (label.isEmpty())
        return false;
    report (onHistoryStatus, "Undone: " + label);
    return true;
}

bool CorvelleAudioProcessor::performRedo()
{
    auto& h = history;
    if (! h.enter())
        return false;
    h.forceClose();

    auto& stack = h.currentStack();
    if (stack.redo.empty())
        return false;

    auto step = std::move (stack.redo.back());
    stack.redo.pop_back();
    step.before = h.capture();
    {
        const juce::ScopedValueSetter<bool> restoring (h.restoring, true);
        h.restore (step.after, step.crossfade);
    }
    const auto label = step.label;
    stack.undo.push_back (std::move (step));
    h.mergeAllowed = false;
    ++h.changeCount;

    if (label.isEmpty())
        return false;
    report (onHistoryStatus, "Redone: " + label);
    return true;
}

void CorvelleAudioProcessor::copySoundToOtherSlot()
{
    const EditHistory::ScopedEdit edit (history, {}, {}, false);

    const int from = currentSlot.load (std::memory_order_relaxed) > 0 ? 1 : 0;
    const int other = 1 - from;

    juce::ValueTree copy;
    std::vector<float> baseline;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        copy = apvts.copyState();
        baseline = presetBaseline;
    }

    // The copy takes the preset it names with it: its baseline goes along.
    const auto old = slotStates[(size_t) other];
    const auto oldBaseline = slotBaselines[(size_t) other];
    slotStates[(size_t) other] = copy;
    slotBaselines[(size_t) other] = baseline;

    // Overwriting a sound the other slot already held is undoable there.
    if (old.isValid() && onMessageThread() && ! history.restoring)
    {
        EditHistory::State before { old, oldBaseline };
        EditHistory::State after { copy.createCopy(), baseline };
        if (! history.changedIds (before, after).isEmpty())
        {
            EditHistory::Step step;
            step.label = from == 0 ? "Copy A>B" : "Copy B>A";
            step.before = std::move (before);
            step.after = std::move (after);
            auto& stack = history.stacks[(size_t) other];
            stack.undo.push_back (std::move (step));
            EditHistory::trim (stack);
            stack.redo.clear();
            ++history.changeCount;
        }
    }

    report (onHistoryStatus, from == 0 ? "Sound A copied to slot B" : "Sound B copied to slot A");
}

void CorvelleAudioProcessor::switchToSlot (int s)
{
    const int target = s > 0 ? 1 : 0;
    const int from = currentSlot.load (std::memory_order_relaxed);
    if (target == from)
        return;

    // A drag or command still in progress belongs to the slot where it began.
    if (onMessageThread() && ! history.restoring && history.groupOpen)
        history.forceClose();

    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        slotStates[(size_t) from] = apvts.copyState();
        slotBaselines[(size_t) from] = presetBaseline;
    }
    currentSlot.store (target, std::memory_order_relaxed);

    if (history.enter())
    {
        if (history.groupOpen)
            history.forceClose();
        history.slot = target;
        history.mergeAllowed = false;
        ++history.changeCount;
    }

    // A slot never left yet (B at first) takes over the current sound, and its baseline, as it is.
    const auto stored = slotStates[(size_t) target];
    if (! stored.isValid())
        return;

    // The slot's sound comes back with the baseline of the preset it names, so the EDITED mark
    // compares it with its own preset, not with the one last loaded in the other slot.
    // No hand-over: the new values reach the voices like any parameter change, notes go on.
    replaceSound (completeLoadedState (stored, false), slotBaselines[(size_t) target], true);
}

void CorvelleAudioProcessor::replaceSound (juce::ValueTree completed, const std::vector<float>& baseline, bool keepWindow)
{
    bool baselineFits = false;
    {
        const StateReplacement replacing (*this);
        // The window's size and keyboard belong to the instance, not to the sound.
        if (keepWindow)
            for (const char* kept : { "uiScale", "uiKeyboard" })
                if (apvts.state.hasProperty (kept))
                    completed.setProperty (kept, apvts.state.getProperty (kept), nullptr);
        apvts.replaceState (completed);

        baselineFits = baseline.size() == (size_t) getParameters().size();
        if (baselineFits)
            presetBaseline = baseline;
    }
    // A baseline of another length cannot describe this sound: it counts as unedited.
    if (! baselineFits)
        capturePresetBaseline();
}

bool CorvelleAudioProcessor::runUndoable (const juce::String& label, const juce::String& key, bool crossfade,
                                          bool appendPresetName, const std::function<bool()>& action)
{
    history.beginEdit (label, key, crossfade);
    const EditHistory::ScopedEdit end (history);

    const bool changed = action ? action() : false;
    if (appendPresetName && changed && onMessageThread() && ! history.restoring && history.groupOpen)
        history.groupLabel = label + " " + getCurrentPresetName();
    return changed;
}

bool CorvelleAudioProcessor::loadPresetUndoable (const std::function<bool()>& load, const juce::String& key)
{
    return runUndoable ("Load", key, true, true, load);
}
