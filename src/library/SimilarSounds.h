#pragma once

#include "library/PresetLibrary.h"

#include <vector>

namespace SimilarSounds
{
constexpr int maxShown = 8;
constexpr int candidates = 24;

// How far apart two presets sound: a weighted sum over their fingerprints, plus a little for a
// different voice mode, glide, synced modulation or velocity use, minus 0.45 in the same category.
float distance (const PresetLibrary::Entry& shown, const PresetLibrary::Entry& other);

// Entry positions of the sounds nearest to entry `index`, best first: at most maxShown, never an
// init patch, never a name (ignoring case) already listed or the shown preset's own; ties go to
// the earlier entry. Only the nearest `candidates` are considered.
std::vector<int> find (const std::vector<PresetLibrary::Entry>& entries, int index);
} // namespace SimilarSounds
