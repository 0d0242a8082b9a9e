#pragma once

#include <juce_core/juce_core.h>

namespace PresetImport
{
// The largest file or archive entry the import reads: 256 MiB for banks and archives, 64 MiB for
// single presets.
juce::int64 importSizeLimit (const juce::String& fileName);

// "file too large (N MB)", N the size in whole MiB.
juce::String tooLargeReason (juce::int64 size);

// Reads one chosen file whole. Only regular files are read (a FIFO, a device or a link to
// /dev/zero is refused without blocking), and never more than the limit plus one byte, even when
// the file grows or lies about its size. On failure `error` holds "cannot read file" or
// "file too large (N MB)". A stop of the run (importStopRequested) ends the read as a failure.
bool readImportFile (const juce::File& file, juce::MemoryBlock& bytes, juce::String& error);
} // namespace PresetImport
