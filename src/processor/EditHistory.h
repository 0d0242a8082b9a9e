#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

// The user's sound edits as undo steps, one undo and redo stack per sound slot (A and B).
//
// An edit group opens with the first parameter gesture or the outermost scoped edit and closes
// when the last of them ends; the close compares the sound before and after, names the step after
// what changed and either pushes it or merges it into the previous step (the same control moved
// again within 700 ms, or a command with the same key repeated).
//
// Everything here belongs to the message thread and is not locked. Calls from any other thread
// are ignored; the only member written across threads is pendingClear, which a host state load
// on another thread raises and the next operation on the message thread takes.
class EditHistory
{
public:
    // A snapshot of the sound: the parameter tree with its properties and the preset baseline.
    struct State
    {
        juce::ValueTree tree;
        std::vector<float> baseline;
    };

    struct Step
    {
        juce::String label;   // shown as "Undo: …", "Redone: …"
        juce::String key;     // merge key; empty never takes a merge
        State before, after;
        bool crossfade = false;  // undo and redo restore with the audio-side hand-over
        juce::uint32 timeMs = 0; // millisecond counter when recorded or last merged
    };

    struct Stack
    {
        std::vector<Step> undo;  // oldest first
        std::vector<Step> redo;  // most recently undone last
    };

    static constexpr size_t maxSteps = 64;
    static constexpr juce::uint32 mergeWindowMs = 700;

    // Ends one scoped edit when it goes out of scope. The constructor that takes a label begins
    // the edit itself; the plain one only guards an edit begun with beginEdit.
    class ScopedEdit
    {
    public:
        explicit ScopedEdit (EditHistory& h) : history (h) {}
        ScopedEdit (EditHistory& h, const juce::String& label, const juce::String& key, bool crossfade);
        ~ScopedEdit();

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedEdit)
    };

    EditHistory() = default;

    //==============================================================================
    void gestureChanged (int parameterIndex, bool starting);
    void beginEdit (const juce::String& label, const juce::String& key, bool crossfade);
    void endEdit();  // what ~ScopedEdit does

    void openGroup();
    void closeGroup();
    void clearNow();
    juce::StringArray changedIds (const State& a, const State& b) const;
    static void trim (Stack& stack);

    // The rule every checked operation starts with: only on the message thread and not while a
    // snapshot is being restored. Takes a parked clear first. False means "do nothing".
    bool enter();
    // Records a drag or command still in progress (before undo, redo, a slot switch, or when the
    // window closes).
    void forceClose();

    Stack& currentStack() noexcept { return stacks[(size_t) (slot > 0 ? 1 : 0)]; }

    //==============================================================================
    std::function<State()> capture;
    std::function<void (const State&, bool crossfade)> restore;
    std::function<juce::String (const juce::String& parameterId)> parameterName;

    std::array<Stack, 2> stacks;
    int slot = 0;
    bool groupOpen = false;
    bool groupCrossfade = false;
    bool restoring = false;
    bool mergeAllowed = true;
    int scopeDepth = 0;
    std::vector<int> activeGestures;
    State groupBefore;
    juce::String groupLabel, groupKey;
    int changeCount = 0;
    std::atomic<bool> pendingClear { false };

private:
    JUCE_DECLARE_NON_COPYABLE (EditHistory)
};
