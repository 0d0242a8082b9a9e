#pragma once

// The sounds a run has kept so far, to find a repeat: the same source, name and translated
// parameters (each value as its four-decimal text). The hash of a sound only finds the earlier
// sounds worth comparing; the whole key decides, so two names whose hashes meet stay two sounds.
#include "import/ImportPatch.h"
#include "import/ImportRunContext.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace PresetImport
{
class SoundRepeats
{
public:
    explicit SoundRepeats (const ImportRunContext& context) : context (context) {}

    // True when an earlier sound of the run has the patch's key; otherwise the patch's key is kept
    // for the sounds after it, as sound `index`.
    bool repeats (const Patch& patch, size_t& index);
    bool repeats (const Patch& patch)
    {
        size_t index = 0;
        return repeats (patch, index);
    }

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

    Key pack (const Patch& patch) const;
    bool sameKey (const Key& key, const Patch& patch) const;

    const ImportRunContext& context;
    std::vector<Key> keys;
    std::unordered_multimap<std::uint64_t, size_t> byHash; // soundHash to its keys
};
} // namespace PresetImport
