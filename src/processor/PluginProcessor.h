#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include "effects/FxRack.h"
#include "effects/GlobalHighPass.h"
#include "effects/LoudnessMeter.h"
#include "effects/OutputChain.h"
#include "engine/ModSequencer.h"
#include "engine/SynthVoice.h"
#include "library/PresetLibrary.h"
#include "processor/EditHistory.h"
#include "processor/NoteGenerators.h"
#include "processor/ParameterLayout.h"
#include "engine/Quality.h"
#include "processor/VoiceModeSynth.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CorvelleAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorParameter::Listener
{
public:
    using AP = ParameterLayout::AP;
    static constexpr int numParams = (int) ParameterLayout::numParams;

    // Shared with running imports so that it outlives the processor while one still holds it.
    // A thread calls into the processor only while it holds an entry; once the processor starts
    // closing no entry is granted, and its destructor waits until every holder has left.
    struct ImportShared
    {
        std::atomic<bool> shuttingDown { false };
        std::atomic<int> activeImports { 0 };

        bool tryEnter()
        {
            activeImports.fetch_add (1);
            if (! shuttingDown.load())
                return true;
            activeImports.fetch_sub (1);
            return false;
        }
        void leave() { activeImports.fetch_sub (1); }
    };

    // What a new instance starts with, read from "instance-defaults.xml" in the data folder.
    struct InstanceDefaults
    {
        Corvelle::Quality quality = Corvelle::Quality::STANDARD;
        bool renderStudioOffline = true;
        bool limiterOn = false;
        float limiterCeiling = -1.0f;

        bool operator== (const InstanceDefaults& o) const
        {
            return quality == o.quality && renderStudioOffline == o.renderStudioOffline && limiterOn == o.limiterOn
                   && limiterCeiling == o.limiterCeiling;
        }
        bool operator!= (const InstanceDefaults& o) const { return ! (*this == o); }
    };

    // One loudness measurement of a sound (largest momentary K-weighted loudness and sample peak).
    struct LoudnessMeasurement
    {
        float loudness = -120.0f; // LUFS of the loudest 400 ms window; -120 when there is none
        float peak = 0.0f;        // largest absolute sample of both channels, also when not ok
        bool ok = false;          // loudness above -90
    };

    // Called by an import run with its progress (0 to 1) and a short text; false stops the run.
    using ImportProgress = std::function<bool (float, const juce::String&)>;

    // What one import run did, for the window's import report.
    struct ImportSummary
    {
        int filesFound = 0;        // supported files after file selection
        int presetsImported = 0;   // preset files written
        int filesFailed = 0;       // files that could not be read or translated
        int duplicates = 0;        // repeats within the run
        int placeholders = 0;      // separators, "Init" and greetings dropped
        juce::StringArray failures;       // "file: reason" for the first 12 failed files
        juce::StringArray damagedPresets; // "name: note" for the first 12 "file is damaged" notes
        int damagedCount = 0;
        std::map<juce::String, int> noteCounts; // how often each import note occurred
        juce::File outputFolder;   // "Imported" of the output root
        bool abortedByShutdown = false; // the instance was closing: nothing to show
        float loudnessTarget = 0.0f;    // LUFS the sounds were matched to
        int presetsFailed = 0;     // preset files that could not be written
        juce::String refusal;      // why the run did not start (nothing read or written); empty when it ran
        int alreadyImported = 0;   // sounds whose preset the destination already holds (nothing written)
        juce::StringArray notWritten;  // "name: reason" for the first 12 presets that could not be written
        int leftOutCount = 0;          // archive entries not imported, and the presets of banks read only in part
        juce::StringArray leftOut;     // "Pack.zip/Bank/Pad.h2p: reason" for the first 12 of them
        int leftOutNamed = 0;          // lines behind leftOutCount, one per entry or bank (leftOut lists 12)
    };

    CorvelleAudioProcessor();
    ~CorvelleAudioProcessor() override;

    static InstanceDefaults loadInstanceDefaults();
    // Writes "instance-defaults.xml" whole (a temporary file moved over the old one); false when
    // the data folder or the file cannot be written, the old file then staying as it was.
    static bool saveInstanceDefaults (const InstanceDefaults& defaults);

    //==============================================================================
    const juce::String getName() const override { return "Tonewarden Pro"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program under a name (LV2 writes it as the bundle's preset label).
    const juce::String getProgramName (int index) override { return index == 0 ? getCurrentPresetName() : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==============================================================================
    // The engine's one way of reading a parameter: the plain value when finite, else the default.
    float paramValue (AP index) const noexcept;
    juce::RangedAudioParameter* paramObject (AP index) const noexcept;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameters();

    //==============================================================================
    // Plug-in state and loaded sounds.
    juce::ValueTree completeLoadedState (const juce::ValueTree& loaded, bool legacyEnvelope) const;
    void capturePresetBaseline();
    std::vector<float> getPresetBaseline() const;
    // True when the live sound differs from the sound as loaded (the window's edited mark): some
    // parameter's normalised value is more than 0.0001 from the baseline. False without a baseline
    // of one value per parameter. Reads the baseline under the state lock, so a host restoring a
    // state on its own thread never shows the window half a baseline.
    bool isSoundEdited() const;
    static constexpr float editedTolerance = 0.0001f;
    // Whether two normalised values of p are different settings: more than editedTolerance apart,
    // and for a switch, on one side and off the other.
    static bool valueDiffers (const juce::AudioProcessorParameter& p, float a, float b);
    // The baseline a load of this completed tree gives, worked out without loading it: each
    // parameter's value as the parameter tree sets it from the tree.
    std::vector<float> baselineOfTree (const juce::ValueTree& completed) const;
    // The baseline of the preset a loaded state names, when the library holds it: its "presetId"
    // (a factory preset, or a preset file below the presets folder that is still there and reads
    // as a preset) or, without an id, the first factory preset of its "presetName". Empty otherwise.
    // Reads that file (bounded, never blocking on a pipe); any thread.
    std::vector<float> namedPresetBaseline (const juce::ValueTree& state) const;
    // True when the sound as loaded (the baseline) is the factory preset's at index.
    bool baselineIsFactoryPreset (int index) const;
    // The library id of the loaded sound as the state tree holds it ("presetId"), read under the
    // state lock for the same reason; empty when there is none.
    juce::String getPresetId() const;
    // Sets "presetId" (removed when id is empty) and the sound's "presetName" under the state
    // lock, so a host saving or restoring on its own thread never copies a tree half written.
    void setPresetId (const juce::String& id);
    void setPresetName (const juce::String& name);
    static const juce::StringArray& getSessionPropertyNames();
    // The window's scale and keyboard choice, kept in the state for its next opening and the
    // project. Written under the state lock, so a host saving on its own thread copies a
    // consistent tree.
    void setWindowState (double uiScale, bool uiKeyboard);
    // The window's stored scale and keyboard choice, read under the state lock; empty when the
    // state holds none.
    struct WindowState
    {
        std::optional<double> uiScale;
        std::optional<bool> uiKeyboard;
    };
    WindowState getWindowState() const;

    // Presets (factory list in list order; index 7 is "Init").
    bool loadPresetXml (const juce::XmlElement& root, const juce::String& name);
    bool loadPresetFromFile (const juce::File& file);
    bool loadFactoryPreset (int index);
    juce::String getCurrentPresetName() const;
    static juce::String prettyPresetName (juce::String name);
    static juce::StringArray getFactoryPresetNames();
    static std::unique_ptr<juce::XmlElement> getFactoryPresetXml (int index);

    //==============================================================================
    // Preset import (implemented in src/import/).
    // Imports the presets of other synthesizers found in files (files and folders) into
    // destination/"Imported", or into the library's presets folder when destination is empty.
    // Runs on the caller's thread for as long as it takes; safe against this instance closing.
    // skipMarked leaves out, before rendering, every sound whose source mark a preset under
    // "Imported" already carries (the re-import shortcut); renderAll renders every sound and lets
    // the writer judge each against the files (what the shortcut must agree with).
    enum class ImportMarks
    {
        skipMarked,
        renderAll
    };
    ImportSummary importPresets (const juce::Array<juce::File>& files, ImportProgress progress,
                                 const juce::File& destination, ImportMarks marks = ImportMarks::skipMarked);

    // Renders the values (plain, by parameter ID; missing ones take their defaults) with a private
    // processor: note 48 (and 55 with twoNotes) held at 48 kHz for seconds, or for a length the
    // attack chooses when seconds is 0 or less. Safe to call from several threads at once.
    static LoudnessMeasurement measureLoudness (const std::map<juce::String, float>& values, double seconds,
                                                bool twoNotes);
    // The median loudness of the factory presets, measured once per process; -18 when none measures.
    static float getImportLoudnessTarget();
    // The same, giving up between renders once stop is set (false then; nothing is kept, so a later
    // call measures afresh). A caller waiting for another thread's computation also watches stop.
    static bool getImportLoudnessTarget (const std::atomic<bool>& stop, float& target);

    //==============================================================================
    // Edit history and sound slots A and B (message thread; calls from elsewhere change no history).
    EditHistory::State captureSoundSnapshot();
    void restoreSoundSnapshot (const EditHistory::State& snapshot, bool crossfade);
    // Undo and redo of the current slot's history; true when a named step was undone or redone.
    bool performUndo();
    bool performRedo();
    // Copies the current sound into the other slot; undoable there when that slot held a sound.
    void copySoundToOtherSlot();
    // 0 (or less) selects slot A, anything above 0 slot B.
    void switchToSlot (int slot);
    int getCurrentSlot() const noexcept { return currentSlot.load (std::memory_order_relaxed); }
    // Runs a command that changes the sound as one undo step named label; with appendPresetName
    // the step is named label, a blank and the preset name once the command reports a change.
    bool runUndoable (const juce::String& label, const juce::String& key, bool crossfade, bool appendPresetName,
                      const std::function<bool()>& action);
    // A preset load made by the user: one step "Load <name>" that restores with the cross-fade.
    // Loads with the same non-empty key (one opening of the browser) merge into one step.
    bool loadPresetUndoable (const std::function<bool()>& load, const juce::String& key = {});

    // Status-bar texts of the commands above ("Undone: …", "Sound A copied to slot B", …).
    std::function<void (const juce::String&)> onHistoryStatus;

    EditHistory history;
    std::array<juce::ValueTree, 2> slotStates;  // the sound each slot held when it was last left

    // Recomputes the reported latency (0 in ECO; else voices + rack, plus the limiter's
    // look-ahead while it is on). Takes latencyMutex; acts only once prepared.
    void updateLatency();
    void setLimiterEnabled (bool enabled);

    //==============================================================================
    // Engine side: the parameter push (audio thread, or the host thread while preparing).
    // idleBudget -1 writes every voice; n >= 0 the active ones, n idle ones and idle ones still
    // ringing out.
    void updateVoicesFromParameters (int idleBudget);
    float lfoRateHz (AP rate, AP sync) const noexcept;
    SynthVoice::ModSlot resolveModSlot (int slot) const noexcept;
    void refreshVoiceList();
    // The quality the engine runs in now: STANDARD renders as STUDIO offline when asked to.
    Corvelle::Quality qualityForThisBlock() const noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    juce::AbstractFifo scopeFifo { 2048 };
    std::array<float, 2048> scopeBuffer {};

    juce::SharedResourcePointer<SharedPresetLibrary> presetLibrary;

    std::atomic<double> hostBpm { 120.0 };
    std::atomic<Corvelle::Quality> qualityLevel { Corvelle::Quality::ECO };
    std::atomic<Corvelle::Quality> qualityInEffect { Corvelle::Quality::ECO };
    std::atomic<bool> renderStudioOffline { true };
    std::atomic<bool> limiterOn { false };
    std::atomic<float> limiterCeiling { -1.0f };
    std::atomic<bool> editorOpen { false };
    std::atomic<bool> stateLoaded { false };       // a new sound waits for the audio thread's hand-over
    std::atomic<bool> qualityFromState { false };  // the quality came with a loaded state: switch at once
    std::atomic<int> reportedLatency { 0 };

    std::shared_ptr<ImportShared> importShared = std::make_shared<ImportShared>();

    //==============================================================================
    // Engine. Members the window reads are atomics.
    VoiceModeSynth synth;
    std::vector<SynthVoice*> voiceList;
    ModSequencer modSequencer;
    GlobalHighPass highPass;
    GlobalHighPass fadeHighPass;  // runs beside the first while the rack fades between qualities
    FxRack fxRack;
    Corvelle::OutputChain outputChain;
    Corvelle::LoudnessMeter loudnessMeter;
    NoteGenerators noteGenerators;

    std::atomic<int> uiPitchWheel { 8192 };
    std::atomic<int> uiModWheel { 0 };
    std::atomic<bool> meterResetRequest { false };
    Corvelle::LoudnessMeter::Readings meterValues;
    std::atomic<float> limiterReductionDb { 0.0f };
    std::atomic<int> uiVoiceCount { 0 };
    std::atomic<double> uiSampleRate { 0.0 };
    std::atomic<int> uiLookahead { 0 };

    // For the window's timer (message thread): takes every scope sample waiting, writing them into
    // a ring; returns how many were taken. And the largest output sample of either channel since
    // the last call.
    int drainScope (float* ring, int ringSize, int& writePos);
    float takeOutputPeak() noexcept;

    // Fixes every random seed, for reproducible measurements on private instances.
    bool deterministic = false;

    bool isPrepared() const noexcept { return prepared.load (std::memory_order_relaxed); }
    double getPreparedSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }

private:
    struct ParamEntry
    {
        std::atomic<float>* value = nullptr;
        juce::RangedAudioParameter* param = nullptr;
    };

    void lookUpAudioParams();
    // The baseline of the factory preset at index, worked out once per process; empty when the
    // index is out of range.
    const std::vector<float>& factoryPresetBaseline (int index) const;
    // Replaces the parameter tree by a completed one, with the window's size and keyboard kept
    // when keepWindow is set, and the baseline that goes with it; a baseline of another length
    // than the parameter list makes the new sound its own baseline (unedited).
    void replaceSound (juce::ValueTree completed, const std::vector<float>& baseline, bool keepWindow);

    std::array<ParamEntry, (size_t) numParams> paramTable {};

    // Guards the baseline and the replacement of the tree against the window reading them
    // while a host restores a state from another thread. Never taken by the audio thread, and
    // held only briefly. Every replaceState runs under a StateReplacement: the edit history's
    // snapshot inside a gesture callback waits for any other holder (a save, a baseline), but
    // never for a replacement, which calls the parameter listeners the gesture holds.
    mutable std::mutex stateMutex;
    std::atomic<int> stateReplacements { 0 };

    class StateReplacement
    {
    public:
        explicit StateReplacement (CorvelleAudioProcessor& p) : count (p.stateReplacements)
        {
            count.fetch_add (1);
            lock = std::unique_lock<std::mutex> (p.stateMutex);
        }
        ~StateReplacement()
        {
            lock.unlock();
            count.fetch_sub (1);
        }

    private:
        std::atomic<int>& count;
        std::unique_lock<std::mutex> lock;
        JUCE_DECLARE_NON_COPYABLE (StateReplacement)
    };
    std::vector<float> presetBaseline;
    std::atomic<int> currentSlot { 0 };
    // The baseline each slot's sound had when the slot was last left (message thread).
    std::array<std::vector<float>, 2> slotBaselines;

    //==============================================================================
    // Audio callback.
    void applyQualityChange (Corvelle::Quality q, bool fromState);
    void readTransport();
    void mergeMidi (const juce::MidiBuffer& hostMidi, int numSamples);
    void pushEffectParameters();
    void renderHandOver (juce::AudioBuffer<float>& buffer, int n, int c);
    void renderNormal (juce::AudioBuffer<float>& buffer, int n, int c, int noteOnCount);
    void stopAllVoicesNow();
    void resetHighPass (GlobalHighPass& hp) const;
    void runOutputSide (juce::AudioBuffer<float>& buffer, int activeAtStart, int noteOnCount);
    void feedScope (const juce::AudioBuffer<float>& buffer);

    static constexpr juce::int64 longSilence = (juce::int64 (1) << 62) - 1;

    int engineQuality = -1;
    bool switchedByState = false;
    int lastSentPitchWheel = 8192;
    int lastSentModWheel = 0;
    bool hostPlaying = false;
    double hostPpq = 0.0;
    int sideFadeId = 0;
    juce::int64 silentSamples = longSilence;
    juce::MidiBuffer keyboardMidi, mergedMidi, synthMidi;
    juce::AudioBuffer<float> sideBuffer, handOverBuffer;

    std::atomic<float> outputPeak { 0.0f };
    bool firstBlockAfterPrepare = true;
    float cachedCeiling = 1.0e9f;
    bool meterRunning = false;

    std::mutex latencyMutex;
    int voiceLatency = 0, rackLatency = 0, limiterLookahead = 0;
    std::atomic<bool> prepared { false };
    std::atomic<double> sampleRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvelleAudioProcessor)
};

// The plug-in entry: builds a processor, loads "Init" and applies the instance defaults.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
