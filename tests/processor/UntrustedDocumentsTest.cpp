// States and preset files come from outside: a damaged or hostile one is refused before the XML
// parser sees it, and values that are not finite never reach the parameters, the host or the next
// saved state. Every real state and preset still loads.
#include "common/FuzzSeeds.h"
#include "processor/PluginProcessor.h"
#include "processor/UntrustedXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Builds a correct frame around whatever text it is given, so a refusal in the tests is due to the
// text and not to the frame.
juce::MemoryBlock blobOfText (const juce::MemoryBlock& text)
{
    // The host's framing: magic, length, text, a zero byte.
    juce::MemoryOutputStream out;
    // Both integers take four bytes, which puts the text at offset 8, where stateText starts
    // reading.
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) text.getSize());
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // The byte count leaves out the terminating zero; blobOfText adds the one the frame needs.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Bytes exactly as written, valid UTF-8 or not.
juce::MemoryBlock rawBytes (const char* text)
{
    // Measured with strlen, so the text ends at its first zero byte and cannot contain one.
    return { text, std::strlen (text) };
}

juce::MemoryBlock savedState (CorvelleAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

juce::String stateText (CorvelleAudioProcessor& p)
{
    const auto b = savedState (p);
    // Skips the 8 header bytes and drops the final zero: a blob of 109 bytes holds 100 bytes of
    // text.
    return juce::String::fromUTF8 (static_cast<const char*> (b.getData()) + 8, (int) b.getSize() - 9);
}

// The text is kept unframed, so one list serves the state test, which frames it, and the preset
// test, which writes it to a file as it is.
struct Hostile
{
    const char* what;
    juce::MemoryBlock text;
};

// The depth does not count the root: nested (2) has three levels, PARAMETERS and two elements
// inside it.
juce::MemoryBlock nested (int depth)
{
    juce::MemoryOutputStream out;
    out << "<PARAMETERS>";
    for (int i = 0; i < depth; ++i)
        out << "<a>";
    for (int i = 0; i < depth; ++i)
        out << "</a>";
    out << "</PARAMETERS>";
    return out.getMemoryBlock();
}

std::vector<Hostile> hostileDocuments()
{
    std::vector<Hostile> list;
    list.push_back ({ "nested 40,000 deep", nested (40000) });
    list.push_back ({ "nested 33 deep", nested (32) });  // the root makes 33
    {
        auto b = bytesOf ("<PARAMETERS presetName=\"x\"><PARAM id=\"filter_cutoff\" value=\"500\"/></PARAMETERS>");
        // Offset 24 is the x: 12 characters up to and including the space, 10 for presetName, then
        // the equals sign and the quote. The byte 0xff occurs nowhere in valid UTF-8.
        static_cast<char*> (b.getData())[24] = (char) 0xff;  // the name
        list.push_back ({ "invalid UTF-8", b });
    }
    {
        juce::MemoryBlock b = bytesOf ("<PARAMETERS presetName=\"");
        // 0xe2 announces three bytes and only two are present, so a decoder that trusts the first
        // byte would read past the end.
        const char tail[] = { (char) 0xe2, (char) 0x82 };  // a sequence cut off at the end
        b.append (tail, sizeof (tail));
        list.push_back ({ "truncated UTF-8", b });
    }
    // 0xc0 0xaf spells "/" in two bytes although it fits in one. The next entry encodes U+D800,
    // which UTF-8 does not allow.
    list.push_back ({ "overlong UTF-8", rawBytes ("<PARAMETERS presetName=\"\xc0\xaf\"/>") });
    list.push_back ({ "UTF-8 surrogate", rawBytes ("<PARAMETERS presetName=\"\xed\xa0\x80\"/>") });
    {
        juce::MemoryOutputStream out;
        out << "<PARAMETERS>";
        for (int i = 0; i < 100000; ++i)
            out << "<PARAM id=\"p" << i << "\" value=\"1\"/>";
        out << "</PARAMETERS>";
        list.push_back ({ "10^5 PARAM children", out.getMemoryBlock() });
    }
    {
        juce::MemoryOutputStream out;
        out << "<PARAMETERS presetName=\"";
        // The filler alone uses up the whole limit, so the markup around it takes the document
        // over.
        out.writeRepeatedByte ('x', Corvelle::XmlLimits::maxBytes);
        out << "\"/>";
        list.push_back ({ "larger than 1 MiB", out.getMemoryBlock() });
    }
    // Each b stands for four a's of 8 characters, 32 in all, and the name would expand to 64. The
    // document is small, so it is the declaration and not the size that is tested.
    list.push_back ({ "entity expansion",
                      bytesOf ("<!DOCTYPE PARAMETERS [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                               "<PARAMETERS presetName=\"&b;&b;\"/>") });
    list.push_back ({ "'<' inside an attribute", bytesOf ("<PARAMETERS presetName=\"<a><a>\"/>") });
    list.push_back ({ "closing tag first", bytesOf ("</x><PARAMETERS/>") });
    list.push_back ({ "unterminated comment", bytesOf ("<PARAMETERS/><!-- ") });
    // The framework's parser spins for ever on a processing instruction before text in an element.
    list.push_back ({ "processing instruction inside an element",
                      bytesOf ("<?xml version=\"1.0\"?><PARAMETERS><?x?>text<PARAM id=\"filter_cutoff\" value=\"500\"/></PARAMETERS>") });
    return list;
}
} // namespace

TEST (UntrustedDocuments, HostileStatesChangeNothing)
{
    CorvelleAudioProcessor p;
    p.apvts.getParameter ("filter_cutoff")->setValueNotifyingHost (0.3f);
    p.qualityLevel = Corvelle::Quality::STANDARD;
    // The whole saved text serves as the reference, so a change to any saved value shows, not only
    // to the two set above.
    const auto before = stateText (p);

    // One processor takes all the documents in turn and is compared with the same reference each
    // time, so no load may leave a trace for the next.
    for (const auto& doc : hostileDocuments())
    {
        SCOPED_TRACE (doc.what);
        const auto blob = blobOfText (doc.text);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FALSE (p.stateLoaded.load());
        EXPECT_EQ (p.qualityLevel.load(), Corvelle::Quality::STANDARD);
        EXPECT_EQ (stateText (p), before);
    }
}

TEST (UntrustedDocuments, HostilePresetFilesAndInstanceDefaultsAreRefused)
{
    // createTempFile only picks an unused name; the directory exists once createDirectory has run.
    const auto dir = juce::File::createTempFile ("hostile");
    ASSERT_TRUE (dir.createDirectory());
    CorvelleAudioProcessor p;
    const auto before = stateText (p);

    const auto defaultsFile = PresetLibrary::getDefaultDataFolder().getChildFile ("instance-defaults.xml");
    for (const auto& doc : hostileDocuments())
    {
        SCOPED_TRACE (doc.what);
        const auto f = dir.getChildFile ("hostile.preset");
        ASSERT_TRUE (f.replaceWithData (doc.text.getData(), doc.text.getSize()));
        EXPECT_FALSE (p.loadPresetFromFile (f));
        EXPECT_FALSE (p.stateLoaded.load());
        EXPECT_EQ (stateText (p), before);
        // Calls the parser directly as well, so the refusal is seen as a null result and not only
        // as an unchanged processor.
        EXPECT_EQ (Corvelle::parseUntrustedXml (static_cast<const char*> (doc.text.getData()), doc.text.getSize()),
                   nullptr);

        // The same bytes as instance defaults leave the built-in defaults.
        ASSERT_TRUE (defaultsFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (defaultsFile.replaceWithData (doc.text.getData(), doc.text.getSize()));
        // A static call that reads the file just written, so each document is tried without
        // building another processor.
        const auto d = CorvelleAudioProcessor::loadInstanceDefaults();
        EXPECT_EQ (d.quality, Corvelle::Quality::STANDARD);
        EXPECT_FLOAT_EQ (d.limiterCeiling, -1.0f);
    }
    defaultsFile.deleteFile();
    dir.deleteRecursively();
}

TEST (UntrustedDocuments, RealDocumentsStillLoad)
{
    // Within the limits: 32 levels, comments, a declaration, sections, letters beyond ASCII.
    const char* fine[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved by hand -->\n<PARAMETERS presetName=\"Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x8e\xb9\">"
        "<PARAM id=\"filter_cutoff\" value=\"500\"/><![CDATA[ <not> an element ]]></PARAMETERS>",
        "<PARAMETERS><PARAM id=\"filter_cutoff\" value=\"500\"></PARAM></PARAMETERS>",
    };
    for (const char* text : fine)
    {
        SCOPED_TRACE (text);
        // A new processor for each text, so the flag and the cutoff can only come from this
        // document.
        CorvelleAudioProcessor p;
        const auto blob = blobOfText (rawBytes (text));
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_TRUE (p.stateLoaded.load());
        EXPECT_NEAR (p.apvts.getRawParameterValue ("filter_cutoff")->load(), 500.0f, 0.01f);
    }
    // With the root this makes exactly 32 levels, the deepest accepted; nested (32), one level
    // more, is in the hostile list.
    const auto deep = nested (31);
    EXPECT_NE (Corvelle::parseUntrustedXml (static_cast<const char*> (deep.getData()), deep.getSize()), nullptr);

    // Every factory preset, and the state saved with each, load as before; their bytes seed the fuzzer.
    const auto names = CorvelleAudioProcessor::getFactoryPresetNames();
    ASSERT_EQ (names.size(), 72);
    // The same pair serves every preset, so restored still holds the previous sound when the next
    // state arrives, and a parameter the load failed to set would show up as a difference.
    CorvelleAudioProcessor source, restored;
    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE (names[i]);
        ASSERT_TRUE (source.loadFactoryPreset (i));
        tw::test::saveSeed ("StateFuzzer", CorvelleAudioProcessor::getFactoryPresetXml (i)->toString());
        const auto blob = savedState (source);
        tw::test::saveSeed ("StateFuzzer", blob);
        // The previous round left the flag true, which would hide a refused state.
        restored.stateLoaded = false;
        restored.setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_TRUE (restored.stateLoaded.load());
        EXPECT_EQ (restored.getCurrentPresetName(), names[i]);
        // Compared without a tolerance: the values must survive the trip through text exactly.
        for (int k = 0; k < source.getParameters().size(); ++k)
            ASSERT_EQ (restored.getParameters()[k]->getValue(), source.getParameters()[k]->getValue());
    }
}

TEST (UntrustedDocuments, ValuesThatAreNotFiniteTakeTheDefault)
{
    // Besides the words there are plain numbers too large for a double, which ends near 1.8e308.
    // The last two vary the spelling with a leading space, a plus sign and zeros before the
    // exponent's digits.
    const char* texts[] = { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e999", " +1.5e99999999999",
                            "-1e0000099999999999" };
    const char* ids[] = { "filter_cutoff", "osc1_wave", "arp_on", "fx_reverb_type", "filter_env_semis" };

    for (const char* text : texts)
    {
        SCOPED_TRACE (text);
        // Every value twice: the parameter tree reads duplicates too.
        juce::String doc ("<PARAMETERS>");
        for (int copy = 0; copy < 2; ++copy)
            for (const char* id : ids)
                doc << "<PARAM id=\"" << id << "\" value=\"" << text << "\"/>";
        doc << "</PARAMETERS>";
        tw::test::saveSeed ("StateFuzzer", doc);

        // The same document takes both ways in: framed as a host state, and parsed and loaded as a
        // preset.
        CorvelleAudioProcessor fromState, fromPreset;
        const auto blob = blobOfText (bytesOf (doc));
        fromState.setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_TRUE (fromState.stateLoaded.load());
        // The document itself is well formed and must parse, so bad values are replaced one by one
        // and do not cause the whole document to be refused.
        const auto root = Corvelle::parseUntrustedXml (doc.toRawUTF8(), doc.getNumBytesAsUTF8());
        ASSERT_NE (root, nullptr);
        ASSERT_TRUE (fromPreset.loadPresetXml (*root, "x"));

        for (auto* p : { &fromState, &fromPreset })
        {
            // Covers every parameter, since a bad value could also reach one that is derived from
            // those in the document.
            for (auto* param : p->getParameters())
                ASSERT_TRUE (std::isfinite (param->getValue())) << param->getName (64);
            for (const char* id : ids)
            {
                // A preset without a finite envelope depth converts the old linear envelope instead.
                if (p == &fromPreset && juce::String (id) == "filter_env_semis")
                    continue;
                auto* param = p->apvts.getParameter (id);
                EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << id;
            }
            // Lower case lets two searches find every spelling, such as NaN and Infinity, in what
            // would be saved next.
            const auto saved = stateText (*p).toLowerCase();
            EXPECT_FALSE (saved.contains ("nan") || saved.contains ("inf")) << saved;
        }
        // The reverb migration reads no type from a value that is not finite.
        EXPECT_EQ (fromState.apvts.getRawParameterValue ("fx_reverb_mod")->load(),
                   CorvelleAudioProcessor().apvts.getRawParameterValue ("fx_reverb_mod")->load());
    }
}

TEST (UntrustedDocuments, CeilingIsSavedWithoutANegativeZero)
{
    // The ceiling is written with one decimal. -0.04 rounds to zero and must lose its sign, while
    // -0.05 becomes -0.1 and -5.96 becomes -6.0.
    const std::pair<float, const char*> cases[] = { { -0.04f, "0.0" }, { -0.0f, "0.0" }, { -0.05f, "-0.1" },
                                                    { -1.0f, "-1.0" }, { -5.96f, "-6.0" } };
    for (const auto& [ceiling, text] : cases)
    {
        CorvelleAudioProcessor p;
        p.limiterCeiling = ceiling;
        const auto xml = juce::parseXML (stateText (p));
        // Compared as text because -0.0 and 0.0 are equal as numbers.
        EXPECT_EQ (xml->getStringAttribute ("limiterCeiling"), text) << ceiling;
    }
}

TEST (UntrustedDocuments, CharacterReferencesNameCodePointsAStringCanHold)
{
    // JUCE's parser writes any number it reads into the string; these would leave text that
    // reading walks past the end of.
    const struct
    {
        // The rows cover both edges: 10FFFF is the last code point and 110000 lies just past it,
        // while D800 and DFFF bound the surrogates. The reference with nine hex digits is refused
        // although its value is only 0x41, so the number of digits counts too.
        const char* reference;
        bool parses;
    } cases[] = {
        { "&#65;", true },          { "&#x41;", true },       { "&#x1F600;", true },   { "&#10;", true },
        { "&#x10FFFF;", true },     { "&#0;", false },        { "&#x0;", false },      { "&#xD800;", false },
        { "&#xDFFF;", false },      { "&#x110000;", false },  { "&#xFFFFFFFF;", false }, { "&#99999999;", false },
        { "&#x;", false },          { "&#;", false },         { "&#x4G;", false },     { "&#x1a0&amp;", false },
        { "&#x000000041;", false }, { "&#65", false },
    };
    for (const auto& c : cases)
    {
        // Letters on both sides of the reference show that the text before and after it survives.
        const auto text = juce::String (R"(<PARAMETERS presetName="a)") + c.reference + R"(b"/>)";
        tw::test::saveSeed ("StateFuzzer", text);
        const auto root = Corvelle::parseUntrustedXml (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // Checks both directions: a valid reference that is refused fails the test just like a bad
        // one that is accepted.
        EXPECT_EQ (root != nullptr, c.parses) << c.reference;
        if (root != nullptr)
        {
            // Converting walks the whole string to its end. The shortest result is three bytes, as
            // in "aAb" for &#65;, while U+1F600 takes four bytes and gives six.
            EXPECT_TRUE (root->getStringAttribute ("presetName").toStdString().size() >= 3) << c.reference;
        }
    }
}
