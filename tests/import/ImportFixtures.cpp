#include "import/ImportFixtures.h"

#include "common/FuzzSeeds.h"

#include <gtest/gtest.h>
#include "../../fuzz/ImportDataFuzzInput.h"

namespace importfixture
{
namespace
{
juce::uint32 u32 (const juce::MemoryBlock& b, size_t at)
{
    const auto* p = static_cast<const juce::uint8*> (b.getData()) + at;
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

void put32 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    auto* p = static_cast<juce::uint8*> (b.getData()) + at;
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (v >> (8 * i));
}

void put16 (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    auto* p = static_cast<juce::uint8*> (b.getData()) + at;
    p[0] = (juce::uint8) v;
    p[1] = (juce::uint8) (v >> 8);
}

size_t endRecord (const juce::MemoryBlock& b)
{
    for (size_t at = b.getSize() - 22;; --at)
        if (u32 (b, at) == 0x06054b50)
            return at;
}
} // namespace

juce::MemoryBlock zip (const std::vector<ZipItem>& items)
{
    // Through files: the zip writer then sizes its buffers up front, which keeps big fixtures fast.
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    juce::ZipFile::Builder builder;
    int i = 0;
    for (const auto& item : items)
    {
        const auto file = folder.getFile().getChildFile (juce::String (i++));
        if (item.bytes.isEmpty())
            file.create(); // writing no bytes would delete the file
        else
            file.replaceWithData (item.bytes.getData(), item.bytes.getSize());
        builder.addFile (file, item.compressionLevel, item.name);
    }
    const auto archive = folder.getFile().getChildFile ("archive");
    {
        juce::FileOutputStream out (archive);
        if (! builder.writeToStream (out, nullptr))
            ADD_FAILURE() << "zip fixture not written";
    }
    juce::MemoryBlock bytes;
    archive.loadFileAsData (bytes);
    folder.getFile().deleteRecursively();
    seedImportData ("fixture.zip", bytes);
    return bytes;
}

juce::MemoryBlock repeatOnlyEntry (const juce::MemoryBlock& one, int times)
{
    const size_t end = endRecord (one), directory = u32 (one, end + 16);
    juce::MemoryBlock local (one.getData(), directory);
    juce::MemoryBlock record (static_cast<const char*> (one.getData()) + directory, end - directory);

    juce::MemoryBlock out;
    for (int i = 0; i < times; ++i)
        out.append (local.getData(), local.getSize());
    for (int i = 0; i < times; ++i)
    {
        put32 (record, 42, (juce::uint32) (local.getSize() * (size_t) i));
        out.append (record.getData(), record.getSize());
    }
    juce::MemoryBlock tail (static_cast<const char*> (one.getData()) + end, one.getSize() - end);
    put16 (tail, 8, (juce::uint32) times);
    put16 (tail, 10, (juce::uint32) times);
    put32 (tail, 12, (juce::uint32) (record.getSize() * (size_t) times));
    put32 (tail, 16, (juce::uint32) (local.getSize() * (size_t) times));
    out.append (tail.getData(), tail.getSize());
    return out;
}

void declareSize (juce::MemoryBlock& b, int index, juce::uint32 size)
{
    size_t at = u32 (b, endRecord (b) + 16);
    for (int i = 0; i < index; ++i)
        at += 46 + (u32 (b, at + 28) & 0xffff) + (u32 (b, at + 30) & 0xffff) + (u32 (b, at + 32) & 0xffff);
    put32 (b, at + 24, size);
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock zeros (size_t size)
{
    return juce::MemoryBlock (size, true);
}

juce::MemoryBlock noise (size_t size, juce::int64 seed)
{
    juce::MemoryBlock b (size);
    juce::Random r (seed);
    auto* p = static_cast<juce::uint8*> (b.getData());
    for (size_t i = 0; i < size; ++i)
        p[i] = (juce::uint8) r.nextInt (256);
    return b;
}

juce::String divaText (const juce::String& body)
{
    auto text = "#AM=Diva\n#Vers=1\n#Endian=little\n" + body;
    if (text.length() <= 1 << 20)
        tw::test::saveSeed ("DivaFuzzer", text);
    seedImportData ("fixture.h2p", bytesOf (text));
    return text;
}

void seedImportData (const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() <= 1 << 20) // large fixtures make slow seeds
        tw::test::saveSeed ("ImportDataFuzzer", importfuzz::encode (fileName, bytes));
}
} // namespace importfixture
