// "PresetIndex.bin": its layout, its checks, and what the scan does with it.
#include "LibraryTestKit.h"

#include "library/PresetIndexFile.h"

namespace
{
using Entry = PresetLibrary::Entry;
using tw::test::LibraryFolders;

// Each stored field gets a value of its own, so one that is swapped or shifted shows up after a
// round trip. The time ends in 123 ms to reveal rounding to whole seconds. finaliseEntry is not
// called, as the tests compare only what is stored.
Entry record (const char* id, const char* name, int64_t size = 10)
{
    Entry e;
    e.id = juce::String::fromUTF8 (id);
    e.name = juce::String::fromUTF8 (name);
    e.kind = PresetLibrary::userKind;
    e.size = size;
    e.mtimeMs = 1700000000123;
    e.fingerprint = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    e.flags = 17;
    return e;
}

juce::MemoryBlock encodeAndSeed (const juce::String& root, const std::vector<Entry>& list)
{
    auto bytes = PresetIndexFile::encode (root, list);
    tw::test::saveSeed ("PresetIndexFuzzer", bytes);
    return bytes;
}

TEST (PresetIndexFile, EmptyIndexLayout)
{
    const juce::String root ("/tmp/root");
    const auto bytes = encodeAndSeed (root, {});
    // The parts are an 8-byte header, the nine characters of the root, its terminating zero, and
    // 20 bytes made of the payload length (8), the payload hash (8) and the record count (4).
    ASSERT_EQ (bytes.getSize(), 8u + 9u + 1u + 20u);
    const auto* b = static_cast<const uint8_t*> (bytes.getData());
    EXPECT_EQ (std::memcmp (b, "CWPL\x03\x00\x00\x00", 8), 0);
    EXPECT_EQ (std::memcmp (b + 8, "/tmp/root\0", 10), 0);
    // Offset 18 is 8 + 9 + 1, just after the root's terminator. With no records the payload is the
    // 4-byte count alone.
    EXPECT_EQ (b[18], 4);  // payload length, little-endian
    // Starts with an entry in the list, so that the check below proves decode replaces the
    // contents instead of adding to them.
    std::vector<Entry> out { record ("x.preset", "x") };
    EXPECT_TRUE (PresetIndexFile::decode (bytes.getData(), bytes.getSize(), root, out));
    EXPECT_TRUE (out.empty());
}

TEST (PresetIndexFile, RecordsRoundTrip)
{
    const juce::String root ("/r");
    // Covers a name outside ASCII, an upper-case extension and a size of zero, all of which are
    // valid.
    const std::vector<Entry> list { record ("A/b.preset", "B \xe2\x98\xba"), record ("Imported/Serum 2/X/y.XML", "Y", 0) };
    const auto bytes = encodeAndSeed (root, list);
    std::vector<Entry> out;
    ASSERT_TRUE (PresetIndexFile::decode (bytes.getData(), bytes.getSize(), root, out));
    ASSERT_EQ (out.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (out[i].id, list[i].id);
        EXPECT_EQ (out[i].name, list[i].name);
        EXPECT_EQ (out[i].size, list[i].size);
        EXPECT_EQ (out[i].mtimeMs, list[i].mtimeMs);
        EXPECT_EQ (out[i].fingerprint, list[i].fingerprint);
        EXPECT_EQ (out[i].flags, list[i].flags);
        EXPECT_EQ (out[i].kind, PresetLibrary::userKind);
        // The category is not stored; a decoded entry holds the default until it is finalised.
        EXPECT_EQ (out[i].category, PresetLibrary::otherCategory);
    }
    // An index belongs to one presets root. The same bytes are refused for another one, whose
    // files the ids would not describe.
    EXPECT_FALSE (PresetIndexFile::decode (bytes.getData(), bytes.getSize(), "/other", out));
}

TEST (PresetIndexFile, EveryDamageDiscardsTheWholeIndex)
{
    const juce::String root ("/r");
    const auto good = encodeAndSeed (root, { record ("a.preset", "A"), record ("b/c.preset", "C") });
    std::vector<Entry> out;
    for (size_t i = 0; i < good.getSize(); ++i)
    {
        juce::MemoryBlock bad (good);
        // The mask is not zero, so every byte really changes, whichever value it had. Damage in
        // the payload is caught by its hash, and the header, root and length have to be checked on
        // their own.
        static_cast<uint8_t*> (bad.getData())[i] ^= 0x41;
        EXPECT_FALSE (PresetIndexFile::decode (bad.getData(), bad.getSize(), root, out)) << "byte " << i;
        EXPECT_TRUE (out.empty());
    }
    // Tries each shorter length, from nothing at all up to one byte missing, so decode must check
    // the size before it reads any part.
    for (size_t cut = 0; cut < good.getSize(); ++cut)
        EXPECT_FALSE (PresetIndexFile::decode (good.getData(), cut, root, out)) << "cut at " << cut;
    juce::MemoryBlock longer (good);
    // The payload itself is intact here; a single byte after its stated length is enough for
    // refusal.
    longer.append ("x", 1);
    EXPECT_FALSE (PresetIndexFile::decode (longer.getData(), longer.getSize(), root, out));
}

// Writes a file by hand with a valid frame around any payload.
juce::MemoryBlock framed (const juce::String& root, const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream out;
    out.write ("CWPL\x03\0\0\0", 8);
    // The extra byte writes the string's terminating zero, which marks the end of the root in the
    // file.
    out.write (root.toRawUTF8(), root.getNumBytesAsUTF8() + 1);
    out.writeInt64 ((juce::int64) payload.getSize());
    // The hash covers the payload only. Computing it properly lets a malformed record get past the
    // frame, so the record checks themselves are what the tests reach.
    out.writeInt64 ((juce::int64) PresetIndexFile::fnv1a64 (static_cast<const uint8_t*> (payload.getData()), payload.getSize()));
    out.write (payload.getData(), payload.getSize());
    tw::test::saveSeed ("PresetIndexFuzzer", out.getMemoryBlock());
    return out.getMemoryBlock();
}

// The count is passed separately from the records so that a test can make the two disagree. The
// cast keeps the bit pattern, so 0xffffffff is written as four 0xff bytes.
juce::MemoryBlock payloadOf (uint32_t count, const std::string& records)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) count);
    out.write (records.data(), records.size());
    return out.getMemoryBlock();
}

std::string rawRecord (const std::string& id, const std::string& name, int64_t size = 1)
{
    // The zeros are added as characters; a string literal "\0" would count as empty and add
    // nothing.
    std::string r = id + '\0' + name + '\0';
    // Writes the size lowest byte first, as the format does. A size of -1 becomes eight 0xff
    // bytes.
    for (int i = 0; i < 8; ++i)
        r += (char) ((uint64_t) size >> (8 * i));
    // Zeros for the modification time (8), the fingerprint (12) and the flags (1).
    r += std::string (8 + 12 + 1, '\0');
    return r;
}

TEST (PresetIndexFile, RecordChecks)
{
    const juce::String root ("/r");
    std::vector<Entry> out;
    // The control case: a plain record made by the same helpers is accepted, so the refusals below
    // come from the one field that differs and not from the frame.
    EXPECT_TRUE (PresetIndexFile::decode (framed (root, payloadOf (1, rawRecord ("a.preset", "A"))).getData(),
                                          framed (root, payloadOf (1, rawRecord ("a.preset", "A"))).getSize(), root, out));
    // After the bad paths come an empty name, a negative size, a UTF-8 encoded surrogate, which is
    // not valid text, a name of 513 bytes and an id of 1020 + 7 = 1027 bytes.
    const std::string badRecords[] = {
        rawRecord ("a/../b.preset", "A"), rawRecord ("/a.preset", "A"), rawRecord ("a//b.preset", "A"),
        rawRecord ("a\\b.preset", "A"), rawRecord ("c:a.preset", "A"), rawRecord ("a.txt", "A"),
        rawRecord ("a.preset", ""), rawRecord ("a.preset", "A", -1), rawRecord ("a.preset", "\xed\xa0\x80"),
        rawRecord ("a.preset", std::string (513, 'n')), rawRecord (std::string (1020, 'i') + ".preset", "A"),
    };
    for (const auto& r : badRecords)
    {
        const auto bytes = framed (root, payloadOf (1, r));
        EXPECT_FALSE (PresetIndexFile::decode (bytes.getData(), bytes.getSize(), root, out));
    }
    // A count beyond what the bytes could hold fails before any record is read.
    const auto huge = framed (root, payloadOf (0xffffffffu, rawRecord ("a.preset", "A")));
    // The payload holds one 40-byte record while its count claims over four thousand million.
    // Reserving space by that count first could exhaust memory.
    EXPECT_FALSE (PresetIndexFile::decode (huge.getData(), huge.getSize(), root, out));
}

TEST (PresetIndexFile, ValidFileIds)
{
    // The extension may be in either case, and folders may contain spaces.
    for (const char* id : { "a.preset", "A/B/c.PRESET", "Imported/Serum 2/Bank/x.XML" })
        EXPECT_TRUE (PresetLibrary::isValidFileId (id)) << id;
    for (const char* id : { "", "a/../b.preset", "./a.preset", "/a.preset", "a//b.preset", "a\\b.preset", "a:b.preset",
                            "a.txt", "a.preset/" })
        EXPECT_FALSE (PresetLibrary::isValidFileId (id)) << id;
}

TEST (PresetIndexFile, WriterLeavesOutRecordsItsReaderWouldRefuse)
{
    const juce::String root ("/r");
    // One bad record makes the reader discard the whole index, so a single odd file name would
    // cost all the others their cached data. The writer has to skip such records and count only
    // those it keeps, here two of six.
    const auto bytes = encodeAndSeed (root, { record ("good.preset", "Good"), record ("a:b.preset", "Colon"),
                                              record ("a\\b.preset", "Backslash"), record ("nameless.preset", ""),
                                              record ("long.preset", std::string (600, 'n').c_str()),
                                              record ("last.preset", "Last") });
    std::vector<Entry> out;
    ASSERT_TRUE (PresetIndexFile::decode (bytes.getData(), bytes.getSize(), root, out));
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].id, "good.preset");
    EXPECT_EQ (out[1].id, "last.preset");
}

// The scan and the index together.
juce::File indexFileOf (const LibraryFolders& f) { return f.data.getChildFile ("PresetIndex.bin"); }

// Notes how many entries the library held at its first notification, which tells an early result
// from the final one. The library pointer must be set before the listener is added.
struct ChangeCounter : PresetLibrary::Listener
{
    int changes = 0;
    size_t firstSize = 0;
    PresetLibrary* library = nullptr;
    void libraryChanged() override
    {
        if (changes++ == 0)
            firstSize = library->entries.size();
    }
};

TEST (PresetIndexScan, TheNextStartShowsTheIndexAtOnceAndKeepsIt)
{
    LibraryFolders folders;
    folders.write ("A.preset", tw::test::presetText ("Alpha", {}));
    folders.write ("Sub/B.preset", tw::test::presetText ("Beta", { { "voice_mode", "1" } }));
    folders.write ("C:colon.preset", tw::test::presetText ("Colon", {}));  // never stored in the index
    {
        // The inner scope ends this library before the index is examined, so the second one below
        // starts as a new session would.
        PresetLibrary library;
        ASSERT_TRUE (tw::test::scanAndWait (library));
        // 72 factory entries and three files: the one with the colon is listed even though the
        // index cannot hold it.
        EXPECT_EQ (library.entries.size(), 75u);
    }
    ASSERT_TRUE (indexFileOf (folders).existsAsFile());
    // The stamp includes the inode and the time in nanoseconds, so it also reveals a rewrite with
    // identical bytes.
    const auto written = tw::test::fileStamp (indexFileOf (folders));
    juce::MemoryBlock bytes;
    indexFileOf (folders).loadFileAsData (bytes);
    tw::test::saveSeed ("PresetIndexFuzzer", bytes);
    std::vector<PresetLibrary::Entry> stored;
    ASSERT_TRUE (PresetIndexFile::decode (bytes.getData(), bytes.getSize(), folders.presets.getFullPathName(), stored));
    EXPECT_EQ (stored.size(), 2u);

    PresetLibrary library;
    // An early result has 72 + 2 = 74 entries, because the colon file is not in the index; the
    // scan itself then finds it and brings the total to 75.
    ChangeCounter counter;
    counter.library = &library;
    library.addListener (&counter);
    ASSERT_TRUE (tw::test::scanAndWait (library));
    // The early result from the index, unless the final one overtook it before the loop ran.
    EXPECT_TRUE (counter.firstSize == 74u || counter.firstSize == 75u);
    EXPECT_GE (counter.changes, 1);
    EXPECT_EQ (library.entries.size(), 75u);
    const auto& beta = library.entries[(size_t) library.indexOfId ("Sub/B.preset")];
    EXPECT_EQ (beta.name, "Beta");
    EXPECT_EQ (beta.folder, "Sub");
    // The tag 1024, Mono, goes back to "voice_mode" in the preset. Tags are not stored in the
    // index, so they are derived again from the stored flags.
    EXPECT_EQ (beta.tags & 1024, 1024);
    library.removeListener (&counter);
    // Nothing changed, and the record the index cannot hold is no change either: the file stays.
    EXPECT_EQ (tw::test::fileStamp (indexFileOf (folders)), written);
}

TEST (PresetIndexScan, ADamagedIndexIsRewrittenAndCachedEntriesAreTrusted)
{
    LibraryFolders folders;
    folders.write ("A.preset", tw::test::presetText ("Alpha", {}));
    {
        PresetLibrary library;
        ASSERT_TRUE (tw::test::scanAndWait (library));
    }
    juce::MemoryBlock bytes;
    indexFileOf (folders).loadFileAsData (bytes);
    // The third byte from the end lies in the last record's fingerprint, where any value is
    // plausible, so only the hash can reveal the change.
    static_cast<uint8_t*> (bytes.getData())[bytes.getSize() - 3] ^= 1;
    indexFileOf (folders).replaceWithData (bytes.getData(), bytes.getSize());
    {
        PresetLibrary library;
        ASSERT_TRUE (tw::test::scanAndWait (library));
        // A refused index costs only time: the scan reads the file again and still finds 72 + 1
        // entries.
        EXPECT_EQ (library.entries.size(), 73u);
    }
    juce::MemoryBlock rewritten;
    indexFileOf (folders).loadFileAsData (rewritten);
    std::vector<PresetLibrary::Entry> stored;
    EXPECT_TRUE (PresetIndexFile::decode (rewritten.getData(), rewritten.getSize(), folders.presets.getFullPathName(), stored));

    // A file of the same size and modification time is taken from the index, not read again: a
    // different text written behind the library's back keeps the stored name.
    const auto a = folders.presets.getChildFile ("A.preset");
    // "Alpha" and "Omega" have the same length, so the file size stays the same and the
    // modification time is the only thing left to restore.
    const auto before = tw::test::fileStamp (a);
    ASSERT_TRUE (a.replaceWithText (tw::test::presetText ("Omega", {})));
    tw::test::setModificationTime (a, before.mtime);
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));
    EXPECT_EQ (library.entries[(size_t) library.indexOfId ("A.preset")].name, "Alpha");
    ASSERT_TRUE (tw::test::scanAndWait (library));  // a rescan trusts its own entries the same way
    EXPECT_EQ (library.entries[(size_t) library.indexOfId ("A.preset")].name, "Alpha");
    // Moving the time by five seconds is enough to have the file read again, although its size
    // still matches.
    tw::test::setModificationTime (a, { before.mtime.tv_sec + 5, before.mtime.tv_nsec });
    ASSERT_TRUE (tw::test::scanAndWait (library));
    EXPECT_EQ (library.entries[(size_t) library.indexOfId ("A.preset")].name, "Omega");
}
} // namespace
