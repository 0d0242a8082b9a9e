// The voice against reference renders of an earlier build: a table of short scenarios (rates,
// qualities, filters, waves, unison changes, modulation, quality fades) rendered here and compared
// with the float files in tests/engine/data/voice-reference/. A restructuring must leave every
// render bit for bit as it was; a numerical change (approximations, summation order) must keep the
// difference's energy 120 dB under the reference's. (A difference of one unit in the last place in
// the drive's tanh, fed into a self-oscillating ladder, already reaches about -120 dB of the peak:
// the energy is the measure that tells rounding from a fault.)
//
// The files are real renders of the voice as it was when they were written. To write them afresh
// (only when a change of sound is intended), from a build of the code that should be the reference:
//     TW_WRITE_VOICE_REFERENCE=1 build/bin/tw_engine_tests --gtest_filter='VoiceReference*'
#include "VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Q = Corvelle::Quality;

struct Scenario
{
    std::string name;
    double rate;
    Q quality;
    std::function<void (VoiceSettings&)> setUp;
    // Runs before each host block with the block's start (changes mid-note).
    std::function<void (VoiceRig&, int)> onBlock;
    int blockSize = 100; // not a multiple of the 32-sample sub-block: changes land mid-sub-block
};

// Four oscillators, three unison copies, sub, noise, drive and vibrato: most stages at work.
void busyPatch (VoiceSettings& s)
{
    const int waves[4] = { 0, 1, 3, 2 }; // Saw, Pulse, Sine, Triangle
    for (int k = 0; k < 4; ++k)
    {
        s.wave[k] = waves[k];
        s.level[k] = k == 0 ? 0.8f : 0.5f;
        s.shape[k] = 0.35f + 0.1f * (float) k;
        s.fine[k] = 4.0f * (float) k;
    }
    s.unisonVoices = 3;
    s.unisonDetune = 0.03f;
    s.unisonSpread = 0.6f;
    s.subLevel = 0.3f;
    s.noiseLevel = 0.05f;
    s.cutoff = 2000.0f;
    s.res = 0.5f;
    s.drive = 1.8f;
    s.envAmount = 0.3f;
    s.lfoDepth[0] = 1.0f;
    s.slots[0] = { 1, 3, 0.02f }; // LFO 1 -> pitch
}

const char* qualityName (Q q) { return q == Q::ECO ? "eco" : q == Q::STANDARD ? "standard" : "studio"; }

std::string rateName (double rate) { return std::to_string ((int) std::lround (rate / 100.0)); }

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    const Q qualities[] = { Q::ECO, Q::STANDARD, Q::STUDIO };
    const auto none = [] (VoiceRig&, int) {};

    // Every rate in every quality.
    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        for (auto q : qualities)
            list.push_back ({ std::string ("busy_") + qualityName (q) + "_" + rateName (rate), rate, q, busyPatch, none });

    // Each filter type and mode.
    for (int type = 0; type < 2; ++type)
        for (int mode = 0; mode < 3; ++mode)
            for (auto q : qualities)
            {
                const double rate = (mode + (int) q) % 2 == 0 ? 48000.0 : 44100.0;
                list.push_back ({ std::string (type == 0 ? "svf" : "ladder") + std::to_string (mode) + "_" + qualityName (q) + "_"
                                          + rateName (rate),
                                      rate, q,
                                      [type, mode] (VoiceSettings& s)
                                      {
                                          busyPatch (s);
                                          s.filterType = type;
                                          s.filterMode = mode;
                                          s.res = 1.1f;
                                          s.cutoff = 1200.0f;
                                      },
                                      none });
            }

    // Each wave, with its shape moving (LFO 2 -> shape) so the shaped and kinked paths play.
    const std::pair<Q, double> waveCases[] = { { Q::ECO, 48000.0 }, { Q::STANDARD, 44100.0 }, { Q::STANDARD, 48000.0 }, { Q::STUDIO, 44100.0 } };
    for (int wave = 0; wave < 8; ++wave)
        for (auto [q, rate] : waveCases)
                list.push_back ({ "wave" + std::to_string (wave) + "_" + qualityName (q) + "_" + rateName (rate), rate, q,
                                  [wave] (VoiceSettings& s)
                                  {
                                      s.wave[0] = wave;
                                      s.shape[0] = 0.3f;
                                      s.lfoRate[1] = 9.0f;
                                      s.lfoDepth[1] = 1.0f;
                                      s.slots[1] = { 2, 6, 0.5f }; // LFO 2 -> osc 1 shape
                                      s.unisonVoices = 2;
                                      s.unisonDetune = 0.01f;
                                  },
                                  none });

    // Unison count and spread changed mid-note; spread switched on from centred.
    for (auto q : qualities)
        for (double rate : { 44100.0, 48000.0 })
            list.push_back ({ std::string ("unison_") + qualityName (q) + "_" + rateName (rate), rate, q,
                              [] (VoiceSettings& s)
                              {
                                  busyPatch (s);
                                  s.unisonVoices = 2;
                                  s.unisonSpread = 0.0f;
                                  s.unisonFree = true;
                              },
                              [rate] (VoiceRig& rig, int start)
                              {
                                  if (start >= (int) (0.02 * rate))
                                      rig.s.unisonSpread = 0.8f;
                                  if (start >= (int) (0.04 * rate))
                                      rig.s.unisonVoices = 7;
                                  if (start >= (int) (0.06 * rate))
                                      rig.s.unisonDetune = 0.07f;
                              } });

    // Modulation from every kind of source onto many destinations, with parameters moving mid-note.
    for (auto q : qualities)
        for (double rate : { 44100.0, 48000.0 })
            list.push_back ({ std::string ("modulation_") + qualityName (q) + "_" + rateName (rate), rate, q,
                              [] (VoiceSettings& s)
                              {
                                  busyPatch (s);
                                  s.filterType = 1;
                                  s.lfoRate[0] = 13.0f;
                                  s.lfoRate[1] = 7.0f;
                                  s.lfoDepth[1] = 1.0f;
                                  s.slots[0] = { 1, 1, 0.5f };  // LFO 1 -> cutoff
                                  s.slots[1] = { 3, 8, -0.4f }; // amp env -> osc 1 level
                                  s.slots[2] = { 4, 4, 0.8f };  // filter env -> detune
                                  s.slots[3] = { 2, 13, 0.7f }; // LFO 2 -> osc 4 shape
                                  s.envSemis = 24.0f;
                                  s.keytrack = 0.5f;
                                  s.glideTime = 0.02f;
                              },
                              [rate] (VoiceRig& rig, int start)
                              {
                                  if (start >= (int) (0.03 * rate))
                                  {
                                      rig.s.cutoff = 5000.0f;
                                      rig.s.drive = 3.0f;
                                      rig.s.level[2] = 0.0f;
                                      rig.s.subLevel = 0.0f;
                                  }
                              },
                              37 });

    // Every quality cross-fade, and one with a second request while the first still runs.
    for (auto from : qualities)
        for (auto to : qualities)
            for (double rate : { 44100.0, 48000.0 })
            {
                if (from == to)
                    continue;
                list.push_back ({ std::string ("fade_") + qualityName (from) + "_" + qualityName (to) + "_" + rateName (rate), rate, from,
                                  busyPatch,
                                  [rate, to] (VoiceRig& rig, int start)
                                  {
                                      if (start >= (int) (0.02 * rate))
                                          for (int i = 0; i < VoiceRig::numVoices; ++i)
                                              rig.voice (i).setQuality (to);
                                  } });
            }
    list.push_back ({ "fade_pending_48", 48000.0, Q::ECO, busyPatch, [] (VoiceRig& rig, int start)
                      {
                          const auto q = start >= 1400 ? Q::ECO : start >= 900 ? Q::STUDIO : start >= 600 ? Q::STANDARD : Q::ECO;
                          for (int i = 0; i < VoiceRig::numVoices; ++i)
                              rig.voice (i).setQuality (q);
                      } });
    return list;
}

// Two notes (one released early) rendered for 80 ms; stereo, interleaved.
std::vector<float> render (const Scenario& sc)
{
    VoiceRig rig (sc.rate, sc.quality);
    for (int i = 0; i < VoiceRig::numVoices; ++i)
        rig.voice (i).setDeterministic (true);
    sc.setUp (rig.s);

    juce::MidiBuffer midi;
    addNote (midi, 48, 0);
    addNote (midi, 67, rig.seconds (0.013), rig.seconds (0.05), 0.7f);
    const int n = rig.seconds (0.08);
    const auto out = rig.render (n, midi, sc.blockSize, 2, [&] (int start) { sc.onBlock (rig, start); });

    std::vector<float> interleaved ((size_t) (2 * n));
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[(size_t) (2 * i + c)] = out.getSample (c, i);
    return interleaved;
}

juce::File referenceFile (const std::string& name)
{
    return juce::File (TW_SOURCE_DIR).getChildFile ("tests/engine/data/voice-reference/" + name + ".f32");
}

bool writing() { return std::getenv ("TW_WRITE_VOICE_REFERENCE") != nullptr; }
} // namespace

TEST (VoiceReference, EveryScenarioMatchesItsReferenceRender)
{
    int identical = 0;
    const auto list = scenarios();
    for (const auto& sc : list)
    {
        const auto now = render (sc);
        const auto file = referenceFile (sc.name);
        if (writing())
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithData (now.data(), now.size() * sizeof (float))) << sc.name;
            continue;
        }

        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data)) << "missing reference " << sc.name;
        ASSERT_EQ (data.getSize(), now.size() * sizeof (float)) << sc.name;
        const auto* ref = static_cast<const float*> (data.getData());

        double peak = 0.0, worst = 0.0, energy = 0.0, errorEnergy = 0.0;
        for (size_t i = 0; i < now.size(); ++i)
        {
            const double e = (double) now[i] - (double) ref[i];
            peak = std::max (peak, (double) std::abs (ref[i]));
            worst = std::max (worst, std::abs (e));
            energy += (double) ref[i] * (double) ref[i];
            errorEnergy += e * e;
        }
        ASSERT_GT (peak, 1.0e-3) << sc.name << ": the reference is silent";
        const double errorDb = errorEnergy > 0.0 ? 10.0 * std::log10 (errorEnergy / energy) : -400.0;
        EXPECT_LE (errorDb, -120.0) << sc.name;
        if (std::getenv ("TW_VOICE_REFERENCE_VERBOSE") != nullptr)
            std::cout << sc.name << " energy " << errorDb << " dB, peak "
                      << (worst > 0.0 ? 20.0 * std::log10 (worst / peak) : -400.0) << " dB\n";
        identical += worst == 0.0 ? 1 : 0;
    }
    if (! writing())
        std::cout << identical << " of " << list.size() << " scenarios bit-identical to their reference\n";
}
