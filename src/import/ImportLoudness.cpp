/*
 * Measures how loud a sound plays by rendering it through a private processor and reading the
 * loudest window and the peak from the audio. Each measurement acquires its own processor, sets
 * buses, rate and parameters, prepares it, then plays a held note block by block and hands the
 * processor back. The factory target runs that same measurement over the factory presets and keeps
 * the median in one process-wide cache. The stop check passed in is asked while waiting for the
 * cache and during the renders, so a caller that gives one can break off early.
 */
#include "import/ImportLoudness.h"

#include "import/ImportGraveyard.h"
#include "import/LoudestWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace PresetImport
{
namespace
{
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 512;

// The render loop passes a buffer of exactly two channels, so the main output must be stereo and
// the input and side buses off before the processor is prepared.
void useStereoOutputOnly (juce::AudioProcessor& engine)
{
    if (engine.getTotalNumInputChannels() > 0)
        if (auto* in = engine.getBus (true, 0))
            in->enable (false);
    if (auto* out = engine.getBus (false, 0))
        if (out->getNumberOfChannels() != 2)
            out->setCurrentLayout (juce::AudioChannelSet::stereo());
    engine.disableNonMainBuses();
}

void makeDeterministic (CorvelleAudioProcessor& engine)
{
    engine.deterministic = true;
    for (auto* voice : engine.voiceList)
        if (voice != nullptr)
            voice->setDeterministic (true);
}

// Sets every parameter from values (defaults where missing) and returns the attack A that
// chooses the render length.
double loadValues (CorvelleAudioProcessor& engine, const std::map<juce::String, float>& values, double seconds)
{
    double attack = 0.01;
    // The sweep depth is looked up before the loop because fenv_attack may come up before
    // filter_env_semis in the parameter order.
    const auto semis = values.find ("filter_env_semis");
    const bool sweeping = semis != values.end() && semis->second > 6.0f;

    for (auto* p : engine.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;
        const auto id = param->getParameterID();
        const auto found = values.find (id);
        float v = found != values.end() ? found->second : param->convertFrom0to1 (param->getDefaultValue());

        if (id == "amp_attack")
        {
            // With an explicit length the attack plays in full, which is what lets the 6 s
            // measurement hear a slow sound that the normal one cut short. An attack of 5 s thus
            // plays as 2 s in a normal render of 2.6 s, but as 5 s in a render of 6 s.
            if (seconds <= 0.0)
                v = std::min (v, 2.0f); // a slow attack plays at most 2 s
            attack = std::max (attack, (double) v);
        }
        else if (id == "fenv_attack" && sweeping)
        {
            // Only the render length is limited here: v itself is untouched, so the filter
            // envelope still plays its full attack. An amp attack of 0.3 s with a filter attack of
            // 1.5 s and a sweep of 12 semitones returns 1.5, giving a render of 2.1 s.
            attack = std::max (attack, (double) std::min (v, 2.0f));
        }

        const auto& range = param->getNormalisableRange();
        v = juce::jlimit (range.start, range.end, v);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }
    return attack;
}
} // namespace

double loudnessRenderSeconds (double seconds, double attack) noexcept
{
    return seconds > 0.0 ? seconds : juce::jlimit (0.6, 2.6, attack + 0.6);
}

CorvelleAudioProcessor::LoudnessMeasurement measureLoudness (const std::map<juce::String, float>& values,
                                                            double seconds, bool twoNotes,
                                                            LoudnessRenderTrace* trace)
{
    // An empty stop check never ends the render loop early, so the dereference only relies on
    // acquirePrivateEngine delivering a processor when nobody asks it to stop.
    return *measureLoudnessUnlessStopped (values, seconds, twoNotes, {}, trace);
}

std::optional<CorvelleAudioProcessor::LoudnessMeasurement> measureLoudnessUnlessStopped (
    const std::map<juce::String, float>& values, double seconds, bool twoNotes, const StopCheck& stopped,
    LoudnessRenderTrace* trace)
{
    auto engine = acquirePrivateEngine (stopped);
    // A null processor is reported just like a stop during the render: no measurement at all, as
    // opposed to one with ok false, which means silence.
    if (engine == nullptr)
        return std::nullopt;
    useStereoOutputOnly (*engine);
    engine->setRateAndBufferSizeDetails (renderRate, renderBlock);
    makeDeterministic (*engine);
    engine->qualityLevel.store (Corvelle::Quality::ECO);

    const double attack = loadValues (*engine, values, seconds);
    engine->prepareToPlay (renderRate, renderBlock);

    const double length = loudnessRenderSeconds (seconds, attack);
    // Rounded up to whole blocks, so the render is never shorter than planned: 0.61 s is 29280
    // samples, or 57.2 blocks, and renders 58.
    const int blocks = (int) std::ceil (length * renderRate / renderBlock);
    if (trace != nullptr)
    {
        trace->seconds = length;
        trace->blocks = blocks;
        trace->ampAttack = engine->paramValue (CorvelleAudioProcessor::AP::amp_attack);
        if (trace->keepAudio)
            trace->audio.setSize (2, blocks * renderBlock);
    }

    juce::AudioBuffer<float> buffer (2, renderBlock);
    juce::MidiBuffer midi, none;
    // No note-off is ever sent, so the notes are held for the whole render. The optional second
    // note lies seven semitones above the first.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    if (twoNotes)
        midi.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100), 0);

    LoudestWindow analysis;
    for (int b = 0; b < blocks; ++b)
    {
        if (stopped && stopped())
        {
            // Both ways out of the loop hand the processor over explicitly; letting the unique_ptr
            // expire would delete it on this thread, which may be a worker.
            releasePrivateEngine (std::move (engine));
            return std::nullopt; // a 6 s render is too long for a closing instance to wait for
        }
        buffer.clear();
        engine->processBlock (buffer, b == 0 ? midi : none);
        // processBlock may leave MIDI events in the buffer it was given, and those would otherwise
        // be played as input of the next block.
        none.clear();
        analysis.add (buffer.getReadPointer (0), buffer.getReadPointer (1), renderBlock);
        if (trace != nullptr && trace->keepAudio)
            for (int ch = 0; ch < 2; ++ch)
                trace->audio.copyFrom (ch, b * renderBlock, buffer, ch, 0, renderBlock);
    }

    releasePrivateEngine (std::move (engine));

    CorvelleAudioProcessor::LoudnessMeasurement result;
    result.peak = analysis.peak();
    if (analysis.valid())
        result.loudness = analysis.loudestLufs();
    // The comparison is also false for a loudness that is not a number, so such a result counts as
    // silent.
    result.ok = result.loudness > -90.0f;
    return result;
}

bool factoryPresetValues (int index, std::map<juce::String, float>& values, const StopCheck& stopped)
{
    const auto xml = CorvelleAudioProcessor::getFactoryPresetXml (index);
    if (xml == nullptr)
        return false;

    auto engine = acquirePrivateEngine (stopped);
    if (engine == nullptr)
        return false;
    const auto completed = engine->completeLoadedState (juce::ValueTree::fromXml (*xml), true);
    releasePrivateEngine (std::move (engine));

    // Entries are written over what the map already holds; ids absent from the completed state
    // stay as the caller left them.
    for (const auto& child : completed)
        if (child.hasType ("PARAM"))
            values[child.getProperty ("id").toString()] = (float) (double) child.getProperty ("value");
    return true;
}

float medianLoudnessTarget (std::vector<float> loudness)
{
    if (loudness.empty())
        return -18.0f;
    std::sort (loudness.begin(), loudness.end());
    const size_t n = loudness.size();
    // With an even count the two middle values are averaged: -20, -18, -15 and -10 give -16.5.
    return n % 2 == 1 ? loudness[n / 2] : 0.5f * (loudness[n / 2 - 1] + loudness[n / 2]);
}
} // namespace PresetImport

namespace
{
// A plain mutex polled with try_lock: a timed lock goes through pthread_mutex_clocklock, which
// ThreadSanitizer does not see, so it would report every unlock and check nothing the lock guards.
struct TargetCache
{
    std::mutex lock;
    bool known = false;
    float value = -18.0f;
};

TargetCache& targetCache()
{
    static TargetCache cache;
    return cache;
}
} // namespace

CorvelleAudioProcessor::LoudnessMeasurement CorvelleAudioProcessor::measureLoudness (
    const std::map<juce::String, float>& values, double seconds, bool twoNotes)
{
    return PresetImport::measureLoudness (values, seconds, twoNotes);
}

bool PresetImport::importLoudnessTarget (const StopCheck& stopped, float& target)
{
    auto& cache = targetCache();
    // The lock is held through all the factory renders, so a second caller may wait long. Polling
    // every 10 ms lets it notice its own stop request meanwhile, and it then returns with target
    // untouched.
    std::unique_lock<std::mutex> guard (cache.lock, std::defer_lock);
    while (! guard.try_lock())
    {
        if (stopped && stopped())
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    // The stop exits inside this block return before known is set, so a later caller starts the
    // measurements afresh instead of reading a partial median.
    if (! cache.known)
    {
        // A closing instance or a Cancel must not wait for 72 renders, nor for a message thread
        // that waits for it.
        std::vector<float> measured;
        const int count = CorvelleAudioProcessor::getFactoryPresetNames().size();
        for (int n = 0; n < count; ++n)
        {
            if (stopped && stopped())
                return false;
            std::map<juce::String, float> values;
            if (! factoryPresetValues (n, values, stopped))
                continue;
            const auto m = measureLoudnessUnlessStopped (values, 0.0, false, stopped);
            if (! m.has_value())
                return false;
            // Silent presets are left out, as their loudness would pull the median down.
            if (m->ok)
                measured.push_back (m->loudness);
        }
        cache.value = medianLoudnessTarget (std::move (measured));
        cache.known = true;
    }
    target = cache.value;
    return true;
}

bool CorvelleAudioProcessor::getImportLoudnessTarget (const std::atomic<bool>& stop, float& target)
{
    // The reference capture is sound because the check is used only during this call.
    return PresetImport::importLoudnessTarget ([&stop] { return stop.load(); }, target);
}

float CorvelleAudioProcessor::getImportLoudnessTarget()
{
    float target = -18.0f;
    PresetImport::importLoudnessTarget ({}, target);
    return target;
}
