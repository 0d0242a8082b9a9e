// tonewarden-cost: renders one cost scenario of the whole plug-in and prints what it cost.
//   tonewarden-cost SCENARIO QUALITY SECONDS
// SCENARIO is heavy, init or idle; QUALITY eco, standard or studio. The measured render runs in
// tw_cost_measured_render(), so callgrind can count it alone (bench/cost/callgrind-cost.sh).
#include "CostScenarios.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" __attribute__ ((noinline)) void tw_cost_measured_render (CostScenarios::Run* run, double seconds)
{
    run->render (seconds);
}

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}
} // namespace

int main (int argc, char** argv)
{
    CostScenarios::Scenario scenario {};
    Corvelle::Quality quality {};
    const double seconds = argc == 4 ? std::atof (argv[3]) : 0.0;
    if (argc != 4 || ! CostScenarios::scenarioFromName (argv[1], scenario)
        || ! Corvelle::qualityFromName (argv[2], quality) || ! (seconds > 0.0 && seconds <= 3600.0))
    {
        std::fprintf (stderr, "usage: tonewarden-cost heavy|init|idle eco|standard|studio SECONDS\n");
        return 2;
    }

    CostScenarios::Run run (scenario, quality);
    const double before = threadCpuSeconds();
    tw_cost_measured_render (&run, seconds);
    const double cpu = threadCpuSeconds() - before;
    std::printf ("%s %s: %.3f s of audio at 48 kHz in %.3f s of CPU = %.2f %% of one core\n",
                 argv[1], Corvelle::qualityToName (quality), seconds, cpu, 100.0 * cpu / seconds);
    return 0;
}
