/*
 * Checks the way from a Diva preset's text to a patch, step by step and as a whole.
 * parseDivaSections cuts the text into a map of sections, keys and raw values; dv reads one entry
 * as a float or falls back to a default; resolveDivaSource follows the source codes of the MOD
 * section in that same map to a set of weights. importDiva is run on complete texts for
 * recognition, its error message and the parameters that must be present.
 */
#include "import/DivaImport.h"
#include "import/ImportFixtures.h"

#include <gtest/gtest.h>

using namespace PresetImport;

TEST (DivaReader, RecognitionAndTheNeutralStart)
{
    std::vector<Patch> out;
    juce::String error;
    EXPECT_FALSE (importDiva ("hello\nVol1=3\n", "X", "B", out, error));
    EXPECT_EQ (error, "not a Diva preset");
    EXPECT_TRUE (out.empty());

    // The refused text left its message in error; clearing it lets the later check show that none
    // of the three imports wrote one. Each of them appends a patch to out.
    error.clear();
    EXPECT_TRUE (importDiva ("#cm=VCF1\nCutoff=50\n", "Only VCF", "B", out, error));
    // The marker counts even after $$$$, where parseDivaSections stops taking values, so
    // recognition cannot rely on the parsed sections alone.
    EXPECT_TRUE (importDiva ("Vol1=3\n$$$$\n#AM=Diva\n", "Marker late", "B", out, error));
    EXPECT_TRUE (importDiva (importfixture::divaText(), "Minimal", "Bank", out, error));
    EXPECT_TRUE (error.isEmpty());
    ASSERT_EQ (out.size(), 3u);

    const auto& p = out.back();
    EXPECT_EQ (p.name, "Minimal");
    EXPECT_EQ (p.bank, "Bank");
    EXPECT_EQ (p.source, "Diva");
    // Only the ids are compared, not the values: the preset may change a neutral setting but must
    // not leave one out.
    Patch neutral;
    Builder b (neutral);
    initNeutral (b);
    for (const auto& [id, value] : neutral.params)
        ASSERT_TRUE (p.params.count (id) == 1) << id;
}

TEST (DivaReader, LinesSectionsAndValues)
{
    const auto s = parseDivaSections ("Early=1\n"
                                      "#cm=OSC\n"
                                      "Vol1=80 // loud\n"
                                      "Quoted=\"12\"\n"
                                      "Tail=7\"\n"
                                      "Lone=\"\n"
                                      "Empty=\n"
                                      "Word=abc\n"
                                      "Mixed=12abc\n"
                                      "Twice=1\n"
                                      "Twice=2\n"
                                      "twice=3\n"
                                      "#cm=  Spaced  \n"
                                      "K=5\n"
                                      "#cm=\n"
                                      "Nameless=4\n"
                                      "#FXA =9 \n"
                                      "#FXB\n"
                                      "#other=1\n"
                                      "/* Comment=1\n"
                                      "Inside=6\n"
                                      "$$$$\n"
                                      "After=1\n");
    // No line of the text holds -99, so getting it back means that the entry is missing or has no
    // usable value.
    const auto read = [&] (const char* section, const char* key) { return dv (s, section, key, -99.0f); };
    EXPECT_EQ (read ("_", "Early"), 1.0f);
    EXPECT_EQ (read ("OSC", "Early"), -99.0f);
    EXPECT_EQ (s.at ("OSC").at ("Vol1"), "80");
    EXPECT_EQ (read ("OSC", "Quoted"), 12.0f);
    // A closing quote without an opening one stays in the stored text.
    EXPECT_EQ (s.at ("OSC").at ("Tail"), "7\"");
    EXPECT_EQ (read ("OSC", "Lone"), -99.0f);
    EXPECT_EQ (read ("OSC", "Empty"), -99.0f);
    EXPECT_EQ (read ("OSC", "Word"), 0.0f);
    EXPECT_EQ (read ("OSC", "Mixed"), 12.0f);
    EXPECT_EQ (read ("OSC", "Twice"), 2.0f);
    EXPECT_EQ (read ("OSC", "twice"), 3.0f);
    EXPECT_EQ (read ("Spaced", "K"), 5.0f);
    EXPECT_EQ (read ("", "Nameless"), 4.0f);
    // Such a # line is filed under the section "#" without opening it, so Inside further down
    // still lands in the nameless section. The key keeps its trailing space while the value is
    // trimmed; FXB has no equals sign and is not stored.
    EXPECT_EQ (s.at ("#").at ("FXA "), "9");
    EXPECT_EQ (s.at ("#").count ("FXB"), 0u);
    EXPECT_EQ (read ("", "Inside"), 6.0f); // no block-comment state
    EXPECT_EQ (read ("", "After"), -99.0f);
    EXPECT_EQ (read ("osc", "Vol1"), -99.0f);
}

TEST (DivaReader, LineBreaksOfEveryKindGiveTheSameMap)
{
    // Whole maps are compared, so a carriage return left in a value or a stray entry from a blank
    // line would show.
    const auto lf = parseDivaSections ("#cm=OSC\nA=1\nB=2");
    EXPECT_EQ (parseDivaSections ("#cm=OSC\rA=1\rB=2"), lf);
    EXPECT_EQ (parseDivaSections ("#cm=OSC\r\nA=1\r\nB=2"), lf);
    EXPECT_EQ (dv (lf, "OSC", "B", 0.0f), 2.0f); // last line without a break
}

TEST (DivaReader, NumbersThatAreNotFiniteReadAsTheDefault)
{
    // The largest float is about 3.4028e38: 3.4e38 just fits, while 1e39 overflows to infinity and
    // gives the default. 1e-50 is too small for a float and becomes 0, which is finite and
    // therefore kept.
    const auto s = parseDivaSections ("#cm=X\na=nan\nb=inf\nc=-inf\nd=1e39\ne=-1e39\nf=3.4e38\ng=1e-50\nh=NaN\n");
    for (const char* key : { "a", "b", "c", "d", "e", "h" })
        EXPECT_EQ (dv (s, "X", key, 7.0f), 7.0f) << key;
    EXPECT_FLOAT_EQ (dv (s, "X", "f", 7.0f), 3.4e38f);
    EXPECT_EQ (dv (s, "X", "g", 7.0f), 0.0f);
}

TEST (DivaReader, ExponentsTooLongForTheNumberReader)
{
    // Found by fuzzing: a long run of exponent digits overflowed the framework's reader.
    const auto s = parseDivaSections ("#cm=X\na=0E0522222222222222222222222222\nb=1e-99999999999999\nc=2.5e00000000003\n"
                                      "d=-7E+123456789012\ne=3e-0000000000000000001\n");
    EXPECT_EQ (dv (s, "X", "a", 7.0f), 7.0f); // beyond any float: the default
    EXPECT_EQ (dv (s, "X", "b", 7.0f), 0.0f);
    // Leading zeros in an exponent carry no weight: this is 2.5e3, and e below is 3e-1.
    EXPECT_EQ (dv (s, "X", "c", 7.0f), 2500.0f);
    EXPECT_EQ (dv (s, "X", "d", 7.0f), 7.0f);
    EXPECT_FLOAT_EQ (dv (s, "X", "e", 7.0f), 0.3f);
}

TEST (DivaSources, ResolvingSourcesThroughTheModProcessors)
{
    // Codes 14, 15 and 16 stand for env1, env2 and lfo1 in the results below, and 6 for velocity.
    const auto s = parseDivaSections ("#cm=MOD\nISrc=14\nQSrc=20\nA1Src=14\nA2Src=14\nM1Src=6\nM2Src=15\nRSrc=16\n");
    const auto r = [&] (int code) { return resolveDivaSource (s, code); };

    // Code 19 negates its input: ISrc=14 gives env1 a weight of -1.
    EXPECT_EQ (r (19).env1, -1.0f);
    EXPECT_FALSE (r (19).approximated);
    EXPECT_TRUE (r (20).isZero()); // its input is itself: the depth limit ends the chain
    EXPECT_TRUE (r (20).approximated);
    // Code 23 multiplies M1Src and M2Src. Velocity as a factor becomes a fixed 0.787 on env2, so
    // no velocity weight is left over.
    EXPECT_FLOAT_EQ (r (23).env2, 0.787f);
    EXPECT_EQ (r (23).velocity, 0.0f);
    EXPECT_TRUE (r (7).isZero() && ! r (7).approximated);
    for (int code = 8; code <= 13; ++code)
        EXPECT_TRUE (r (code).isZero() && r (code).approximated) << code;
    // Code 22 adds A1Src and A2Src; both are 14, so the weights sum to 1 + 1 = 2 without being
    // clamped.
    EXPECT_EQ (r (22).env1, 2.0f);
    EXPECT_EQ (r (18).lfo1, 1.0f);
    EXPECT_TRUE (r (18).approximated);
    EXPECT_EQ (r (5).constant, 1.0f);
    EXPECT_EQ (r (6).velocity, 1.0f);
    // Codes outside the known range also give zero, but unlike 8 to 13 they are not marked as
    // approximated.
    for (int code : { -5, 0, 4, 24, 1000 })
        EXPECT_TRUE (r (code).isZero() && ! r (code).approximated) << code;

    // Two moving factors: the first is kept, marked approximate.
    const auto both = parseDivaSections ("#cm=MOD\nM1Src=16\nM2Src=15\n");
    // The result holds a weight per source and has no place for a product of two. Here lfo1 from
    // M1Src stays at full weight and env2 is dropped.
    const auto product = resolveDivaSource (both, 23);
    EXPECT_EQ (product.lfo1, 1.0f);
    EXPECT_EQ (product.env2, 0.0f);
    EXPECT_TRUE (product.approximated);
}
