#include "import/SoundRepeats.h"

#include "import/ImportNames.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace PresetImport
{
namespace
{
// The value's text in the key: four decimals, no exponent.
juce::String keyText (float value) { return juce::String ((double) value, 4, false); }

constexpr std::uint64_t mersenne61 = (std::uint64_t (1) << 61) - 1;

std::uint64_t mulMod61 (std::uint64_t a, std::uint64_t b)
{
    const auto product = (unsigned __int128) a * b;
    const auto folded = (std::uint64_t) (product & mersenne61) + (std::uint64_t) (product >> 61);
    return folded >= mersenne61 ? folded - mersenne61 : folded;
}

// A point in [1, 2^61 - 2] from the system's entropy.
std::uint64_t randomPoint()
{
    std::random_device device;
    const auto bits = ((std::uint64_t) device() << 32) ^ device();
    return 1 + bits % (mersenne61 - 1);
}

// The key's bytes as one polynomial, evaluated at each point: every text and a zero byte after it
// (no text holds one), so that no two keys share their bytes, and each byte plus one (never 0), so
// that keys of different lengths are different polynomials. Two different keys of n bytes agree at
// a random point with a chance of at most n / 2^61 (the roots of their difference).
struct KeyPolynomial
{
    std::array<std::uint64_t, 2> points, sums {};

    void add (const juce::String& text)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (text.toRawUTF8());
        for (size_t i = 0, n = text.getNumBytesAsUTF8(); i <= n; ++i)
            for (size_t p = 0; p < points.size(); ++p)
            {
                const auto sum = mulMod61 (sums[p], points[p]) + bytes[i] + 1u;
                sums[p] = sum >= mersenne61 ? sum - mersenne61 : sum;
            }
    }
};
} // namespace

SoundRepeats::SoundRepeats (const ImportRunContext& c) : context (c), points { randomPoint(), randomPoint() } {}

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

SoundRepeats::Digest SoundRepeats::digest (const Patch& patch) const
{
    KeyPolynomial key { points };
    key.add (patch.source);
    key.add (patch.name);
    for (const auto& [id, value] : patch.params)
    {
        key.add (id);
        key.add (keyText (value));
    }
    return key.sums;
}

bool SoundRepeats::keptWhole (const Patch& patch, std::uint64_t hash) const
{
    const auto [first, last] = byHash.equal_range (hash);
    for (auto it = first; it != last; ++it)
        if (sameKey (keys[it->second], patch))
            return true;
    return false;
}

bool SoundRepeats::repeatsKeepingDigest (const Patch& patch)
{
    return keptWhole (patch, soundHash (patch)) || ! digests.insert (digest (patch)).second;
}

bool SoundRepeats::repeats (const Patch& patch, size_t& index)
{
    const auto hash = soundHash (patch);
    if (keptWhole (patch, hash) || (! digests.empty() && digests.count (digest (patch)) != 0))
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
