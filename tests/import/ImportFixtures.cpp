/*
 * Builds test input for the preset import and runs it through the front end. Archives are written
 * by the zip builder and then edited byte by byte: each edit finds the end record, follows it to
 * the central directory and from there to an entry's record or data. Diva texts are put together
 * from a fixed header and a body. New archives and Diva texts are also saved as fuzzing seeds if
 * small enough; an archive edited afterwards is not saved again here.
 */
#include "import/ImportFixtures.h"

#include "common/FuzzSeeds.h"
#include "import/ImportFrontEnd.h"
#include "import/ZipWriter.h"

#include <gtest/gtest.h>
#include "../../fuzz/ImportDataFuzzInput.h"

namespace importfixture
{
namespace
{
// Zip fields are little-endian. Callers also read 16-bit fields with this and mask off the
// neighbour, so four bytes must exist from `at` on.
juce::uint32 u32 (const juce::MemoryBlock& b, size_t at)
{
    const auto* p = static_cast<const juce::uint8*> (b.getData()) + at;
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

// An end record without a comment is 22 bytes long, so the search starts there and steps back over
// a comment. Only the signature stops it: pass a finished archive.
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
        // Numbered files keep entry names off the disk, so names with slashes, or the same name
        // twice, work as fixtures.
        const auto file = folder.getFile().getChildFile (juce::String (i++));
        if (item.bytes.isEmpty())
            file.create(); // writing no bytes would delete the file
        else
            file.replaceWithData (item.bytes.getData(), item.bytes.getSize());
        builder.addFile (file, item.compressionLevel, item.name);
    }
    const auto archive = folder.getFile().getChildFile ("archive");
    {
        // The inner scope closes the stream, which flushes it, before the archive is read back.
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

// Copies the first entry's data and directory record `times` times (at least 1) and moves
// everything behind them. It relies on the first entry's data starting at offset 0 and the
// second's following it directly.
juce::MemoryBlock repeatFirstEntry (const juce::MemoryBlock& archive, int times)
{
    const size_t end = endRecord (archive), directory = u32 (archive, end + 16);
    // A directory record is 46 fixed bytes plus name, extra field and comment: a 9-letter name
    // alone gives 55.
    const auto recordLength = [&archive] (size_t at)
    { return 46 + (u32 (archive, at + 28) & 0xffff) + (u32 (archive, at + 30) & 0xffff) + (u32 (archive, at + 32) & 0xffff); };
    const size_t firstRecordEnd = directory + recordLength (directory);
    const size_t firstLocalEnd = firstRecordEnd < end ? u32 (archive, firstRecordEnd + 42) : directory;
    const auto* bytes = static_cast<const char*> (archive.getData());
    // The bytes inserted ahead of the other entries. With a first entry of 100 bytes and 3 copies
    // it is 200: the copies start at 0, 100 and 200, and the second entry moves from 100 to 300.
    const auto shift = (juce::uint32) (firstLocalEnd * (size_t) (times - 1));

    juce::MemoryBlock first (bytes + directory, firstRecordEnd - directory);
    juce::MemoryBlock rest (bytes + firstRecordEnd, end - firstRecordEnd);
    for (size_t at = 0; at < rest.getSize(); at += (size_t) (46 + (u32 (rest, at + 28) & 0xffff) + (u32 (rest, at + 30) & 0xffff)
                                                             + (u32 (rest, at + 32) & 0xffff)))
        put32 (rest, at + 42, u32 (rest, at + 42) + shift);
    const auto entries = (juce::uint32) (u32 (archive, end + 8) & 0xffff) + (juce::uint32) (times - 1);
    juce::MemoryBlock tail (bytes + end, archive.getSize() - end);
    // Both count fields are 16 bits wide, so they cannot state more than 65,535 entries.
    put16 (tail, 8, entries);
    put16 (tail, 10, entries);
    put32 (tail, 12, (juce::uint32) (first.getSize() * (size_t) times + rest.getSize()));
    put32 (tail, 16, (juce::uint32) (directory + shift));

    // Sized once: growing a block a hundred thousand times would copy it as often.
    juce::MemoryOutputStream out ((firstLocalEnd + first.getSize()) * (size_t) times + archive.getSize());
    for (int i = 0; i < times; ++i)
        out.write (bytes, firstLocalEnd);
    out.write (bytes + firstLocalEnd, directory - firstLocalEnd);
    for (int i = 0; i < times; ++i)
    {
        // Each record points at its own copy of the data, not at a shared one.
        put32 (first, 42, (juce::uint32) (firstLocalEnd * (size_t) i));
        out.write (first.getData(), first.getSize());
    }
    out.write (rest.getData(), rest.getSize());
    out.write (tail.getData(), tail.getSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock repeatOnlyEntry (const juce::MemoryBlock& one, int times)
{
    return repeatFirstEntry (one, times);
}

namespace
{
// Where the index-th record of the central directory starts.
size_t directoryRecord (const juce::MemoryBlock& b, int index)
{
    // Records vary in length, so they are walked one by one. `index` counts from 0 and must name
    // an existing entry.
    size_t at = u32 (b, endRecord (b) + 16);
    for (int i = 0; i < index; ++i)
        at += 46 + (u32 (b, at + 28) & 0xffff) + (u32 (b, at + 30) & 0xffff) + (u32 (b, at + 32) & 0xffff);
    return at;
}
} // namespace

void declareSize (juce::MemoryBlock& b, int index, juce::uint32 size)
{
    // The local header and the data stay as they were, so the entry still unpacks to its real
    // length.
    put32 (b, directoryRecord (b, index) + 24, size);
}

void damageEntry (juce::MemoryBlock& b, int index, int at)
{
    const size_t record = directoryRecord (b, index);
    const size_t local = u32 (b, record + 42), compressed = u32 (b, record + 20);
    // The local header is 30 bytes plus its own name and extra field; one read at 26 gives both
    // lengths, name in the low half.
    const size_t data = local + 30 + (u32 (b, local + 26) & 0xffff) + (u32 (b, local + 26) >> 16);
    // With 500 stored bytes, -1 gives 499. Going back too far, as with -600, wraps to a huge
    // offset, which the next check catches before a byte is changed.
    const auto offset = at >= 0 ? (size_t) at : compressed - (size_t) -at;
    ASSERT_LT (offset, compressed) << "no such byte in the entry";
    static_cast<char*> (b.getData())[data + offset] ^= 1;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // UTF-8 without the terminating zero.
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock zeros (size_t size)
{
    return juce::MemoryBlock (size, true);
}

juce::MemoryBlock noise (size_t size, juce::int64 seed)
{
    juce::MemoryBlock b (size);
    // The same seed gives the same bytes on every run.
    juce::Random r (seed);
    auto* p = static_cast<juce::uint8*> (b.getData());
    for (size_t i = 0; i < size; ++i)
        p[i] = (juce::uint8) r.nextInt (256);
    return b;
}

juce::String divaText (const juce::String& body)
{
    auto text = "#AM=Diva\n#Vers=1\n#Endian=little\n" + body;
    // This limit counts characters; seedImportData applies its own to the bytes.
    if (text.length() <= 64 << 10)
        tw::test::saveSeed ("DivaFuzzer", text);
    seedImportData ("fixture.h2p", bytesOf (text));
    return text;
}

juce::String divaPreset (int oscModel, int filterModel, int effect)
{
    static const char* modules[] = { "Chorus", "Phaser", "Rotary", "Plate", "Delay" };
    // The literal after each inserted value starts with a line break, which ends that value's
    // line. The model numbers go in unchecked, while `effect` is clamped: 7 gives Delay.
    const auto body = juce::String (R"(#cm=OSC
Model=)") + juce::String (oscModel) + R"(
Tune1=0
Tune2=7
Tune3=-12
Vol1=80
Vol2=60
Vol3=40
Shape1=1
Shape2=7.8
Shape3=3
Noise=10
OscMix=40
PW=30
Saw1=1
PWM1=1
Tri1=0
Saw2=1
PW2=1
PWM2=1
Tri2=0
Sin2=0
Noise1=0
SawShp=1
PWShp=3
SubShp=1
Wave1=2
Wave2=2
DgtlTp1=1
DgtlTp2=4
DgtlSp2=40
DgtlSp3=50
DgtlSp4=30
FM=0
Sync2=0
Sync3=0
RMPwm=0
TM1Src=16
TM1Dpt=0.2
PWMSrc=17
PWMDpt=20
VtoD=10
#cm=VCC
Voicing=1
Vc1=0
Vc2=0.1
Vc3=7
Vc4=12
Vc5=0
Vc6=0
Trsp=0
FTun=0
Mode=0
Porta=0
PortaM=0
#cm=VCF1
Model=)" + juce::String (filterModel) + R"(
LMode=0
SvfMode=0
ShpMix=0
Freq=110
Res=30
KeyScl=50
FMSrc=15
FMDpt=24
FM2Src=16
FM2Dpt=3
FFM=0
Fback=0
#cm=VCA1
VCA=1
ModSrc=16
ModDpt=10
PanDpt=0
#cm=ENV1
Model=1
Atk=5
Dec=40
Sus=80
Rel=30
Vel=30
RelOn=0
#cm=ENV2
Model=2
Atk=10
Dec=45
Sus=20
Rel=35
Vel=20
RelOn=0
#cm=HPF
Model=1
PFreq=0
Freq=30
Rev=1
FMDpt=0
#cm=LFO1
Sync=-2
Rate=0.5
Wave=0
Polar=0
DMS1=0
DMD1=0
Dly=0
#cm=LFO2
Sync=4
Rate=0
Wave=1
Polar=0
DMS1=0
DMD1=0
Dly=0
#cm=MOD
RSrc=0
ISrc=0
QSrc=0
LSrc=0
A1Src=0
A2Src=0
M1Src=0
M2Src=0
#cm=ARP
OnOff=0
Dir=1
Oct=1
#cm=CLK
Base=1
Mult=100
#FX1=1
#FX2=0
#cm=FX1
Module=)" + modules[juce::jlimit (0, 4, effect)] + R"(
#cm=Chrs1
Wet=40
Rate=40
Depth=50
#cm=Phase1
Wet=50
#cm=Rtary1
Mix=50
#cm=Plate1
Wet=30
Decay=50
Damp=40
#cm=Delay1
CDel=4
LDel=2
RDel=4
SVol=20
CVol=0
FeedB=30
)";
    return divaText (body);
}

ImportOutcome importBytes (const juce::String& fileName, const juce::MemoryBlock& bytes, const juce::String& bank)
{
    ImportOutcome o;
    const PresetImport::LeftOutTaker note = [&o] (const PresetImport::LeftOut& entry)
    {
        o.leftOut.add (entry.path + ": " + entry.reason);
        o.leftOutPresets += entry.presets;
    };
    // Must be in place before importData runs, since entries are reported during that call. If the
    // caller has set a patch taker, `patches` may come back empty although `ok` is true.
    const PresetImport::ScopedLeftOutTaker noting (note);
    o.ok = PresetImport::importData (fileName, bytes, bank, o.patches, o.error);
    return o;
}

// The name is encoded with the bytes because its extension decides which reader runs.
void seedImportData (const juce::String& fileName, const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() <= 64 << 10) // large fixtures make slow seeds
        tw::test::saveSeed ("ImportDataFuzzer", importfuzz::encode (fileName, bytes));
}
} // namespace importfixture
