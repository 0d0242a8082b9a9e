// The ECO render path of SynthVoice: oscillators at the host rate, each oscillator's copies side by
// side in SIMD lanes for a whole sub-block, mixed with sub and noise, driven, filtered by the
// host-rate state-variable filter or ladder and shaped by the amp controls per sample.
#include "engine/Clamp.h"
#include "engine/SilenceFloor.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceSimd.h"

#include <algorithm>
#include <cmath>

namespace
{
using Corvelle::levelFloor;

using Corvelle::clampf;
} // namespace

void SynthVoice::resetEcoFilters() noexcept
{
    ecoSvf.reset();
    ecoLadder.reset();
}

void SynthVoice::setEcoFilter (float cutoff, float res) noexcept
{
    lastEcoCutoff = cutoff;
    lastEcoRes = res;
    if (filterType == 1)
    {
        ecoLadder.setCoefficients (cutoff, res);
    }
    else
    {
        // The tangent is recomputed only when cutoff or resonance moved.
        const float c = std::min (cutoff, svfCutoffLimit);
        if (! (c == ecoSvf.cutoff && res == ecoSvf.resonance))
            ecoSvf.setCoefficients (c, res);
    }
}

// The copies of a unison oscillator, added to the sub-block's left and right sums in copy order.
void SynthVoice::renderEcoUnison (Bank::value_type& copies, int osc, const Unison::Layout& unison, int numSamples,
                                  float* sumL, float* sumR) noexcept
{
    const int n = unison.count;
    const auto& first = copies[0];
    const int w = (int) first.waveform;
    bool fresh = false;
    for (int k = 0; k < n; ++k)
        fresh = fresh || copies[(size_t) k].freshStart;
    // The host-rate copies carry no kink corrections and no balanced Triangle; a fresh start seeds
    // the Triangle on its first sample: those take the copy-by-copy route.
    const bool vector = VoiceSimd::hasEcoKernel (w) && ! fresh && ! first.kinkCorrection && ! first.balancedTriangle
                        && ! first.detunedSecondBlep;

    float shapes[maxSubBlock];
    for (int s = 0; s < numSamples; ++s)
        shapes[s] = clampf (ctl.shape[osc][s], 0.0f, 1.0f);

    if (! vector)
    {
        for (int k = 0; k < n; ++k)
        {
            auto& o = copies[(size_t) k];
            for (int s = 0; s < numSamples; ++s)
            {
                const float level = ctl.level[osc][s];
                if (level < levelFloor)
                    continue;
                o.shape = shapes[s];
                o.setFrequency (Unison::frequency (unison.x[k], ctl.detune[s], ctl.freq[osc][s]));
                const float y = o.renderHostSample() * level;
                sumL[s] += y * unison.left[k];
                sumR[s] += y * unison.right[k];
            }
        }
        return;
    }

    for (int k = 0; k < n; ++k)
    {
        const auto& o = copies[(size_t) k];
        ecoLanes.phase[k] = o.phase;
        ecoLanes.phase2[k] = o.phase2;
        ecoLanes.integrator[k] = o.integrator;
        ecoLanes.frequency[k] = o.frequency;
        ecoLanes.increment[k] = o.increment;
        ecoLanes.position[k] = unison.x[k];
    }

    VoiceSimd::EcoBlock block;
    block.waveform = w;
    block.copies = n;
    block.numSamples = numSamples;
    block.hostRate = (float) first.sampleRate;
    block.leak = first.leak;
    block.levelFloor = levelFloor;
    block.level = ctl.level[osc];
    block.shape = shapes;
    block.hz = ctl.freq[osc];
    block.detune = ctl.detune;
    block.out = ecoWaves;
    VoiceSimd::renderEco (ecoLanes, block);

    int lastActive = -1;
    for (int s = 0; s < numSamples; ++s)
    {
        const float level = ctl.level[osc][s];
        if (level < levelFloor)
            continue;
        lastActive = s;
        const float* row = ecoWaves + s * VoiceSimd::Lanes::width;
        float l = sumL[s], r = sumR[s];
        for (int k = 0; k < n; ++k)
        {
            const float y = row[k] * level;
            l += y * unison.left[k];
            r += y * unison.right[k];
        }
        sumL[s] = l;
        sumR[s] = r;
    }

    for (int k = 0; k < n; ++k)
    {
        auto& o = copies[(size_t) k];
        o.phase = ecoLanes.phase[k];
        o.phase2 = ecoLanes.phase2[k];
        o.integrator = ecoLanes.integrator[k];
        o.frequency = ecoLanes.frequency[k];
        o.increment = ecoLanes.increment[k];
        if (lastActive >= 0)
            o.shape = shapes[lastActive];
    }
}

void SynthVoice::renderEcoPath (Bank& bank, WavetableOscillator& sub, int numSamples, int numChannels,
                                float* left, float* right) noexcept
{
    const int n = unisonVoices;
    Unison::Layout unison;
    unison.set (n, unisonSpread, 1.0f);
    const float unisonNorm = 1.0f / (2.0f * (float) n);
    const bool stereo = numChannels >= 2;
    const bool ladder = filterType == 1;
    const float driveGain = std::max (filterDrive, 1.0f);

    // Oscillator by oscillator over the sub-block: every sample still sums its terms in the order
    // oscillator, then copy.
    float uniL[maxSubBlock] {}, uniR[maxSubBlock] {}, mono[maxSubBlock] {};
    for (int j = 0; j < numOscs; ++j)
    {
        auto& copies = bank[(size_t) j];
        if (oscUnison[(size_t) j])
        {
            renderEcoUnison (copies, j, unison, numSamples, uniL, uniR);
            continue;
        }
        auto& o = copies[0];
        for (int s = 0; s < numSamples; ++s)
        {
            const float level = ctl.level[j][s];
            if (level < levelFloor)
                continue;
            o.shape = clampf (ctl.shape[j][s], 0.0f, 1.0f);
            o.setFrequency (ctl.freq[j][s]);
            const float y = o.renderHostSample();
            mono[s] += y * level * 0.70710677f;
        }
    }

    // Sub and noise; a silent sub (never a Triangle) only moves its phases on.
    float mixL[maxSubBlock], mixR[maxSubBlock];
    const bool subSilent = subLevel == 0.0f && sub.waveform != WavetableOscillator::Triangle && ! sub.freshStart;
    for (int s = 0; s < numSamples; ++s)
    {
        sub.setFrequency (ctl.subFreq[s]);
        float ySub = 0.0f;
        if (subSilent)
            sub.advanceHostRate();
        else
            ySub = sub.renderHostSample();
        const float sn = ySub * subLevel + ctl.noise[s] * noiseLevel;
        mixL[s] = uniL[s] * unisonNorm + 0.5f * mono[s] + sn;
        mixR[s] = uniR[s] * unisonNorm + 0.5f * mono[s] + sn;
    }

    VoiceSimd::drive (mixL, numSamples, driveGain);
    if (stereo)
        VoiceSimd::drive (mixR, numSamples, driveGain);

    for (int s = 0; s < numSamples; ++s)
    {
        setEcoFilter (clampf (ctl.cutoff[s], 20.0f, 20000.0f), clampf (ctl.res[s], 0.1f, 1.2f));
        const float outL = ladder ? ecoLadder.process (0, mixL[s], filterMode) : ecoSvf.process (0, mixL[s]);
        const float outR = ! stereo ? outL : (ladder ? ecoLadder.process (1, mixR[s], filterMode) : ecoSvf.process (1, mixR[s]));
        left[s] = outL * ctl.amp[s];
        right[s] = outR * ctl.amp[s];
    }
}
