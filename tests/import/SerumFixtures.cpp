/*
 * Makes the test input for the Serum import in memory: preset files and the WAV files used for
 * wavetables. A sound starts as a tree of juce::var objects, cbor() turns it into bytes through
 * CborWriter, and serumFile() compresses these and puts the header in front. serumFileRaw() and
 * compressedCut() are the way to files whose size or payload is wrong. CborWriter appends to one
 * buffer and does not check that the items after a map or array head match its count, so the
 * caller must keep them equal.
 */
#include "import/SerumFixtures.h"

#include "common/FuzzSeeds.h"
#include "import/SpireFixtures.h"

#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::test
{
// The top three bits hold the major type. An argument below 24 fits in the rest; otherwise 24 to
// 27 there announce 1, 2, 4 or 8 bytes, high byte first. For example, head (3, 1000) writes 79 03
// e8.
CborWriter& CborWriter::head (int major, std::uint64_t a)
{
    const auto m = std::uint8_t (major << 5);
    if (a < 24)
        return raw ({ std::uint8_t (m | a) });
    int bytes = a <= 0xff ? 1 : a <= 0xffff ? 2 : a <= 0xffffffffu ? 4 : 8;
    out.push_back (std::uint8_t (m | (bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27)));
    for (int i = bytes; --i >= 0;)
        out.push_back (std::uint8_t (a >> (8 * i)));
    return *this;
}

CborWriter& CborWriter::bytes (const Bytes& b)
{
    head (2, b.size());
    out.insert (out.end(), b.begin(), b.end());
    return *this;
}

// The length counts UTF-8 bytes, not characters, so an accented letter adds two.
CborWriter& CborWriter::text (const juce::String& s)
{
    const auto* utf8 = s.toRawUTF8();
    const auto n = s.getNumBytesAsUTF8();
    head (3, n);
    out.insert (out.end(), utf8, utf8 + n);
    return *this;
}

// A float item: its initial byte, then its bits big-endian.
static void floatItem (Bytes& out, std::uint8_t initial, std::uint64_t bits, int bytes)
{
    out.push_back (initial);
    for (int i = bytes; --i >= 0;)
        out.push_back (std::uint8_t (bits >> (8 * i)));
}

CborWriter& CborWriter::single (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, 4);
    floatItem (out, 0xfa, bits, 4);
    return *this;
}

CborWriter& CborWriter::number (double d)
{
    std::uint64_t bits;
    std::memcpy (&bits, &d, 8);
    floatItem (out, 0xfb, bits, 8);
    return *this;
}

CborWriter& CborWriter::raw (std::initializer_list<std::uint8_t> b)
{
    out.insert (out.end(), b.begin(), b.end());
    return *this;
}

// Calls itself for nested members and elements, each of which follows its container's head. The
// var's own type picks the encoding: 3 becomes an integer, 3.0 a 64-bit float. Whatever matches no
// branch becomes null (22).
CborWriter& CborWriter::value (const juce::var& v)
{
    if (auto* o = v.getDynamicObject())
    {
        map (std::uint64_t (o->getProperties().size()));
        for (const auto& member : o->getProperties())
            text (member.name.toString()).value (member.value);
    }
    else if (const auto* a = v.getArray())
    {
        array (std::uint64_t (a->size()));
        for (const auto& element : *a)
            value (element);
    }
    else if (v.isBool())
        simple (bool (v) ? 21 : 20);
    else if (v.isInt() || v.isInt64())
        integer (juce::int64 (v));
    else if (v.isDouble())
        number (double (v));
    else if (v.isString())
        text (v.toString());
    else
        simple (22);
    return *this;
}

Bytes cbor (const juce::var& v)
{
    CborWriter w;
    w.value (v);
    return w.out;
}

// The returned var takes shared ownership of the new object. A repeated name overwrites the
// earlier value.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        o->setProperty (name, value);
    return o;
}

// The "plainParams" member is there even when there are no parameters, and replaces one given in
// members.
juce::var serumModule (std::initializer_list<std::pair<const char*, juce::var>> params,
                       std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto m = object (members);
    m.getDynamicObject()->setProperty ("plainParams", object (params));
    return m;
}

// An "Env0" in extra replaces the default envelope.
juce::var serumSound (std::initializer_list<std::pair<const char*, juce::var>> extra)
{
    auto root = object ({ { "Env0", serumModule ({ { "kParamAttack", 0.01 } }) } });
    for (const auto& [name, value] : extra)
        root.getDynamicObject()->setProperty (name, value);
    return root;
}

juce::var modSlot (juce::var source, const char* destType, int destId, const char* param, double amount, bool bipolar)
{
    // A single source becomes a list of one, so 2 is written as [2].
    if (! source.isArray())
        source = juce::Array<juce::var> { source };
    return serumModule ({ { "kParamAmount", amount }, { "kParamBipolar", bipolar } },
                        { { "source", source },
                          { "destModuleTypeString", destType },
                          { "destModuleID", destId },
                          { "destModuleParamName", param } });
}

Bytes compress (const Bytes& payload)
{
    Bytes out (ZSTD_compressBound (payload.size()));
    out.resize (ZSTD_compress (out.data(), out.size(), payload.data(), payload.size(), 3));
    return out;
}

// Returns a zstd stream that breaks off once the first flushAt bytes can be decoded, like an
// interrupted download. flushAt must not exceed the payload's size.
Bytes compressedCut (const Bytes& payload, size_t flushAt)
{
    auto* stream = ZSTD_createCStream();
    Bytes out (ZSTD_compressBound (payload.size()) + 1024);
    ZSTD_outBuffer o { out.data(), out.size(), 0 };
    ZSTD_inBuffer first { payload.data(), flushAt, 0 };
    // Zero means that everything taken in so far has been written out. The buffer must have room
    // for that, or the loop would not end.
    while (ZSTD_compressStream2 (stream, &o, &first, ZSTD_e_flush) != 0)
    {
    }
    // Bytes written after this position are dropped at the end, so the frame lacks its closing
    // part.
    const auto cut = o.pos;
    ZSTD_inBuffer rest { payload.data() + flushAt, payload.size() - flushAt, 0 };
    while (ZSTD_compressStream2 (stream, &o, &rest, ZSTD_e_end) != 0)
    {
    }
    ZSTD_freeCStream (stream);
    out.resize (cut);
    return out;
}

// The declared size goes in unchecked, so a test can state a false one. With "{}" as metadata it
// lies at offset 9 + 8 + 2 = 19 and the compressed data starts at 27.
Bytes serumFileRaw (const Bytes& compressed, std::uint32_t declared, const juce::String& metadata)
{
    const auto* json = metadata.toRawUTF8();
    const auto n = (std::uint64_t) metadata.getNumBytesAsUTF8();
    Bytes file { 'X', 'f', 'e', 'r', 'J', 's', 'o', 'n', 0 };
    for (int i = 0; i < 8; ++i)
        file.push_back (std::uint8_t (n >> (8 * i)));
    file.insert (file.end(), json, json + n);
    for (int i = 0; i < 4; ++i)
        file.push_back (std::uint8_t (declared >> (8 * i)));
    file.insert (file.end(), { 2, 0, 0, 0 });
    file.insert (file.end(), compressed.begin(), compressed.end());
    return file;
}

// A declared size of 0 stands for the payload's real size; a file that really declares 0 needs
// serumFileRaw().
Bytes serumFile (const Bytes& payload, const juce::String& metadata, std::uint64_t declared)
{
    return serumFileRaw (compress (payload), std::uint32_t (declared != 0 ? declared : payload.size()), metadata);
}

namespace
{
    // Writes the low bytes of v, lowest first, which also cuts a negative sample to its width:
    // -32767 in two bytes is 01 80.
    void put (Bytes& b, std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            b.push_back (std::uint8_t (v >> (8 * i)));
    }
    void chunk (Bytes& file, const char* id, const Bytes& body)
    {
        file.insert (file.end(), id, id + 4);
        put (file, std::uint32_t (body.size()), 4);
        file.insert (file.end(), body.begin(), body.end());
        // RIFF chunks start at even offsets; the padding byte is not counted in the chunk's size.
        if (body.size() % 2 != 0)
            file.push_back (0);
    }
}

Bytes wavFile (const WavLayout& layout)
{
    Bytes file { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
    if (layout.withFormat)
    {
        Bytes fmt;
        put (fmt, layout.extensible ? 0xfffe : std::uint32_t (layout.formatTag), 2);
        put (fmt, std::uint32_t (layout.channels), 2);
        put (fmt, 48000, 4);
        put (fmt, std::uint32_t (48000 * layout.channels * layout.bits / 8), 4);
        put (fmt, std::uint32_t (layout.channels * layout.bits / 8), 2);
        put (fmt, std::uint32_t (layout.bits), 2);
        if (layout.extensible)
        {
            // The extension's 22 bytes are 2 for the valid bits, 4 for the channel mask and 16 for
            // the subformat, which begins with the real format tag.
            put (fmt, 22, 2);
            put (fmt, std::uint32_t (layout.bits), 2);
            put (fmt, 0, 4);
            put (fmt, std::uint32_t (layout.formatTag), 2);
            fmt.insert (fmt.end(), 14, 0);
        }
        chunk (file, "fmt ", fmt);
    }
    if (layout.clm.isNotEmpty())
    {
        const auto* text = layout.clm.toRawUTF8();
        chunk (file, "clm ", Bytes (text, text + layout.clm.getNumBytesAsUTF8()));
    }
    Bytes data;
    for (const float v : layout.samples)
    {
        if (layout.formatTag == 3)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, 4);
            put (data, bits, 4);
        }
        else
        {
            // Clamping keeps the scaled value within the sample's range: at 16 bits, 1.5 is stored
            // as 32767 and -1.0 as -32767.
            const double scale = layout.bits == 16 ? 32767.0 : layout.bits == 24 ? 8388607.0 : 2147483647.0;
            put (data, std::uint32_t (std::int32_t (std::lround (std::clamp (double (v), -1.0, 1.0) * scale))), layout.bits / 8);
        }
    }
    chunk (file, "data", data);
    // Must follow the last chunk, as it fills in the zeros left at offset 4. The size excludes the
    // first 8 bytes.
    const auto riffSize = std::uint32_t (file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[size_t (4 + i)] = std::uint8_t (riffSize >> (8 * i));
    saveSeed ("WavTableFuzzer", toBlock (file));
    return file;
}

std::vector<float> sineCycle (int length)
{
    std::vector<float> s (static_cast<size_t> (length));
    // Dividing by length leaves out the repeated end point, so the cycle loops smoothly: length 4
    // gives about 0, 1, 0, -1.
    for (int k = 0; k < length; ++k)
        s[size_t (k)] = float (std::sin (2.0 * juce::MathConstants<double>::pi * k / length));
    return s;
}

std::vector<float> constantFrames (int frames, int frameSize)
{
    std::vector<float> s;
    // Each frame has its own level, 0.1, 0.2 and so on, so a sample tells which frame it came
    // from. Beyond ten frames the level passes 1.0.
    for (int f = 0; f < frames; ++f)
        s.insert (s.end(), size_t (frameSize), float (f + 1) / 10.0f);
    return s;
}
}
