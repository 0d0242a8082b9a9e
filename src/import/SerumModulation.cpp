/*
 * Collects the ModSlot members of the preset tree into one list of routings, which the other
 * translation steps search. Slots that are bypassed or lack a usable source or a destination type
 * are left out. Macros and LFOs are reduced to fixed resting levels here: a macro as second source
 * scales the amount, while a macro or LFO as main source sets the slot's resting level.
 */
#include "import/SerumTranslation.h"

#include <array>
#include <cmath>
#include <optional>

namespace PresetImport
{
namespace
{
    // A source or module number as stored: counts only when it is a finite number below 1e6 in
    // magnitude, truncated toward zero; `unusable` otherwise.
    int slotNumber (const juce::var& v, int unusable)
    {
        if (! (v.isInt() || v.isInt64() || v.isDouble()))
            return unusable;
        // The magnitude limit keeps the conversion to int in range.
        const double d = double (v);
        return std::isfinite (d) && std::abs (d) < 1000000.0 ? int (std::trunc (d)) : unusable;
    }

    // Both ranges also bound the array indices in SourceLevels: 25..32 map to 0..7, and LFO
    // sources 6..15 to LFO0..LFO9. Change them together.
    bool isMacro (int source) { return source >= 25 && source <= 32; }
    bool isLfo (int source) { return source >= 6 && source <= 15; }

    // Resting levels of the macros and LFOs, each worked out once however many slots name it.
    struct SourceLevels
    {
        const juce::var& tree;
        std::array<std::optional<float>, 8> macros {};
        std::array<std::optional<double>, 10> lfos {};

        float macro (int source)
        {
            auto& m = macros[size_t (source - 25)];
            // An empty optional means not yet computed, so a level of 0 is cached as well.
            if (! m)
                m = srMacro (tree, source);
            return *m;
        }
        double lfo (int source)
        {
            auto& l = lfos[size_t (source - 6)];
            if (! l)
                l = srLfoMean (child (tree, "LFO" + juce::String (source - 6)));
            return *l;
        }
    };
}

SrModList srParseModulation (const juce::var& tree)
{
    SrModList list;
    auto* root = tree.getDynamicObject();
    if (root == nullptr)
        return list;
    SourceLevels levels { tree };
    for (const auto& member : root->getProperties())
    {
        if (! member.name.toString().startsWith ("ModSlot"))
            continue;
        const auto& module = member.value;
        const auto* sources = child (module, "source").getArray();
        const auto destType = textOf (child (module, "destModuleTypeString"));
        // Also guards the access to the first source below.
        if (sources == nullptr || sources->isEmpty() || destType.isEmpty())
            continue;
        if (srNum (module, "kParamBypass", 0.0) > 0.5)
            continue;

        SrSlot slot;
        slot.source = slotNumber (sources->getReference (0), -1);
        // 0 is not a macro number, so a missing or unusable second source leaves the amount alone.
        slot.auxSource = sources->size() >= 2 ? slotNumber (sources->getReference (1), 0) : 0;
        slot.destModuleTypeString = destType;
        slot.destModuleParamName = textOf (child (module, "destModuleParamName"));
        slot.destModuleID = slotNumber (child (module, "destModuleID"), -1);
        if (slot.source < 0)
            continue;
        slot.amount = float (srNum (module, "kParamAmount", 0.0)) / 100.0f;
        slot.bipolar = srNum (module, "kParamBipolar", 0.0) > 0.5;
        // With a stored amount of 60 and the macro at 0.5, the amount becomes 0.3.
        if (isMacro (slot.auxSource))
            slot.amount *= levels.macro (slot.auxSource);
        if (isMacro (slot.source))
            slot.restingLevel = levels.macro (slot.source);
        else if (isLfo (slot.source))
            slot.restingLevel = levels.lfo (slot.source);
        list.push_back (std::move (slot));
    }
    return list;
}
} // namespace PresetImport
