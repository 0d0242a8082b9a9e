#pragma once

// Two-channel TPT state-variable filter that, with an SvfTable, sounds at the host rate as the plain filter sounds at
// 48 kHz: host-rate coefficients from the table plus a 16-tap correction on the chosen output. Without a table it
// is the plain filter with 48 kHz coefficients (the host runs at the reference rate).
//
// Per host sample: updateCoefficients (cheap when nothing changed), then process for each channel.
#include "engine/DspConstants.h"
#include "engine/RateMatch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Corvelle
{
template <typename T>
struct MatchedSvfT
{
    static constexpr int numTaps = RateMatch::SvfTable::numTaps;

    T s1[2] {};
    T s2[2] {};
    T g = 0, k = 2, h = 1;
    T taps[numTaps] {};
    T targetTaps[numTaps] {};

    // Coefficient cache.
    bool firstUpdate = true;  // the next table update takes its taps at once
    const RateMatch::SvfTable* cachedTable = nullptr;
    float cachedCutoff = 0, cachedResonance = 0;
    int cachedMode = 0;
    T targetG = 0, targetK = 2, targetH = 1;
    bool settled = false;

    int plainMode = 0;  // 0 low-pass, 1 band-pass, other high-pass
    int tapMode = 0;
    bool plain = true;
    bool plainCached = false;  // g, k and h hold the plain form of plainCutoff and plainResonance
    float plainCutoff = 0, plainResonance = 0;
    T history[2][3][numTaps] {};
    int historyPos[2] {};

    // Clears states and histories and empties the coefficient cache.
    void reset()
    {
        for (int c = 0; c < 2; ++c)
        {
            s1[c] = s2[c] = 0;
            historyPos[c] = 0;
            for (auto& row : history[c])
                std::fill (row, row + numTaps, T (0));
        }
        firstUpdate = true;
        cachedTable = nullptr;
        settled = false;
        plain = true;
        plainCached = false;
    }

    // Channel `to` continues from where channel `from` stands (the coefficients are shared).
    void copyChannel (int from, int to) noexcept
    {
        s1[to] = s1[from];
        s2[to] = s2[from];
        historyPos[to] = historyPos[from];
        for (int m = 0; m < 3; ++m)
            std::copy (std::begin (history[from][m]), std::end (history[from][m]), std::begin (history[to][m]));
    }

    // Both channels and the correction taps continue from another filter's (a quality switch that keeps
    // the filter running); the coefficient cache stays this filter's own.
    void carryStateFrom (const MatchedSvfT& other) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            s1[c] = other.s1[c];
            s2[c] = other.s2[c];
            historyPos[c] = other.historyPos[c];
            for (int m = 0; m < 3; ++m)
                std::copy (std::begin (other.history[c][m]), std::end (other.history[c][m]), std::begin (history[c][m]));
        }
        std::copy (std::begin (other.taps), std::end (other.taps), std::begin (taps));
        firstUpdate = other.firstUpdate;
    }

    // Cutoff in Hz, resonance as Q (0.1 .. 1.2), mode 0 low-pass, 1 band-pass, 2 high-pass.
    void updateCoefficients (const RateMatch::SvfTable* table, float cutoff, float resonance, int mode)
    {
        if (table == nullptr)
        {
            // A steady cutoff and resonance keep the coefficients they gave last time.
            plainMode = mode;
            if (plainCached && cutoff == plainCutoff && resonance == plainResonance)
                return;
            plainCached = true;
            plainCutoff = cutoff;
            plainResonance = resonance;

            const float gf = (float) std::tan (Corvelle::pi * (double) cutoff / 48000.0);
            const double r2 = 1.0 / (double) resonance;
            g = targetG = (T) gf;
            k = targetK = (T) r2;
            h = targetH = (T) (1.0 / (1.0 + r2 * (double) gf + (double) gf * (double) gf));
            plainMode = mode;
            plain = true;
            cachedTable = nullptr;
            return;
        }

        if (plain || table != cachedTable || cutoff != cachedCutoff || resonance != cachedResonance || mode != cachedMode)
        {
            cachedTable = table;
            cachedCutoff = cutoff;
            cachedResonance = resonance;
            cachedMode = mode;
            settled = false;

            RateMatch::SvfTable::Coefs c;
            table->lookup (cutoff, resonance, mode, c);
            g = targetG = (T) c.g;
            k = targetK = (T) c.k;
            h = targetH = (T) c.h;
            for (int m = 0; m < numTaps; ++m)
                targetTaps[m] = (T) c.taps[m];
            tapMode = mode == 0 ? 0 : mode == 1 ? 1 : 2;
            plain = false;
            plainCached = false;

            if (firstUpdate)
            {
                std::copy (targetTaps, targetTaps + numTaps, taps);
                firstUpdate = false;
                return;
            }
            glide ((T) table->smoothing);
            return;
        }

        if (! settled)
            settled = ! glide ((T) table->smoothing);
    }

    T process (int channel, T x)
    {
        T& a = s1[channel];
        T& b = s2[channel];
        const T hp = (x - (g + k) * a - b) * h;
        const T bp = g * hp + a;
        a = g * hp + bp;
        const T lp = g * bp + b;
        b = g * bp + lp;

        if (plain)
            return plainMode == 0 ? lp : plainMode == 1 ? bp : hp;

        const int p = historyPos[channel];
        history[channel][0][p] = lp;
        history[channel][1][p] = bp;
        history[channel][2][p] = hp;
        const T* hist = history[channel][tapMode];
        T y = 0;
        for (int m = 0; m < numTaps; ++m)
            y += taps[m] * hist[(p - m) & (numTaps - 1)];
        historyPos[channel] = (p + 1) & (numTaps - 1);
        return y;
    }

private:
    // Moves every tap part of the way to its target; false when none changed.
    bool glide (T factor)
    {
        bool changed = false;
        for (int m = 0; m < numTaps; ++m)
        {
            const T next = taps[m] + (targetTaps[m] - taps[m]) * factor;
            changed = changed || next != taps[m];
            taps[m] = next;
        }
        return changed;
    }
};
} // namespace Corvelle
