#pragma once

// A file's modification time from its stat record. Linux names the field st_mtim, macOS
// st_mtimespec; the rest of the code reads it only through here.
#include <cstdint>
#include <sys/stat.h>
#include <time.h>

inline const timespec& modificationTimeOf (const struct stat& s) noexcept
{
#if defined(__APPLE__)
    return s.st_mtimespec;
#else
    return s.st_mtim;
#endif
}

inline int64_t modificationTimeMsOf (const struct stat& s) noexcept
{
    const auto& t = modificationTimeOf (s);
    return (int64_t) t.tv_sec * 1000 + (int64_t) t.tv_nsec / 1000000;
}
