/*
 * Turns a wavetable oscillator's settings into sample data and cuts single frames out of it.
 * srOscillatorTable takes embedded samples if there are enough, and otherwise cleans up the
 * relative path and asks srDiskTable, which tries the cache and then each table folder. A file
 * goes through srReadWavTable for cheap checks and srParseWavTable for the chunk walk and sample
 * conversion. Failures come back as a null pointer at each stage. The cache is the shared state,
 * guarded by one mutex, and its tables are shared pointers to const, so a caller's table outlives
 * a cleared cache.
 */
#include "import/SerumWavetables.h"

#include "import/Cbor.h"
#include "import/ImportedSources.h"
#include "library/PresetIndexFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace PresetImport
{
namespace
{
    constexpr std::int64_t largestTableFile = 16777216; // 16 MiB
    constexpr size_t cacheCapacity = 64;

    // Values are put together byte by byte as little-endian, so neither the alignment of p nor the
    // host's byte order matters.
    unsigned u16 (const std::uint8_t* p) { return unsigned (p[0]) | unsigned (p[1]) << 8; }
    std::uint32_t u32 (const std::uint8_t* p) { return std::uint32_t (u16 (p)) | std::uint32_t (u16 (p + 2)) << 16; }

    bool isRiffWave (const std::uint8_t* p) { return std::memcmp (p, "RIFF", 4) == 0 && std::memcmp (p + 8, "WAVE", 4) == 0; }

    // The decimal integer at the start of a "clm " text such as "<!>2048 01000000 wavetable": blanks
    // and a sign may lead, no digits give 0.
    int leadingInteger (const std::uint8_t* text, size_t length)
    {
        size_t i = 0;
        while (i < length && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        bool negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        long long v = 0;
        // Capping after each digit keeps a long run of digits from overflowing, and the result
        // fits an int with either sign.
        for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
            v = std::min (v * 10 + (text[i] - '0'), 1000000000LL);
        return int (negative ? -v : v);
    }

    struct WavFormat
    {
        unsigned tag = 1, channels = 1, bits = 16;
        int frameSize = 2048;
        std::uint64_t dataOffset = 0, dataSize = 0;
        bool hasData = false;
    };

    WavFormat walkChunks (const std::uint8_t* d, std::uint64_t size)
    {
        WavFormat f;
        // Chunks start after the 12 bytes of RIFF size and WAVE tag. Positions are 64-bit, so
        // adding a 32-bit chunk size cannot wrap round.
        for (std::uint64_t pos = 12; pos + 8 <= size;)
        {
            const std::uint64_t chunkSize = u32 (d + pos + 4);
            const auto body = pos + 8;
            // A chunk that claims more bytes than the file has ends the walk, so a recorded data
            // range lies inside the buffer and the sample loop needs no bounds check.
            if (body + chunkSize > size)
                break;
            const auto* id = d + pos;
            if (std::memcmp (id, "fmt ", 4) == 0 && chunkSize >= 16)
            {
                f.tag = u16 (d + body);
                f.channels = std::max (1u, u16 (d + body + 2));
                f.bits = u16 (d + body + 14);
                // The tag 0xfffe marks the extensible format, where the real tag is the first two
                // bytes of the sub-format field, 24 bytes into the chunk.
                if (chunkSize >= 26 && f.tag == 0xfffe)
                    f.tag = u16 (d + body + 24);
            }
            else if (std::memcmp (id, "clm ", 4) == 0 && chunkSize >= 4 && std::memcmp (d + body, "<!>", 3) == 0)
            {
                const auto n = leadingInteger (d + body + 3, size_t (std::min<std::uint64_t> (16, chunkSize - 3)));
                // A size outside this range is ignored and the default of 2048 stays.
                if (n >= 64 && n <= 8192)
                    f.frameSize = n;
            }
            else if (std::memcmp (id, "data", 4) == 0)
            {
                f.hasData = true;
                f.dataOffset = body;
                f.dataSize = chunkSize;
            }
            // RIFF pads chunks of odd length to an even one: a 5-byte body is followed by one byte
            // that its size does not count.
            pos = body + chunkSize + (chunkSize & 1);
        }
        return f;
    }

    // The first channel's sample at p; NaN for a format the tables do not use.
    double sampleAt (const WavFormat& f, const std::uint8_t* p)
    {
        if (f.tag == 3 && f.bits == 32)
        {
            float v;
            const auto bits = u32 (p);
            std::memcpy (&v, &bits, 4);
            return v;
        }
        if (f.tag == 1 && f.bits == 16)
            return double (std::int16_t (u16 (p))) / 32768.0;
        if (f.tag == 1 && f.bits == 24)
        {
            // The three bytes fill the top of the word so that the sign bit lands in place;
            // dividing by 256 is then exact. FF FF FF becomes -256, then -1, then -1/8388608.
            const auto word = std::uint32_t (p[0]) << 8 | std::uint32_t (p[1]) << 16 | std::uint32_t (p[2]) << 24;
            return double (std::int32_t (word) / 256) / 8388608.0;
        }
        return std::nan ("");
    }

    bool supported (const WavFormat& f)
    {
        return (f.tag == 3 && f.bits == 32) || (f.tag == 1 && (f.bits == 16 || f.bits == 24));
    }

    std::mutex& cacheLock()
    {
        static std::mutex m;
        return m;
    }
    // Callers must hold cacheLock() for as long as they use the returned reference.
    std::map<juce::String, SrTablePtr>& cache()
    {
        static std::map<juce::String, SrTablePtr> c;
        return c;
    }

    SrTablePtr embeddedTable (const juce::Array<juce::var>& values)
    {
        auto table = std::make_shared<SrTable>();
        table->samples.reserve (size_t (values.size()));
        for (const auto& v : values)
        {
            // Values that are not numbers become 0 but keep their place, so later samples do not
            // shift. The table keeps the default frame size of 2048 and an identity of 0.
            const double d = v.isInt() || v.isInt64() || v.isDouble() || v.isBool() ? double (v) : 0.0;
            const auto f = float (d);
            table->samples.push_back (std::isfinite (f) ? f : 0.0f);
        }
        return table;
    }
}

SrTablePtr srReadWavTable (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || ! file.hasReadAccess())
        return {};
    const auto size = file.getSize();
    if (size < 44 || size > largestTableFile)
        return {};
    {
        // Twelve bytes are enough to turn away a file of another kind before up to 16 MiB are
        // loaded.
        juce::FileInputStream head (file);
        std::uint8_t first[12];
        if (! head.openedOk() || head.read (first, 12) != 12 || ! isRiffWave (first))
            return {};
    }
    juce::MemoryBlock bytes;
    // The size is tested again because the file may have grown since getSize().
    if (! file.loadFileAsData (bytes) || bytes.getSize() > size_t (largestTableFile))
        return {};
    return srParseWavTable (bytes.getData(), bytes.getSize());
}

SrTablePtr srParseWavTable (const void* data, size_t size)
{
    const auto* d = static_cast<const std::uint8_t*> (data);
    if (d == nullptr || size < 44 || ! isRiffWave (d))
        return {};

    const auto format = walkChunks (d, size);
    if (! format.hasData || format.channels * format.bits <= 7 || ! supported (format))
        return {};
    // One step covers all channels: stereo 24-bit gives 6 bytes, of which sampleAt reads the first
    // 3. The division below drops an incomplete step at the end.
    const std::uint64_t step = format.channels * format.bits / 8;
    const auto count = format.dataSize / step;
    auto table = std::make_shared<SrTable>();
    table->frameSize = format.frameSize;
    table->samples.reserve (size_t (count));
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const auto v = float (sampleAt (format, d + format.dataOffset + i * step));
        table->samples.push_back (std::isfinite (v) ? v : 0.0f);
    }
    // srTakeFrame relies on at least one whole frame being there.
    if (table->samples.size() < size_t (table->frameSize))
        return {};
    // The frame size goes into the hash as well, so the same samples cut into frames of another
    // length get another identity.
    table->identity = PresetIndexFile::fnv1a64 (reinterpret_cast<const std::uint8_t*> (table->samples.data()),
                                                table->samples.size() * sizeof (float), PresetIndexFile::fnv1a64 (reinterpret_cast<const std::uint8_t*> (&table->frameSize), sizeof table->frameSize));
    return table;
}

juce::Array<juce::File> srTableFolders()
{
    return { juce::File ("/Library/Audio/Presets/Xfer Records/Serum 2 Presets/Tables"),
             juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                 .getChildFile ("Library/Audio/Presets/Xfer Records/Serum 2 Presets/Tables"),
             juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Xfer/Serum 2 Presets/Tables") };
}

SrTablePtr srDiskTable (const juce::String& relativePath)
{
    {
        // The lock is released before the disk is read, so a slow file does not block other
        // threads. Two threads may then load the same table, and the later one replaces the entry.
        const std::lock_guard<std::mutex> lock (cacheLock());
        if (const auto it = cache().find (relativePath); it != cache().end())
            return it->second;
    }
    SrTablePtr table;
    for (const auto& folder : srTableFolders())
    {
        const auto candidate = folder.getChildFile (relativePath);
        // The child test rejects a path that leads out of the folder. A file that exists but does
        // not parse leaves table null, and the search goes on in the next folder.
        if (candidate.isAChildOf (folder) && candidate.getFullPathName().isNotEmpty() && candidate.exists()
            && ! candidate.isDirectory())
            table = srReadWavTable (candidate);
        if (table != nullptr)
            break;
    }
    // A miss is not cached, so a table installed later is found on the next call.
    if (table == nullptr)
        return {};
    const std::lock_guard<std::mutex> lock (cacheLock());
    if (cache().size() >= cacheCapacity)
        cache().clear(); // a bound without an eviction order
    cache()[relativePath] = table;
    return table;
}

int srCachedTableCount()
{
    const std::lock_guard<std::mutex> lock (cacheLock());
    return int (cache().size());
}

void srClearTableCache()
{
    const std::lock_guard<std::mutex> lock (cacheLock());
    cache().clear();
}

SrTablePtr srOscillatorTable (const juce::var& wavetableModule)
{
    // Fewer than 2048 embedded values cannot fill one frame, so the path is used instead.
    if (const auto* embedded = child (wavetableModule, "embeddedWTData").getArray(); embedded != nullptr && embedded->size() >= 2048)
        return embeddedTable (*embedded);

    auto path = textOf (child (wavetableModule, "relativePathToWT"));
    if (path.isEmpty())
        path = "S2 Tables/Default Shapes.wav";
    int start = 0;
    while (start < path.length() && (path[start] == '/' || path[start] == '\\'))
        ++start;
    // The cleaned path is also the cache key, so "\A\B.wav" and "A/B.wav" share one entry.
    path = path.substring (start).replaceCharacter ('\\', '/');
    if (path.isEmpty() || path.contains ("..") || path.containsAnyOf ("~:"))
        return {};
    auto table = srDiskTable (path);
    // The sound depends on whether the table is on the disk, and on what it holds.
    noteSourceInput (path, table != nullptr ? table->identity : 0);
    return table;
}

SrFrame srTakeFrame (const SrTable& table, double position)
{
    // Zero, negative and NaN positions all fail the comparison and select the first frame.
    const double d = position > 0.0 ? std::min (position, 256.0) / 256.0 : 0.0;
    const int frames = std::max (table.frames(), 1);
    // With 4 frames, position 128 gives index 2; position 256 would give 4, which the clamp brings
    // back to the last frame, 3. There is no blending between neighbouring frames.
    const int index = std::clamp (int (std::floor (frames * d)), 0, frames - 1);
    const size_t size = size_t (table.frameSize);
    const auto* s = table.samples.data() + size_t (index) * size;
    SrFrame frame {};
    for (size_t k = 0; k < frame.size(); ++k)
    {
        // A 512-sample frame is read in steps of 0.25. The last output falls at 511.75, between
        // sample 511 and sample 0, because the index wraps within the frame and never runs into
        // the next one.
        const double x = double (k) * double (size) / double (frame.size());
        const auto j = size_t (x);
        const double t = x - double (j);
        frame[k] = double (s[j % size]) * (1.0 - t) + double (s[(j + 1) % size]) * t;
    }
    return frame;
}
} // namespace PresetImport
