/*
 * Turns parameter gestures and scoped commands into undo steps. The first of them to start takes a
 * snapshot through capture, and the last to end takes another; the ids that differ decide whether
 * a step is pushed, merged or dropped. Gestures and scopes share one open group, tracked by
 * activeGestures and scopeDepth, so they may overlap in either order. gestureChanged, beginEdit
 * and endEdit go through enter(), where a clear requested by another thread is also carried out.
 */
#include "processor/EditHistory.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>

namespace
{
bool isNumber (const juce::var& v)
{
    // Booleans don't count as numbers here, so two of them reach the plain comparison at the end
    // of sameValue.
    return v.isInt() || v.isInt64() || v.isDouble();
}

// A value as a number: numbers as they are, and text that is one decimal number as a whole.
// A loaded preset keeps its values as the file's text ("0.50") until a control moves, while
// the moved value is stored as a number (0.5): both must compare as the same value, or a drag
// back to where it began would leave a step that changes nothing.
bool readNumber (const juce::var& v, double& out)
{
    if (isNumber (v))
    {
        out = (double) v;
        return true;
    }
    if (! v.isString())
        return false;

    const auto text = v.toString().trim();
    if (text.isEmpty())
        return false;
    auto cursor = text.getCharPointer();
    out = juce::CharacterFunctions::readDoubleValue (cursor);
    // The whole text must have been consumed: "0.5dB" yields 0.5 but leaves "dB" behind, so it is
    // not a number.
    return cursor.isEmpty();
}

bool sameValue (const juce::var& a, const juce::var& b)
{
    double x = 0.0, y = 0.0;
    // Once a is a number, b must read as one too; there is no fall back to the looser comparison
    // of juce::var.
    if (isNumber (a))
        return readNumber (b, y) && (double) a == y;  // a not-a-number never equals
    if (readNumber (a, x) && readNumber (b, y))
        return x == y;
    return a == b;
}

EditHistory::State emptyState()
{
    return {};
}
} // namespace

//==============================================================================
EditHistory::ScopedEdit::ScopedEdit (EditHistory& h, const juce::String& label, const juce::String& key, bool crossfade)
    : history (h)
{
    history.beginEdit (label, key, crossfade);
}

EditHistory::ScopedEdit::~ScopedEdit()
{
    history.endEdit();
}

//==============================================================================
bool EditHistory::enter()
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || restoring)
        return false;
    // The exchange takes and resets the request in one step, before the caller touches the stacks.
    // During a restore the return above leaves the request raised for a later call.
    if (pendingClear.exchange (false))
        clearNow();
    return true;
}

void EditHistory::forceClose()
{
    // Both counters are emptied before closing, so a gesture end that arrives later finds no
    // entry, and an endEdit at depth zero returns.
    activeGestures.clear();
    scopeDepth = 0;
    closeGroup();
}

void EditHistory::gestureChanged (int parameterIndex, bool starting)
{
    if (! enter())
        return;

    if (starting)
    {
        // The snapshot has to be taken before this gesture is registered, and only if nothing else
        // holds a group open; otherwise the gesture joins the running group.
        if (scopeDepth == 0 && activeGestures.empty())
            openGroup();
        // A repeated start is stored once, so a single end is enough to release it.
        if (std::find (activeGestures.begin(), activeGestures.end(), parameterIndex) == activeGestures.end())
            activeGestures.push_back (parameterIndex);
        return;
    }

    const auto it = std::find (activeGestures.begin(), activeGestures.end(), parameterIndex);
    // An end without a known start is ignored, as happens after forceClose or clearNow emptied the
    // list.
    if (it == activeGestures.end())
        return;
    activeGestures.erase (it);
    if (activeGestures.empty() && scopeDepth == 0)
        closeGroup();
}

void EditHistory::beginEdit (const juce::String& label, const juce::String& key, bool crossfade)
{
    if (! enter())
        return;

    // Only the outermost scope names the group; nested ones just raise the depth. If a gesture
    // already opened the group, the scope labels that one and keeps its earlier snapshot.
    if (scopeDepth == 0)
    {
        if (activeGestures.empty())
            openGroup();
        if (label.isNotEmpty())
            groupLabel = label;
        if (key.isNotEmpty())
            groupKey = key;
        groupCrossfade = groupCrossfade || crossfade;
    }
    ++scopeDepth;
}

void EditHistory::endEdit()
{
    if (! enter())
        return;
    // The depth may already be zero after forceClose or clearNow, and must not go negative.
    if (scopeDepth <= 0)
        return;
    if (--scopeDepth == 0 && activeGestures.empty())
        closeGroup();
}

void EditHistory::openGroup()
{
    groupOpen = true;
    groupCrossfade = false;
    groupLabel.clear();
    groupKey.clear();
    groupBefore = capture ? capture() : emptyState();
}

void EditHistory::closeGroup()
{
    // forceClose calls this whether or not a group is open.
    if (! groupOpen)
        return;
    groupOpen = false;

    State after = capture ? capture() : emptyState();
    // Without both snapshots there is nothing that undo could restore.
    const auto ids = groupBefore.tree.isValid() && after.tree.isValid() ? changedIds (groupBefore, after)
                                                                         : juce::StringArray();
    if (ids.isEmpty())
    {
        groupBefore = emptyState();
        return;
    }

    auto label = groupLabel;
    auto key = groupKey;
    // "preset" and "parameters" are markers from changedIds, not parameter ids, so they must not
    // be looked up by name or get an automatic key.
    const bool single = ids.size() == 1 && ids[0] != "preset" && ids[0] != "parameters";

    if (label.isEmpty())
    {
        if (single)
            label = parameterName ? parameterName (ids[0]) : ids[0];
        else
            label = juce::String (ids.size()) + " parameters";
    }

    const bool automatic = key.isEmpty() && single;
    if (automatic)
        key = "param:" + ids[0];

    const auto now = juce::Time::getMillisecondCounter();
    auto& stack = currentStack();

    // Automatic keys merge only within the window, while a key given by the caller merges however
    // late. The unsigned subtraction survives the counter's wrap: from 4294967290 to 10 is 16 ms.
    const bool merge = mergeAllowed && key.isNotEmpty() && ! stack.undo.empty() && stack.undo.back().key == key
                       && (! automatic || (juce::uint32) (now - stack.undo.back().timeMs) <= mergeWindowMs);

    if (merge)
    {
        // The step keeps its original before, so one undo takes back the whole chain. Renewing
        // timeMs lets a series of short moves go on merging.
        auto& last = stack.undo.back();
        last.after = std::move (after);
        last.label = label;
        last.timeMs = now;
        last.crossfade = last.crossfade || groupCrossfade;
        // The group brought the sound back to where the step began: nothing is left to undo.
        if (changedIds (last.before, last.after).isEmpty())
            stack.undo.pop_back();
    }
    else
    {
        Step step;
        step.label = label;
        step.key = key;
        step.before = std::move (groupBefore);
        step.after = std::move (after);
        step.crossfade = groupCrossfade;
        step.timeMs = now;
        stack.undo.push_back (std::move (step));
        trim (stack);
    }

    // A new edit makes the undone steps unreachable, even when a merge has just cancelled itself
    // out. Merging is allowed again from here, after an undo, redo, slot switch or clear had made
    // this group start its own step.
    stack.redo.clear();
    groupBefore = emptyState();
    mergeAllowed = true;
    ++changeCount;
}

void EditHistory::clearNow()
{
    for (auto& s : stacks)
    {
        s.undo.clear();
        s.redo.clear();
    }
    groupOpen = false;
    scopeDepth = 0;
    activeGestures.clear();
    groupBefore = emptyState();
    mergeAllowed = false;
    ++changeCount;
}

// Compares b against a by parameter id, so the order of the children does not matter.
juce::StringArray EditHistory::changedIds (const State& a, const State& b) const
{
    static const juce::Identifier paramType ("PARAM"), idProp ("id"), valueProp ("value"),
        presetName ("presetName"), presetId ("presetId");

    std::map<juce::String, juce::var> before;
    for (const auto& child : a.tree)
        if (child.hasType (paramType))
            before[child.getProperty (idProp).toString()] = child.getProperty (valueProp);

    juce::StringArray ids;
    int countB = 0;
    for (const auto& child : b.tree)
    {
        if (! child.hasType (paramType))
            continue;
        ++countB;
        const auto id = child.getProperty (idProp).toString();
        const auto it = before.find (id);
        if (it == before.end() || ! sameValue (it->second, child.getProperty (valueProp)))
            ids.add (id);
    }

    // Parameters found only in a are noticed by the count alone: three before and two unchanged
    // after give "parameters".
    if (countB != (int) before.size() && ids.isEmpty())
        ids.add ("parameters");

    if (a.tree.getProperty (presetName) != b.tree.getProperty (presetName)
        || a.tree.getProperty (presetId) != b.tree.getProperty (presetId))
        ids.add ("preset");

    return ids;
}

void EditHistory::trim (Stack& stack)
{
    // The oldest steps go first: with 65 steps, one is erased from the front.
    if (stack.undo.size() > maxSteps)
        stack.undo.erase (stack.undo.begin(), stack.undo.begin() + (std::ptrdiff_t) (stack.undo.size() - maxSteps));
}
