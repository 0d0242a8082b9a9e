#include "import/ImportPresetFile.h"

#include "import/ImportedSources.h"
#include "library/StagedFile.h"
#include "library/Utf8Text.h"
#include "processor/UntrustedXml.h"

namespace PresetImport
{
namespace
{
constexpr int maxNameCharacters = 80;
constexpr size_t maxNameBytes = 240;

// The longest prefix of text that fits in maxBytes of UTF-8, cut between characters.
juce::String limitUtf8Bytes (const juce::String& text, size_t maxBytes)
{
    if (text.getNumBytesAsUTF8() <= maxBytes)
        return text;
    juce::String result;
    size_t bytes = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const size_t n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        result += juce::String::charToString (c);
    }
    return result;
}

// Whatever lies in the folder is read as any preset from outside is: a file the plug-in would refuse
// to load (too large, too deep, entities, broken text) only occupies its name.
std::unique_ptr<juce::XmlElement> readComparable (const juce::File& file)
{
    return Corvelle::parseUntrustedXmlFile (file);
}

// Why a staged preset did not take its name, in the run's words.
juce::String reasonFor (StagedFile::Outcome outcome)
{
    switch (outcome)
    {
        case StagedFile::Outcome::notCreated: return "cannot create the file";
        case StagedFile::Outcome::notWritten: return "cannot write the file (disk full?)";
        case StagedFile::Outcome::notFlushed: return "cannot flush the folder to the disk (I/O error)";
        case StagedFile::Outcome::placed:
        case StagedFile::Outcome::taken:
        case StagedFile::Outcome::notMoved: break;
    }
    return "cannot move the file into place";
}
} // namespace

juce::String safeFileName (const juce::String& name)
{
    auto s = juce::File::createLegalFileName (Utf8Text::printable (name).trim());
    s = s.trimCharactersAtStart (". ").trim();
    if (s.isEmpty())
        return "Untitled";
    s = s.substring (0, maxNameCharacters);
    s = limitUtf8Bytes (s, maxNameBytes);
    return s;
}

std::unique_ptr<juce::XmlElement> buildPresetXml (const Job& job, const ImportRunContext& context)
{
    auto xml = std::make_unique<juce::XmlElement> (context.treeType);
    // Notes quote the source file's own text: nothing in them may make the document unloadable.
    xml->setAttribute ("presetName", Utf8Text::printable (job.patch.name));
    if (job.patch.note.isNotEmpty())
        xml->setAttribute ("importNote", Utf8Text::printable (job.patch.note));
    if (job.sourceMark.isNotEmpty())
        xml->setAttribute (importSourceAttribute, job.sourceMark);
    for (const auto& param : context.params)
    {
        const auto it = job.values.find (param.id);
        const float value = it != job.values.end() ? it->second : param.defaultValue;
        auto* child = xml->createNewChildElement ("PARAM");
        child->setAttribute ("id", param.id);
        child->setAttribute ("value", (double) value);
    }
    return xml;
}

bool isSamePreset (const juce::XmlElement& existing, const juce::XmlElement& fresh, const ImportRunContext& context)
{
    if (! existing.getTagName().equalsIgnoreCase (fresh.getTagName())
        || existing.getStringAttribute ("presetName") != fresh.getStringAttribute ("presetName")
        || existing.getStringAttribute ("importNote") != fresh.getStringAttribute ("importNote"))
        return false;

    std::map<juce::String, juce::String> stored; // a later child with the same id wins
    for (const auto* child : existing.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("PARAM") && child->hasAttribute ("id") && child->hasAttribute ("value"))
            stored[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

    for (const auto* child : fresh.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        juce::String old;
        if (const auto it = stored.find (id); it != stored.end())
            old = it->second;
        else if (const auto* param = context.find (id))
            old = param->defaultText;
        else
            return false;
        if (old != child->getStringAttribute ("value"))
            return false;
    }
    return true;
}

PresetWrite writePresetText (const juce::File& folder, const juce::String& base, const juce::String& text,
                             const std::function<bool (const juce::File&)>& holdsSame, juce::File& written,
                             juce::String& reason)
{
    // Flushed to the disk before it takes a name, and only a free one: a crash never leaves half a
    // preset, and a file that another import placed after the name was looked at is never replaced.
    std::unique_ptr<StagedFile> staged;
    for (int k = 1; k <= 999; ++k)
    {
        const auto candidate = folder.getChildFile (k == 1 ? base + ".preset" : base + " " + juce::String (k) + ".preset");
        if (! candidate.isAChildOf (folder))
        {
            reason = "file name outside the import folder";
            return PresetWrite::failed;
        }
        if (candidate.existsAsFile())
        {
            if (holdsSame (candidate))
                return PresetWrite::identical;
            continue;
        }
        if (staged == nullptr)
            staged = std::make_unique<StagedFile> (folder, text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto outcome = staged->placeNew (candidate);
        if (outcome == StagedFile::Outcome::placed)
        {
            written = candidate;
            return PresetWrite::written;
        }
        // Taken meanwhile, by another writer: its file is judged as any other; a folder ends the search.
        if (outcome != StagedFile::Outcome::taken || candidate.isDirectory())
        {
            reason = reasonFor (outcome);
            return PresetWrite::failed;
        }
        if (candidate.existsAsFile() && holdsSame (candidate))
            return PresetWrite::identical;
    }
    reason = "no free file name";
    return PresetWrite::failed;
}

PresetWrite writeImportedPreset (const Job& job, const juce::File& importFolder, const ImportRunContext& context,
                                 juce::File& written, juce::String& reason)
{
    const auto xml = buildPresetXml (job, context);
    const auto bankFolder = importFolder.getChildFile (safeFileName (job.patch.source))
                                .getChildFile (safeFileName (job.patch.bank));
    if (! bankFolder.isAChildOf (importFolder))
    {
        reason = "file name outside the import folder";
        return PresetWrite::failed;
    }
    bankFolder.createDirectory(); // a folder that cannot be made shows as a failed write below
    const auto sameAsFile = [&] (const juce::File& file)
    {
        const auto existing = readComparable (file);
        return existing != nullptr && isSamePreset (*existing, *xml, context);
    };
    return writePresetText (bankFolder, safeFileName (job.patch.name), xml->toString(), sameAsFile, written, reason);
}
} // namespace PresetImport
