/*
 * Converts between file entries and the bytes of the preset index. encode writes the payload
 * first, because its length and checksum go in front of it; decode runs the same layout through
 * SafeReader and gives up at the first mismatch. readRecord and the loop in encode must agree on
 * field order and width, and isStorable must be at least as strict as readRecord. A change of
 * layout needs a new version number, so that older files are refused.
 */
#include "library/PresetIndexFile.h"

#include "processor/UntrustedXml.h"

#include <cstring>

bool SafeReader::readString (juce::String& out, size_t maxBytes)
{
    // The search is limited to the remaining bytes, so text without a terminator fails instead of
    // running past the end.
    const void* zero = std::memchr (data + pos, 0, remaining());
    if (zero == nullptr)
        return false;
    const auto length = (size_t) (static_cast<const uint8_t*> (zero) - (data + pos));
    const auto* text = reinterpret_cast<const char*> (data + pos);
    if (length > maxBytes || ! Corvelle::isValidUtf8 (text, length))
        return false;
    out = juce::String::fromUTF8 (text, (int) length);
    // Moves past the terminator too. This is the only change to pos, made after the checks have
    // passed.
    pos += length + 1;
    return true;
}

bool SafeReader::readBytes (void* out, size_t n)
{
    if (remaining() < n)
        return false;
    std::memcpy (out, data + pos, n);
    pos += n;
    return true;
}

namespace
{
template <typename T>
bool readLittleEndian (SafeReader& r, T& out)
{
    uint8_t b[sizeof (T)];
    if (! r.readBytes (b, sizeof (T)))
        return false;
    uint64_t v = 0;
    // Goes from the last byte to the first, so the result does not depend on the machine's byte
    // order: 03 00 00 00 gives 3.
    for (size_t i = sizeof (T); i-- > 0;)
        v = (v << 8) | b[i];
    out = (T) v;
    return true;
}

template <typename T>
void writeLittleEndian (juce::MemoryOutputStream& out, T value)
{
    // The type of the argument sets the number of bytes written, so changing a field's type
    // changes the file format. A negative value keeps its bit pattern and is restored by the cast
    // in readLittleEndian.
    auto v = (uint64_t) value;
    for (size_t i = 0; i < sizeof (T); ++i, v >>= 8)
        out.writeByte ((char) (v & 0xff));
}

void writeText (juce::MemoryOutputStream& out, const std::string& utf8)
{
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
}

// The writing side of readString: a zero byte inside the text would end it early and shift the
// fields after it.
bool storableText (const std::string& utf8, size_t maxBytes)
{
    return utf8.size() <= maxBytes && utf8.find ('\0') == std::string::npos && Corvelle::isValidUtf8 (utf8.data(), utf8.size());
}
} // namespace

bool SafeReader::readU32 (uint32_t& out) { return readLittleEndian (*this, out); }
bool SafeReader::readU64 (uint64_t& out) { return readLittleEndian (*this, out); }
bool SafeReader::readI64 (int64_t& out) { return readLittleEndian (*this, out); }

bool PresetLibrary::isValidFileId (const juce::String& id)
{
    // Ruling out ":" also keeps file ids apart from factory ids, which start with "factory:".
    if (id.isEmpty() || id.getNumBytesAsUTF8() > PresetIndexFile::maxIdBytes || id.startsWithChar ('/')
        || id.containsChar ('\\') || id.containsChar (':'))
        return false;
    if (! id.endsWithIgnoreCase (".preset") && ! id.endsWithIgnoreCase (".xml"))
        return false;
    // An empty part comes from "//"; "." and ".." would let two ids name one file or lead out of
    // the presets root.
    for (const auto& part : juce::StringArray::fromTokens (id, "/", ""))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

namespace PresetIndexFile
{
uint64_t fnv1a64 (const uint8_t* data, size_t size, uint64_t basis) noexcept
{
    uint64_t h = basis;
    // The product wraps modulo 2^64, as FNV-1a intends. With size 0 the basis comes back
    // unchanged.
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

namespace
{
bool readRecord (SafeReader& r, PresetLibrary::Entry& e)
{
    if (! r.readString (e.id, maxIdBytes) || ! PresetLibrary::isValidFileId (e.id))
        return false;
    if (! r.readString (e.name, maxNameBytes) || e.name.isEmpty())
        return false;
    if (! r.readI64 (e.size) || ! r.readI64 (e.mtimeMs) || e.size < 0)
        return false;
    if (! r.readBytes (e.fingerprint.data(), e.fingerprint.size()) || ! r.readBytes (&e.flags, 1))
        return false;
    // Starting values only: PresetLibrary::finaliseEntry works out kind, category and initPatch
    // from the id, name and fingerprint.
    e.kind = PresetLibrary::userKind;
    e.category = PresetLibrary::otherCategory;
    e.factoryIndex = -1;
    e.initPatch = false;
    return true;
}

bool decodeInto (SafeReader& r, const juce::String& rootPath, std::vector<PresetLibrary::Entry>& out)
{
    char magic[4] {};
    uint32_t fileVersion = 0;
    if (! r.readBytes (magic, 4) || std::memcmp (magic, "CWPL", 4) != 0 || ! r.readU32 (fileVersion) || fileVersion != version)
        return false;
    juce::String root;
    // Ids are relative to the root, so an index made for another folder would attach its records
    // to the wrong files.
    if (! r.readString (root, maxRootBytes) || root.toStdString() != rootPath.toStdString())
        return false;

    uint64_t length = 0, checksum = 0;
    // After the length is read, the 8 checksum bytes are still ahead, hence the subtraction. With
    // 51 bytes left before this line, 43 remain after the length, so the length must be 35: the
    // payload ends exactly where the file ends.
    if (r.remaining() < 16 || ! r.readU64 (length) || length != r.remaining() - 8 || ! r.readU64 (checksum))
        return false;
    if (length == 0 || fnv1a64 (r.data + r.pos, (size_t) length) != checksum)
        return false;

    uint32_t count = 0;
    // Bounds the count by what the bytes could hold before memory is reserved for it: 62 bytes
    // left allow at most 2 records.
    if (length < 4 || ! r.readU32 (count) || count > r.remaining() / minRecordBytes)
        return false;
    out.reserve (count);
    for (uint32_t i = 0; i < count; ++i)
    {
        PresetLibrary::Entry e;
        if (! readRecord (r, e))
            return false;
        out.push_back (std::move (e));
    }
    // Bytes left over after the last record mean that count and payload disagree.
    return r.remaining() == 0;
}
} // namespace

bool decode (const void* data, size_t size, const juce::String& rootPath, std::vector<PresetLibrary::Entry>& out)
{
    out.clear();
    SafeReader r { static_cast<const uint8_t*> (data), size, 0 };
    if (data == nullptr || decodeInto (r, rootPath, out))
        return data != nullptr;
    // Drops the records read before the failure, so a caller never sees part of an index.
    out.clear();
    return false;
}

// One record that readRecord refuses would make decode reject the whole index, so encode leaves
// such entries out.
bool isStorable (const PresetLibrary::Entry& e)
{
    return PresetLibrary::isValidFileId (e.id) && storableText (e.id.toStdString(), maxIdBytes) && e.name.isNotEmpty()
           && storableText (e.name.toStdString(), maxNameBytes) && e.size >= 0;
}

juce::MemoryBlock encode (const juce::String& rootPath, const std::vector<PresetLibrary::Entry>& files)
{
    juce::MemoryOutputStream payload;
    writeLittleEndian (payload, (uint32_t) 0);  // the count, filled in below
    uint32_t count = 0;
    for (const auto& e : files)
    {
        if (! isStorable (e))
            continue;
        writeText (payload, e.id.toStdString());
        writeText (payload, e.name.toStdString());
        writeLittleEndian (payload, e.size);
        writeLittleEndian (payload, e.mtimeMs);
        payload.write (e.fingerprint.data(), e.fingerprint.size());
        payload.writeByte ((char) e.flags);
        ++count;
    }
    // The count is known only after the loop, since entries may be skipped. It must be filled in
    // before the checksum below is taken over these bytes.
    auto* bytes = static_cast<uint8_t*> (const_cast<void*> (payload.getData()));
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = (uint8_t) (count >> (8 * i));

    juce::MemoryOutputStream file;
    file.write ("CWPL", 4);
    writeLittleEndian (file, version);
    writeText (file, rootPath.toStdString());
    writeLittleEndian (file, (uint64_t) payload.getDataSize());
    writeLittleEndian (file, fnv1a64 (bytes, payload.getDataSize()));
    file.write (payload.getData(), payload.getDataSize());
    return file.getMemoryBlock();
}
}
