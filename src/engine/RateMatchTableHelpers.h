#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace Corvelle
{
namespace RateMatch
{
// The process-wide cache of one kind of table: built once per rounded rate while an engine is
// prepared, shared read-only, never evicted. Each table type has its own mutex, held for the whole
// lookup and build so two threads preparing at once build a table only once.
// Bilinear read between the four nodes of a cutoff x resonance table around a fractional position
// (the integer parts pick the cell, the fractions weight its corners).
struct NodeBlend
{
    const float* n00;
    const float* n10;
    const float* n01;
    const float* n11;
    float w00, w10, w01, w11;

    float operator() (int i) const noexcept { return n00[i] * w00 + n10[i] * w10 + n01[i] * w01 + n11[i] * w11; }
};

template <typename Table>
NodeBlend blendNodes (const Table& table, float cutPos, float resPos) noexcept
{
    const int ic = (int) cutPos;
    const int ir = (int) resPos;
    const float fc = cutPos - (float) ic;
    const float fr = resPos - (float) ir;
    return { table.node (ic, ir), table.node (ic + 1, ir), table.node (ic, ir + 1), table.node (ic + 1, ir + 1),
             (1.0f - fc) * (1.0f - fr), fc * (1.0f - fr), (1.0f - fc) * fr, fc * fr };
}

template <typename Table, typename Build>
std::shared_ptr<const Table> cachedForRate (double rate, Build&& build)
{
    static std::mutex lock;
    static std::map<long, std::shared_ptr<const Table>> cache;

    // Built at the key's own rate, not the first caller's: every rate that rounds to the key
    // gets the same table whichever caller came first.
    const std::lock_guard<std::mutex> guard (lock);
    const long key = std::lround (rate);
    auto& entry = cache[key];
    if (entry == nullptr)
        entry = build ((double) key);
    return entry;
}
} // namespace RateMatch
} // namespace Corvelle
