#include "import/ImportPresetFile.h"

#include "import/ImportedSources.h"
#include "library/FileReplace.h"
#include "library/FolderTree.h"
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
    // Made once: an attribute name from a text is looked up in the framework's shared pool, under its lock.
    static const juce::Identifier idName ("id"), valueName ("value");
    for (const auto& param : context.params)
    {
        const auto it = job.values.find (param.id);
        const float value = it != job.values.end() ? it->second : param.defaultValue;
        auto* child = xml->createNewChildElement ("PARAM");
        child->setAttribute (idName, param.id);
        child->setAttribute (valueName, (double) value);
    }
    return xml;
}

namespace
{
// The "value" texts of a document's "PARAM" children (a later child with the same id wins): one
// per parameter of the context, null where the document has none, and those of ids that name no
// parameter apart. An imported preset holds its parameters in the context's order, so each child
// is matched with one comparison rather than a look-up.
struct StoredValues
{
    std::vector<const juce::String*> byParam;
    std::map<juce::String, const juce::String*> others;

    // The value the document gives parameter i: its own, or the default that a missing one loads as.
    const juce::String& of (size_t i, const ImportRunContext& context) const
    {
        return byParam[i] != nullptr ? *byParam[i] : context.params[i].defaultText;
    }
};

// The context's index of a parameter id, trying `expected` first; -1 when it names none.
int paramIndex (const ImportRunContext& context, const juce::String& id, size_t expected)
{
    if (expected < context.params.size() && context.params[expected].id == id)
        return (int) expected;
    const auto it = context.index.find (id);
    return it != context.index.end() ? it->second : -1;
}

StoredValues storedValues (const juce::XmlElement& preset, const ImportRunContext& context)
{
    StoredValues stored;
    stored.byParam.assign (context.params.size(), nullptr);
    size_t next = 0;
    for (const auto* child : preset.getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase ("PARAM") || ! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            continue;
        const auto& id = child->getStringAttribute ("id");
        const auto* value = &child->getStringAttribute ("value");
        const int i = paramIndex (context, id, next);
        if (i < 0)
        {
            stored.others[id] = value;
            continue;
        }
        stored.byParam[(size_t) i] = value;
        next = (size_t) i + 1;
    }
    return stored;
}
} // namespace

bool isSamePreset (const juce::XmlElement& existing, const juce::XmlElement& fresh, const ImportRunContext& context)
{
    if (! existing.getTagName().equalsIgnoreCase (fresh.getTagName())
        || existing.getStringAttribute ("presetName") != fresh.getStringAttribute ("presetName")
        || existing.getStringAttribute ("importNote") != fresh.getStringAttribute ("importNote"))
        return false;

    const auto stored = storedValues (existing, context);
    size_t next = 0;
    for (const auto* child : fresh.getChildWithTagNameIterator ("PARAM"))
    {
        const auto& id = child->getStringAttribute ("id");
        const int i = paramIndex (context, id, next);
        const juce::String* old = nullptr;
        if (i >= 0)
        {
            old = &stored.of ((size_t) i, context);
            next = (size_t) i + 1;
        }
        else if (const auto it = stored.others.find (id); it != stored.others.end())
        {
            old = it->second;
        }
        if (old == nullptr || *old != child->getStringAttribute ("value"))
            return false;
    }
    return true;
}

std::uint64_t presetFingerprint (const juce::XmlElement& preset, const ImportRunContext& context)
{
    auto h = hashText (preset.getTagName().toLowerCase(), hashText ({}, 0));
    h = hashText (preset.getStringAttribute ("importNote"), hashText (preset.getStringAttribute ("presetName"), h));
    const auto stored = storedValues (preset, context);
    for (size_t i = 0; i < context.params.size(); ++i)
        h = hashText (stored.of (i, context), h);
    return h != 0 ? h : 1;
}

PresetWrite writePresetText (const juce::File& folder, const juce::String& base, const juce::String& text, PresetNames& names,
                             juce::File& written, juce::String& reason)
{
    // Flushed to the disk before it takes a name, and only a free one: a crash never leaves half a
    // preset, and a file that another import placed after the name was looked at is never replaced.
    std::unique_ptr<StagedFile> staged;
    for (int k = names.nextToLookAt (1); k <= 999; k = names.nextToLookAt (k + 1))
    {
        const auto candidate = folder.getChildFile (k == 1 ? base + ".preset" : base + " " + juce::String (k) + ".preset");
        if (! candidate.isAChildOf (folder))
        {
            reason = "file name outside the import folder";
            return PresetWrite::failed;
        }
        if (names.holdsFile (k, candidate))
        {
            if (! names.holdsSame (k, candidate))
                continue;
            written = candidate;
            return PresetWrite::identical;
        }
        if (staged == nullptr)
            staged = std::make_unique<StagedFile> (folder, text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto outcome = staged->placeNew (candidate);
        if (outcome == StagedFile::Outcome::placed)
        {
            names.placed (k);
            written = candidate;
            return PresetWrite::written;
        }
        // Taken meanwhile, by another writer: its file is judged as any other; a folder ends the search.
        if (outcome != StagedFile::Outcome::taken || candidate.isDirectory())
        {
            reason = reasonFor (outcome);
            return PresetWrite::failed;
        }
        names.taken (k);
        if (names.holdsFile (k, candidate) && names.holdsSame (k, candidate))
        {
            written = candidate;
            return PresetWrite::identical;
        }
    }
    reason = "no free file name";
    return PresetWrite::failed;
}

namespace
{
// Every candidate looked at on the disk each time it is asked about.
class NamesOnDisk final : public PresetNames
{
public:
    explicit NamesOnDisk (const std::function<bool (const juce::File&)>& same) : holdsSameFile (same) {}
    bool holdsFile (int, const juce::File& candidate) override { return candidate.existsAsFile(); }
    bool holdsSame (int, const juce::File& candidate) override { return holdsSameFile (candidate); }

private:
    const std::function<bool (const juce::File&)>& holdsSameFile;
};

// The names of one base as the run has learned them: each file's state and fingerprint read once,
// and a file that the fingerprint calls the same read again and compared whole.
class LearnedNames final : public PresetNames
{
public:
    LearnedNames (std::vector<KnownPresetFiles::Name>& n, const juce::XmlElement& f, const ImportRunContext& c)
        : names (n), fresh (f), context (c)
    {
    }

    int nextToLookAt (int k) override
    {
        for (; k <= (int) names.size(); ++k)
        {
            const auto& name = names[(size_t) k - 1];
            if (name.state != KnownPresetFiles::Name::State::file || ! name.fingerprinted || name.fingerprint == fingerprint())
                break;
        }
        return k;
    }

    bool holdsFile (int k, const juce::File& candidate) override
    {
        using State = KnownPresetFiles::Name::State;
        auto& name = at (k);
        if (name.state == State::unknown)
            name.state = candidate.existsAsFile() ? State::file : candidate.exists() ? State::other : State::free;
        return name.state == State::file;
    }

    bool holdsSame (int k, const juce::File& candidate) override
    {
        auto& name = at (k);
        std::unique_ptr<juce::XmlElement> existing;
        if (! name.fingerprinted)
        {
            existing = readComparable (candidate);
            name.fingerprint = existing != nullptr ? presetFingerprint (*existing, context) : 0;
            name.fingerprinted = true;
        }
        if (name.fingerprint != fingerprint())
            return false;
        if (existing == nullptr)
            existing = readComparable (candidate); // the file may have changed since it was learned
        if (existing == nullptr || ! isSamePreset (*existing, fresh, context))
        {
            name.fingerprinted = false;
            return false;
        }
        existingMark = existing->getStringAttribute (importSourceAttribute);
        return true;
    }

    // A sound whose name held no file has not needed its fingerprint: its file is read if a later
    // sound of the name asks, rather than every sound paying for one.
    void placed (int k) override
    {
        auto& name = at (k);
        name.state = KnownPresetFiles::Name::State::file;
        name.fingerprinted = freshFingerprint != 0;
        name.fingerprint = freshFingerprint;
    }

    void taken (int k) override { at (k) = {}; }

    juce::String existingMark; // of the file found holding the same preset

private:
    KnownPresetFiles::Name& at (int k)
    {
        if (names.size() < (size_t) k)
            names.resize ((size_t) k);
        return names[(size_t) k - 1];
    }

    std::uint64_t fingerprint()
    {
        if (freshFingerprint == 0)
            freshFingerprint = presetFingerprint (fresh, context);
        return freshFingerprint;
    }

    std::vector<KnownPresetFiles::Name>& names;
    const juce::XmlElement& fresh;
    const ImportRunContext& context;
    std::uint64_t freshFingerprint = 0; // 0 until asked for (a fingerprint is never 0)
};
} // namespace

PresetWrite writePresetText (const juce::File& folder, const juce::String& base, const juce::String& text,
                             const std::function<bool (const juce::File&)>& holdsSame, juce::File& written,
                             juce::String& reason)
{
    NamesOnDisk names (holdsSame);
    return writePresetText (folder, base, text, names, written, reason);
}

PresetWrite writeImportedPreset (const Job& job, const juce::File& importFolder, const ImportRunContext& context,
                                 KnownPresetFiles& known, juce::File& written, juce::String& reason)
{
    const auto xml = buildPresetXml (job, context);
    const auto bankFolder = importFolder.getChildFile (safeFileName (job.patch.source))
                                .getChildFile (safeFileName (job.patch.bank));
    if (! bankFolder.isAChildOf (importFolder))
    {
        reason = "file name outside the import folder";
        return PresetWrite::failed;
    }
    makeFolderTree (bankFolder); // a folder that cannot be made shows as a failed write below
    const auto base = safeFileName (job.patch.name);
    const auto text = xml->toString();
    LearnedNames names (known.namesOf (bankFolder, base), *xml, context);
    const auto result = writePresetText (bankFolder, base, text, names, written, reason);
    // The same sound from a changed source (a readme added to its zip, a build of another
    // translation): the file takes the new mark, or every later re-import would render it again.
    // A file that cannot be replaced keeps its sound and its old mark.
    if (result == PresetWrite::identical && job.sourceMark.isNotEmpty() && names.existingMark != job.sourceMark)
        replaceFileAtomically (written, text.toRawUTF8(), text.getNumBytesAsUTF8());
    return result;
}
} // namespace PresetImport
