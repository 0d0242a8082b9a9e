#include "import/SoundRepeats.h"

#include "import/ImportNames.h"

#include <algorithm>
#include <cmath>

namespace PresetImport
{
namespace
{
// The value's text in the key: four decimals, no exponent.
juce::String keyText (float value) { return juce::String ((double) value, 4, false); }
} // namespace

SoundRepeats::Key SoundRepeats::pack (const Patch& patch) const
{
    Key key { patch.source, patch.name, std::vector<float> (context.params.size()), std::vector<bool> (context.params.size()), {} };
    for (const auto& [id, value] : patch.params)
    {
        if (const auto it = context.index.find (id); it != context.index.end())
        {
            key.values[(size_t) it->second] = value;
            key.given[(size_t) it->second] = true;
        }
        else
        {
            key.others.emplace_back (id, value); // in the map's order, as the patch holds them
        }
    }
    return key;
}

bool SoundRepeats::sameKey (const Key& key, const Patch& patch) const
{
    if (key.source != patch.source || key.name != patch.name)
        return false;
    size_t given = 0, other = 0;
    for (const auto& [id, value] : patch.params)
    {
        if (const auto it = context.index.find (id); it != context.index.end())
        {
            const auto i = (size_t) it->second;
            if (! key.given[i] || keyText (key.values[i]) != keyText (value))
                return false;
            ++given;
        }
        else
        {
            if (other >= key.others.size() || key.others[other].first != id || keyText (key.others[other].second) != keyText (value))
                return false;
            ++other;
        }
    }
    return given == (size_t) std::count (key.given.begin(), key.given.end(), true) && other == key.others.size();
}

bool SoundRepeats::repeats (const Patch& patch, size_t& index)
{
    const auto hash = soundHash (patch);
    const auto [first, last] = byHash.equal_range (hash);
    for (auto it = first; it != last; ++it)
        if (sameKey (keys[it->second], patch))
            return true;
    index = keys.size();
    byHash.emplace (hash, index);
    keys.push_back (pack (patch));
    return false;
}

std::vector<float> SoundRepeats::takeCompleted (size_t index)
{
    auto& key = keys[index];
    std::vector<float> values (context.params.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& param = context.params[i];
        const bool usable = key.given[i] && std::isfinite (key.values[i]);
        values[i] = usable ? juce::jlimit (param.start, param.end, key.values[i]) : param.defaultValue;
    }
    key = {};
    return values;
}
} // namespace PresetImport
