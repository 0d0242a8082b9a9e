/*
 * Measures imported sounds on worker threads and turns each result into a master gain. A job is
 * rendered once as it stands; if gain matching could not bring it near the target, rescue steps
 * try a longer render, then raised sources, then an opened filter, and store a better result in
 * the job together with the values that produced it. Workers draw job numbers from a shared
 * counter while the calling thread reports progress and watches for a stop. Gains are set
 * afterwards by matchJobGain, which relies on the loudness and peak left in the job.
 */
#include "import/ImportMatching.h"

#include "engine/ModRouting.h"
#include "import/ImportLoudness.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace PresetImport
{
namespace
{
using Values = std::map<juce::String, float>;

const std::array<const char*, 6> sourceLevels { "osc1_level", "osc2_level", "osc3_level",
                                                 "osc4_level", "sub_level",  "noise_level" };

// A missing parameter reads as 0, so callers must be content with 0 as its meaning.
float valueOf (const Values& v, const char* id)
{
    const auto it = v.find (id);
    return it != v.end() ? it->second : 0.0f;
}

// Renders for one job until its run is being stopped; after that it renders nothing more.
class Renders
{
public:
    explicit Renders (const StopCheck& s) : stopped (s) {}

    std::optional<Measurement> operator() (const Values& v, double seconds, bool twoNotes = false)
    {
        // Once one render was stopped, the remaining rescue steps fall through without starting
        // another, and measureJob reads the same flag to report the stop.
        if (halted)
            return std::nullopt;
        auto m = measureLoudnessUnlessStopped (v, seconds, twoNotes, stopped);
        halted = ! m.has_value();
        return m;
    }

    bool halted = false;

private:
    const StopCheck& stopped;
};

void store (Job& job, const Measurement& m)
{
    job.loudness = m.loudness;
    job.peak = m.peak;
    job.ok = m.ok;
}

Measurement measurementOf (const Job& job) { return { job.loudness, job.peak, job.ok }; }

// Values and figures are replaced together, so the job always holds the measurement of the sound
// it will be saved as.
void adopt (Job& job, const Measurement& m, Values copy, const char* note)
{
    store (job, m);
    job.values = std::move (copy);
    addImportNote (job.patch, note);
}

// A sound measured only while its attack still rises: measured again over 6 s.
bool rescueSlowSound (Job& job, float g, float target, Renders& measure)
{
    // True ends the rescue chain and false passes the job on. A silent sound goes straight to the
    // next rescue without a 6 s render.
    if (! job.ok)
        return false;
    // The test uses the level after matching, so a sound that is merely soft passes. At target
    // -18, gain 0.2 and loudness -30, a peak of 0.1 allows the full 12 dB. A peak of 0.5 holds the
    // gain at 0.28, which predicts about -27.1, below the limit of -24, and the slow render
    // follows.
    if (predictedLevel (measurementOf (job), g, target) >= target - 6.0f)
        return true;
    const auto slow = measure (job.values, 6.0);
    if (! slow.has_value())
        return true; // stopped: no further rescue
    if (predictedLevel (*slow, g, target) < target - 6.0f)
        return false;
    store (job, *slow);
    addImportNote (job.patch, "slow sound: level measured over 6 s");
    return true;
}

// A translation with all its sources turned down: the loudest source raised to full level.
bool rescueQuietSources (Job& job, float g, float target, Renders& measure)
{
    float loudest = 0.0f;
    for (const auto* id : sourceLevels)
        loudest = std::max (loudest, valueOf (job.values, id));
    // Below 0.001 there is no source worth scaling, and from 0.999 on the loudest is already full.
    // Dividing all levels by the loudest keeps their balance: 0.2 and 0.1 become 1.0 and 0.5.
    if (loudest > 0.001f && loudest < 0.999f)
    {
        auto copy = job.values;
        for (const auto* id : sourceLevels)
            copy[id] = std::min (valueOf (copy, id) / loudest, 1.0f);
        const auto m = measure (copy, 0.0);
        if (! m.has_value())
            return true;
        if (m->ok && (! job.ok || m->loudness > job.loudness))
            adopt (job, *m, std::move (copy), "quiet translation: source levels raised");
    }
    // Even when this is false, raised levels adopted above stay in the job, and the filter rescue
    // builds on them.
    return job.ok && predictedLevel (measurementOf (job), g, target) >= target - 12.0f;
}

// A filter that closes the sound away: opened in three ever stronger steps.
void rescueClosedFilter (Job& job, float g, float target, Renders& measure)
{
    static const std::array<const char*, 3> notes { "quiet translation: filter opened 3 octaves",
                                                    "quiet translation: filter opened fully",
                                                    "quiet translation: filter opened, amp modulation removed" };
    const int mode = (int) std::lround (valueOf (job.values, "filter_mode"));

    for (int step = 0; step < 3; ++step)
    {
        // Each step starts again from the job's values, so a rejected attempt leaves nothing
        // behind. The third step repeats the second one's settings and adds its own.
        auto copy = job.values;
        copy["hpf_cutoff"] = 20.0f;
        if (step == 0)
        {
            // Three octaves are a factor of 8. Mode 0 moves the cutoff up, 200 Hz to 1600 Hz;
            // every other mode moves it down, 4000 Hz to 500 Hz.
            const float factor = mode == 0 ? 8.0f : 0.125f;
            copy["filter_cutoff"] = juce::jlimit (20.0f, 20000.0f, valueOf (job.values, "filter_cutoff") * factor);
        }
        else
        {
            copy["filter_cutoff"] = 20000.0f;
            copy["filter_mode"] = 0.0f;
            copy["filter_keytrack"] = 0.0f;
            // A negative envelope depth would pull the opened cutoff down again, so it becomes 0;
            // a positive one is kept.
            copy["filter_env_semis"] = std::max (valueOf (copy, "filter_env_semis"), 0.0f);
        }
        if (step == 2)
            for (int k = 1; k <= 4; ++k)
                if (std::lround (valueOf (copy, ("mod" + juce::String (k) + "_dst").toRawUTF8())) == Corvelle::toInt (Corvelle::ModDestination::amp))
                    copy["mod" + juce::String (k) + "_amt"] = 0.0f;

        const auto m = measure (copy, 0.0);
        if (! m.has_value())
            return;
        if (! m->ok)
            continue;
        // The first two steps must come within 12 dB of the target, or a stronger one is tried.
        // The last is taken however quiet it remains, provided it passes the next test.
        if (step < 2 && predictedLevel (*m, g, target) < target - 12.0f)
            continue;
        // A change to the sound has to earn more than 1 dB over the stored measurement; otherwise
        // the job keeps its own values and the search ends.
        if (job.ok && m->loudness <= job.loudness + 1.0f)
            return;
        adopt (job, *m, std::move (copy), notes[(size_t) step]);
        return;
    }
}

// Delay echoes of two notes can stack above the held notes' peak.
void includeDelayPeak (Job& job, Renders& measure)
{
    if (! job.ok || ! (valueOf (job.values, "fx_wet") > 0.0f) || valueOf (job.values, "fx_delay") < 0.5f)
        return;
    // Half the two-note peak stands for one note's share: a stored peak of 0.4 and a two-note peak
    // of 1.0 raise the job's peak to 0.5. The raised peak lowers the ceiling in matchedGain.
    if (const auto m = measure (job.values, 2.0, true))
        job.peak = std::max (job.peak, 0.5f * m->peak);
}
} // namespace

int loudnessWorkerCount (unsigned hardwareThreads) noexcept
{
    // hardware_concurrency may return 0 when the count is unknown, which also gives one worker.
    // Four threads give 3 workers, eight give 4.
    if (hardwareThreads < 2)
        return 1;
    return (int) std::min (hardwareThreads, 5u) - 1;
}

float matchedGain (float g, float loudness, float peak, float target) noexcept
{
    // For gain 0.2, loudness -24 and target -18 the factor is about 2, asking for 0.4. A peak of
    // 0.5 caps the gain at 0.2 * 0.7 / 0.5 = 0.28, and the cap wins.
    const double a = std::pow (10.0, ((double) target - loudness) / 20.0);
    double c = g * a;
    if (peak > 0.0f)
        c = std::min (c, (double) g * 0.7 / peak);
    return (float) juce::jlimit (0.01, 1.0, c);
}

float predictedLevel (const Measurement& m, float g, float target) noexcept
{
    if (! m.ok)
        return -120.0f;
    // A gain of 0 stays 0 here, and its logarithm makes the prediction minus infinity, below every
    // rescue threshold.
    const float matched = g <= 0.0f ? g : matchedGain (g, m.loudness, m.peak, target);
    return m.loudness + 20.0f * std::log10 (matched / std::max (g, 0.000001f));
}

bool measureJob (Job& job, float target, const StopCheck& stopped)
{
    Renders measure (stopped);
    const float g = valueOf (job.values, "master_gain");
    const auto first = measure (job.values, 0.0);
    if (! first.has_value())
        return false;
    store (job, *first);
    if (! rescueSlowSound (job, g, target, measure) && ! rescueQuietSources (job, g, target, measure))
        rescueClosedFilter (job, g, target, measure);
    // This comes last because the echoes must be measured with the values the rescue steps settled
    // on.
    includeDelayPeak (job, measure);
    return ! measure.halted;
}

bool runLoudnessPhase (std::vector<Job>& jobs, const std::function<bool (float, const juce::String&)>& progress,
                       const CorvelleAudioProcessor::ImportShared& shared, float target, int workerCount)
{
    return runLoudnessPhase (
        jobs.size(), [&] (size_t i, const StopCheck& stopped) { return measureJob (jobs[i], target, stopped); },
        progress, shared, workerCount);
}

bool runLoudnessPhase (size_t count, const std::function<bool (size_t, const StopCheck&)>& measureOne,
                       const std::function<bool (float, const juce::String&)>& progress,
                       const CorvelleAudioProcessor::ImportShared& shared, int workerCount)
{
    const auto total = (std::uint64_t) count;
    // fetch_add gives each index to one worker only, so the jobs need no lock. next may run past
    // total, while done counts completed jobs only.
    std::atomic<std::uint64_t> next { 0 }, done { 0 };
    std::atomic<bool> abort { false };
    const StopCheck stopped = [&] { return abort.load() || shared.shuttingDown.load(); };

    // On the message thread nothing else builds and deletes the private processors: this run does.
    const bool tends = juce::MessageManager::existsAndIsCurrentThread();
    std::optional<BlockingImport> blocking;
    if (tends)
        blocking.emplace();

    std::vector<std::thread> workers;
    const int threads = workerCount > 0 ? workerCount : loudnessWorkerCount (std::thread::hardware_concurrency());
    for (int w = 0; w < threads; ++w)
        workers.emplace_back ([&]
        {
            while (! stopped())
            {
                const auto i = next.fetch_add (1);
                // A false from measureOne ends this worker and leaves done short of total, so it
                // may only accompany a stop: the loop below waits for either all jobs or an abort.
                if (i >= total || ! measureOne ((size_t) i, stopped))
                    return;
                done.fetch_add (1);
            }
        });

    // With no jobs this loop is skipped, so progress is never called and nothing is divided by
    // zero.
    while (done.load() < total && ! abort.load())
    {
        if (shared.shuttingDown.load())
            abort.store (true);
        else if (progress && ! progress ((float) done.load() * 0.65f / (float) total + 0.3f, "loudness"))
            abort.store (true);
        if (tends)
            tendMessageThread (10);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // Stopped workers leave without waiting for the message thread: joining them cannot block.
    for (auto& w : workers)
        w.join();
    // Ended only after the join, so processors released by the last workers still fall within the
    // blocking run.
    blocking.reset();
    return stopped();
}

void matchJobGain (Job& job, float target)
{
    // The loudness was measured at this gain, so the function may run once per measurement; a
    // second call would apply the same correction again, taking 0.2 to 0.4 and then 0.8.
    const float g = valueOf (job.values, "master_gain");
    const float matched = job.ok && g > 0.0f ? matchedGain (g, job.loudness, job.peak, target) : g;
    // The note appears only when the maximum gain is the limit and the sound stays more than 1 dB
    // short. Gain 0.5, loudness -30 and peak 0.3 against -18 reach gain 1, or about -24, and are
    // noted; a sound held below 1 by its peak is not.
    if (job.ok && matched >= 1.0f && target - 1.0f > job.loudness + 20.0f * std::log10 (matched / g))
        addImportNote (job.patch, "quieter than the target (master gain at maximum)");
    if (! job.ok)
        addImportNote (job.patch, "silent when measured (level unchanged)");
    job.values["master_gain"] = matched;
}
} // namespace PresetImport
