/*
 * Builds zip archives in memory for the tests, in plain form or with the Zip64 fields that
 * different writers use, and gives the tests means to read and overwrite single fields. Each add
 * appends a local header with its contents to one stream and the matching directory record to
 * another; finish joins the two and closes them with the end records. Offsets count from the start
 * of the first stream, so that stream has to come first in the archive.
 */
#include "import/ZipWriter.h"

#include "import/ImportFixtures.h"

namespace importfixture
{
namespace
{
constexpr juce::uint32 all32 = 0xffffffffu;

// JUCE's streams write these integers low byte first, the order zip uses.
void write16 (juce::OutputStream& out, juce::uint32 v) { out.writeShort ((short) (juce::uint16) v); }
void write32 (juce::OutputStream& out, juce::uint32 v) { out.writeInt ((int) v); }
void write64 (juce::OutputStream& out, juce::uint64 v) { out.writeInt64 ((juce::int64) v); }

// The usual zip CRC-32, taken bit by bit without a table. Empty input gives 0, since the two
// inversions cancel out.
juce::uint32 crcOf (const juce::MemoryBlock& bytes)
{
    juce::uint32 c = all32;
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        // The cast keeps a byte above 0x7f from being sign-extended into the upper 24 bits.
        c ^= (juce::uint8) bytes[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ all32;
}

juce::MemoryBlock deflated (const juce::MemoryBlock& bytes)
{
    juce::MemoryOutputStream out;
    {
        // The inner scope matters: the compressor writes out its last data when it is destroyed,
        // which has to happen before the block is taken.
        juce::GZIPCompressorOutputStream deflater (out, 6, -15); // raw deflate, as zip holds it
        deflater.write (bytes.getData(), bytes.getSize());
    }
    return out.getMemoryBlock();
}

// An extra field of another kind before the Zip64 one, as real writers put their time stamps first.
void writeTimeExtra (juce::OutputStream& out)
{
    // Nine bytes in all: an id and a length of two bytes each, then the five the length declares.
    // The 9 in the extra lengths below counts on this.
    write16 (out, 0x5455);
    write16 (out, 5);
    out.writeByte (1);
    write32 (out, 0x6b23d6ae);
}

// The leading fields of a local header and a directory record, from "version needed" on.
void writeCommonFields (juce::OutputStream& out, int method, juce::uint32 crc)
{
    write16 (out, 45);
    write16 (out, 0x0800); // names in UTF-8
    write16 (out, (juce::uint32) method);
    write32 (out, 0x5d916439); // a time and a date
    write32 (out, crc);
}
} // namespace

// The CRC and the second size describe the unpacked bytes, the first size the packed ones. In
// whenNeeded mode the sizes and offset go only into 32-bit fields, so they have to fit there.
void ZipWriter::add (const juce::String& name, const juce::MemoryBlock& bytes, bool deflate)
{
    const auto packed = deflate ? deflated (bytes) : bytes;
    const int method = deflate ? 8 : 0;
    const auto crc = crcOf (bytes);
    const auto nameBytes = name.toRawUTF8();
    const auto nameLength = (juce::uint32) name.getNumBytesAsUTF8();
    // Taken before anything is written, so that it points at this entry's own header.
    const auto offset = (juce::uint64) data.getPosition();
    const bool forced = zip64 != Zip64::whenNeeded;

    write32 (data, 0x04034b50);
    writeCommonFields (data, method, crc);
    // All ones in a 32-bit field sends the reader to the Zip64 extra for the real value.
    write32 (data, forced ? all32 : (juce::uint32) packed.getSize());
    write32 (data, forced ? all32 : (juce::uint32) bytes.getSize());
    write16 (data, nameLength);
    // The time extra plus the Zip64 one: 4 bytes of id and length and two 8-byte sizes make 20.
    write16 (data, forced ? 9 + 20 : 0);
    data.write (nameBytes, nameLength);
    if (forced)
    {
        writeTimeExtra (data);
        write16 (data, 1);
        write16 (data, 16);
        // The unpacked size comes first here, the reverse of the 32-bit fields above.
        write64 (data, bytes.getSize());
        write64 (data, packed.getSize());
    }
    data.write (packed.getData(), packed.getSize());

    // The directory: Info-ZIP's -fz moves only the uncompressed size out; other writers move
    // every field that a large archive could overflow.
    const bool every = zip64 == Zip64::everyField;
    write32 (directory, 0x02014b50);
    write16 (directory, 0x031e);
    writeCommonFields (directory, method, crc);
    write32 (directory, every ? all32 : (juce::uint32) packed.getSize());
    write32 (directory, forced ? all32 : (juce::uint32) bytes.getSize());
    write16 (directory, nameLength);
    // With every field moved out this is 9 + 4 + 24 = 37 bytes, with the unpacked size alone 9 + 4
    // + 8 = 21.
    write16 (directory, forced ? 9 + 4 + (every ? 24 : 8) : 0);
    write16 (directory, 0); // comment
    write16 (directory, 0); // disk
    write16 (directory, 0); // internal attributes
    write32 (directory, 0x81a40000); // a regular file, rw-r--r--
    write32 (directory, every ? all32 : (juce::uint32) offset);
    directory.write (nameBytes, nameLength);
    if (forced)
    {
        writeTimeExtra (directory);
        write16 (directory, 1);
        write16 (directory, every ? 24 : 8);
        // The extra holds only values whose 32-bit field is all ones, in this fixed order; a
        // reader finds them by position, so both sides must change together.
        write64 (directory, bytes.getSize());
        if (every)
        {
            write64 (directory, packed.getSize());
            write64 (directory, offset);
        }
    }
    ++entries;
}

juce::MemoryBlock ZipWriter::finish()
{
    juce::MemoryOutputStream out (data.getDataSize() + directory.getDataSize() + 200);
    out.write (data.getData(), data.getDataSize());
    const auto start = (juce::uint64) out.getPosition();
    const auto length = (juce::uint64) directory.getDataSize();
    out.write (directory.getData(), directory.getDataSize());

    const bool zip64End = zip64 != Zip64::whenNeeded || entries > 0xffff;
    if (zip64End)
    {
        const auto record = (juce::uint64) out.getPosition();
        write32 (out, 0x06064b50);
        // The bytes that follow this field: 2 + 2 + 4 + 4 and four 8-byte values make 44.
        write64 (out, 44);
        write16 (out, 0x031e);
        write16 (out, 45);
        write32 (out, 0);
        write32 (out, 0);
        write64 (out, (juce::uint64) entries);
        write64 (out, (juce::uint64) entries);
        write64 (out, length);
        write64 (out, start);

        write32 (out, 0x07064b50);
        write32 (out, 0);
        // The locator's offset of the Zip64 end record, which zip64Layout reads back 8 bytes into
        // the locator.
        write64 (out, record);
        write32 (out, 1);
    }
    const bool every = zip64 == Zip64::everyField;
    // With 66,010 entries the 16-bit count becomes 0xffff and the real one stands in the Zip64
    // record.
    const auto count = every || entries > 0xffff ? 0xffffu : (juce::uint32) entries;
    write32 (out, 0x06054b50);
    write32 (out, 0);
    write16 (out, count);
    write16 (out, count);
    write32 (out, every ? all32 : (juce::uint32) length);
    // The likeZipFz mode moves only this offset out and keeps the real count and length in place.
    write32 (out, zip64 != Zip64::whenNeeded ? all32 : (juce::uint32) start);
    write16 (out, 0);

    auto archive = out.getMemoryBlock();
    // Archives above 1 MiB, such as one with tens of thousands of entries, are not passed on as
    // seeds.
    if (archive.getSize() <= (1u << 20))
        seedImportData ("fixture.zip", archive);
    return archive;
}

// Works backwards from the fixed sizes of the last records, 22 bytes and 20 before them. It needs
// an archive that finish gave Zip64 records, and reads the locator as it stands, so call it before
// editing that.
Zip64Layout zip64Layout (const juce::MemoryBlock& archive)
{
    const size_t end = archive.getSize() - 22, locator = end - 20;
    return { (size_t) get64 (archive, locator + 8), locator, end };
}

// The put functions overwrite in place, low byte first, and never grow the block; the caller keeps
// the whole field inside it.
void put16 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (size_t i = 0; i < 2; ++i)
        b[at + i] = (char) (v >> (8 * i));
}

void put32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = (char) (v >> (8 * i));
}

void put64 (juce::MemoryBlock& b, size_t at, juce::uint64 v)
{
    for (size_t i = 0; i < 8; ++i)
        b[at + i] = (char) (v >> (8 * i));
}

juce::uint64 get64 (const juce::MemoryBlock& b, size_t at)
{
    juce::uint64 v = 0;
    // Widening through an unsigned byte stops a value above 0x7f from setting the higher bits.
    // Bytes 01 02 followed by six zeros give 0x0201, or 513.
    for (size_t i = 0; i < 8; ++i)
        v |= (juce::uint64) (juce::uint8) b[at + i] << (8 * i);
    return v;
}
} // namespace importfixture
