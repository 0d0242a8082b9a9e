/*
 * Builds synthetic preset files in memory. CBOR items are appended in order to one byte vector and
 * nothing is patched afterwards, so each map or array head must state its entry count before the
 * entries follow. The finished payload is then compressed and wrapped in the container. The sound
 * data depends only on the seed and the oscillator count, so runs are repeatable.
 */
#include "BenchSerumFiles.h"

#include <zstd.h>

#include <cmath>
#include <cstring>

namespace benchserum
{
// An argument under 24 sits in the head byte itself; a larger one takes the four-byte form, high
// byte first, so it must fit 32 bits. The table's 524288 becomes 9a 00 08 00 00.
void head (Bytes& out, int major, std::uint64_t a)
{
    const auto m = std::uint8_t (major << 5);
    if (a < 24)
        return out.push_back (std::uint8_t (m | a));
    out.push_back (std::uint8_t (m | 26));
    for (int i = 4; --i >= 0;)
        out.push_back (std::uint8_t (a >> (8 * i)));
}

void text (Bytes& out, const juce::String& s)
{
    // The length counts UTF-8 bytes, not characters.
    head (out, 3, s.getNumBytesAsUTF8());
    out.insert (out.end(), s.toRawUTF8(), s.toRawUTF8() + s.getNumBytesAsUTF8());
}

void float32 (Bytes& out, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    out.push_back (0xfa);
    for (int i = 4; --i >= 0;)
        out.push_back (std::uint8_t (bits >> (8 * i)));
}

Bytes serumFile (const Bytes& cbor, const juce::String& presetName)
{
    // Sized for the worst case, then cut to the size ZSTD_compress returns.
    Bytes packed (ZSTD_compressBound (cbor.size()));
    packed.resize (ZSTD_compress (packed.data(), packed.size(), cbor.data(), cbor.size(), 3));

    const auto json = "{\"presetName\": \"" + presetName + "\"}";
    const auto jsonBytes = (std::uint64_t) json.getNumBytesAsUTF8();
    Bytes file { 'X', 'f', 'e', 'r', 'J', 's', 'o', 'n', 0 };
    // The container's lengths go low byte first, unlike the CBOR numbers.
    for (int i = 0; i < 8; ++i)
        file.push_back (std::uint8_t (jsonBytes >> (8 * i)));
    file.insert (file.end(), json.toRawUTF8(), json.toRawUTF8() + jsonBytes);
    for (int i = 0; i < 4; ++i)
        file.push_back (std::uint8_t (cbor.size() >> (8 * i)));
    file.insert (file.end(), 4, 0);
    file.insert (file.end(), packed.begin(), packed.end());
    return file;
}

namespace
{
constexpr int frameSize = 2048, frames = 256, shapes = 8;

// Shape s of a seed: a few harmonics whose levels the seed and the shape choose.
std::vector<float> shape (int seed, int s)
{
    std::vector<float> cycle ((size_t) frameSize);
    for (int n = 0; n < frameSize; ++n)
    {
        double sum = 0.0;
        for (int k = 1; k <= 6; ++k)
        {
            // Lies between 0 and 1/k, so higher harmonics have lower ceilings.
            const double level = (1.0 + std::cos (0.7 * k * (s + 1) + 0.13 * seed)) / (2.0 * k);
            sum += level * std::sin (juce::MathConstants<double>::twoPi * k * n / frameSize);
        }
        cycle[(size_t) n] = float (0.6 * sum);
    }
    return cycle;
}

void table (Bytes& out, int seed)
{
    std::vector<std::vector<float>> cycles;
    for (int s = 0; s < shapes; ++s)
        cycles.push_back (shape (seed, s));
    head (out, 4, (std::uint64_t) frameSize * frames);
    // Each shape fills 32 frames in a row: frame 31 takes shape 0, frame 32 shape 1, frame 255
    // shape 7.
    for (int f = 0; f < frames; ++f)
        for (const auto v : cycles[(size_t) (f * shapes / frames)])
            float32 (out, v);
}
} // namespace

Bytes presetWithTables (const juce::String& presetName, int seed, int oscillators)
{
    Bytes cbor;
    // One pair for Env0 and one per oscillator; this count must match the entries written below.
    head (cbor, 5, std::uint64_t (1 + oscillators));
    text (cbor, "Env0");
    head (cbor, 5, 1);
    text (cbor, "plainParams");
    head (cbor, 5, 1);
    text (cbor, "kParamAttack");
    float32 (cbor, 0.01f + 0.001f * float (seed % 50));
    for (int i = 0; i < oscillators; ++i)
    {
        text (cbor, "Oscillator" + juce::String (i));
        head (cbor, 5, 2);
        text (cbor, "plainParams");
        head (cbor, 5, 3);
        text (cbor, "kParamEnable");
        float32 (cbor, 1.0f);
        text (cbor, "kParamVolume");
        float32 (cbor, 0.5f + 0.1f * float (i));
        text (cbor, "kParamTablePos");
        float32 (cbor, float ((seed * 37 + i * 71) % 256));
        text (cbor, "WTOsc" + juce::String (i));
        head (cbor, 5, 2);
        text (cbor, "plainParams");
        head (cbor, 5, 0);
        text (cbor, "embeddedWTData");
        // With up to three oscillators no two presets share a table seed: seed 4 uses 12 to 14,
        // seed 5 starts at 15.
        table (cbor, seed * 3 + i);
    }
    return serumFile (cbor, presetName);
}
} // namespace benchserum
