#include "import/SerumContainer.h"

#include "import/Cbor.h"
#include "import/DecodeMeter.h"
#include "import/ImportText.h"
#include "import/SafeJson.h"

#include <zstd.h>

#include <cstdint>
#include <cstring>

namespace PresetImport
{
namespace
{
    constexpr size_t headerSize = 25;              // magic, a byte, the metadata length, then after the metadata two words
    constexpr std::uint64_t largestPayload = 67108864; // 64 MiB
    constexpr size_t fewestRecoveredBytes = 1024;

    std::uint64_t littleEndian (const std::uint8_t* p, int bytes)
    {
        std::uint64_t v = 0;
        for (int i = bytes; --i >= 0;)
            v = (v << 8) | p[i];
        return v;
    }

    // The magic, the metadata's length, then after the metadata the payload size it declares.
    struct Header
    {
        size_t metadataLength = 0;
        std::uint64_t declared = 0;
    };
    enum class HeaderRead
    {
        ok,
        notSerum,
        truncated
    };

    HeaderRead readHeader (const std::uint8_t* bytes, size_t size, Header& header)
    {
        if (size < 40 || std::memcmp (bytes, "XferJson", 8) != 0)
            return HeaderRead::notSerum;
        const auto metadataLength = littleEndian (bytes + 9, 8);
        if (metadataLength > size - headerSize)
            return HeaderRead::truncated;
        header.metadataLength = size_t (metadataLength);
        header.declared = littleEndian (bytes + 17 + header.metadataLength, 4);
        return HeaderRead::ok;
    }

    // Real metadata holds a dozen members; only the name is read. A flood of members (each a name in
    // the process-wide identifier pool, each found by a linear search) counts as metadata that does
    // not parse.
    constexpr int mostMetadataMembers = 1000;

    juce::String metadataName (const std::uint8_t* text, size_t length)
    {
        juce::var metadata;
        if (parseUntrustedJson (textFromBytes (text, length), metadata, 256, mostMetadataMembers).failed())
            return {};
        return textOf (metadata.getProperty ("presetName", juce::var()));
    }

    bool startsWithThenDigits (const juce::String& key, const char* prefix)
    {
        const auto rest = key.substring (int (std::strlen (prefix)));
        return key.startsWith (prefix) && rest.isNotEmpty() && rest.containsOnly ("0123456789");
    }

    // The members the translation looks at: modules by type and index, their parameters and the
    // few members of their own that it reads, modulation slots, and the effects of the rack. The
    // rest of a sound is checked but never built, so it costs no memory and no names.
    bool translatorReads (const juce::String& key)
    {
        if (key.startsWith ("kParam") || key.startsWith ("ModSlot"))
            return true;
        for (const char* member : { "plainParams", "curveData", "xVals", "yVals", "embeddedWTData", "relativePathToWT",
                                    "source", "destModuleID", "destModuleParamName", "destModuleTypeString", "FX" })
            if (key == member)
                return true;
        for (const char* module : { "Oscillator", "RoutingSlot", "VoiceFilter", "Global", "Env", "LFO", "Macro", "WTOsc",
                                    "SubOsc", "Arp", "ClipPlayer", "FXRack" })
            if (startsWithThenDigits (key, module))
                return true;
        // Effect modules of the rack: "FXReverb", "FXDelay", ...
        return key.length() > 2 && key.startsWith ("FX") && key.substring (2).containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    }

    // What a broken zstd stream still yields: output up to the first error, in `payload`.
    bool recoverPayload (const std::uint8_t* compressed, size_t compressedSize, juce::HeapBlock<std::uint8_t>& payload,
                         size_t capacity, size_t& produced)
    {
        auto* stream = ZSTD_createDStream();
        if (stream == nullptr)
            return false;
        ZSTD_inBuffer in { compressed, compressedSize, 0 };
        ZSTD_outBuffer out { payload.get(), capacity, 0 };
        while (in.pos < in.size && out.pos < out.size)
        {
            const auto before = in.pos + out.pos;
            const auto r = ZSTD_decompressStream (stream, &out, &in);
            if (ZSTD_isError (r) || r == 0 || in.pos + out.pos == before)
                break;
        }
        ZSTD_freeDStream (stream);
        produced = out.pos;
        return true;
    }
}

bool readSerumContainer (const void* data, size_t size, SerumContainer& out, juce::String& error)
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    Header header;
    switch (readHeader (bytes, size, header))
    {
        case HeaderRead::ok: break;
        case HeaderRead::notSerum: error = "not a Serum 2 preset"; return false;
        case HeaderRead::truncated: error = "Serum 2 preset truncated"; return false;
    }
    const auto n = header.metadataLength;
    out.presetName = metadataName (bytes + 17, n);

    const auto declared = header.declared;
    if (declared == 0 || declared > largestPayload)
    {
        error = "Serum 2 preset: bad size";
        return false;
    }
    const auto capacity = size_t (declared);
    const auto* compressed = bytes + headerSize + n;
    const auto compressedSize = size - headerSize - n;

    juce::HeapBlock<std::uint8_t> payload (capacity);
    if (payload == nullptr)
    {
        error = "Serum 2 preset: out of memory";
        return false;
    }
    size_t produced = ZSTD_decompress (payload.get(), capacity, compressed, compressedSize);
    out.damaged = ZSTD_isError (produced) || produced != capacity;
    if (out.damaged)
    {
        if (! recoverPayload (compressed, compressedSize, payload, capacity, produced))
        {
            error = "Serum 2 preset: out of memory";
            return false;
        }
        if (produced < fewestRecoveredBytes)
        {
            error = "Serum 2 preset damaged (incomplete download?)";
            return false;
        }
    }
    out.recoveredPercent = int (std::uint64_t (produced) * 100 / declared);

    Cbor cbor;
    cbor.data = payload.get();
    cbor.size = produced;
    cbor.tolerant = out.damaged;
    cbor.keep = translatorReads;
    out.root = cbor.read (0); // bytes after the root item are ignored
    // Bytes after the root are decompressed but never read: filler as much as a skipped member.
    meterDecoded (juce::int64 (produced), juce::int64 (cbor.passedOver + (produced - cbor.pos)));
    if ((cbor.ok || out.damaged) && out.root.isObject() && child (out.root, "Env0").isObject())
        return true;

    out.root = juce::var();
    if (out.damaged)
        error = "Serum 2 preset damaged (incomplete download?)";
    else
        error = cbor.tooLarge ? "Serum 2 preset: too large to read" : "Serum 2 preset: unreadable data";
    return false;
}
} // namespace PresetImport
