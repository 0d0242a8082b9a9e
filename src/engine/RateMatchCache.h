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
template <typename Table, typename Build>
std::shared_ptr<const Table> cachedForRate (double rate, Build&& build)
{
    static std::mutex lock;
    static std::map<long, std::shared_ptr<const Table>> cache;

    const std::lock_guard<std::mutex> guard (lock);
    auto& entry = cache[std::lround (rate)];
    if (entry == nullptr)
        entry = build (rate);
    return entry;
}
} // namespace RateMatch
} // namespace Corvelle
