#pragma once

// Loudness matching of imported sounds: worker threads measure every job (with a rescue chain for
// sounds that come out far too quiet), and each job's master gain is then set to meet the target.
#include "import/ImportJob.h"
#include "import/PrivateEngines.h"
#include "processor/PluginProcessor.h"

#include <vector>

namespace PresetImport
{
using Measurement = CorvelleAudioProcessor::LoudnessMeasurement;

// Loudness workers for a machine with this many hardware threads: one thread stays free, at most four.
int loudnessWorkerCount (unsigned hardwareThreads) noexcept;

// The master gain that brings a sound of gain g measured at loudness (LUFS) with peak to the target,
// held where the peak would pass 0.7 and within 0.01 to 1. For g > 0 and a successful measurement.
float matchedGain (float g, float loudness, float peak, float target) noexcept;

// The loudness the measured sound would have after gain matching; -120 when not ok.
float predictedLevel (const Measurement& m, float g, float target) noexcept;

// Measures one job, with the rescue steps for slow, quiet and filtered-away sounds. False when
// stopped() turned true before it was measured through: the job's figures then mean nothing.
bool measureJob (Job& job, float target, const StopCheck& stopped = {});

// Measures all jobs on loudnessWorkerCount workers (or on workers, when above 0) while reporting
// progress from this thread. True when it ended because of a stop request (progress returned
// false, or shuttingDown).
bool runLoudnessPhase (std::vector<Job>& jobs, const std::function<bool (float, const juce::String&)>& progress,
                       const CorvelleAudioProcessor::ImportShared& shared, float target, int workers = 0);

// The same for jobs that the caller keeps elsewhere: measureOne(i, stopped) measures job i of count
// and returns false when stopped() turned true first.
bool runLoudnessPhase (size_t count, const std::function<bool (size_t, const StopCheck&)>& measureOne,
                       const std::function<bool (float, const juce::String&)>& progress,
                       const CorvelleAudioProcessor::ImportShared& shared, int workers = 0);

// Sets the job's master gain for the target and notes where it falls short.
void matchJobGain (Job& job, float target);
} // namespace PresetImport
