#pragma once

// Two-pole state-variable tone filter that sounds at any host rate as the same filter does at 48 kHz.
// Without a table it is a plain Butterworth TPT filter designed for 48 kHz; with a per-rate tone table
// it takes the table's host-rate coefficients and adds a 16-tap correction on its own output plus
// two weighted side outputs, which together follow the 48 kHz response.
#include "engine/DspConstants.h"
#include "engine/RateMatch.h"

#include <cmath>
#include <memory>

namespace Corvelle
{
template <typename Sample>
class ToneSvfT
{
public:
    static constexpr int maxTaps = 16;
    static constexpr int numNodes = 241;
    static constexpr int nodeSize = 38;

    // The table is a block of numNodes x nodeSize doubles (g, k, 16 low-pass taps, 2 low-pass weights,
    // 16 high-pass taps, 2 high-pass weights per node); owner keeps it alive. A null data pointer
    // means no correction.
    void setTable (std::shared_ptr<const void> owner, const double* nodeData, int tapsInTable)
    {
        table = std::move (owner);
        data = table != nullptr ? nodeData : nullptr;
        tableTaps = tapsInTable < 0 ? 0 : (tapsInTable > maxTaps ? maxTaps : tapsInTable);
    }

    // The shared tone table of the host rate (null within 0.5 Hz of 48 kHz: no correction).
    void setTable (const std::shared_ptr<const RateMatch::ToneTable>& t)
    {
        if (t != nullptr && (int) t->data.size() >= numNodes * nodeSize)
            setTable (t, t->data.data(), t->taps);
        else
            setTable (nullptr, nullptr, 0);
    }

    bool hasTable() const noexcept { return data != nullptr; }

    void set (float hz, bool highPass)
    {
        mode = highPass ? 2 : 0;

        if (data == nullptr)
        {
            const float gf = (float) std::tan (Corvelle::pi * (double) hz / 48000.0);
            g = (Sample) gf;
            k = (Sample) 1.4142135f;
            h = (Sample) (float) (1.0 / ((double) (gf * gf) + (double) (1.4142135f * gf) + 1.0));
            return;
        }

        double a = std::log2 ((double) hz / 20.0) * 240.0 / 9.965784284662087;
        if (! (a > 0.0))
            a = 0.0; // also catches NaN and non-positive cutoffs
        if (a > 239.999999999)
            a = 239.999999999;
        const int i = (int) a;
        const double f = a - (double) i;
        const double* n0 = data + (size_t) i * nodeSize;
        const double* n1 = n0 + nodeSize;
        auto lerp = [&] (int idx) { return (1.0 - f) * n0[idx] + f * n1[idx]; };

        g = (Sample) lerp (0);
        k = (Sample) lerp (1);
        h = (Sample) 1 / (g * g + k * g + (Sample) 1);

        const int o = highPass ? 20 : 2;
        for (auto& t : taps)
            t = 0;
        for (int j = 0; j < tableTaps; ++j)
            taps[maxTaps - 1 - j] = (Sample) lerp (o + j);
        mixA = (Sample) lerp (o + 16);
        mixB = (Sample) lerp (o + 17);
    }

    Sample process (int channel, Sample x) noexcept
    {
        Sample& a1 = s1[channel];
        Sample& a2 = s2[channel];
        const Sample yHP = (x - (k + g) * a1 - a2) * h;
        const Sample yBP = a1 + g * yHP;
        a1 = g * yHP + yBP;
        const Sample yLP = a2 + g * yBP;
        a2 = g * yBP + yLP;
        const Sample base = mode == 2 ? yHP : yLP;

        if (data == nullptr)
            return base;

        int& p = pos[channel];
        Sample* hist = history[channel];
        hist[p] = base;
        hist[p + maxTaps] = base;

        // taps[] holds tap j at index 15 - j, so walking both arrays forwards pairs the oldest
        // sample with the last tap and the sample just written with tap 0.
        const Sample* window = hist + p + 1;
        Sample conv = 0;
        for (int m = 0; m < maxTaps; ++m)
            conv += taps[m] * window[m];
        p = (p + 1) & (maxTaps - 1);

        return mode == 2 ? conv + mixA * yLP + mixB * yBP
                         : conv + mixA * yBP + mixB * yHP;
    }

    void clearState() noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            s1[c] = s2[c] = 0;
            pos[c] = 0;
            for (auto& v : history[c])
                v = 0;
        }
    }

    // Copies only the running state (integrators, correction history), not the settings.
    void copyStateFrom (const ToneSvfT& other) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            s1[c] = other.s1[c];
            s2[c] = other.s2[c];
            pos[c] = other.pos[c];
            for (int i = 0; i < 2 * maxTaps; ++i)
                history[c][i] = other.history[c][i];
        }
    }

    std::shared_ptr<const void> table;
    const double* data = nullptr;
    int tableTaps = 0;
    Sample g = 0, k = (Sample) 1.4142135f, h = 1;
    Sample mixA = 0, mixB = 0;
    Sample taps[maxTaps] {};
    int mode = 0;
    Sample s1[2] {}, s2[2] {};
    Sample history[2][2 * maxTaps] {};
    int pos[2] {};
};
} // namespace Corvelle
