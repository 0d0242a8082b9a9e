/*
 * Builds the processor and compares what it publishes with the hand-written kTable, matching host
 * index i to row i, so order is checked along with content. checkMapping then probes how
 * normalised and plain values convert, with expectations chosen by the row's kind. The engine
 * reads through a second index, Layout::AP, so the tests also tie that order to the host's by id.
 * The remaining tests set, type or store particular values and check the clamping, snapping, texts
 * and non-finite fallbacks. Tests that move parameters construct their own processor, so no
 * changed value carries over to another test.
 */
#include "processor/PluginProcessor.h"

#include "common/ParameterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

// Checks the published layout row by row against the hand-written parameter table.
namespace
{
using namespace fixture;
} // namespace

namespace
{
using Layout = ParameterLayout;

// Only the bar separates entries, so "A|B C" gives "A" and "B C", and names may hold spaces or
// slashes.
juce::StringArray split (const char* list) { return juce::StringArray::fromTokens (list, "|", ""); }

// JUCE reports defaults normalised to 0..1, while the table lists them in plain units.
float plainDefault (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); }

// Sets a plain value as a host or a load would (snap, normalise, set) and reads back what the
// engine then sees through the parameter tree.
float setPlain (CorvelleAudioProcessor& proc, const char* id, float plain)
{
    // getParameter returns null for an unknown id and the next line dereferences it, so callers
    // must pass an id that exists.
    auto* p = proc.apvts.getParameter (id);
    // convertTo0to1 first snaps to a legal value, which also clamps: 9.0 sent to amp_attack comes
    // back as 5.0.
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
    // The raw value is an atomic float in plain units, not the normalised value just set.
    return proc.apvts.getRawParameterValue (id)->load();
}

bool onGrid (float v, float min) { const float k = (v - min) / 0.01f; return std::abs (k - std::round (k)) < 0.05f; }

// The float kinds share one parameter class, so the caller's casts can't tell them apart; the
// differences in interval, curve and end behaviour show up only here.
void checkMapping (const juce::RangedAudioParameter& p, const Row& r)
{
    const auto& range = p.getNormalisableRange();
    const float span = r.max - r.min;
    switch (r.kind)
    {
        case K::Linear:
        {
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
            const float mid = p.convertFrom0to1 (0.5f);
            // Snapping can move the midpoint by up to half a step, 0.005; the extra 0.0001 absorbs
            // float error.
            EXPECT_NEAR (mid, r.min + 0.5f * span, 0.0051f);
            EXPECT_TRUE (onGrid (mid, r.min)) << mid;
            // A third point that normally falls between steps: with min 0 and span 1, 0.3337 is
            // 33.37 steps and has to come back as 0.33.
            const float offGrid = p.convertFrom0to1 (p.convertTo0to1 (r.min + 0.3337f * span));
            EXPECT_TRUE (onGrid (offGrid, r.min)) << offGrid;
            break;
        }
        case K::Skewed:
        {
            EXPECT_FLOAT_EQ (range.interval, 0.01f);
            EXPECT_FLOAT_EQ (range.skew, r.skew);
            const float mid = p.convertFrom0to1 (0.5f);
            // JUCE raises the normalised value to 1 / skew. For 20 to 20000 with skew 0.3, 0.5
            // becomes about 0.099 and the plain value about 2002, so low values get most of the
            // travel.
            EXPECT_NEAR (mid, r.min + span * std::pow (0.5f, 1.0f / r.skew), 0.011f);
            EXPECT_TRUE (onGrid (mid, r.min)) << mid;
            break;
        }
        case K::Fine:
        {
            // A zero interval turns off JUCE's own step rounding, so values between grid points
            // can survive a round trip.
            EXPECT_EQ (range.interval, 0.0f);
            const float v = r.min + 0.3337f * span;   // far from the 0.01 grid: kept as it is
            EXPECT_NEAR (p.convertFrom0to1 (p.convertTo0to1 (v)), v, 1.0e-6f * span);
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), r.min + 0.5f * span, 1.0e-6f * span);
            break;
        }
        case K::Exact:
        {
            EXPECT_EQ (range.interval, 0.0f);
            // The ends are compared without tolerance: the power curve must return min and max
            // themselves, not a neighbouring float.
            EXPECT_EQ (p.convertFrom0to1 (0.0f), r.min);
            EXPECT_EQ (p.convertFrom0to1 (1.0f), r.max);
            // A value within a ten-millionth of the span below max must count as max, giving
            // exactly 1.
            EXPECT_EQ (p.convertTo0to1 (r.max - 1.0e-7f * span), 1.0f);
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), r.min + span * std::pow (0.5f, 1.0f / r.skew), 1.0e-5f * span);
            break;
        }
        // The four points lie on 2^(2p - 1): 0 gives 0.5, 0.5 gives 1, 0.75 gives the square root
        // of 2 and 1 gives 2. Halving and doubling are therefore equally far from the unchanged
        // middle.
        case K::Factor:
            EXPECT_EQ (p.convertTo0to1 (1.0f), 0.5f);
            EXPECT_EQ (p.convertFrom0to1 (0.0f), 0.5f);
            EXPECT_EQ (p.convertFrom0to1 (1.0f), 2.0f);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (0.75f), std::sqrt (2.0f));
            break;
        case K::Resonance:
            // A plain value only 0.0000005 above 0.1 must normalise to exactly 0, so rounding
            // noise does not lift it off the bottom.
            EXPECT_EQ (p.convertTo0to1 (0.1000005f), 0.0f);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (0.5f), 0.65f);
            break;
        case K::Int:
            // Both ends count as steps: a range of 0 to 4 has 5.
            EXPECT_EQ (p.getNumSteps(), (int) (r.max - r.min) + 1);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (juce::String ((int) r.min))), r.min);
            break;
        case K::Bool:
            EXPECT_EQ (p.getNumSteps(), 2);
            // Words are read whatever their case, and a number other than 0 or 1, here 2, also
            // switches on.
            EXPECT_EQ (p.getValueForText ("yes"), 1.0f);
            EXPECT_EQ (p.getValueForText ("FALSE"), 0.0f);
            EXPECT_EQ (p.getValueForText ("2"), 1.0f);
            EXPECT_EQ (p.getText (0.0f, 0), "Off");
            break;
        // Nothing to map here: the calling test compares the choice list, default index and last
        // text itself.
        case K::Choice:
            break;
    }
}
} // namespace

TEST (ParameterTable, EveryRowIsPublishedAsListed)
{
    CorvelleAudioProcessor proc;
    const auto& params = proc.getParameters();
    // Both sizes are asserted before the loop, since it indexes the two lists up to 130.
    ASSERT_EQ (params.size(), 131);
    ASSERT_EQ ((int) std::size (kTable), 131);

    for (int i = 0; i < 131; ++i)
    {
        const auto& r = kTable[i];
        SCOPED_TRACE (juce::String (i) + " " + r.id);

        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        ASSERT_NE (withId, nullptr);

        EXPECT_EQ (withId->paramID, r.id);
        EXPECT_EQ (p->getName (100), r.name);
        EXPECT_EQ (withId->getVersionHint(), r.version);
        EXPECT_EQ (p->getLabel(), r.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());

        const bool isChoice = dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        const bool isBool = dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
        const bool isInt = dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;
        const bool isFloat = dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        EXPECT_EQ (isChoice, r.kind == K::Choice);
        EXPECT_EQ (isBool, r.kind == K::Bool);
        EXPECT_EQ (isInt, r.kind == K::Int);
        // Every row that is not a choice, bool or int must be a float parameter, whichever float
        // mapping it uses.
        EXPECT_EQ (isFloat, ! (isChoice || isBool || isInt));

        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (p))
        {
            EXPECT_EQ (c->choices, split (r.choices));
            // The table stores a choice's default as a float holding its index.
            EXPECT_EQ (c->getIndex(), (int) r.def);
            // A length of 0 asks for the text uncut; normalised 1 selects the last choice.
            EXPECT_EQ (p->getText (1.0f, 0), split (r.choices).strings.getLast());
        }
        else
        {
            EXPECT_EQ (p->getNormalisableRange().start, r.min);
            EXPECT_EQ (p->getNormalisableRange().end, r.max);
            EXPECT_FLOAT_EQ (plainDefault (*p), r.def);
            EXPECT_EQ (p->getText (1.0f, 0), r.maxText);
        }

        // The engine reads the same default through the processor's own index.
        const auto& names = Layout::names();
        const auto ap = (int) (std::find_if (names.begin(), names.end(),
                                             [&] (const char* n) { return juce::String (n) == r.id; })
                               - names.begin());
        // An id missing from names makes find_if return end, which gives an index past the last
        // entry; stopping here keeps it from reaching paramValue.
        ASSERT_LT (ap, 131);
        EXPECT_FLOAT_EQ (proc.paramValue ((Layout::AP) ap), plainDefault (*p));

        // Value texts both ways: the default's text reads back as the default.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 0), r.defaultText);
        // The tolerance is in normalised units, because the displayed text may have fewer digits
        // than the default.
        EXPECT_NEAR (p->getValueForText (r.defaultText), p->getDefaultValue(), 1.0e-3f);

        // Typed text can never make a parameter non-finite.
        for (auto* typed : { "nan", "-NaN", "inf", "-inf", "" })
        {
            const float norm = p->getValueForText (typed);
            // Comparisons with NaN are false, so this one range check rejects NaN as well as
            // infinities.
            EXPECT_TRUE (norm >= 0.0f && norm <= 1.0f) << typed << " -> " << norm;
        }

        checkMapping (*p, r);
    }
}

TEST (ParameterTable, ApOrderCoversTheSameIdsAsHostOrder)
{
    CorvelleAudioProcessor proc;
    const auto& names = Layout::names();

    std::set<juce::String> apIds, hostIds;
    for (auto* n : names)
        apIds.insert (n);
    for (auto* p : proc.getParameters())
        hostIds.insert (dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID);

    // A set drops duplicates, so a size of 131 also proves that no id is listed twice.
    EXPECT_EQ (apIds.size(), 131u);
    EXPECT_EQ (apIds, hostIds);

    // The two orders differ: index 1 is osc2_wave for the host and osc1_tune for the engine.
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (proc.getParameters()[1])->paramID, "osc2_wave");
    EXPECT_STREQ (names[Layout::osc1_tune], "osc1_tune");
    EXPECT_EQ (Layout::osc1_tune, 1);
    EXPECT_STREQ (names[0], "osc1_wave");
    EXPECT_STREQ (names[130], "chord_type");
    EXPECT_STREQ (names[Layout::seq_step_1], "seq_step_1");
    EXPECT_STREQ (names[Layout::hpf_cutoff], "hpf_cutoff");

    // Every enumerator reads its own parameter: move each one and look for it at its index.
    for (int i = 0; i < Layout::numParams; ++i)
    {
        auto* p = proc.apvts.getParameter (names[(size_t) i]);
        ASSERT_NE (p, nullptr) << names[(size_t) i];
        // Picks the end farther from the default, so the value really moves: a default of 0.3 goes
        // to 1, one of 0.5 goes to 0. Reading an untouched default would not pass for the move.
        const float target = p->getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        p->setValueNotifyingHost (target);
        EXPECT_FLOAT_EQ (proc.paramValue ((Layout::AP) i), p->convertFrom0to1 (target)) << names[(size_t) i];
    }
}

TEST (ParameterTable, ParamValueFallsBackToTheDefaultForNonFiniteValues)
{
    CorvelleAudioProcessor proc;

    auto* attack = proc.apvts.getRawParameterValue ("amp_attack");
    // Storing into the atomic bypasses the parameter's snapping and clamping, so the NaN and
    // infinity below reach paramValue unchanged. The finite 0.5 first shows that this store is
    // what it reads.
    attack->store (0.5f);
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::amp_attack), 0.5f);
    attack->store (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::amp_attack), 0.011f);
    attack->store (std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::amp_attack), 0.011f);

    // A host that sends a non-finite normalised value: the tree may hold it, the engine never sees it.
    auto* cutoff = proc.apvts.getParameter ("filter_cutoff");
    cutoff->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (proc.paramValue (Layout::filter_cutoff), 2000.0f);
    auto* shape = proc.apvts.getParameter ("lfo2_shape");
    shape->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    // Requires only a finite result, not a particular shape.
    EXPECT_TRUE (std::isfinite (proc.paramValue (Layout::lfo2_shape)));
}

TEST (ParameterRanges, FineRangeKeepsFineValuesAndSnapsNearGridOnes)
{
    CorvelleAudioProcessor proc;
    const float def = plainDefault (*proc.apvts.getParameter ("amp_attack"));
    EXPECT_FLOAT_EQ (def, 0.011f);
    EXPECT_FLOAT_EQ (plainDefault (*proc.apvts.getParameter ("fenv_attack")), 0.001f);

    EXPECT_FLOAT_EQ (setPlain (proc, "amp_attack", 0.0123f), 0.0123f);
    // This input differs from the default by about 0.00000001, and exact equality shows it is
    // pulled onto the grid point. The 0.0123 above, 1.13 steps from min, is left alone.
    EXPECT_EQ (setPlain (proc, "amp_attack", 0.01100001f), def);
    EXPECT_EQ (setPlain (proc, "amp_attack", 0.0005f), 0.001f);
    EXPECT_EQ (setPlain (proc, "amp_attack", 9.0f), 5.0f);

    // The default is a grid point exactly, so a host round trip does not move it.
    auto* p = proc.apvts.getParameter ("amp_decay");
    const float decay = plainDefault (*p);
    EXPECT_EQ (p->convertFrom0to1 (p->convertTo0to1 (decay)), decay);

    // fineParam moves its default onto the 0.01 grid counted from min.
    EXPECT_FLOAT_EQ (plainDefault (*Layout::fineParam ("t_fine", "T", 0.001f, 5.0f, 0.005f)), 0.001f);
    // 0.01 lies 0.9 of a step above min and rounds up to 0.011, whereas the 0.005 above lies only
    // 0.4 of a step up and falls back to 0.001.
    EXPECT_FLOAT_EQ (plainDefault (*Layout::fineParam ("t_fine", "T", 0.001f, 5.0f, 0.01f)), 0.011f);
    EXPECT_FLOAT_EQ (plainDefault (*Layout::fineParam ("t_fine", "T", -1.0f, 1.0f, 0.25f)), 0.25f);
}

TEST (ParameterRanges, ExactFactorResonanceAndCutoffMappings)
{
    CorvelleAudioProcessor proc;
    auto norm = [&] (const char* id, float v) { return proc.apvts.getParameter (id)->convertTo0to1 (v); };
    auto plain = [&] (const char* id, float p) { return proc.apvts.getParameter (id)->convertFrom0to1 (p); };

    EXPECT_EQ (plain ("hpf_cutoff", 1.0f), 5000.0f);
    EXPECT_EQ (plain ("hpf_cutoff", 0.0f), 20.0f);
    EXPECT_NEAR (plain ("hpf_cutoff", 0.5f), 20.0f + 4980.0f * std::pow (0.5f, 1.0f / 0.3f), 0.01f);
    EXPECT_EQ (norm ("glide_time", 4.999999f), 1.0f);
    // The inverse of the power curve: 1 is a fifth of the way to 5, and 0.2 to the power 0.35 is
    // about 0.57.
    EXPECT_NEAR (norm ("glide_time", 1.0f), std::pow (0.2f, 0.35f), 1.0e-6f);

    EXPECT_EQ (norm ("fx_delay_fine_l", 1.0f), 0.5f);
    EXPECT_EQ (norm ("fx_delay_fine_l", 0.5f), 0.0f);
    EXPECT_EQ (norm ("fx_delay_fine_l", 2.0f), 1.0f);
    EXPECT_FLOAT_EQ (plain ("fx_delay_fine_l", 0.75f), std::sqrt (2.0f));

    EXPECT_EQ (norm ("filter_res", 0.1000005f), 0.0f);
    EXPECT_FLOAT_EQ (plain ("filter_res", 0.5f), 0.65f);

    // Cutoff: every set lands on the grid 20 + k * 0.01.
    const float mid = plain ("filter_cutoff", 0.5f);
    EXPECT_NEAR (mid, 20.0f + 19980.0f * std::pow (0.5f, 1.0f / 0.3f), 0.006f);
    // For example, 440.123 is 42012.3 steps above 20 and lands on 440.12; 19999.996 rounds up to
    // the maximum.
    for (float v : { 20.004f, 440.123f, 1234.5678f, 19999.996f })
        EXPECT_TRUE (onGrid (setPlain (proc, "filter_cutoff", v), 20.0f)) << v;
    EXPECT_EQ (setPlain (proc, "filter_cutoff", 5.0f), 20.0f);
    EXPECT_EQ (setPlain (proc, "filter_cutoff", 30000.0f), 20000.0f);
}

TEST (ParameterText, OwnConversionsReadAndWriteAsUsersType)
{
    CorvelleAudioProcessor proc;
    auto* fine = proc.apvts.getParameter ("fx_delay_fine_rpt");
    auto factorOf = [&] (const juce::String& text) { return fine->convertFrom0to1 (fine->getValueForText (text)); };
    auto textOf = [&] (float v) { return fine->getText (fine->convertTo0to1 (v), 0); };

    // CharPointer_UTF8 tells JUCE how to decode these bytes; a plain char pointer is expected to
    // hold ASCII.
    const juce::String times (juce::CharPointer_UTF8 ("\xc3\x97"));
    // A bare number is a percentage change, so 50 means 1 + 50 / 100 = 1.5, while a leading
    // multiplication mark makes the number the factor itself. A decimal comma, extra spaces and a
    // missing sign or percent mark are accepted.
    for (auto text : { juce::String ("+50 %"), juce::String ("50"), juce::String ("x1.5"), juce::String ("X 1.5"),
                       times + "1,5", juce::String ("  +50,0% ") })
        EXPECT_NEAR (factorOf (text), 1.5f, 1.0e-6f) << text;
    // -75 % would be a factor of 0.25, which is clamped to the lower end.
    EXPECT_EQ (factorOf ("-75 %"), 0.5f);
    EXPECT_EQ (factorOf ("x3"), 2.0f);
    EXPECT_EQ (factorOf ("x"), 0.5f);       // no number: a zero factor, clamped
    EXPECT_EQ (factorOf ("abc"), 1.0f);     // no number: 0 %
    EXPECT_EQ (textOf (1.5f), "+50.0 %");
    EXPECT_EQ (textOf (0.75f), "-25.0 %");
    EXPECT_EQ (textOf (1.0f), "0.0 %");
    EXPECT_EQ (ParameterNames::signedPercentText (0.99996f), "0.0 %");   // never "-0.0 %"
    // The sign follows the rounded figure: 0.04 % shows as an unsigned 0.0, while the 0.06 % below
    // rounds to +0.1.
    EXPECT_EQ (ParameterNames::signedPercentText (1.0004f), "0.0 %");
    EXPECT_EQ (ParameterNames::signedPercentText (1.0006f), "+0.1 %");

    auto* centre = proc.apvts.getParameter ("fx_delay_centre");
    EXPECT_FLOAT_EQ (centre->convertFrom0to1 (centre->getValueForText ("45,5 %")), 0.455f);
    EXPECT_EQ (centre->convertFrom0to1 (centre->getValueForText ("150")), 1.0f);
    EXPECT_EQ (centre->convertFrom0to1 (centre->getValueForText ("-5")), 0.0f);
    EXPECT_EQ (centre->getText (0.5f, 0), "50.0 %");

    auto* detune = proc.apvts.getParameter ("unison_detune");
    EXPECT_EQ (detune->convertFrom0to1 (detune->getValueForText ("0")), 0.0f);
    // Text and plain value use different scales: 34.3 fits a ratio of 1.02 in cents, since 1200 *
    // log2 (1.02) is about 34.28. The tolerance covers the rounded text.
    EXPECT_NEAR (detune->convertFrom0to1 (detune->getValueForText ("34.3")), 0.02f, 1.0e-4f);
    EXPECT_EQ (detune->getText (1.0f, 0), "133.2");
    EXPECT_EQ (detune->getText (1.0f, 2), "133.2");   // own conversions ignore the host's limit

    // The framework's plain texts are cut to the host's limit.
    auto* cutoff = proc.apvts.getParameter ("filter_cutoff");
    EXPECT_EQ (cutoff->getText (cutoff->getDefaultValue(), 4), "2000");
    EXPECT_EQ (cutoff->convertFrom0to1 (cutoff->getValueForText ("  440.5 Hz")), 440.5f);
}

// A choice parameter works by index, so reordering a list would change what an existing index
// selects. StringArray equality compares order as well as content, which catches that.
TEST (ParameterNames, SharedListsKeepTheirOwnOrder)
{
    using namespace ParameterNames;
    EXPECT_EQ (waveNames(), split (kWaves));
    EXPECT_EQ (lfoShapes(), split (kLfoShapes));
    EXPECT_EQ (lfoSyncNames(), split (kSync));
    EXPECT_EQ (lfoSyncNamesAuto(), split (kSyncAuto));
    EXPECT_EQ (modSourceNames(), split (kModSources));
    EXPECT_EQ (modDestNames(), split (kModDests));
}
