#include "import/SerumFixtures.h"

#include <zstd.h>

#include <cstring>

namespace tw::test
{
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

CborWriter& CborWriter::text (const juce::String& s)
{
    const auto* utf8 = s.toRawUTF8();
    const auto n = s.getNumBytesAsUTF8();
    head (3, n);
    out.insert (out.end(), utf8, utf8 + n);
    return *this;
}

CborWriter& CborWriter::single (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, 4);
    out.push_back (0xfa);
    for (int i = 4; --i >= 0;)
        out.push_back (std::uint8_t (bits >> (8 * i)));
    return *this;
}

CborWriter& CborWriter::number (double d)
{
    std::uint64_t bits;
    std::memcpy (&bits, &d, 8);
    out.push_back (0xfb);
    for (int i = 8; --i >= 0;)
        out.push_back (std::uint8_t (bits >> (8 * i)));
    return *this;
}

CborWriter& CborWriter::raw (std::initializer_list<std::uint8_t> b)
{
    out.insert (out.end(), b.begin(), b.end());
    return *this;
}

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

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        o->setProperty (name, value);
    return o;
}

juce::var serumModule (std::initializer_list<std::pair<const char*, juce::var>> params,
                       std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto m = object (members);
    m.getDynamicObject()->setProperty ("plainParams", object (params));
    return m;
}

juce::var serumSound (std::initializer_list<std::pair<const char*, juce::var>> extra)
{
    auto root = object ({ { "Env0", serumModule ({ { "kParamAttack", 0.01 } }) } });
    for (const auto& [name, value] : extra)
        root.getDynamicObject()->setProperty (name, value);
    return root;
}

juce::var modSlot (juce::var source, const char* destType, int destId, const char* param, double amount, bool bipolar)
{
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

Bytes compressedCut (const Bytes& payload, size_t flushAt)
{
    auto* stream = ZSTD_createCStream();
    Bytes out (ZSTD_compressBound (payload.size()) + 1024);
    ZSTD_outBuffer o { out.data(), out.size(), 0 };
    ZSTD_inBuffer first { payload.data(), flushAt, 0 };
    while (ZSTD_compressStream2 (stream, &o, &first, ZSTD_e_flush) != 0)
    {
    }
    const auto cut = o.pos;
    ZSTD_inBuffer rest { payload.data() + flushAt, payload.size() - flushAt, 0 };
    while (ZSTD_compressStream2 (stream, &o, &rest, ZSTD_e_end) != 0)
    {
    }
    ZSTD_freeCStream (stream);
    out.resize (cut);
    return out;
}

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

Bytes serumFile (const Bytes& payload, const juce::String& metadata, std::uint64_t declared)
{
    return serumFileRaw (compress (payload), std::uint32_t (declared != 0 ? declared : payload.size()), metadata);
}
}
