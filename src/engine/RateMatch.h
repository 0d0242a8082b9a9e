#pragma once

// Filters that sound at any host rate as they sound at the 48 kHz reference rate.
//
// Three per-rate tables, each built once per rounded rate for the whole process, under its own lock, and then
// shared read-only by every voice and instance through shared pointers (the caches never evict):
//   svfTable    - host-rate state-variable coefficients plus 16-tap minimum-phase corrections (MatchedSvfT runs it)
//   ladderTable - ladder coefficients and output mixes for the ladder inside the oversampled decimation
//   toneTable   - Butterworth state-variable coefficients and corrections for the effects' tone filters
// The tables are built while an engine is prepared, never on the audio thread. All design and fitting runs in
// double precision; a fit that comes out non-finite is replaced by a neutral value before it reaches a table.
#include <array>
#include <complex>
#include <memory>
#include <vector>

namespace Corvelle
{
namespace RateMatch
{
constexpr double referenceRate = 48000.0;

// ---------------------------------------------------------------------------------------------------------------
// State-variable filter

// Cutoff axis: ln g48 from 20 Hz to 20 kHz. Resonance axis (Q 0.1 .. 1.2): four segments equally spaced in ln Q.
extern const double svfLnGLo;        // ln tan(pi * 20 / 48000)
extern const double svfLnGHi;        // ln tan(pi * 20000 / 48000)
extern const double svfResBreak[5];  // ln 0.1, ln 0.45, ln 0.5, ln 0.56, ln 1.2
constexpr int svfResNodeAt[5] = { 0, 48, 64, 80, 108 };
constexpr int svfResSteps[4] = { 48, 16, 16, 28 };

// Host-rate TPT coefficients whose poles are the poles of the 48 kHz design (g48 = tan(pi fc / 48000),
// k48 = 1 / Q) carried to the host rate.
void svfHostCoefs (double g48, double k48, double rate, double& g, double& k);

struct SvfTable
{
    static constexpr int numCutoffs = 161;
    static constexpr int numResonances = 109;
    static constexpr int numTaps = 16;
    static constexpr int nodeSize = 3 + 3 * numTaps;  // 4g^2/D, 4/D, 2kg/D, then LP, BP and HP taps
    static constexpr int dataSize = numCutoffs * numResonances * nodeSize;
    static constexpr int cutAxisSize = 4097;
    static constexpr int resAxisSize = 4401;

    double rate = referenceRate;
    double smoothing = 1.0;  // per-sample glide factor of the taps (50 us time constant)
    std::vector<float> data;

    const float* node (int ic, int ir) const { return data.data() + (ic * numResonances + ir) * nodeSize; }

    // Cutoff on a log-frequency scale (4096 steps over 20 Hz .. 20 kHz) to fractional cutoff node, and
    // Q in steps of 0.00025 from 0.1 to fractional resonance node. Built once on first use.
    static const float* cutAxisTable();
    static const float* resAxisTable();

    // The node grids at 48 kHz.
    static float nodeCutoff (int ic);
    static float nodeQ (int ir);

    struct Coefs
    {
        float g = 0, k = 0, h = 0;
        float taps[numTaps] {};
    };
    // Bilinear interpolation of the nodes around a cutoff (Hz) and Q; mode 0 low-pass, 1 band-pass, else high-pass.
    void lookup (float cutoff, float q, int mode, Coefs& out) const;
};

// Null within 0.5 Hz of 48 kHz (the plain filter is exact there); otherwise the table of lround(rate).
std::shared_ptr<const SvfTable> svfTable (double rate);
// Builds a fresh table without the cache (for measurements).
std::shared_ptr<const SvfTable> buildSvfTable (double rate);

// ---------------------------------------------------------------------------------------------------------------
// Ladder filter

// A delay of whole + frac samples: (1 - frac) z^-whole + frac z^-(whole + 1).
struct LoopDelay
{
    int whole = 1;
    double frac = 0.0;
};

struct LadderTable
{
    static constexpr int numCutoffs = 121;
    static constexpr int numResonances = 19;
    static constexpr int nodeSize = 17;  // g, k, then five mix weights each for low-pass, band-pass, high-pass
    static constexpr int dataSize = numCutoffs * numResonances * nodeSize;

    double rate = referenceRate;  // the ladder rate
    LoopDelay loopDelay;          // one 48 kHz sample at the ladder rate
    std::vector<float> data;

    const float* node (int ic, int ir) const { return data.data() + (ic * numResonances + ir) * nodeSize; }

    static LoopDelay loopDelayFor (double rate);

    // The node grids at 48 kHz: semitone cutoffs from 20 Hz (last clamped to 20 kHz), resonance 0.1 .. 1.0.
    static float nodeCutoff (int ic);
    static float nodeResonance (int ir);
    // The 48 kHz reference ladder's coefficients for a cutoff (Hz) and resonance, and those of a node.
    static void referenceFor (float cutoff, float resonance, float& g48, float& k48);
    static void referenceCoefs (int ic, int ir, float& g48, float& k48);

    struct Coefs
    {
        float g = 0, k = 0;
        float mix[5] {};  // weights of the input and the four stage outputs
    };
    // Bilinear interpolation around a cutoff (Hz) and resonance (0.1 .. 1); mode 0 low-pass, 1 band-pass, 2 high-pass.
    void lookup (float cutoff, float resonance, int mode, Coefs& out) const;
};

// The table of lround(rate), never null.
std::shared_ptr<const LadderTable> ladderTable (double rate);
std::shared_ptr<const LadderTable> buildLadderTable (double rate);

std::complex<double> loopDelayAt (const LoopDelay& d, std::complex<double> zInv);

// Responses at freq (Hz) of the ladder's input and its four stage outputs, for a unit input.
void ladderBasis (double g, double k, const LoopDelay& d, double rate, double freq, std::complex<double>* out);

// The same with zInv = e^(-j 2 pi freq / rate) and loopDelayAt (d, zInv) given, for callers that reuse them.
void ladderBasisAt (double g, double k, std::complex<double> zInv, std::complex<double> loop, std::complex<double>* out);

// 1 / z without the library's overflow and NaN recovery (all values here are well scaled).
inline std::complex<double> reciprocal (std::complex<double> z)
{
    return std::conj (z) / std::norm (z);
}

using MixBasis = std::array<std::complex<double>, 5>;

// Weighted least-squares fit of five mix weights to the target's magnitude (the phase is left free).
void fitMix (const std::vector<MixBasis>& basis,
             const std::vector<std::complex<double>>& target,
             const std::vector<double>& weight,
             const double* prior,
             float* out);

// 5 by 5 Gauss-Jordan solve with partial pivoting; false on a vanishing pivot.
bool solve (const double a[5][5], const double* b, double* x);

// ---------------------------------------------------------------------------------------------------------------
// Tone filters of the effects

struct ToneTable
{
    static constexpr int numNodes = 241;
    static constexpr int nodeSize = 38;  // g, k, LP taps t0..t15, LP weights of BP and HP, HP taps, HP weights of LP and BP
    static constexpr int dataSize = numNodes * nodeSize;

    double rate = referenceRate;
    int numTaps = 16;
    std::vector<double> data;
    // The same values under the names the effects code reads.
    double sampleRate = referenceRate;
    int taps = 16;

    const double* node (int i) const { return data.data() + i * nodeSize; }

    // 20 * 1000^(i / 240) Hz, as float.
    static float nodeCutoff (int i);
};

// Null within 0.5 Hz of 48 kHz; otherwise the table of lround(rate).
std::shared_ptr<const ToneTable> toneTable (double rate);
std::shared_ptr<const ToneTable> buildToneTable (double rate);
} // namespace RateMatch
} // namespace Corvelle
