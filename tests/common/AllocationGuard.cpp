/*
 * Replaces the global allocation operators with malloc and free, and counts calls to new per
 * thread while a guard is alive. The flag and counter are thread-local, so other threads don't
 * disturb the count.
 */
#include "common/AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    // malloc(0) may return null, which would be mistaken for failure, so one byte is requested.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

AllocationGuard::AllocationGuard()
{
    allocations = 0;
    counting = true;
}

AllocationGuard::~AllocationGuard()
{
    // The flag is shared by the thread's guards, so they must not be nested: the inner one's end
    // stops the outer count.
    counting = false;
}

long AllocationGuard::count() const noexcept
{
    return allocations;
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
