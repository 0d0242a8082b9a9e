// tonewarden-peer-cost: the open peer synthesizer (Debian's synthv1-lv2, its default patch) hosted
// through JUCE's LV2 host in the same live harness and chord pattern as our own cost scenarios, so
// bench/cost/peer-cost.sh can set our "Init" beside it.
//   tonewarden-peer-cost SECONDS [PLUGIN-URI]
// Before the measured render it checks that the peer really sounds (a silent peer would be a cheap
// one); the measured render runs in tw_cost_measured_render(), which callgrind counts alone.
#include "CostHarness.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" __attribute__ ((noinline)) void tw_cost_measured_render (OfflineHost* host, double seconds)
{
    CostHarness::play (*host, seconds);
}

namespace
{
constexpr const char* defaultPeer = "http://synthv1.sourceforge.net/lv2";

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

std::unique_ptr<juce::AudioPluginInstance> loadPeer (const juce::String& uri, juce::String& error)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    if (found.isEmpty())
    {
        error = uri + " is not installed (apt-get install synthv1-lv2)";
        return {};
    }
    return format.createInstanceFromDescription (*found[0], CostHarness::sampleRate, CostHarness::blockSize, error);
}

// Loudest channel's RMS over the buffer, in dB full scale.
double rmsDb (const juce::AudioBuffer<float>& b)
{
    double loudest = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        loudest = std::max (loudest, (double) b.getRMSLevel (ch, 0, b.getNumSamples()));
    return 20.0 * std::log10 (std::max (loudest, 1.0e-12));
}
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc >= 2 ? std::atof (argv[1]) : 0.0;
    if (argc < 2 || argc > 3 || ! (seconds > 0.0 && seconds <= 3600.0))
    {
        std::fprintf (stderr, "usage: tonewarden-peer-cost SECONDS [PLUGIN-URI]\n");
        return 2;
    }
    const juce::String uri (argc == 3 ? argv[2] : defaultPeer);

    // The peer starts a Qt application for its window even when only its sound is asked for: keep
    // Qt off the display, so the benchmark runs headless.
    setenv ("QT_QPA_PLATFORM", "offscreen", 0);

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::String error;
    auto peer = loadPeer (uri, error);
    if (peer == nullptr)
    {
        std::fprintf (stderr, "tonewarden-peer-cost: %s\n", error.toRawUTF8());
        return 1;
    }

    OfflineHost host (*peer, CostHarness::liveSettings());
    host.prepare();
    const double level = rmsDb (CostHarness::strikeFirstChord (host));
    std::printf ("%s (%s): the first chord plays at %.1f dBFS RMS\n", peer->getName().toRawUTF8(),
                 uri.toRawUTF8(), level);
    if (! (level > -60.0))
    {
        std::fprintf (stderr, "tonewarden-peer-cost: the peer is silent in this host, so its cost means nothing\n");
        return 1;
    }

    const double before = threadCpuSeconds();
    tw_cost_measured_render (&host, seconds);
    const double cpu = threadCpuSeconds() - before;
    std::printf ("peer: %.3f s of audio at 48 kHz in %.3f s of CPU = %.2f %% of one core\n", seconds, cpu,
                 100.0 * cpu / seconds);
    return 0;
}
