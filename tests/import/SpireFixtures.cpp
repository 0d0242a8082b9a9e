/*
 * Builds the bytes and JSON text that the Spire tests feed to the readers. spireRecord lays a
 * value map out in parameter order, spireBank joins finished records, and toBlock copies the
 * result for the importer. setSpireValue writes the floats for spireRecord and also lets a test
 * damage a finished record.
 */
#include "import/SpireFixtures.h"

#include <cstring>

namespace tw::test
{
Bytes spireRecord (const std::string& name, const PresetImport::SpireValues& values, float fill)
{
    using namespace PresetImport::SpireFormat;
    // Zeroing first ends a short name; one of 24 bytes or more fills the field and has no zero.
    Bytes r (recordSize, 0);
    std::memcpy (r.data(), name.data(), std::min (name.size(), nameSize));
    for (std::size_t i = nameSize; i < valuesOffset; ++i)
        r[i] = std::uint8_t (i * 7); // header bytes the reader must not care about
    const auto& order = parameterOrder();
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        // A name missing from parameterOrder is never looked up, so a misspelt key is dropped
        // silently.
        const auto it = values.find (order[i]);
        setSpireValue (r, i, it != values.end() ? it->second : fill);
    }
    return r;
}

PresetImport::SpireValues spirePlainSound (const PresetImport::SpireValues& extra)
{
    PresetImport::SpireValues v { { "mix_osc1", 0.5f },    { "pitch_shift", 0.5f }, { "pitch_fine", 0.5f },    { "osc1_note", 0.5f },
                                  { "osc1_oct", 0.5f },    { "osc1_fine", 0.5f },   { "osc1_key", 1 },         { "env1_sus", 1 },
                                  { "env1_dec_crv", 1 },   { "flt1_type", 1.0f / 999 }, { "flt1_cut", 0.8f },  { "flt_balance", 1 },
                                  { "flt_keytrack", 0.5f }, { "velocity", 0.5f },   { "mode", 4.0f / 999 },    { "poly", 3.0f / 999 },
                                  { "env1_rel", 0.3f } };
    for (const auto& [name, value] : extra)
        v[name] = value;
    return v;
}

PresetImport::SpireValues spireFullMixSound (const PresetImport::SpireValues& extra)
{
    auto v = spirePlainSound (extra);
    // Looks in extra, not v, since v already holds mix_osc1 at 0.5 from the plain sound.
    if (extra.count ("mix_osc1") == 0)
        v["mix_osc1"] = 1.0f;
    return v;
}

// Value i starts at 277 + 4 * i, low byte first: 0.75f is 0x3f400000, stored as 00 00 40 3f. The
// index must be a place in parameterOrder.
void setSpireValue (Bytes& record, std::size_t index, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    auto* p = record.data() + PresetImport::SpireFormat::valuesOffset + 4 * index;
    for (int b = 0; b < 4; ++b)
        p[b] = std::uint8_t (bits >> (8 * b));
}

Bytes spireBank (const std::vector<Bytes>& records, std::size_t firstOffset, std::size_t tail)
{
    // firstOffset must be at least 4 to hold the magic copied next.
    Bytes b (firstOffset, 0);
    std::memcpy (b.data(), "sbf", 4);
    for (const auto& r : records)
        b.insert (b.end(), r.begin(), r.end());
    b.insert (b.end(), tail, std::uint8_t (0xab));
    return b;
}

juce::String spireJson (const PresetImport::SpireValues& values)
{
    // juce::var counts references, so the objects made with new are freed with their last var.
    auto* params = new juce::DynamicObject();
    for (const auto& [name, v] : values)
        params->setProperty (juce::Identifier (juce::String (name)), v);
    auto* root = new juce::DynamicObject();
    root->setProperty ("name", "ignored");
    root->setProperty ("parameters", juce::var (params));
    return juce::JSON::toString (juce::var (root));
}

juce::MemoryBlock toBlock (const Bytes& bytes) { return juce::MemoryBlock (bytes.data(), bytes.size()); }
}
