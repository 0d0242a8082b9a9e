// The 72 factory presets: their names and order, the form of each document, and that each one
// loads with the values it stores and survives a host's save and restore.
#include "OfflineHost.h"
#include "common/AudioMeasure.h"
#include "processor/PluginProcessor.h"

#include <CorvellePresetData.h>
#include <gtest/gtest.h>

#include <set>

namespace
{
const char* const kFileNames[] = {
    "01_Cinematic_Ocean_Pad", "02_Hyper_Saw_Lead", "03_Glass_Bell", "04_Sub_Bass", "05_Hollow_Pluck",
    "06_Folded_Reso_Sweep", "07_Sequenced_Cinema", "08_Init", "09_Deep_Sub_Bass", "10_Velvet_Saw_Bass",
    "11_Rubber_Acid_Bass", "12_Boom_Drop_Bass", "13_Silk_Glide_Lead", "14_Thick_PWM_Lead", "15_Fold_Bite_Lead",
    "16_Soft_Whistle_Lead", "17_Warm_Analog_Pad", "18_Vowel_Choir_Pad", "19_Crystal_Air_Pad", "20_Tidal_Motion_Pad",
    "21_Bright_Saw_Pluck", "22_Nylon_Pluck", "23_Water_Drip_Pluck", "24_Chamber_Pizz", "25_Velvet_Tremolo_Keys",
    "26_Chapel_Bell", "27_Driven_Drawbar_Organ", "28_Soft_Mallet_Keys", "29_Wide_Ensemble_Strings",
    "30_Bold_Brass_Section", "31_Bowed_Cello", "32_Velvet_Reed_Section", "33_Rolling_Octave_Arp",
    "34_Sliced_Gate_Seq", "35_Step_Melody_Seq", "36_Swing_Bounce_Arp", "37_White_Noise_Riser", "38_Abyss_Drone",
    "39_Data_Chatter_FX", "40_Distant_Wind_Atmos", "41_Grit_Drive_Bass", "42_Thump_Pluck_Bass",
    "43_Wobble_Sync_Bass", "44_Poly_Stack_Lead", "45_Synced_Wah_Lead", "46_Warm_Glass_Lead", "47_Dark_Cave_Pad",
    "48_Stepped_Filter_Pad", "49_Soft_Glow_Pad", "50_Glass_Harp_Pluck", "51_Lofi_Tape_Pluck",
    "52_Hollow_Wood_Pluck", "53_Funky_Clav", "54_Bright_Harpsichord", "55_Reedy_Tremolo_Keys",
    "56_Staccato_Strings", "57_Warm_Synth_Horn", "58_Tremolo_Strings", "59_Falling_Glass_Arp",
    "60_Squelch_Glide_Arp", "61_Fast_Pulse_Gate", "62_Downlifter_Sweep", "63_Laser_Zap_FX", "64_Thunder_Impact",
    "65_Minor_Seven_Stab", "66_Rave_Stab", "67_Warm_Pad_Chord", "68_Fifth_Power_Stab", "69_Tech_House_Kick",
    "70_Noise_Snare", "71_Closed_Hat", "72_Wood_Block_Perc",
};
constexpr int kCount = (int) (sizeof (kFileNames) / sizeof (kFileNames[0]));

// Every factory preset leaves these nine to their defaults.
const std::set<juce::String> kNeverStored = { "fx_delay_sync_r", "fx_delay_pingpong", "fx_delay_fine_l",
                                              "fx_delay_fine_r", "fx_delay_repeat", "fx_delay_fine_rpt",
                                              "fx_delay_centre", "fx_reverb_type", "fx_reverb_mod" };

std::set<juce::String> parameterIds (CorvelleAudioProcessor& p)
{
    std::set<juce::String> ids;
    for (auto* param : p.getParameters())
        ids.insert (dynamic_cast<juce::RangedAudioParameter&> (*param).getParameterID());
    return ids;
}

juce::String compiledText (int index)
{
    const auto resource = "_" + juce::String (kFileNames[index]) + "_preset";
    int size = 0;
    const char* data = CorvellePresets::getNamedResource (resource.toRawUTF8(), size);
    return data == nullptr ? juce::String() : juce::String::fromUTF8 (data, size);
}

int indexOf (const char* name)
{
    return CorvelleAudioProcessor::getFactoryPresetNames().indexOf (name);
}

double noteHz (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// Plays a factory preset with held notes in a processor of its own, random seeds fixed. With the
// transport on, the host plays from bar 1 at 120 BPM, as a sequencer would.
juce::AudioBuffer<float> play (int index, double seconds, Corvelle::Quality quality = Corvelle::Quality::ECO,
                               std::vector<int> notes = { 48, 55 }, bool transport = false)
{
    CorvelleAudioProcessor p;
    EXPECT_TRUE (p.loadFactoryPreset (index));
    p.qualityLevel.store (quality);
    p.renderStudioOffline.store (false);
    p.deterministic = true;
    for (auto* v : p.voiceList)
        if (v != nullptr)
            v->setDeterministic (true);

    OfflineHost::Settings s;
    s.offline = false;
    s.playHead = transport;
    s.blockPattern = { 512, 173, 480, 37 };
    OfflineHost host (p, s);
    host.prepare();
    std::vector<TimedMidi> events;
    for (int n : notes)
        events.push_back ({ 0, juce::MidiMessage::noteOn (1, n, (juce::uint8) 100) });
    return host.render (events, (juce::int64) std::llround (seconds * s.sampleRate));
}

std::vector<float> monoSum (const juce::AudioBuffer<float>& b)
{
    std::vector<float> m ((size_t) b.getNumSamples());
    for (int i = 0; i < b.getNumSamples(); ++i)
        m[(size_t) i] = 0.5f * (b.getSample (0, i) + b.getSample (b.getNumChannels() - 1, i));
    return m;
}

// Amplitude-weighted mean frequency of the long-term spectrum.
double centroidHz (const std::vector<float>& x, double sampleRate)
{
    constexpr int order = 13, size = 1 << order;
    std::vector<double> sum (size / 2 + 1, 0.0);
    for (size_t start = 0; start + size <= x.size(); start += size / 2)
    {
        const auto mags = measure::magnitudeSpectrum (x.data() + start, size, order);
        for (size_t k = 0; k < sum.size(); ++k)
            sum[k] += mags[k];
    }
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < sum.size(); ++k)
    {
        weighted += sum[k] * (double) k * sampleRate / size;
        total += sum[k];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// How much louder the 20 ms after a position are than the 20 ms before it (both channels).
double riseDb (const juce::AudioBuffer<float>& audio, int at)
{
    constexpr int w = 1024;
    double before = 1.0e-30, after = 1.0e-30;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        before += std::pow (measure::rms (audio.getReadPointer (ch, at - w), w), 2.0);
        after += std::pow (measure::rms (audio.getReadPointer (ch, at), w), 2.0);
    }
    return 10.0 * std::log10 (after / before);
}

// Plain values of every parameter, in host order.
std::vector<float> plainValues (CorvelleAudioProcessor& p)
{
    std::vector<float> out;
    for (auto* param : p.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*param);
        out.push_back (p.apvts.getRawParameterValue (ranged.getParameterID())->load());
    }
    return out;
}
} // namespace

TEST (FactoryPresets, SeventyTwoNamesInFileOrderWithInitEighth)
{
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    ASSERT_EQ (names.size(), kCount);
    ASSERT_EQ (kCount, 72);
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_EQ (names[i], CorvelleAudioProcessor::prettyPresetName (kFileNames[i])) << kFileNames[i];
        EXPECT_EQ (juce::String (CorvellePresets::originalFilenames[i]), juce::String (kFileNames[i]) + ".preset");
    }
    EXPECT_EQ (names[7], "Init");
    EXPECT_EQ (names[13], "Thick PWM Lead");
    EXPECT_EQ (names[71], "Wood Block Perc");
    EXPECT_EQ (CorvellePresets::namedResourceListSize, 72);
}

TEST (FactoryPresets, EveryDocumentHasTheFactoryForm)
{
    CorvelleAudioProcessor p;
    const auto ids = parameterIds (p);
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();

    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE (kFileNames[i]);
        const auto text = compiledText (i);
        ASSERT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

        juce::XmlDocument parser (text);
        const auto doc = parser.getDocumentElement();
        ASSERT_NE (doc, nullptr) << parser.getLastParseError();
        EXPECT_EQ (doc->getTagName(), "PARAMETERS");

        std::set<juce::String> stored;
        int params = 0;
        for (auto* e : doc->getChildIterator())
        {
            ASSERT_EQ (e->getTagName(), "PARAM");
            ++params;
            const auto id = e->getStringAttribute ("id");
            EXPECT_TRUE (ids.count (id) == 1) << "unknown id " << id;
            EXPECT_TRUE (stored.insert (id).second) << "repeated id " << id;
            EXPECT_EQ (kNeverStored.count (id), 0u) << id;
            const auto value = e->getStringAttribute ("value");
            EXPECT_TRUE (value.isNotEmpty() && value.containsOnly ("-.0123456789")) << id << "=" << value;
        }
        // One element per line, as the window's save writes them.
        EXPECT_GT (juce::StringArray::fromLines (text).size(), params);

        if (i < 8)
        {
            EXPECT_GE (params, 57);
            EXPECT_LE (params, 87);
            EXPECT_EQ (doc->getNumAttributes(), 0);
        }
        else
        {
            EXPECT_EQ (params, 122);
            EXPECT_EQ (stored.size() + kNeverStored.size(), ids.size());
            EXPECT_EQ (doc->getNumAttributes(), 1);
            EXPECT_EQ (doc->getStringAttribute ("presetName"), names[i]);
        }

        const auto* amount = doc->getChildByAttribute ("id", "filter_env_amount");
        ASSERT_NE (amount, nullptr);
        EXPECT_EQ (amount->getDoubleAttribute ("value", -1.0), 0.0);
        EXPECT_NE (doc->getChildByAttribute ("id", "filter_env_semis"), nullptr);
    }
}

// A value outside its parameter's range or off its grid would load as something else.
TEST (FactoryPresets, EveryPresetLoadsTheValuesItStores)
{
    CorvelleAudioProcessor p;
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE (kFileNames[i]);
        ASSERT_TRUE (p.loadFactoryPreset (i));
        EXPECT_EQ (p.getCurrentPresetName(), names[i]);
        EXPECT_FALSE (p.isSoundEdited());

        const auto doc = CorvelleAudioProcessor::getFactoryPresetXml (i);
        ASSERT_NE (doc, nullptr);
        for (auto* e : doc->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = e->getStringAttribute ("id");
            const double stored = e->getDoubleAttribute ("value");
            const double loaded = p.apvts.getRawParameterValue (id)->load();
            EXPECT_NEAR (loaded, stored, 1e-5 * std::max (1.0, std::abs (stored))) << id;
        }
    }
}

TEST (FactoryPresets, EveryPresetSurvivesTheHostStateUnchanged)
{
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE (kFileNames[i]);
        CorvelleAudioProcessor a;
        ASSERT_TRUE (a.loadFactoryPreset (i));
        juce::MemoryBlock saved;
        a.getStateInformation (saved);

        CorvelleAudioProcessor b;
        b.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (plainValues (b), plainValues (a));
        EXPECT_EQ (b.getCurrentPresetName(), a.getCurrentPresetName());
        EXPECT_FALSE (b.isSoundEdited());

        juce::MemoryBlock again;
        b.getStateInformation (again);
        EXPECT_EQ (again, saved);
    }
}

TEST (FactoryPresets, EveryPresetSoundsFiniteInEcoAndStandard)
{
    for (auto quality : { Corvelle::Quality::ECO, Corvelle::Quality::STANDARD })
        for (int i = 0; i < kCount; ++i)
        {
            SCOPED_TRACE (juce::String (kFileNames[i]) + (quality == Corvelle::Quality::ECO ? " ECO" : " STANDARD"));
            const auto audio = play (i, 0.3, quality);
            ASSERT_TRUE (measure::allFinite (audio));
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            {
                EXPECT_GT (measure::peak (audio.getReadPointer (ch), audio.getNumSamples()), 1.0e-4);
                EXPECT_LT (measure::peak (audio.getReadPointer (ch), audio.getNumSamples()), 1.0);
            }
        }
}

// Played on the same two keys, every bass is darker than every pad and every lead.
TEST (FactoryPresets, BassesAreDarkerThanPadsAndLeads)
{
    double brightestBass = 0.0, darkestOther = 1.0e9;
    juce::String bass, other;
    for (const auto& name : CorvelleAudioProcessor::getFactoryPresetNames())
    {
        const bool isBass = name.contains ("Bass"), isOther = name.contains ("Pad") || name.contains ("Lead");
        if (! isBass && ! isOther)
            continue;
        const double c = centroidHz (monoSum (play (indexOf (name.toRawUTF8()), 2.0)), 48000.0);
        if (isBass && c > brightestBass)
            brightestBass = c, bass = name;
        if (isOther && c < darkestOther)
            darkestOther = c, other = name;
    }
    EXPECT_LT (brightestBass * 1.2, darkestOther) << bass << " " << brightestBass << " Hz, " << other << " "
                                                    << darkestOther << " Hz";
}

// Arpeggios and gate sequences strike at their note value, from the first bar of a host at
// 120 BPM: the sound rises by 4 dB or more at every position where the pattern strikes, and by less
// than 3 dB at the positions between (half steps, and the steps a gate holds open or keeps shut).
TEST (FactoryPresets, ArpsAndGatesStrikeAtTheirNoteValue)
{
    struct Case
    {
        const char* name;
        int period;                // samples at 48 kHz and 120 BPM after which the pattern repeats
        std::vector<int> strikes;  // positions within the period where a note or an open step begins
        int grid;                  // every other multiple of this within the period must not strike
    };
    const Case cases[] = {
        { "Rolling Octave Arp", 6000, { 0 }, 3000 },       // 1/16
        { "Falling Glass Arp", 6000, { 0 }, 3000 },        // 1/16
        { "Squelch Glide Arp", 6000, { 0 }, 3000 },        // 1/16, gliding from note to note
        { "Swing Bounce Arp", 12000, { 0, 8000 }, 2000 },  // 1/16 swung: long, short; nothing at 6000
        { "Fast Pulse Gate", 6000, { 0 }, 1500 },          // 1/32 steps, open and shut
        { "Sliced Gate Seq", 96000, { 12000, 30000, 42000, 60000, 72000, 90000 }, 3000 },  // its 1/16 gate
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = play (indexOf (c.name), 3.0, Corvelle::Quality::ECO, { 48, 55 }, true);
        const int end = audio.getNumSamples() - 1024;

        int strikes = 0, struck = 0, others = 0, quiet = 0;
        double weakestStrike = 1.0e9, strongestOther = -1.0e9;
        for (int at = c.grid; at < end; at += c.grid)
        {
            const bool strikesHere = std::find (c.strikes.begin(), c.strikes.end(), at % c.period) != c.strikes.end();
            const double rise = riseDb (audio, at);
            if (strikesHere)
            {
                ++strikes;
                struck += rise >= 4.0 ? 1 : 0;
                weakestStrike = std::min (weakestStrike, rise);
            }
            else
            {
                ++others;
                quiet += rise < 3.0 ? 1 : 0;
                strongestOther = std::max (strongestOther, rise);
            }
        }
        EXPECT_EQ (struck, strikes) << "weakest strike " << weakestStrike << " dB";
        EXPECT_EQ (quiet, others) << "strongest rise elsewhere " << strongestOther << " dB";
    }
}

// The melody sequence plays its tune in eighth notes from one held key.
TEST (FactoryPresets, StepMelodyPlaysItsTuneInEighths)
{
    const int tune[] = { 0, 3, 7, 10, 7, 3, 5, -2, 0, 3, 7, 10, 5, 7, -5, 0 };
    constexpr int step = 12000, key = 48;  // 1/8 at 120 BPM and 48 kHz
    const auto x = monoSum (play (indexOf ("Step Melody Seq"), 16 * step / 48000.0, Corvelle::Quality::ECO,
                                  { key }, true));
    for (int k = 0; k < 16; ++k)
    {
        const double f = measure::peakFrequency (x.data() + k * step + 2000, step - 4000, 48000.0);
        EXPECT_NEAR (12.0 * std::log2 (f / noteHz (key)), tune[k], 0.3) << "step " << k + 1 << ": " << f << " Hz";
    }
}

// The chord presets play their chord from one key.
TEST (FactoryPresets, ChordPresetsPlayTheirChord)
{
    struct Case
    {
        const char* name;
        std::vector<int> in, out;  // intervals above the key that sound, and some that must not (away from
                                   // the chord's own notes, which unison and chorus widen)
        double from;               // seconds: where the analysed window starts
    };
    const Case cases[] = {
        { "Minor Seven Stab", { 0, 3, 7, 10 }, { 5 }, 0.0 },
        { "Rave Stab", { 0, 3, 7 }, { 5, 9 }, 0.0 },
        { "Warm Pad Chord", { 0, 4, 7, 11 }, { 2, 9 }, 1.0 },
        { "Fifth Power Stab", { 0, 7 }, { 3, 4 }, 0.0 },
    };
    constexpr int order = 15, key = 48;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto x = monoSum (play (indexOf (c.name), c.from + 0.75, Corvelle::Quality::ECO, { key }));
        const int offset = (int) (c.from * 48000.0);
        const auto spectrum = measure::magnitudeSpectrum (x.data() + offset, (int) x.size() - offset, order);
        double weakestIn = 1.0e9, strongestOut = -1.0e9;
        for (int i : c.in)
            weakestIn = std::min (weakestIn, measure::levelAt (spectrum, noteHz (key + i), 48000.0, order));
        for (int i : c.out)
            strongestOut = std::max (strongestOut, measure::levelAt (spectrum, noteHz (key + i), 48000.0, order));
        EXPECT_GT (weakestIn, strongestOut + 20.0) << weakestIn << " dB against " << strongestOut << " dB";
    }
}
