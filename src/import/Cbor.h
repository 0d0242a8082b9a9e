#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <set>

namespace PresetImport
{
// Decoder of the CBOR subset that Serum 2 stores its sounds in: integers, floats, booleans, null,
// text, definite-length arrays and maps, and tags (ignored). Byte strings are skipped. Every length
// is checked against the bytes left before anything is allocated for it, and nesting, item count,
// the memory the decoded tree takes and the cost of building objects are bounded, so hostile input
// ends in an error, never in a crash, a stall or a huge allocation.
struct Cbor
{
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    bool ok = true;
    bool tolerant = false; // a recovered payload: the root keeps the members completed before a failure
    bool tooLarge = false; // the failure was a size cap, not malformed bytes
    std::uint64_t items = 0;
    // Each member stored into an object costs a scan of the members already there (the framework's
    // objects search linearly), and every map key costs at least one step, so the total is capped.
    std::uint64_t objectWork = 0;
    // What the kept tree takes in memory, estimated per value, object, array and text, and how many
    // objects and arrays it holds.
    std::uint64_t keptBytes = 0;
    std::uint64_t keptContainers = 0;
    // Payload bytes checked and skipped without building anything: byte strings and the members
    // that `keep` rejects.
    std::uint64_t passedOver = 0;

    // When set, a map member whose key it rejects is checked but not kept: a reader that knows
    // which members it will look at never builds the rest. Null keeps every member.
    bool (*keep) (const juce::String& key) = nullptr;

    static constexpr int maxDepth = 64;
    static constexpr std::uint64_t maxItems = 8388608;
    static constexpr std::uint64_t maxObjectWork = 50000000;
    static constexpr std::uint64_t maxKeptBytes = 268435456;
    // A sound is a few hundred modules of a few objects each; millions of empty maps are refused
    // long before their memory cap.
    static constexpr std::uint64_t maxKeptContainers = 262144;
    // Object member names become the framework's identifiers, which live in one sorted pool for the
    // whole process: a document may bring only so many distinct names into it.
    static constexpr size_t maxDistinctKeys = 16384;

    // Decodes one item at `pos` and advances past it; on an error `ok` becomes false and the result
    // is what was decoded so far.
    juce::var read (int depth);
    // The argument of an item with additional information `info`; 0 and `ok` false on an error.
    std::uint64_t arg (int info);

private:
    std::set<juce::String> keys; // distinct member names kept so far

    juce::var readItem (int depth, bool store);
    bool take (std::uint64_t count, std::uint64_t& value);
    juce::var readSimple (int info);
    juce::var readArray (std::uint64_t length, int depth, bool store);
    juce::var readMap (std::uint64_t length, int depth, bool store);
    juce::String readKey (int depth);
    bool charge (std::uint64_t bytes);
    bool chargeContainer (std::uint64_t bytes);
    bool admitKey (const juce::String& key);
    juce::var fail();
    juce::var refuse();
    std::uint64_t left() const { return size - pos; }
};

// The member `name` of an object value; void when the value is not an object or lacks it.
juce::var child (const juce::var& value, const juce::String& name);

// A decoded value as text; a double that is not finite is "nan", "inf" or "-inf" (the framework's
// own conversion would cast it to an integer first, which is undefined for such values).
juce::String textOf (const juce::var& value);
} // namespace PresetImport
