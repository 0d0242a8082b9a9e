#include "engine/SynthVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float levelFloor = 1.0e-5f;
constexpr float modFloor = 0.00001f;
constexpr double wholeStep = 0.999999999999;
constexpr float pi = 3.14159265358979f;

inline float clampf (float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

inline float noteToHz (double note) noexcept { return (float) (440.0 * std::pow (2.0, (note - 69.0) / 12.0)); }

} // namespace

//==============================================================================
void SynthVoice::OsPath::reset() noexcept
{
    decimator.reset();
    noiseUpsampler.reset();
    gridNoiseUpsampler.reset();
    foldStage.reset();
    matchedSvf.reset();

    for (auto& b : foldEq)
        b.s1[0] = b.s1[1] = b.s2[0] = b.s2[1] = 0.0f;
    foldEqActive = false;

    for (int c = 0; c < 2; ++c)
    {
        std::fill (foldGroup[(size_t) c].begin(), foldGroup[(size_t) c].end(), 0.0f);
        std::fill (blepGroup[(size_t) c].begin(), blepGroup[(size_t) c].end(), 0.0f);
        std::fill (smoothGroup[(size_t) c].begin(), smoothGroup[(size_t) c].end(), 0.0f);
        osLadder[(size_t) c] = LadderChannel {};
    }

    noiseRing.fill (0.0f);
    noiseWritten = 0;
    noiseRead = 0;
    noisePos = 1.0;
    rightMirrorsLeft = true;
}

void SynthVoice::OsPath::copyLeftStatesToRight() noexcept
{
    if (! rightMirrorsLeft)
        return;
    rightMirrorsLeft = false;

    auto copyStage = [] (Corvelle::HalfbandStage& st)
    {
        std::copy (std::begin (st.xMem[0]), std::end (st.xMem[0]), std::begin (st.xMem[1]));
        std::copy (std::begin (st.yMem[0]), std::end (st.yMem[0]), std::begin (st.yMem[1]));
    };
    for (auto& st : decimator.stages)
        copyStage (st);
    copyStage (foldStage);

    for (auto& b : foldEq)
    {
        b.s1[1] = b.s1[0];
        b.s2[1] = b.s2[0];
    }
    foldGroup[1] = foldGroup[0];
    blepGroup[1] = blepGroup[0];
    smoothGroup[1] = smoothGroup[0];
    osLadder[1] = osLadder[0];

    matchedSvf.s1[1] = matchedSvf.s1[0];
    matchedSvf.s2[1] = matchedSvf.s2[0];
    matchedSvf.historyPos[1] = matchedSvf.historyPos[0];
    for (int m = 0; m < 3; ++m)
        std::copy (std::begin (matchedSvf.history[0][m]), std::end (matchedSvf.history[0][m]),
                   std::begin (matchedSvf.history[1][m]));
}

//==============================================================================
SynthVoice::SynthVoice()
{
    ampEnv.attack = 0.01f;
    ampEnv.decay = 0.15f;
    ampEnv.sustain = 0.8f;
    ampEnv.release = 0.35f;
    ampEnv.recalculateRates();

    filterEnv.attack = 0.005f;
    filterEnv.decay = 0.2f;
    filterEnv.sustain = 0.0f;
    filterEnv.release = 0.25f;
    filterEnv.recalculateRates();

    liveSub.waveform = WavetableOscillator::Sine;
    liveSub.shape = 0.5f;

    for (int j = 0; j < numOscs; ++j)
        for (int k = 0; k < maxUnison; ++k)
        {
            liveBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
            fadeBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
            liveBank[(size_t) j][(size_t) k].shape = clampf (oscShape[(size_t) j], 0.0f, 1.0f);
        }
}

SynthVoice::~SynthVoice() = default;

float SynthVoice::noteHz (float note) const noexcept { return noteToHz ((double) note); }

//==============================================================================
// Parameter push helpers

void SynthVoice::setOscWave (int osc, int choice)
{
    if (osc < 0 || osc >= numOscs)
        return;

    const auto w = WavetableOscillator::waveformForChoice (choice);
    oscWave[(size_t) osc] = w;
    for (int k = 0; k < maxUnison; ++k)
    {
        liveBank[(size_t) osc][(size_t) k].waveform = w;
        fadeBank[(size_t) osc][(size_t) k].waveform = w;
    }
}

void SynthVoice::setOscShape (int osc, float shape) noexcept
{
    if (osc < 0 || osc >= numOscs)
        return;

    oscShape[(size_t) osc] = shape;
    oscShapeNow[(size_t) osc] = shape;
    for (int k = 0; k < maxUnison; ++k)
    {
        liveBank[(size_t) osc][(size_t) k].shape = shape;
        fadeBank[(size_t) osc][(size_t) k].shape = shape;
    }
}

void SynthVoice::setSubWave (int choice) noexcept
{
    const auto w = choice == 1 ? WavetableOscillator::Pulse : WavetableOscillator::Sine; // Pulse at 0.5 is a square
    liveSub.waveform = w;
    fadeSub.waveform = w;
    liveSub.shape = 0.5f;
    fadeSub.shape = 0.5f;
}

void SynthVoice::setFilterMode (int mode) noexcept
{
    filterMode = mode;
    ecoSvf.type = mode;
}

//==============================================================================
// Notes

void SynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    const int mode = startMode;
    startMode = 0;

    const auto note = (float) midiNoteNumber;
    targetNote = note;
    targetHz = noteHz (note);
    pitchWheel = currentPitchWheelPosition;

    const auto glideTo = [this] (float from)
    {
        glideFrom = from;
        currentNote = from;
        glideSamples = std::max (1, (int) std::lround ((double) glideTime * sampleRate));
        glidePos = 0;
        gliding = true;
        baseHz = noteHz (from);
    };

    const auto jump = [this, note]
    {
        currentNote = note;
        gliding = false;
        baseHz = targetHz;
    };

    if (mode == 2)
    {
        jump();
        velocity = newVelocity;
        retrigger();
        return;
    }

    if (mode != 0)
    {
        // Mono and legato restarts glide from wherever the pitch is now.
        if (currentNote >= 0.0f && glideTime > 0.0f && std::abs (currentNote - note) > 0.0001f)
            glideTo (currentNote);
        else
            jump();

        if (mode == 3)
            return;

        velocity = newVelocity;
        retrigger();
        return;
    }

    // Full start.
    stealFading = false;

    if (fading)
    {
        liveBank = fadeBank;
        liveSub = fadeSub;
        currentPath = fadeTarget;
        fading = false;
        fadePending = false;
    }
    if (pathOf (quality) != currentPath)
        switchPathNow (pathOf (quality));

    if (glideSource >= 0.0f && glideTime > 0.0f && std::abs (glideSource - note) > 0.0001f)
        glideTo (glideSource);
    else
        jump();

    velocity = newVelocity;

    resetBankForNote (liveBank, liveSub, midiNoteNumber);

    if (deterministic)
    {
        noiseRandom.setSeed (midiNoteNumber + 24301);
        // The host-rate noise that plays beside the grid noise during a quality cross-fade too.
        hostNoiseRandom.setSeed (midiNoteNumber + 55529);
    }

    resetEcoFilters();
    for (auto* path : { &standardPath, &studioPath })
    {
        // Once Fold or Glass has switched the fold equaliser on it stays on across notes.
        const bool foldEqWasActive = path->foldEqActive;
        path->reset();
        path->foldEqActive = foldEqWasActive;
    }
    controlsPrimed = false;
    ringsPrimed = false;
    zeroAmpCount = 0;
    gridNoiseCount = 0;
    gridNoiseClock = 0.0;

    retrigger();
}

void SynthVoice::resetBankForNote (Bank& bank, WavetableOscillator& sub, int note)
{
    if (unisonFree && unisonVoices >= 2)
    {
        if (deterministic)
            unisonRandom.setSeed (note + 1592653038);

        // Two draws per copy whatever the switches, so a switch does not move the other copies' phases.
        for (int j = 0; j < numOscs; ++j)
            for (int k = 0; k < maxUnison; ++k)
            {
                const float r1 = unisonRandom.nextFloat();
                const float r2 = unisonRandom.nextFloat();
                if (oscUnison[(size_t) j])
                    bank[(size_t) j][(size_t) k].startNote (r1, r2, true);
                else
                    bank[(size_t) j][(size_t) k].startNote (0.0f, 0.0f, false);
            }
    }
    else
    {
        for (auto& copies : bank)
            for (auto& o : copies)
                o.startNote (0.0f, 0.0f, false);
    }

    sub.startNote (0.0f, 0.0f, false);
}

void SynthVoice::retrigger() noexcept
{
    lfo1.restart();
    lfo2.restart();
    ampEnv.noteOn();
    filterEnv.noteOn();
    ampRef.valid = false;
    filterRef.valid = false;
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    if (stealFading)
    {
        if (allowTailOff)
            return;
        stealFading = false;
    }

    // The allocator's mono and legato restarts stop the voice first: that stop must not cut it.
    if (startMode != 0 && ! allowTailOff)
        return;

    ampEnv.noteOff();
    filterEnv.noteOff();

    if (allowTailOff)
        return;

    ampEnv.stop();
    filterEnv.stop();
    clearCurrentNote();
}

void SynthVoice::pitchWheelMoved (int newValue)
{
    pitchWheel = juce::jlimit (0, 16383, newValue);
}

void SynthVoice::controllerMoved (int controllerNumber, int newValue)
{
    if (controllerNumber == 1)
        modWheel = juce::jlimit (0, 127, newValue);
}

//==============================================================================
// Modulation

void SynthVoice::glideStep() noexcept
{
    if (! gliding)
        return;

    ++glidePos;
    if (glidePos < glideSamples)
    {
        const auto ratio = (float) ((double) glidePos / (double) glideSamples);
        currentNote = glideFrom + (targetNote - glideFrom) * ratio;
        baseHz = noteHz (currentNote);
    }
    else
    {
        currentNote = targetNote;
        baseHz = targetHz;
        gliding = false;
    }
}

float SynthVoice::nextEnv (Corvelle::Envelope& env, EnvRef& ref) noexcept
{
    const double r = envGridRatio;
    if (r <= 0.0)
        return env.step();

    if (! ref.valid)
    {
        ref.prev = env.step();
        ref.next = env.step();
        ref.acc = 0.0;
        ref.valid = true;
    }

    const float result = ref.prev + (ref.next - ref.prev) * (float) ref.acc;

    ref.acc += r;
    while (ref.acc >= wholeStep)
    {
        ref.prev = ref.next;
        ref.next = env.step();
        ref.acc -= 1.0;
    }
    if (ref.acc < 0.0)
        ref.acc = 0.0;

    return result;
}

SynthVoice::BlockControls SynthVoice::blockControls() const noexcept
{
    BlockControls bc;
    bc.bend = (float) (pitchWheel - 8192) / 8192.0f * 2.0f;
    bc.bendRatio = std::exp2 (bc.bend / 12.0f);
    bc.ampVel = 1.0f - ampVelocity * (1.0f - velocity);
    bc.fenvVel = 1.0f - fenvVelocity * (1.0f - velocity);
    bc.pitchTracking = filterEnvSemis != 0.0f || filterKeytrack > 0.0f;
    bc.semisVel = filterEnvSemis * bc.fenvVel;
    return bc;
}

void SynthVoice::controlPass (const BlockControls& bc, int numSamples, int seqStart) noexcept
{
    for (int s = 0; s < numSamples; ++s)
    {
        glideStep();

        const float l1 = lfo1.process();
        const float l2 = lfo2.process();
        const float a = nextEnv (ampEnv, ampRef);
        const float f = nextEnv (filterEnv, filterRef);
        const float q = modSequencer != nullptr ? modSequencer->valueAt (seqStart + s) : 0.0f;

        float cutoffMod = 0.0f, resMod = 0.0f, pitchMod = 0.0f, detuneMod = 0.0f, ampMod = 0.0f;
        float shapeMod[numOscs] = { 0, 0, 0, 0 };
        float levelMod[numOscs] = { 0, 0, 0, 0 };

        for (const auto& slot : modSlots)
        {
            if (slot.src == 0 || slot.dst == 0 || std::abs (slot.amount) < modFloor)
                continue;

            float source = 0.0f;
            switch (slot.src)
            {
                case 1:  source = l1; break;
                case 2:  source = l2; break;
                case 3:  source = a; break;
                case 4:  source = f; break;
                case 5:  source = velocity; break;
                case 6:  source = (float) modWheel / 127.0f; break;
                case 7: case 8: case 9: case 10: source = macros[(size_t) (slot.src - 7)]; break;
                case 11: source = q; break;
                default: source = 0.0f; break;
            }

            const float v = slot.amount * source;
            switch (slot.dst)
            {
                case 1:  cutoffMod += 6000.0f * v; break;
                case 2:  resMod += 0.6f * v; break;
                case 3:  pitchMod += 12.0f * v; break;
                case 4:  detuneMod += 0.04f * v; break;
                case 5:  ampMod += v; break;
                case 6:  shapeMod[0] += v; break;
                case 7:  shapeMod[1] += v; break;
                case 8:  levelMod[0] += v; break;
                case 9:  levelMod[1] += v; break;
                case 12: shapeMod[2] += v; break;
                case 13: shapeMod[3] += v; break;
                case 14: levelMod[2] += v; break;
                case 15: levelMod[3] += v; break;
                default: break; // Wavefold and Width are not voice destinations
            }
        }

        const float vib = ((float) modWheel / 127.0f) * l1 * 0.35f;

        for (int k = 0; k < numOscs; ++k)
        {
            if (std::abs (shapeMod[k]) > modFloor)
                oscShapeNow[(size_t) k] = clampf (oscShape[(size_t) k] + shapeMod[k], 0.0f, 1.0f);
            ctlShape[k][s] = oscShapeNow[(size_t) k];

            const float level = clampf (oscLevel[(size_t) k] + levelMod[k], 0.0f, 1.5f);
            ctlLevel[k][s] = level;
            if (level < modFloor)
            {
                ctlFreq[k][s] = 0.0f;
            }
            else
            {
                const float e = ((float) oscCoarse[(size_t) k] + 0.01f * oscFine[(size_t) k] + bc.bend + vib + pitchMod) / 12.0f;
                if (! (e == pitchExpIn[k]))
                {
                    pitchExpIn[k] = e;
                    pitchExpOut[k] = std::exp2 (e);
                }
                ctlFreq[k][s] = baseHz * pitchExpOut[k];
            }
        }

        ctlDetune[s] = unisonDetune + detuneMod;
        ctlSubFreq[s] = baseHz * 0.5f * bc.bendRatio;

        if (noiseOnGrid)
        {
            gridNoiseClock += envGridRatio;
            while ((double) gridNoiseCount < std::floor (gridNoiseClock) + 3.0)
            {
                gridNoise[gridNoiseCount % 256] = 2.0f * noiseRandom.nextFloat() - 1.0f;
                ++gridNoiseCount;
            }
            ctlNoise[s] = 2.0f * hostNoiseRandom.nextFloat() - 1.0f;
        }
        else
        {
            ctlNoise[s] = 2.0f * noiseRandom.nextFloat() - 1.0f;
        }

        float c = filterCutoff;
        if (bc.pitchTracking)
        {
            const float e = ((currentNote - 60.0f) * filterKeytrack + f * bc.semisVel) / 12.0f;
            if (! (e == trackExpIn))
            {
                trackExpIn = e;
                trackExpOut = std::exp2 (e);
            }
            c *= trackExpOut;
        }
        ctlCutoff[s] = clampf (c + filterEnvAmount * f * 8000.0f * bc.fenvVel + 1500.0f * l1 + cutoffMod, 20.0f, 20000.0f);
        ctlRes[s] = clampf (filterRes + resMod, 0.1f, 1.2f);
        ctlAmp[s] = clampf (1.0f + ampMod, 0.0f, 1.5f) * a * bc.ampVel * masterGain;
    }
}

//==============================================================================
// ECO render path

void SynthVoice::resetEcoFilters() noexcept
{
    ecoSvf.reset();
    for (auto& l : ecoLadder)
        l.reset();
}

void SynthVoice::renderEcoPath (Bank& bank, WavetableOscillator& sub, int numSamples, int numChannels,
                                float* left, float* right) noexcept
{
    const int n = unisonVoices;
    float panL[maxUnison], panR[maxUnison], spreadX[maxUnison];
    for (int k = 0; k < n; ++k)
    {
        spreadX[k] = WavetableOscillator::unisonPosition (k, n);
        WavetableOscillator::unisonPan (k, n, unisonSpread, panL[k], panR[k]);
    }
    const float unisonNorm = 1.0f / (2.0f * (float) n);
    const bool stereo = numChannels >= 2;
    const bool ladder = filterType == 1;
    auto& ladderL = ecoLadder[0];
    auto& ladderR = ecoLadder[1];

    for (int s = 0; s < numSamples; ++s)
    {
        float uniL = 0.0f, uniR = 0.0f, mono = 0.0f;

        for (int j = 0; j < numOscs; ++j)
        {
            const float level = ctlLevel[j][s];
            if (level < levelFloor)
                continue;

            const float shape = clampf (ctlShape[j][s], 0.0f, 1.0f);
            auto& copies = bank[(size_t) j];

            if (oscUnison[(size_t) j])
            {
                for (int k = 0; k < n; ++k)
                {
                    auto& o = copies[(size_t) k];
                    o.shape = shape;
                    o.setFrequency (WavetableOscillator::unisonFrequency (spreadX[k], ctlDetune[s], ctlFreq[j][s]));
                    const float y = o.renderHostSample() * level;
                    uniL += y * panL[k];
                    uniR += y * panR[k];
                }
            }
            else
            {
                auto& o = copies[0];
                o.shape = shape;
                o.setFrequency (ctlFreq[j][s]);
                const float y = o.renderHostSample();
                mono += y * level * 0.70710677f;
            }
        }

        float outL = uniL * unisonNorm + 0.5f * mono;
        float outR = uniR * unisonNorm + 0.5f * mono;

        sub.setFrequency (ctlSubFreq[s]);
        const float ySub = sub.renderHostSample();
        const float sn = ySub * subLevel + ctlNoise[s] * noiseLevel;

        const float satL = std::tanh (outL + sn);
        const float satR = std::tanh (outR + sn);

        const float c = clampf (ctlCutoff[s], 20.0f, 20000.0f);
        const float r = clampf (ctlRes[s], 0.1f, 1.2f);
        lastEcoCutoff = c;
        lastEcoRes = r;

        float g = 0.0f, k = 0.0f;
        if (ladder)
        {
            // Both channels share the rate, so one set of coefficients serves both records.
            const float cutoff = std::max (20.0f, c);
            const float fc = (float) juce::jlimit (0.0, 0.49, (double) cutoff / ladderL.rate);
            const float k4 = clampf (4.0f * r, 0.0f, 4.0f);
            g = fc * (1.8f - 0.8f * fc - fc * fc);
            k = k4 * (1.0f - 0.15f * fc * fc);
            for (auto* rec : { &ladderL, &ladderR })
            {
                rec->cutoff = cutoff;
                rec->k4 = k4;
                rec->g = g;
                rec->k = k;
            }
        }
        else
        {
            ecoSvf.setCoefficients (std::min (c, svfCutoffLimit), r);
        }

        driveGain = std::max (filterDrive, 1.0f);

        const auto runLadder = [this, g, k] (EcoLadder& l, float x)
        {
            l.y[0] = g * (x - std::tanh (k * l.z[3])) + (1.0f - g) * l.z[0];
            l.y[1] = g * l.y[0] + (1.0f - g) * l.z[1];
            l.y[2] = g * l.y[1] + (1.0f - g) * l.z[2];
            l.y[3] = g * l.y[2] + (1.0f - g) * l.z[3];
            for (int i = 0; i < 4; ++i)
                l.z[i] = l.y[i];
            return filterMode == 2 ? x - l.y[3] : (filterMode == 1 ? l.y[1] - l.y[3] : l.y[3]);
        };

        const float xL = std::tanh (driveGain * satL);
        outL = ladder ? runLadder (ladderL, xL) : ecoSvf.process (0, xL);

        if (stereo)
        {
            const float xR = std::tanh (driveGain * satR);
            outR = ladder ? runLadder (ladderR, xR) : ecoSvf.process (1, xR);
        }
        else
        {
            outR = outL;
        }

        left[s] = outL * ctlAmp[s];
        right[s] = outR * ctlAmp[s];
    }
}

void SynthVoice::renderPath (Path p, Bank& bank, WavetableOscillator& sub, int numSamples, int numChannels,
                             float* left, float* right) noexcept
{
    if (p == Path::ECO)
        renderEcoPath (bank, sub, numSamples, numChannels, left, right);
    else
        renderOsPath (osPathFor (p), bank, sub, numSamples, numChannels, left, right);
}

//==============================================================================
// Block driver

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    if (numSamples <= 0)
    {
        finishIfEnded();
        return;
    }

    const Path requested = pathOf (quality);
    if (fading)
    {
        fadePending = requested != fadeTarget;
        pendingPath = requested;
    }
    else if (requested != currentPath)
    {
        beginFade (requested);
    }

    if (fading || currentPath != Path::ECO || stealFading)
    {
        if (! renderSubBlocks (output, startSample, numSamples))
            return;
    }
    else
    {
        renderInlineEco (output, startSample, numSamples);
    }

    finishIfEnded();
}

void SynthVoice::renderInlineEco (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // Same controls and signal chain as the sub-block route, without fades and without the history
    // that only the oversampled path reads.
    const auto bc = blockControls();
    const int numChannels = output.getNumChannels();
    float* outL = output.getWritePointer (0);
    float* outR = numChannels >= 2 ? output.getWritePointer (1) : nullptr;

    for (int off = 0; off < numSamples; off += maxSubBlock)
    {
        const int n = std::min (maxSubBlock, numSamples - off);
        controlPass (bc, n, startSample + off);
        renderEcoPath (liveBank, liveSub, n, numChannels, liveOutL, liveOutR);

        for (int i = 0; i < n; ++i)
            outL[startSample + off + i] += liveOutL[i];
        if (outR != nullptr)
            for (int i = 0; i < n; ++i)
                outR[startSample + off + i] += liveOutR[i];
    }
}

bool SynthVoice::renderSubBlocks (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    const auto bc = blockControls();
    const int numChannels = output.getNumChannels();
    float* outL = output.getWritePointer (0);
    float* outR = numChannels >= 2 ? output.getWritePointer (1) : nullptr;

    for (int off = 0; off < numSamples; off += maxSubBlock)
    {
        const int n = std::min (maxSubBlock, numSamples - off);
        const int at = startSample + off;

        controlPass (bc, n, at);

        if (! controlsPrimed)
        {
            for (int k = 0; k < numOscs; ++k)
            {
                prevLevel[(size_t) k] = ctlLevel[k][0];
                prevShape[(size_t) k] = ctlShape[k][0];
            }
            controlsPrimed = true;
        }

        if (! ringsPrimed)
        {
            std::fill (std::begin (cutoffRing), std::end (cutoffRing), ctlCutoff[0]);
            std::fill (std::begin (resRing), std::end (resRing), ctlRes[0]);
            std::fill (std::begin (ampRing), std::end (ampRing), 0.0f);
            ringsPrimed = true;
        }

        if (stealFading)
            for (int i = 0; i < n; ++i)
                stealGain[i] = stealPos + i < stealLength
                                   ? 0.5f + 0.5f * std::cos (pi * (float) (stealPos + i + 1) / (float) (stealLength + 1))
                                   : 0.0f;

        renderPath (currentPath, liveBank, liveSub, n, numChannels, liveOutL, liveOutR);

        if (fading)
        {
            renderPath (fadeTarget, fadeBank, fadeSub, n, numChannels, fadeOutL, fadeOutR);

            if (sideBuffer != nullptr)
            {
                // The rack completes this cross-fade: the live path goes on unchanged, the side
                // buffer carries what the new path adds.
                const bool sideStereo = sideBuffer->getNumChannels() >= 2 && numChannels >= 2;
                float* sideL = sideBuffer->getWritePointer (0);
                float* sideR = sideStereo ? sideBuffer->getWritePointer (1) : nullptr;
                for (int i = 0; i < n; ++i)
                {
                    const float gain = stealFading ? stealGain[i] : 1.0f;
                    sideL[at + i] += (fadeOutL[i] - liveOutL[i]) * gain;
                    if (sideR != nullptr)
                        sideR[at + i] += (fadeOutR[i] - liveOutR[i]) * gain;
                }
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    const float x = fadePos + i < fadeLength
                                        ? 0.5f - 0.5f * std::cos (pi * (float) (fadePos + i + 1) / (float) (fadeLength + 1))
                                        : 1.0f;
                    liveOutL[i] = liveOutL[i] * (1.0f - x) + fadeOutL[i] * x;
                    liveOutR[i] = liveOutR[i] * (1.0f - x) + fadeOutR[i] * x;
                }
            }
            fadePos += n;
        }

        if (stealFading)
            for (int i = 0; i < n; ++i)
            {
                liveOutL[i] *= stealGain[i];
                liveOutR[i] *= stealGain[i];
            }

        for (int i = 0; i < n; ++i)
            outL[at + i] += liveOutL[i];
        if (outR != nullptr)
            for (int i = 0; i < n; ++i)
                outR[at + i] += liveOutR[i];

        for (int i = 0; i < n; ++i)
        {
            cutoffRing[ringPos] = ctlCutoff[i];
            resRing[ringPos] = ctlRes[i];
            ampRing[ringPos] = ctlAmp[i];
            ringPos = (ringPos + 1) % ringSize;
            zeroAmpCount = ctlAmp[i] == 0.0f ? zeroAmpCount + 1 : 0;
        }

        for (int k = 0; k < numOscs; ++k)
        {
            prevLevel[(size_t) k] = ctlLevel[k][n - 1];
            prevShape[(size_t) k] = ctlShape[k][n - 1];
        }

        if (fading && fadePos >= fadeLength)
            completeFade();

        if (stealFading)
        {
            stealPos = std::min (stealPos + n, stealLength);
            if (stealPos >= stealLength)
            {
                startMode = 0;
                stealFading = false;
                stopNote (0.0f, false);
                return false;
            }
        }
    }

    return true;
}

void SynthVoice::completeFade() noexcept
{
    liveBank = fadeBank;
    liveSub = fadeSub;
    currentPath = fadeTarget;
    fading = false;

    if (fadePending)
    {
        fadePending = false;
        if (pendingPath != currentPath && sideBuffer == nullptr)
            beginFade (pendingPath);
    }
}

void SynthVoice::finishIfEnded()
{
    if (! ampEnv.isIdle())
        return;

    // The oversampled paths still hold commonLatency samples of tail behind the envelope.
    if ((currentPath == Path::ECO && ! fading) || zeroAmpCount >= commonLatency)
    {
        stealFading = false;
        clearCurrentNote();
    }
}

//==============================================================================
// Paths and preparation

void SynthVoice::configureBank (Bank& bank, WavetableOscillator& sub, Path p)
{
    const bool oversampled = p != Path::ECO;
    const double osRate = oversampled ? osPathFor (p).osRate : 0.0;

    for (auto& copies : bank)
        for (auto& o : copies)
            o.configureForPath (oversampled, osRate, sampleRate);
    sub.configureForPath (oversampled, osRate, sampleRate);
}

void SynthVoice::applyPathSettings (Path p, bool restartGridNoise) noexcept
{
    const bool gridOn = p != Path::ECO && std::abs (sampleRate - 48000.0) > 0.5;

    if (gridOn)
    {
        const double ratio = 48000.0 / sampleRate;
        for (auto* l : { &lfo1, &lfo2 })
        {
            if (l->gridRatio <= 0.0)
                l->gridAcc = 0.0;
            l->gridRatio = ratio;
        }

        if (envGridRatio <= 0.0)
        {
            ampEnv.sampleRate = 48000.0;
            filterEnv.sampleRate = 48000.0;
            ampRef.valid = false;
            filterRef.valid = false;
        }
        envGridRatio = ratio;
    }
    else
    {
        lfo1.gridRatio = 0.0;
        lfo2.gridRatio = 0.0;
        if (envGridRatio > 0.0)
        {
            ampEnv.sampleRate = sampleRate;
            filterEnv.sampleRate = sampleRate;
            ampRef.valid = false;
            filterRef.valid = false;
        }
        envGridRatio = 0.0;
    }

    ampEnv.releaseFromLevel = p != Path::ECO;
    filterEnv.releaseFromLevel = p != Path::ECO;

    const bool noiseChanged = noiseOnGrid != gridOn;
    noiseOnGrid = gridOn;
    if (restartGridNoise && noiseChanged)
    {
        gridNoiseCount = 0;
        gridNoiseClock = 0.0;
        for (auto* path : { &standardPath, &studioPath })
        {
            path->noiseWritten = 0;
            path->noiseRead = 0;
            path->noisePos = 1.0;
            path->gridNoiseUpsampler.reset();
        }
    }
}

void SynthVoice::switchPathNow (Path p)
{
    fading = false;
    fadePending = false;
    currentPath = p;

    configureBank (liveBank, liveSub, p);
    applyPathSettings (p, false);

    standardPath.reset();
    studioPath.reset();

    ringsPrimed = false;
    zeroAmpCount = 0;
    controlsPrimed = false;
    gridNoiseCount = 0;
    gridNoiseClock = 0.0;
}

void SynthVoice::beginFade (Path p)
{
    fadeLength = std::max (1, (int) std::lround (0.03 * sampleRate));

    fadeBank = liveBank;
    fadeSub = liveSub;

    configureBank (fadeBank, fadeSub, p);
    applyPathSettings (p, true);

    if (p != Path::ECO)
    {
        auto& target = osPathFor (p);
        target.reset();
        target.noiseWritten = 0;
        target.noiseRead = (std::int64_t) std::floor (gridNoiseClock);
        target.noisePos = 1.0;

        if (currentPath != Path::ECO)
        {
            // STANDARD <-> STUDIO: the filter carries on from the live path's state.
            auto& live = osPathFor (currentPath);
            const bool centred = live.rightMirrorsLeft;
            live.copyLeftStatesToRight();
            auto& svf = target.matchedSvf;
            const auto& from = live.matchedSvf;
            for (int c = 0; c < 2; ++c)
            {
                svf.s1[c] = from.s1[c];
                svf.s2[c] = from.s2[c];
                svf.historyPos[c] = from.historyPos[c];
                for (int m = 0; m < 3; ++m)
                    std::copy (std::begin (from.history[c][m]), std::end (from.history[c][m]), std::begin (svf.history[c][m]));
            }
            std::copy (std::begin (from.taps), std::end (from.taps), std::begin (svf.taps));
            svf.firstUpdate = from.firstUpdate;

            for (size_t c = 0; c < 2; ++c)
            {
                for (int i = 0; i < 4; ++i)
                    target.osLadder[c].s[i] = live.osLadder[c].s[i];
                for (auto& v : target.osLadder[c].ring)
                    v = live.osLadder[c].s[3];
            }
            target.rightMirrorsLeft = centred;
        }
        else
        {
            ringsPrimed = false;
        }
    }
    else
    {
        resetEcoFilters();
    }

    fadeTarget = p;
    fadePos = 0;
    fading = true;
}

void SynthVoice::setQuality (Corvelle::Quality q)
{
    quality = q;
    const Path p = pathOf (q);

    if (isVoiceActive())
    {
        if (fading)
        {
            fadePending = p != fadeTarget;
            pendingPath = p;
        }
        else if (p != currentPath)
        {
            beginFade (p);
        }
    }
    else if (fading || p != currentPath)
    {
        switchPathNow (p);
    }
}

void SynthVoice::prepare (double newSampleRate)
{
    const double fs = newSampleRate;
    const double r1 = std::max (fs, 1.0);
    sampleRate = fs;

    for (auto& copies : liveBank)
        for (auto& o : copies)
            o.prepare (r1);
    liveSub.prepare (r1);

    // ECO filters.
    svfCutoffLimit = (float) (0.49 * r1);
    ecoSvf.prepare (r1);
    for (auto& l : ecoLadder)
    {
        l.rate = r1;
        l.reset();
    }
    if (filterMode >= 0 && filterMode <= 2)
        ecoSvf.type = filterMode;
    {
        const float c = clampf (lastEcoCutoff, 20.0f, 20000.0f);
        const float r = clampf (lastEcoRes, 0.1f, 1.2f);
        ecoSvf.setCoefficients (std::min (c, svfCutoffLimit), r);
        for (auto& l : ecoLadder)
        {
            l.cutoff = std::max (20.0f, c);
            const float fc = (float) juce::jlimit (0.0, 0.49, (double) l.cutoff / l.rate);
            l.k4 = clampf (4.0f * r, 0.0f, 4.0f);
            l.g = fc * (1.8f - 0.8f * fc - fc * fc);
            l.k = l.k4 * (1.0f - 0.15f * fc * fc);
        }
    }
    driveGain = std::max (driveGain, 1.0f);

    lfo1.prepare (r1);
    lfo2.prepare (r1);

    ampEnv.sampleRate = fs;
    filterEnv.sampleRate = fs;
    envGridRatio = 0.0;

    for (int j = 0; j < numOscs; ++j)
        for (int k = 0; k < maxUnison; ++k)
        {
            liveBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
            fadeBank[(size_t) j][(size_t) k].waveform = oscWave[(size_t) j];
        }

    // Oversampling factor of each quality: the smallest that reaches its target rate.
    const auto factorFor = [fs] (double target)
    {
        for (int f : { 1, 2, 4 })
            if ((double) f * fs >= target)
                return f;
        return 8;
    };
    osFactors = { 1, factorFor (176399.0), factorFor (352799.0) };

    svfTable = std::abs (fs - 48000.0) >= 0.5 ? Corvelle::RateMatch::svfTable (fs) : nullptr;

    for (int which = 0; which < 2; ++which)
    {
        const bool isStandard = which == 0;
        auto& path = isStandard ? standardPath : studioPath;
        const int F = osFactors[isStandard ? 1 : 2];

        path.osFactor = F;
        path.osRate = (double) F * fs;
        path.decimator.prepare (fs, F);
        path.noiseUpsampler.prepare (fs, F);

        // Ladder rate: the smallest power-of-two multiple that reaches the path's ladder target.
        int m = 1;
        if (F > 1)
        {
            const double target = isStandard ? 88199.0 : 176399.0;
            while ((double) m * fs < target && m < F)
                m *= 2;
        }
        path.ladderMultiple = m;
        int stages = 0;
        for (int f = F; f > m; f /= 2)
            ++stages;
        path.ladderStages = stages;
        path.ladderRate = (double) m * fs;
        path.ladderTable = Corvelle::RateMatch::ladderTable (path.ladderRate);

        // Triangle kernel one 48 kHz period wide on each side, at the oversampled rate.
        const double r = std::min (path.osRate / 48000.0, 8.0);
        int c = std::min ((int) std::ceil (r - 1e-9), 8) - 1;
        if (c < 0)
            c = 0;
        path.blepKernelCentre = c;
        path.blepKernelTaps = 2 * c + 1;
        path.blepKernel.fill (0.0f);
        const double M = std::round (r);
        if (std::abs (r - M) < 1e-9)
        {
            for (int j = -c; j <= c; ++j)
                path.blepKernel[(size_t) (c + j)] = (float) ((M - std::abs (j)) / (M * M));
        }
        else
        {
            double sum = 0.0;
            for (int i = -c; i <= c; ++i)
                sum += 1.0 - std::abs (i) / r;
            for (int j = -c; j <= c; ++j)
                path.blepKernel[(size_t) (c + j)] = (float) ((1.0 - std::abs (j) / r) / sum);
        }

        path.pathLatency = path.decimator.decimatorDelay + (double) (c + 1 - F) / (double) F;

        path.offReferenceRate = std::abs (fs - 48000.0) > 0.5;
        path.gridNoiseFactor = path.osRate > 192001.0 ? 8 : 4;
        path.gridNoiseUpsampler.prepare (48000.0, path.gridNoiseFactor);

        path.foldDoubleRate = isStandard && F <= 4;
        path.foldDelay = 0;
        path.foldStage.setCoefficients (nullptr, 0);
        if (path.foldDoubleRate)
        {
            // Fold and Glass run at twice the oversampled rate and come down through one more stage.
            const double R = 2.0 * path.osRate;
            double coefs[Corvelle::HalfbandDesign::maxCoefs] {};
            double transition = 0.0;
            const int nc = Corvelle::HalfbandDesign::designForRate (R, coefs, transition);
            path.foldStage.setCoefficients (coefs, nc);
            const double G = Corvelle::HalfbandDesign::groupDelay (coefs, nc, 1000.0 / R);
            path.foldDelay = juce::jlimit (0, 4, (int) std::lround (0.5 * G - 0.5));
            path.pathLatency += (double) path.foldDelay / (double) F;

            // Eighth-order Butterworth low-pass at 26 kHz in four sections.
            const double Qs[4] = { 0.5097956, 0.6013449, 0.8999762, 2.5629154 };
            const double K = std::tan (juce::MathConstants<double>::pi * 26000.0 / path.osRate);
            for (int i = 0; i < 4; ++i)
            {
                const double N = 1.0 + K / Qs[i] + K * K;
                auto& b = path.foldEq[(size_t) i];
                b.b0 = (float) (K * K / N);
                b.b1 = (float) (2.0 * K * K / N);
                b.b2 = (float) (K * K / N);
                b.a1 = (float) (2.0 * (K * K - 1.0) / N);
                b.a2 = (float) ((1.0 - K / Qs[i] + K * K) / N);
            }
        }
    }

    commonLatency = (int) std::ceil (std::max (standardPath.pathLatency, studioPath.pathLatency) - 1e-6);
    commonLatency = std::max (0, commonLatency);
    for (auto* path : { &standardPath, &studioPath })
    {
        path->padDelay = juce::jlimit (0, 16, (int) std::lround (((double) commonLatency - path->pathLatency) * path->osFactor));
        // Cutoff and resonance reach the ladder as early as the signal does: only the stages behind it delay.
        const double behindLadder = path->decimator.delayOfStages (path->ladderStages, path->decimator.numStages);
        path->ladderControlDelay = juce::jlimit (0, commonLatency, (int) std::lround ((double) commonLatency - behindLadder));
    }

    stealLength = std::max (1, (int) std::lround (0.005 * fs));
    stealFading = false;
    stealPos = 0;
    fading = false;
    fadePending = false;

    currentPath = pathOf (quality);
    configureBank (liveBank, liveSub, currentPath);
    applyPathSettings (currentPath, false);

    standardPath.reset();
    studioPath.reset();
    ringsPrimed = false;
    zeroAmpCount = 0;
    controlsPrimed = false;
    gridNoiseCount = 0;
    gridNoiseClock = 0.0;
}
