/*
 * Ranks presets by how close their stored fingerprints are to one shown preset's. find scores the
 * other entries, init patches left out, with distance, sorts only the nearest few to the front,
 * then walks those in order and drops repeated names.
 */
#include "library/SimilarSounds.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace SimilarSounds
{
float distance (const PresetLibrary::Entry& e, const PresetLibrary::Entry& f)
{
    static constexpr float weights[12] = { 1.3f, 1.2f, 1.0f, 0.8f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.8f, 0.5f, 0.5f };
    float sum = 0.0f;
    for (size_t k = 0; k < 12; ++k)
        sum += weights[k] * (float) std::abs ((int) f.fingerprint[k] - (int) e.fingerprint[k]);
    float d = sum / 255.0f;

    const int x = e.flags ^ f.flags;
    // Bits 0 and 1 are judged together: any difference in them costs 0.2 once.
    if ((x & 3) != 0)
        d += 0.2f;
    if ((x & 4) != 0)
        d += 0.1f;
    if ((x & 8) != 0)
        d += 0.1f;
    if ((x & 16) != 0)
        d += 0.05f;
    // Identical presets in one category score -0.45, so a distance can be negative.
    if (f.category == e.category)
        d -= 0.45f;
    return d;
}

std::vector<int> find (const std::vector<PresetLibrary::Entry>& entries, int index)
{
    std::vector<int> accepted;
    if (index < 0 || (size_t) index >= entries.size())
        return accepted;
    const auto& shown = entries[(size_t) index];

    std::vector<std::pair<float, int>> ranked;
    for (size_t i = 0; i < entries.size(); ++i)
        if ((int) i != index && ! entries[i].initPatch)
            ranked.push_back ({ distance (shown, entries[i]), (int) i });
    const auto keep = std::min (ranked.size(), (size_t) candidates);
    std::partial_sort (ranked.begin(), ranked.begin() + (std::ptrdiff_t) keep, ranked.end());

    // Starting with the shown name keeps its namesakes out. Skipped repeats are not made up for
    // from beyond the candidates, so fewer than maxShown can come back.
    std::set<std::string> seen { shown.name.toLowerCase().toStdString() };
    for (size_t k = 0; k < keep && accepted.size() < (size_t) maxShown; ++k)
    {
        const int i = ranked[k].second;
        if (seen.insert (entries[(size_t) i].name.toLowerCase().toStdString()).second)
            accepted.push_back (i);
    }
    return accepted;
}
} // namespace SimilarSounds
