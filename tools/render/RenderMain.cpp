// tonewarden-render: plays the host's part for the plug-in and writes what it renders to a WAV file.
#include "MidiSchedule.h"
#include "OfflineHost.h"
#include "RenderOptions.h"

#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <limits>

namespace
{
// Prints to stderr, away from the preset list and latency on stdout, and returns the exit code for
// main.
int fail (const juce::String& message)
{
    std::cerr << "tonewarden-render: " << message << std::endl;
    return 2;
}

// Writes whole files only: the render streams into a temporary file beside the target, which is
// moved over the target when complete; a failed render leaves nothing behind.
class WavFileSink
{
public:
    // A constructor cannot return a failure, so it leaves the reason in error and the writer null;
    // the caller checks error before rendering, and write and finish return false without a
    // writer.
    WavFileSink (const juce::File& target, double sampleRate, int channels) : file (target), temp (target)
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
        {
            error = "cannot write " + target.getFullPathName();
            return;
        }
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned) channels, 32, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot create a WAV writer for " + target.getFullPathName();
            return;
        }
        stream.release();  // the writer owns it now
    }

    bool write (const juce::AudioBuffer<float>& block)
    {
        if (writer == nullptr)
            return false;
        if (! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
        {
            error = "writing " + file.getFullPathName() + " failed";
            return false;
        }
        return true;
    }

    // Call once, after the last block. Resetting the writer also closes the temporary file, which
    // has to happen before it is moved over the target.
    bool finish()
    {
        if (writer == nullptr)
            return false;
        writer.reset();  // completes the header
        if (! temp.overwriteTargetFileWithTemporary())
        {
            error = "cannot move the rendered file to " + file.getFullPathName();
            return false;
        }
        return true;
    }

    // The reason for the latest failure, empty while all goes well.
    juce::String error;

private:
    juce::File file;
    // Declared before the writer, so it is destroyed after it: on an abandoned render the file is
    // closed first and the temporary file then deleted.
    juce::TemporaryFile temp;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

// The same temporary-then-move approach for data already complete in memory, so an existing target
// is not left half overwritten.
bool writeBlock (const juce::File& target, const juce::MemoryBlock& data, juce::String& error)
{
    juce::TemporaryFile temp (target);
    if (! temp.getFile().replaceWithData (data.getData(), data.getSize()) || ! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot write " + target.getFullPathName();
        return false;
    }
    return true;
}

// A slash anywhere or a known ending makes it a path. A file with another ending can still be
// named by adding a folder, as in "./mine.txt"; a plain word is looked up among the factory
// presets.
bool looksLikeFile (const juce::String& preset)
{
    return preset.endsWithIgnoreCase (".preset") || preset.endsWithIgnoreCase (".xml") || preset.containsChar ('/');
}

// A preset named on the command line: a file, or a factory preset by display name.
struct PresetChoice
{
    // Set for a preset file; an unset file means that factoryIndex applies.
    juce::File file;
    // -1 until a factory name is found.
    int factoryIndex = -1;
};

// Fills one of the two fields and returns an empty string, or returns the error. It needs no
// processor, so a wrong name is reported before one is built; whether the file's content is a
// preset shows when it is loaded.
juce::String resolvePreset (const juce::String& preset, PresetChoice& out)
{
    if (looksLikeFile (preset))
    {
        out.file = juce::File::getCurrentWorkingDirectory().getChildFile (preset);
        if (! out.file.existsAsFile())
            return "preset file not found: " + out.file.getFullPathName();
        return {};
    }
    out.factoryIndex = CorvelleAudioProcessor::getFactoryPresetNames().indexOf (preset);
    if (out.factoryIndex < 0)
        return "no factory preset named \"" + preset + "\" (see --list-presets)";
    return {};
}

// Expects a choice that resolvePreset accepted; an untouched one would ask for factory preset -1.
bool loadPreset (CorvelleAudioProcessor& processor, const PresetChoice& choice)
{
    return choice.file != juce::File() ? processor.loadPresetFromFile (choice.file)
                                       : processor.loadFactoryPreset (choice.factoryIndex);
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderOptions opt;
    // Options are parsed before JUCE is initialised, so usage errors and help return early.
    if (auto error = parseRenderOptions (args, opt); error.isNotEmpty())
        return fail (error);
    if (opt.help)
    {
        std::cout << renderUsage();
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;

    if (opt.listPresets)
    {
        for (auto& name : CorvelleAudioProcessor::getFactoryPresetNames())
            std::cout << name << "\n";
        return 0;
    }

    // Check every input before anything is rendered, so a bad call leaves no file behind.
    MidiSchedule schedule;
    if (opt.midiFile != juce::File())
    {
        if (auto error = loadMidiSchedule (opt.midiFile, opt.sampleRate, opt.maxSeconds, schedule); error.isNotEmpty())
            return fail (error);
    }
    else
        schedule = builtInPhrase (opt.sampleRate, opt.tempo);

    // The MIDI loader tested the events alone; the tail counts too. With a limit of 600 s, a last
    // event at 598 s passes there but is refused here with a 5 s tail.
    const double totalSeconds = schedule.lastEventSeconds + opt.tailSeconds;
    if (! (totalSeconds <= opt.maxSeconds))
        return fail ("the render would last " + juce::String (totalSeconds, 1) + " s, more than the limit of "
                     + juce::String (opt.maxSeconds, 1) + " s (--max-seconds raises it)");

    juce::MemoryBlock stateBlob;
    if (opt.loadState != juce::File())
    {
        if (! opt.loadState.existsAsFile())
            return fail ("state file not found: " + opt.loadState.getFullPathName());
        // An empty file is refused here because a blob size above 0 is what later marks that a
        // state was asked for.
        if (! opt.loadState.loadFileAsData (stateBlob) || stateBlob.getSize() == 0)
            return fail ("cannot read state file: " + opt.loadState.getFullPathName());
    }

    PresetChoice preset, switchTo;
    if (opt.preset.isNotEmpty())
        if (auto error = resolvePreset (opt.preset, preset); error.isNotEmpty())
            return fail (error);
    if (opt.switchPreset.isNotEmpty())
        if (auto error = resolvePreset (opt.switchPreset, switchTo); error.isNotEmpty())
            return fail (error);

    if (opt.output.isDirectory())
        return fail ("output is a folder: " + opt.output.getFullPathName());
    if (! opt.output.getParentDirectory().isDirectory())
        return fail ("output folder does not exist: " + opt.output.getParentDirectory().getFullPathName());

    // The JUCE plug-in entry returns a raw pointer, which this unique_ptr owns; processor below is
    // a borrowed view of the same object and must not be deleted.
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto* processor = dynamic_cast<CorvelleAudioProcessor*> (plugin.get());
    if (processor == nullptr)
        return fail ("the plug-in entry did not create a Tonewarden Pro processor");

    if (stateBlob.getSize() > 0)
    {
        // A state the processor accepts hands its quality to the audio thread; a refused one
        // changes nothing, which a user asking for that state must hear about.
        processor->qualityFromState.store (false);
        // The JUCE call takes its size as an int. A larger blob is not passed on, the flag stays
        // false and the next check reports it.
        if (stateBlob.getSize() < (size_t) std::numeric_limits<int>::max())
            processor->setStateInformation (stateBlob.getData(), (int) stateBlob.getSize());
        if (! processor->qualityFromState.load())
            return fail ("not a Tonewarden Pro state: " + opt.loadState.getFullPathName());
    }

    // Loaded after the state, so a preset given together with a state is applied on top of it.
    if (opt.preset.isNotEmpty() && ! loadPreset (*processor, preset))
        return fail ("not a preset document: " + opt.preset);

    // Set after the state and the preset, either of which might bring a quality of its own, so the
    // command line has the last word.
    if (opt.quality.isNotEmpty())
        { Corvelle::Quality q = Corvelle::Quality::ECO; Corvelle::qualityFromName (opt.quality.toRawUTF8(), q); processor->qualityLevel.store (q); }
    if (opt.meters)
        processor->editorOpen.store (true);

    OfflineHost::Settings settings;
    settings.sampleRate = opt.sampleRate;
    settings.blockSize = opt.blockSize;
    settings.bpm = opt.tempo;
    settings.offline = opt.offline;
    OfflineHost host (*processor, settings);
    host.prepare();

    // Asked after prepare, so that a latency the processor reports while preparing is the one
    // printed.
    if (opt.printLatency)
        std::cout << "latency: " << processor->getLatencySamples() << " samples" << std::endl;

    // The last event plus the tail: the built-in phrase at 120 BPM and 48 kHz ends at sample
    // 192000, and a 2 s tail makes 288000. An empty schedule without a tail still renders one
    // sample.
    const auto total = std::max<juce::int64> (1, schedule.lastEventSample + (juce::int64) std::llround (opt.tailSeconds * opt.sampleRate));
    // A preset switch happens between blocks, where a user's click in the window would land.
    const auto switchSample = (juce::int64) std::llround (opt.switchAt * opt.sampleRate);
    // Starts as true when no switch was asked for, which keeps the block callback from loading
    // anything.
    bool switched = opt.switchPreset.isEmpty();
    bool switchFailed = false;
    // Opened after the inputs have been checked and the state and first preset loaded, so a
    // refusal up to here does not touch the output.
    WavFileSink wav (opt.output, opt.sampleRate, std::max (1, processor->getTotalNumOutputChannels()));
    if (wav.error.isNotEmpty())
        return fail (wav.error);
    // The first callback writes a block and returns false after a failed switch or write; the
    // second handles the preset switch.
    const bool rendered = host.renderBlocks (schedule.events, total,
        [&] (const juce::AudioBuffer<float>& block, juce::int64) { return ! switchFailed && wav.write (block); },
        [&] (juce::int64 pos, int)
        {
            // Acts at the first block position at or past the requested sample. With blocks of
            // 512, a switch at 1 s and 48 kHz, sample 48000, lands at 48128. A time beyond the end
            // of the render is not reached, and no switch happens.
            if (! switched && pos >= switchSample)
            {
                switched = true;
                // The failure is kept in a flag because this callback returns nothing; the write
                // callback reads it and stops writing.
                switchFailed = ! loadPreset (*processor, switchTo);
            }
        });
    // Tested before the sink's result, because a failed switch leaves wav.error empty and would
    // print no reason. Returning without finish leaves an existing target as it was.
    if (switchFailed)
        return fail ("not a preset document: " + opt.switchPreset);
    if (! rendered || ! wav.finish())
        return fail (wav.error);

    juce::String error;
    if (opt.saveState != juce::File())
    {
        // Taken after the render, so the saved state includes a preset switched to on the way. The
        // WAV is already in place by now and stays there if writing the state fails.
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        if (! writeBlock (opt.saveState, state, error))
            return fail (error);
    }

    processor->releaseResources();
    return 0;
}
