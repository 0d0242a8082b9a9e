#pragma once

// The process's resident high-water mark, for benchmarks that report their peak memory.
#include <fstream>
#include <string>

namespace benchmemory
{
// Starts a new high-water mark from the present resident size.
inline void resetPeakMemory()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

// One size of /proc/self/status ("VmHWM:", "VmRSS:"), in MB.
inline double statusMb (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == field)
        {
            double kb = 0.0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore (1 << 10, '\n');
    }
    return 0.0;
}

// The highest resident size since the last reset, in MB.
inline double peakMemoryMb() { return statusMb ("VmHWM:"); }

// The present resident size, in MB.
inline double residentMemoryMb() { return statusMb ("VmRSS:"); }
} // namespace benchmemory
