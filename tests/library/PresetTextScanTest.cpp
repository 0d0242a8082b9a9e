// The preset text scan: name, parameter values and the sound fingerprint read from raw bytes.
#include "LibraryTestKit.h"

#include "library/ImportNoteLines.h"
#include "library/PresetTextScan.h"

#include <cmath>

namespace
{
using tw::test::presetText;
using tw::test::scanText;
using Fingerprint = std::array<uint8_t, 12>;

const Fingerprint defaultPrint { 157, 69, 183, 204, 46, 82, 2, 39, 8, 121, 0, 38 };

uint8_t byteOf (double x) { return (uint8_t) std::lround (255.0 * std::clamp (x, 0.0, 1.0)); }

TEST (PresetTextScan, EmptyRootGivesTheDefaultSoundAndAnEscapedName)
{
    const auto s = scanText ("<PARAMETERS presetName=\"Warm &amp; Wide\"></PARAMETERS>");
    ASSERT_TRUE (s.ok);
    EXPECT_EQ (s.name, "Warm & Wide");
    EXPECT_EQ (s.fingerprint, defaultPrint);
    EXPECT_EQ (s.flags, 16);
}

TEST (PresetTextScan, TextsThatAreNotPresetsLeaveTheOutputsAlone)
{
    for (const char* text : { "", "<PARAMETER", "<parameters presetName=\"x\"/>", "<PARAMETERS presetName=\"x\"",
                              "just some words, no root at all" })
    {
        juce::String name ("kept");
        Fingerprint fp {};
        fp[0] = 7;
        uint8_t flags = 3;
        EXPECT_FALSE (PresetLibrary::parsePresetText (text, std::strlen (text), name, fp, flags)) << text;
        EXPECT_EQ (name, "kept");
        EXPECT_EQ (fp[0], 7);
        EXPECT_EQ (flags, 3);
    }
    juce::String name;
    Fingerprint fp {};
    uint8_t flags = 0;
    EXPECT_FALSE (PresetLibrary::parsePresetText (nullptr, 40, name, fp, flags));
}

TEST (PresetTextScan, NameReferencesDecodeOrStayAsWritten)
{
    struct Case { const char* attribute; const char* name; };
    const Case cases[] = {
        { "presetName=\"Smile &#x263A;\"", "Smile \xe2\x98\xba" },
        { "presetName=\"Smile &#X263a;\"", "Smile \xe2\x98\xba" },
        { "presetName=\"A &#66;C\"", "A BC" },
        { "presetName=\"zero &#0; stays\"", "zero &#0; stays" },
        { "presetName=\"&nbsp;odd\"", "&nbsp;odd" },
        { "presetName=\"no semicolon & here\"", "no semicolon & here" },
        { "presetName=\"&lt;&gt;&quot;&apos;\"", "<>\"'" },
        { "presetName='single quoted'", "single quoted" },
        { "presetName = \"blanks around\"", "" },
        { "xpresetName=\"glued\"", "" },
        { "presetName=\"  trimmed  \"", "trimmed" },
        // No UTF-8 form: a surrogate, a number beyond Unicode, a negative number.
        { "presetName=\"s &#xD800; e\"", "s &#xD800; e" },
        { "presetName=\"b &#x110000; e\"", "b &#x110000; e" },
        { "presetName=\"n &#-65; e\"", "n &#-65; e" },
        { "presetName=\"big &#99999999999999999999; e\"", "big &#99999999999999999999; e" },
    };
    for (const auto& c : cases)
    {
        const auto s = scanText (juce::String ("<PARAMETERS ") + c.attribute + "/>");
        ASSERT_TRUE (s.ok) << c.attribute;
        EXPECT_EQ (s.name, juce::String::fromUTF8 (c.name)) << c.attribute;
    }
}

TEST (PresetTextScan, MalformedUtf8InTheNameBecomesReplacementCharacters)
{
    const char text[] = "<PARAMETERS presetName=\"a\xff\xc0z\"/>";
    juce::String name;
    Fingerprint fp {};
    uint8_t flags = 0;
    ASSERT_TRUE (PresetLibrary::parsePresetText (text, sizeof (text) - 1, name, fp, flags));
    EXPECT_EQ (name, juce::String::fromUTF8 ("a\xef\xbf\xbd\xef\xbf\xbdz"));
}

TEST (PresetTextScan, AttributeValueRules)
{
    using PresetTextScan::attributeValue;
    EXPECT_EQ (attributeValue ("<PARAM id=\"a\" value=\"1\"", "id"), "a");
    EXPECT_EQ (attributeValue ("<PARAM xid=\"a\" id=\"b\"", "id"), "b");
    EXPECT_EQ (attributeValue ("<PARAM\tid='c'", "id"), "c");
    EXPECT_EQ (attributeValue ("<PARAM id = \"a\"", "id"), "");
    EXPECT_EQ (attributeValue ("<PARAM id=\"unclosed", "id"), "");
    EXPECT_EQ (attributeValue ("<PARAM id=\"", "id"), "");
    EXPECT_EQ (attributeValue ("id=\"start\"", "id"), "start");
    EXPECT_EQ (attributeValue ("<PARAM id=\"\"", "id"), "");
}

// Each attribute is read from its own place: a value is stepped over whole, whatever it holds
// (another attribute's name and '=', a quote of the other kind, a '>'), so it can never stand in
// for another attribute nor end the tag.
TEST (PresetTextScan, NoValueStandsInForAnotherAttribute)
{
    using PresetTextScan::attributeValue;
    const struct
    {
        const char* tag;
        const char* attribute;
        const char* value;
    } cases[] = {
        { R"(<PARAMETERS presetName="Evil importSource='93b68bb696649608'" importSource="0123456789abcdef")", "importSource", "0123456789abcdef" },
        { R"(<PARAMETERS presetName="Evil importSource='93b68bb696649608'")", "importSource", "" },
        { R"(<PARAMETERS presetName='Say "importNote=x" importNote="y"' importNote="own")", "importNote", "own" },
        { R"(<PARAMETERS importNote="a presetName='Fake'" presetName="Real")", "presetName", "Real" },
        { R"(<PARAMETERS presetName="x category='Lead'")", "category", "" },
        { R"(<PARAMETERS presetName="a>b category='Lead'" category='Pad')", "category", "Pad" },
        { R"(<PARAM note="id='filter_cutoff'" id="amp_sustain")", "id", "amp_sustain" },
        { R"(<PARAM note="value=" value="0.5")", "value", "0.5" },
        { R"(<PARAM x = "id='a'" id="b")", "id", "b" },  // blanks around '=' still make a value
        { R"(<PARAM 'id="a"' id="b")", "id", "b" },      // a quoted run that belongs to no name
        { R"(<PARAM x=unquoted id="b")", "id", "b" },
        { R"(<PARAM x="open id="b")", "id", "" },        // the quotes pair up as written
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (attributeValue (c.tag, c.attribute), c.value) << c.tag;
        tw::test::saveSeed ("PresetTextFuzzer", juce::String (c.tag) + "><PARAM id=\"amp_sustain\" value=\"0\"/>");
        tw::test::saveSeed ("ImportedSourcesFuzzer", juce::String (c.tag) + "/>");
    }
}

// The tags end where their values end: a '>' inside a quoted value is text, in the root and in a
// parameter's tag, in the library's scan and in the root tag the import reads.
TEST (PresetTextScan, AnAngleBracketInsideAValueDoesNotEndTheTag)
{
    const auto s = scanText (R"(<PARAMETERS presetName='Lead > Pad' note="a>b"><PARAM note="x>y" id="amp_sustain" value="0"/></PARAMETERS>)");
    ASSERT_TRUE (s.ok);
    EXPECT_EQ (s.name, "Lead > Pad");
    EXPECT_EQ (s.fingerprint[3], 0);
    const std::string_view text = R"(<?xml version="1.0"?><PARAMETERS importNote='1 > 0' importSource="0123456789abcdef"/>)";
    const auto tag = PresetTextScan::rootStartTag (text);
    EXPECT_EQ (PresetTextScan::attributeValue (tag, "importSource"), "0123456789abcdef");
    EXPECT_EQ (PresetTextScan::startTagEnd (text, text.find ("<PARAMETERS")), text.size() - 1);
}

// The writers' documents read back through the scanner: every attribute the library and the import
// read (the name, the notes, the mark) comes back as itself, quotes, '>' and other attributes'
// names inside included.
TEST (PresetTextScan, EveryAttributeOfAWrittenPresetReadsBackAsItself)
{
    const juce::String values[] = {
        "Evil importSource='93b68bb696649608' category='Lead' a>b",
        "Say \"presetName=x\" & 'importNote=y' <tag>",
        "  spaced  ",
        juce::String::fromUTF8 ("\xe2\x98\xba smile; two notes"),
    };
    for (const auto& value : values)
    {
        juce::XmlElement root ("PARAMETERS");
        root.setAttribute ("presetName", value);
        root.setAttribute ("importNote", "note " + value);
        root.setAttribute ("category", "own " + value);
        root.setAttribute ("importSource", "0123456789abcdef");
        root.createNewChildElement ("PARAM")->setAttribute ("id", "amp_sustain");
        root.getChildElement (0)->setAttribute ("value", 0.0);
        const auto text = root.toString();
        tw::test::saveSeed ("PresetTextFuzzer", text);
        const std::string bytes = text.toStdString();
        const auto tag = PresetTextScan::rootStartTag (bytes);
        ASSERT_FALSE (tag.empty()) << text;
        EXPECT_EQ (PresetTextScan::attributeText (tag, "presetName"), value) << text;
        EXPECT_EQ (PresetTextScan::attributeText (tag, "importNote"), "note " + value) << text;
        EXPECT_EQ (PresetTextScan::attributeText (tag, "category"), "own " + value) << text;
        EXPECT_EQ (PresetTextScan::attributeValue (tag, "importSource"), "0123456789abcdef") << text;
        const auto s = scanText (text);
        ASSERT_TRUE (s.ok);
        EXPECT_EQ (s.name, value.trim());
        EXPECT_EQ (s.fingerprint[3], 0) << "the parameter after the root is read";
    }
}

// The same through the library as a user meets it: a preset whose name spells out other attributes
// is listed under its own name, and the browser shows its own notes.
TEST (PresetTextScan, TheLibraryListsAPresetUnderItsOwnNameAndNotes)
{
    tw::test::LibraryFolders folders;
    const juce::String evil ("Evil importSource='93b68bb696649608' category='Lead' a>b");
    juce::XmlElement root ("PARAMETERS");
    root.setAttribute ("presetName", evil);
    root.setAttribute ("importNote", "filter approximated; presetName='Fake'");
    root.setAttribute ("importSource", "0123456789abcdef");
    const auto file = folders.write ("Imported/Diva/Bank/Evil.preset", root.toString());
    PresetLibrary library;
    ASSERT_TRUE (tw::test::scanAndWait (library));
    const int i = library.indexOfId ("Imported/Diva/Bank/Evil.preset");
    ASSERT_GE (i, 0);
    EXPECT_EQ (library.entries[(size_t) i].name, evil);
    EXPECT_EQ (ImportNoteLines::read (file), juce::StringArray ({ "Filter approximated", "PresetName='Fake'" }));
}

// The scanner against the full XML parser over seeded random start tags: attributes whose values
// hold random pieces of markup (names of the other attributes, '=', both quotes, '>', '<' as a
// reference, blanks, references), quoted either way. Whatever the parser reads, the scanner reads.
TEST (PresetTextScan, ReadsWhatTheXmlParserReadsFromRandomTags)
{
    const char* names[] = { "presetName", "importNote", "importSource", "category", "id", "value" };
    const char* pieces[] = { "presetName=", "importSource='", "category=\"", "=", "'", "&quot;", "&apos;", "&gt;", ">",
                             "&lt;", "&amp;", " ", "\t", "a", "Pad", "&#x263A;", "/", "id", "value=\"1\"" };
    juce::Random random (4917);
    for (int round = 0; round < 2000; ++round)
    {
        std::string tag = "<PARAMETERS";
        std::vector<std::pair<std::string, std::string>> written;
        const int count = 1 + random.nextInt (5);
        for (int k = 0; k < count; ++k)
        {
            const std::string name = names[random.nextInt (6)];
            bool repeated = false;
            for (const auto& w : written)
                repeated = repeated || w.first == name;
            if (repeated)
                continue;  // XML allows each name once
            const char quote = random.nextBool() ? '"' : '\'';
            std::string value;
            for (int n = random.nextInt (6); n > 0; --n)
            {
                const std::string piece = pieces[random.nextInt ((int) std::size (pieces))];
                if (piece.find (quote) == std::string::npos && piece.find ('<') == std::string::npos)
                    value += piece;
            }
            tag += (random.nextBool() ? " " : "\n  ") + name + "=" + quote + value + quote;
            written.push_back ({ name, value });
        }
        const std::string document = tag + "/>";
        const auto parsed = juce::parseXML (juce::String::fromUTF8 (document.data(), (int) document.size()));
        ASSERT_NE (parsed, nullptr) << document;
        const auto scanned = PresetTextScan::rootStartTag (document);
        ASSERT_EQ (scanned.size() + 1, document.size()) << document;  // all but the closing ">"
        for (const auto& [name, raw] : written)
            EXPECT_EQ (PresetTextScan::attributeText (scanned, name), parsed->getStringAttribute (name.c_str()))
                << name << " in " << document;
        if (round % 50 == 0)
            tw::test::saveSeed ("PresetTextFuzzer", juce::String (document));
    }
}

// One parameter set on top of the defaults, and the fingerprint bytes or flags it must give.
TEST (PresetTextScan, ValuesReachTheirFingerprintBytes)
{
    // Brighter wave (Supersaw) raises brightness; 3.5 rounds to 4, 2.5 to 2 (even), 12 clamps to 7.
    const auto base = scanText (presetText ("", {}));
    const auto supersaw = scanText (presetText ("", { { "osc1_wave", "4" } }));
    EXPECT_EQ (scanText (presetText ("", { { "osc1_wave", "3.5" } })).fingerprint, supersaw.fingerprint);
    EXPECT_EQ (scanText (presetText ("", { { "osc1_wave", "2.5" } })).fingerprint,
               scanText (presetText ("", { { "osc1_wave", "2" } })).fingerprint);
    EXPECT_EQ (scanText (presetText ("", { { "osc1_wave", "12" } })).fingerprint,
               scanText (presetText ("", { { "osc1_wave", "7" } })).fingerprint);
    EXPECT_GT (supersaw.fingerprint[0], base.fingerprint[0]);

    // Attack on its logarithmic scale: 5 s is the top, 1 ms and below the bottom.
    EXPECT_EQ (scanText (presetText ("", { { "amp_attack", "5" } })).fingerprint[1], 255);
    EXPECT_EQ (scanText (presetText ("", { { "amp_attack", "0.0005" } })).fingerprint[1], 0);
    EXPECT_EQ (scanText (presetText ("", { { "amp_attack", "0.0707107" } })).fingerprint[1], byteOf (0.5));
    EXPECT_EQ (scanText (presetText ("", { { "amp_sustain", "0.5" } })).fingerprint[3], byteOf (0.5));
    EXPECT_EQ (scanText (presetText ("", { { "noise_level", "0.4" } })).fingerprint[10], byteOf (0.4));

    // All oscillators silent: the pitch byte is the centre lowered by the sub.
    const auto silent = scanText (presetText ("", { { "osc1_level", "0" }, { "osc2_level", "0" } }));
    EXPECT_EQ (silent.fingerprint[9], byteOf (0.5 - 0.18 * 0.15));
    EXPECT_EQ (silent.fingerprint[11], byteOf (0.15));
}

TEST (PresetTextScan, EnvelopeInSemitonesWithNoSweepLeavesTheCutoffBrightness)
{
    // Saw at level 1 alone, everything that adds brightness off: the byte is 0.62 x cutoffNorm + wave - 0.06.
    const auto s = scanText (presetText ("", { { "filter_env_semis", "0" }, { "filter_env_amount", "0" },
                                               { "osc1_level", "1" }, { "osc2_level", "0" }, { "fx_wet", "0" },
                                               { "filter_cutoff", "632.456" } }));
    const double cutoffNorm = std::log (632.456 / 20.0) / std::log (1000.0);
    EXPECT_EQ (s.fingerprint[0], byteOf (cutoffNorm * 0.62 + 0.3 * 0.9 - 0.06));
}

TEST (PresetTextScan, FlagBits)
{
    struct Case { tw::test::ParamList params; uint8_t flags; };
    const Case cases[] = {
        { { { "voice_mode", "1" } }, 1 | 16 },
        { { { "voice_mode", "2" } }, 2 | 16 },
        { { { "voice_mode", "3" } }, 16 },
        { { { "glide_time", "0.01" } }, 4 | 16 },
        { { { "amp_velocity", "0.4" } }, 0 },
        { { { "lfo_sync", "1" }, { "mod2_src", "1" }, { "mod2_amt", "-0.5" } }, 8 | 16 },
        { { { "lfo_sync", "1" }, { "mod2_src", "1" }, { "mod2_amt", "0.005" } }, 16 },
        { { { "lfo2_sync", "3" }, { "lfo2_depth", "0.2" } }, 8 | 16 },
        { { { "lfo_sync", "0" }, { "lfo_depth", "0.9" } }, 16 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (scanText (presetText ("", c.params)).flags, c.flags);
}

TEST (PresetTextScan, UnusableValuesCountAsAbsent)
{
    const auto expected = scanText (presetText ("", {}));
    for (const char* value : { "nan", "NaN", "inf", "-inf", "infinity", "1e300", "-1e40" })
    {
        const auto s = scanText (presetText ("", { { "filter_cutoff", value }, { "amp_attack", value }, { "fx_wet", value },
                                                   { "osc1_level", value }, { "unison_voices", value } }));
        EXPECT_EQ (s.fingerprint, expected.fingerprint) << value;
        EXPECT_EQ (s.flags, expected.flags) << value;
    }
    // Text that is no number reads as 0, like strtod; an empty value is skipped.
    EXPECT_EQ (scanText (presetText ("", { { "amp_sustain", "loud" } })).fingerprint[3], 0);
    EXPECT_EQ (scanText (presetText ("", { { "amp_sustain", "" } })).fingerprint[3], expected.fingerprint[3]);
    EXPECT_EQ (scanText (presetText ("", { { "amp_sustain", "  0.5xyz" } })).fingerprint[3], byteOf (0.5));
}

TEST (PresetTextScan, OnlyExactParamTagsAndIdsCount)
{
    const auto expected = scanText (presetText ("", {}));
    const char* texts[] = {
        "<PARAMETERS><PARAM id=\"AMP_SUSTAIN\" value=\"0\"/></PARAMETERS>",
        "<PARAMETERS><PARAM\tid=\"amp_sustain\" value=\"0\"/></PARAMETERS>",
        "<PARAMETERS><param id=\"amp_sustain\" value=\"0\"/></PARAMETERS>",
        "<PARAMETERS><PARAM value=\"0\"/></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"amp_sustain\" value=\"0\"",  // cut off before its '>'
    };
    for (const char* t : texts)
        EXPECT_EQ (scanText (t).fingerprint, expected.fingerprint) << t;
    EXPECT_EQ (scanText ("<PARAMETERS><X><PARAM id=\"amp_sustain\" value=\"0\"/></X>").fingerprint[3], 0);
}
} // namespace
