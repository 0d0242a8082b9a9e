#pragma once

// The sounds a run has kept so far, to find a repeat: the same source, name and translated
// parameters (each value as its four-decimal text). The hash of a sound only finds the earlier
// sounds worth comparing; the whole key decides, so two names whose hashes meet stay two sounds.
// A sound the run does not render (one already imported) leaves only a 16-byte digest of its key
// instead of the key (some 600 bytes): a later repeat of it is still a repeat.
#include "import/ImportPatch.h"
#include "import/ImportRunContext.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace PresetImport
{
class SoundRepeats
{
public:
    explicit SoundRepeats (const ImportRunContext& context);

    // True when an earlier sound of the run has the patch's key; otherwise the patch's key is kept
    // for the sounds after it, as sound `index`.
    bool repeats (const Patch& patch, size_t& index);
    bool repeats (const Patch& patch)
    {
        size_t index = 0;
        return repeats (patch, index);
    }

    // The same for a sound whose values the run never asks for: one that is not a repeat leaves
    // only the digest of its key. Two different keys of n bytes share a digest with a chance of at
    // most (n / 2^61)^2 (below 1e-28 up to 10,000 bytes) whatever their names and values: the
    // digest's points are drawn at random for each run.
    bool repeatsKeepingDigest (const Patch& patch);

    // The complete values of sound `index`, one per parameter of the processor (the translator's
    // finite values clamped to their ranges, defaults for the rest), which its key already holds;
    // the key is forgotten. Only once no more sounds are to be compared.
    std::vector<float> takeCompleted (size_t index);

    size_t size() const { return keys.size(); }

private:
    // A key packed: the parameters the translator set, one value per parameter of the processor
    // (`given` says which were set), and those that name no parameter of the processor apart.
    struct Key
    {
        juce::String source, name;
        std::vector<float> values;
        std::vector<bool> given;
        std::vector<std::pair<juce::String, float>> others;
    };

    // Two polynomial hashes of the key's bytes modulo 2^61 - 1, each at a random point.
    using Digest = std::array<std::uint64_t, 2>;
    struct DigestHash
    {
        size_t operator() (const Digest& d) const noexcept { return (size_t) (d[0] ^ (d[1] << 1)); }
    };

    Key pack (const Patch& patch) const;
    bool sameKey (const Key& key, const Patch& patch) const;
    bool keptWhole (const Patch& patch, std::uint64_t hash) const;
    Digest digest (const Patch& patch) const;

    const ImportRunContext& context;
    std::vector<Key> keys;
    std::unordered_multimap<std::uint64_t, size_t> byHash; // soundHash to its keys
    std::unordered_set<Digest, DigestHash> digests;
    Digest points;
};
} // namespace PresetImport
