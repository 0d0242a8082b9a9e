#pragma once

// Counts heap allocations made on the current thread while a guard is alive, so a test can prove
// that the audio callback allocates nothing. Linking this file replaces the global operator new.
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    long count() const noexcept;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;
};
