#include "engine/OversampledPath.h"

#include "engine/HalfbandDesign.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

void OversampledPath::prepare (double hostRate, int factor, bool isStandard)
{
    const double fs = hostRate;
    const int F = factor;

    osFactor = F;
    osRate = (double) F * fs;
    decimator.prepare (fs, F);
    noiseUpsampler.prepare (fs, F);

    // Ladder rate: the smallest power-of-two multiple that reaches the path's ladder target.
    int m = 1;
    if (F > 1)
    {
        const double target = isStandard ? 88199.0 : 176399.0;
        while ((double) m * fs < target && m < F)
            m *= 2;
    }
    ladderMultiple = m;
    int stages = 0;
    for (int f = F; f > m; f /= 2)
        ++stages;
    ladderStages = stages;
    ladderRate = (double) m * fs;
    ladderTable = Corvelle::RateMatch::ladderTable (ladderRate);

    prepareBlepKernel();
    pathLatency = decimator.decimatorDelay + (double) (blepKernelCentre + 1 - F) / (double) F;

    offReferenceRate = std::abs (fs - 48000.0) > 0.5;
    gridNoiseFactor = osRate > 192001.0 ? 8 : 4;
    gridNoiseUpsampler.prepare (48000.0, gridNoiseFactor);

    foldDoubleRate = isStandard && F <= 4;
    foldDelay = 0;
    foldStage.setCoefficients (nullptr, 0);
    if (foldDoubleRate)
        prepareFoldStream();
}

void OversampledPath::prepareBlepKernel()
{
    // Triangle kernel one 48 kHz period wide on each side, at the oversampled rate.
    const double r = std::min (osRate / 48000.0, 8.0);
    int c = std::min ((int) std::ceil (r - 1e-9), 8) - 1;
    if (c < 0)
        c = 0;
    blepKernelCentre = c;
    blepKernelTaps = 2 * c + 1;
    blepKernel.fill (0.0f);
    const double M = std::round (r);
    if (std::abs (r - M) < 1e-9)
    {
        for (int j = -c; j <= c; ++j)
            blepKernel[(size_t) (c + j)] = (float) ((M - std::abs (j)) / (M * M));
    }
    else
    {
        double sum = 0.0;
        for (int i = -c; i <= c; ++i)
            sum += 1.0 - std::abs (i) / r;
        for (int j = -c; j <= c; ++j)
            blepKernel[(size_t) (c + j)] = (float) ((1.0 - std::abs (j) / r) / sum);
    }
}

void OversampledPath::prepareFoldStream()
{
    // Fold and Glass run at twice the oversampled rate and come down through one more stage.
    const double R = 2.0 * osRate;
    double coefs[Corvelle::HalfbandDesign::maxCoefs] {};
    double transition = 0.0;
    const int nc = Corvelle::HalfbandDesign::designForRate (R, coefs, transition);
    foldStage.setCoefficients (coefs, nc);
    const double G = Corvelle::HalfbandDesign::groupDelay (coefs, nc, 1000.0 / R);
    foldDelay = juce::jlimit (0, 4, (int) std::lround (0.5 * G - 0.5));
    pathLatency += (double) foldDelay / (double) osFactor;

    // Eighth-order Butterworth low-pass at 26 kHz in four sections.
    const double Qs[4] = { 0.5097956, 0.6013449, 0.8999762, 2.5629154 };
    const double K = std::tan (Corvelle::pi * 26000.0 / osRate);
    for (int i = 0; i < 4; ++i)
    {
        const double N = 1.0 + K / Qs[i] + K * K;
        auto& b = foldEq[(size_t) i];
        b.b0 = (float) (K * K / N);
        b.b1 = (float) (2.0 * K * K / N);
        b.b2 = (float) (K * K / N);
        b.a1 = (float) (2.0 * (K * K - 1.0) / N);
        b.a2 = (float) ((1.0 - K / Qs[i] + K * K) / N);
    }
}

void OversampledPath::alignTo (int commonLatency)
{
    padDelay = juce::jlimit (0, 16, (int) std::lround (((double) commonLatency - pathLatency) * osFactor));
    // Cutoff and resonance reach the ladder as early as the signal does: only the stages behind it delay.
    const double behindLadder = decimator.delayOfStages (ladderStages, decimator.numStages);
    ladderControlDelay = juce::jlimit (0, commonLatency, (int) std::lround ((double) commonLatency - behindLadder));
}

void OversampledPath::reset() noexcept
{
    decimator.reset();
    noiseUpsampler.reset();
    gridNoiseUpsampler.reset();
    foldStage.reset();
    matchedSvf.reset();
    ladder.reset();

    for (auto& b : foldEq)
        b.s1[0] = b.s1[1] = b.s2[0] = b.s2[1] = 0.0f;
    foldEqActive = false;

    for (int c = 0; c < 2; ++c)
    {
        std::fill (foldGroup[(size_t) c].begin(), foldGroup[(size_t) c].end(), 0.0f);
        std::fill (blepGroup[(size_t) c].begin(), blepGroup[(size_t) c].end(), 0.0f);
        std::fill (smoothGroup[(size_t) c].begin(), smoothGroup[(size_t) c].end(), 0.0f);
    }

    noiseRing.fill (0.0f);
    noiseWritten = 0;
    noiseRead = 0;
    noisePos = 1.0;
    rightMirrorsLeft = true;
}

void OversampledPath::copyLeftStatesToRight() noexcept
{
    if (! rightMirrorsLeft)
        return;
    rightMirrorsLeft = false;

    decimator.copyChannel (0, 1);
    foldStage.copyChannel (0, 1);
    for (auto& b : foldEq)
    {
        b.s1[1] = b.s1[0];
        b.s2[1] = b.s2[0];
    }
    foldGroup[1] = foldGroup[0];
    blepGroup[1] = blepGroup[0];
    smoothGroup[1] = smoothGroup[0];
    ladder.copyLeftToRight();
    matchedSvf.copyChannel (0, 1);
}

void OversampledPath::carryFiltersFrom (OversampledPath& live) noexcept
{
    const bool centred = live.rightMirrorsLeft;
    live.copyLeftStatesToRight();
    matchedSvf.carryStateFrom (live.matchedSvf);
    ladder.carryStateFrom (live.ladder);
    rightMirrorsLeft = centred;
}

void OversampledPath::restartGridNoise (std::int64_t readFrom) noexcept
{
    noiseWritten = 0;
    noiseRead = readFrom;
    noisePos = 1.0;
    gridNoiseUpsampler.reset();
}
