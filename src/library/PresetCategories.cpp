/*
 * Places a preset in the browser: kind, bank, folder, category, tags and search text.
 * PresetLibrary::finaliseEntry drives the steps and needs the name, flags and fingerprint filled
 * in, plus the id of a file entry. Bank and folder are settled first, because the category may
 * fall back on the folder. The category comes from the first source that gives one: a code in the
 * name, a keyword in the name, a keyword in the folder, then the fingerprint.
 */
#include "library/PresetLibrary.h"

#include <cwctype>
#include <map>

namespace
{
enum Match { wholeWord = 0, startsWith = 1, containsWord = 2 };

struct Keyword
{
    const char* word;
    int category;
    int match;
};

// In ascending category order: within one word the first hit is the lowest category.
const std::vector<Keyword>& keywords()
{
    // The search through the table stops at the first hit, so row order decides between matches:
    // "drumbass" hits "bass" (0) before "drum" (9). Some short words must stay whole words: as a
    // prefix, "harp" (3) would claim "harpsichord" before its own row (4) is reached.
    static const Keyword table[] = {
        { "bas", 0, wholeWord }, { "bs", 0, wholeWord }, { "sub", 0, wholeWord }, { "subs", 0, wholeWord },
        { "808", 0, wholeWord }, { "wob", 0, wholeWord }, { "303", 0, wholeWord }, { "acid", 0, wholeWord },
        { "reese", 0, startsWith }, { "wobble", 0, startsWith }, { "growl", 0, startsWith }, { "bass", 0, containsWord },

        { "ld", 1, wholeWord }, { "solo", 1, wholeWord },
        { "lead", 1, startsWith }, { "hoover", 1, startsWith }, { "whistle", 1, startsWith },

        { "pad", 2, wholeWord }, { "pads", 2, wholeWord }, { "pd", 2, wholeWord }, { "warmth", 2, wholeWord },
        { "choir", 2, startsWith },

        { "plk", 3, wholeWord }, { "harp", 3, wholeWord }, { "harps", 3, wholeWord }, { "koto", 3, wholeWord },
        { "zither", 3, wholeWord }, { "pizz", 3, startsWith }, { "guitar", 3, startsWith }, { "pluck", 3, containsWord },

        { "keys", 4, wholeWord }, { "key", 4, wholeWord }, { "rhodes", 4, wholeWord }, { "ep", 4, wholeWord },
        { "org", 4, wholeWord }, { "vibes", 4, wholeWord }, { "vibraphone", 4, wholeWord }, { "musicbox", 4, wholeWord },
        { "piano", 4, startsWith }, { "wurli", 4, startsWith }, { "organ", 4, startsWith }, { "clav", 4, startsWith },
        { "harpsichord", 4, startsWith }, { "bell", 4, startsWith }, { "mallet", 4, startsWith },
        { "marimba", 4, startsWith }, { "xylo", 4, startsWith }, { "glock", 4, startsWith },
        { "celesta", 4, startsWith }, { "chime", 4, startsWith }, { "kalimba", 4, startsWith },

        { "str", 5, wholeWord }, { "viola", 5, wholeWord }, { "orch", 5, wholeWord }, { "tuba", 5, wholeWord },
        { "braams", 5, wholeWord }, { "violin", 5, startsWith }, { "cello", 5, startsWith },
        { "orchestra", 5, startsWith }, { "brass", 5, startsWith }, { "horn", 5, startsWith },
        { "trumpet", 5, startsWith }, { "trombone", 5, startsWith }, { "sax", 5, startsWith },
        { "flute", 5, startsWith }, { "oboe", 5, startsWith }, { "clarinet", 5, startsWith }, { "reed", 5, startsWith },
        { "woodwind", 5, startsWith }, { "pipe", 5, startsWith }, { "recorder", 5, startsWith },
        { "bagpipe", 5, startsWith }, { "ensemble", 5, startsWith }, { "string", 5, containsWord },

        { "gate", 6, wholeWord }, { "gated", 6, wholeWord }, { "pulse", 6, wholeWord },
        { "arp", 6, startsWith }, { "seq", 6, startsWith }, { "sequence", 6, startsWith }, { "rhythm", 6, startsWith },

        { "chd", 7, wholeWord }, { "hit", 7, wholeWord }, { "hits", 7, wholeWord },
        { "stab", 7, startsWith }, { "chord", 7, containsWord },

        { "fx", 8, wholeWord }, { "sfx", 8, wholeWord }, { "efx", 8, wholeWord }, { "rise", 8, wholeWord },
        { "tex", 8, wholeWord }, { "wind", 8, wholeWord }, { "space", 8, wholeWord },
        { "experimental", 8, wholeWord }, { "drops", 8, wholeWord },
        { "riser", 8, startsWith }, { "sweep", 8, startsWith }, { "drone", 8, startsWith }, { "atmo", 8, startsWith },
        { "texture", 8, startsWith }, { "noise", 8, startsWith }, { "laser", 8, startsWith },
        { "alarm", 8, startsWith }, { "siren", 8, startsWith }, { "impact", 8, startsWith },
        { "whoosh", 8, startsWith }, { "soundscape", 8, startsWith }, { "downlifter", 8, startsWith },
        { "uplifter", 8, startsWith },

        { "bd", 9, wholeWord }, { "hat", 9, wholeWord }, { "hats", 9, wholeWord }, { "hh", 9, wholeWord },
        { "tom", 9, wholeWord }, { "toms", 9, wholeWord }, { "kick", 9, startsWith }, { "snare", 9, startsWith },
        { "hihat", 9, startsWith }, { "clap", 9, startsWith }, { "perc", 9, startsWith },
        { "precussion", 9, startsWith }, { "drum", 9, startsWith }, { "cymbal", 9, startsWith },
        { "shaker", 9, startsWith }, { "timpani", 9, startsWith }, { "conga", 9, startsWith },
        { "bongo", 9, startsWith }, { "tabla", 9, startsWith }, { "rimshot", 9, startsWith },
    };
    static const std::vector<Keyword> list (std::begin (table), std::end (table));
    return list;
}

const std::map<juce::String, int>& categoryCodes()
{
    static const std::map<juce::String, int> codes = []
    {
        const std::pair<int, const char*> groups[] = {
            { 0, "BS BA BAS BASS BSS SB SUB SUBBASS MIDBASS MDBS BSSQ BSQ BSPD ACDLN ACD ACID REESE BASSES" },
            { 1, "LD LEAD LED LEADS" },
            { 2, "PD PAD PADS" },
            { 3, "PL PLK PLUCK PLUCKS" },
            { 4, "KY KEY KEYS KB EP PN PNO PIANO ORG ORGAN BL BELL BELLS" },
            { 5, "ST STR STRING STRINGS BR BRS BRASS BRAAMS ORCH" },
            { 6, "AR ARP ARPS SQ SEQ MIDSEQ ACIDSEQ STABSEQ MSSQ RHY GATE GAT" },
            { 7, "CH CHD CHORD CHORDS CHRD STB STAB STABS HIT" },
            { 8, "FX SFX EFX GATEFX TEX TXT ATM ATMO AMB DRN DRONE DRON RISER SWEEP DOWN DO" },
            { 9, "DRM DR DRUM DRUMS PERC PRC BD KICK KCK SN SNR HH HAT CLAP TOM PC" },
            { 10, "INIT" },
        };
        std::map<juce::String, int> m;
        // emplace keeps an existing key, so a code listed in two groups would stay with the first.
        for (const auto& [category, words] : groups)
            for (const auto& code : juce::StringArray::fromTokens (words, " ", ""))
                m.emplace (code, category);
        return m;
    }();
    return codes;
}

// Anything that is not a letter or digit separates words: "Bass_Lead-02" gives "Bass", "Lead" and
// "02".
juce::StringArray wordTokens (const juce::String& text)
{
    juce::StringArray tokens;
    auto p = text.getCharPointer();
    while (! p.isEmpty())
    {
        while (! p.isEmpty() && ! juce::CharacterFunctions::isLetterOrDigit (*p))
            ++p;
        const auto start = p;
        while (! p.isEmpty() && juce::CharacterFunctions::isLetterOrDigit (*p))
            ++p;
        if (p != start)
            tokens.add (juce::String (start, p));
    }
    return tokens;
}

bool keywordMatches (const Keyword& k, const std::string& token)
{
    switch (k.match)
    {
        case wholeWord: return token == k.word;
        case startsWith: return token.rfind (k.word, 0) == 0;
        default: return token.find (k.word) != std::string::npos;
    }
}

// The category of the last word of the text that a keyword names, -1 when none does.
int lastKeywordCategory (const juce::String& text)
{
    int result = -1;
    // A later hit replaces an earlier one, so "Acid Lead" goes from 0 to 1; a word without a hit
    // changes nothing. The text is lower-cased because the keywords are.
    for (const auto& t : wordTokens (text.toLowerCase()))
    {
        const std::string token = t.toStdString();
        for (const auto& k : keywords())
            if (keywordMatches (k, token))
            {
                result = k.category;
                break;
            }
    }
    // The phrase outranks the words after it: "Big Bass Drum Hit" gives 0, 9 and then 7 in the
    // loop, and this puts it back to 9.
    if (result != 9 && text.containsIgnoreCase ("bass drum"))
        result = 9;
    return result;
}

// Digits pass, but one letter is required: "BS2" is true, "808" is false.
bool isAllUpper (const juce::String& s)
{
    bool letter = false;
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (juce::CharacterFunctions::toUpperCase (c) != c)
            return false;
        letter = letter || std::iswalpha ((wint_t) c) != 0;
    }
    return letter;
}

bool isDecimalDigits (const juce::String& s) { return s.isNotEmpty() && s.containsOnly ("0123456789"); }

// A short upper-case code at the start of the name ("BS Deep Growl", "LD Hero").
int nameCodeCategory (const juce::String& name)
{
    // Returns the first accepted code from the left, or -1 so that the caller goes on to keywords.
    // An upper-case word can be a code at each position the loop reaches, a mixed-case one only as
    // the very first word and with three or more characters. So "Bass Deep" gives 0 here, while
    // "Ld Hero" gives -1 and gets its 1 from the keyword "ld".
    const auto tokens = wordTokens (name);
    int unmatched = 0;
    for (int pos = 0; pos < tokens.size() && unmatched < 3; ++pos)
    {
        const auto& token = tokens[pos];
        // Numbers are not counted as misses, so "01 BS Growl" still reaches "BS".
        if (isDecimalDigits (token))
            continue;
        const bool upper = isAllUpper (token);
        const auto code = categoryCodes().find (token.toUpperCase());
        if (code != categoryCodes().end() && (upper || (pos == 0 && token.length() >= 3)))
            return code->second;
        // An unknown mixed-case word ends the search, so a code further along the name is not
        // considered.
        if (! upper)
            return -1;
        // An unknown upper-case word may stand before the code: "XY BS Growl" skips "XY" and finds
        // "BS". After three such words the loop gives up.
        ++unmatched;
        // Checked after the lookup, so a long code such as "SUBBASS" is still found, while another
        // long upper-case word ends the search.
        if (token.length() > 5)
            return -1;
    }
    return -1;
}

float fraction (uint8_t b) noexcept { return (float) b / 255.0f; }

int fingerprintCategory (const PresetLibrary::Entry& e)
{
    const auto& f = e.fingerprint;
    // In bytes: f[10] at least 90, f[2] at most 107, f[3] at most 30. The pad rule below wants
    // f[2] above 0.55, so the two rules cannot both hold.
    if (fraction (f[10]) > 0.35f && fraction (f[2]) < 0.42f && fraction (f[3]) < 0.12f)
        return 9;
    // Both bytes must be at least 141. The two low flag bits, which tagsOf turns into Mono and
    // Legato, rule out a pad.
    if (fraction (f[1]) > 0.55f && fraction (f[2]) > 0.55f && (e.flags & 3) == 0)
        return 2;
    return PresetLibrary::otherCategory;
}

// Sets one bit per tag; the bit positions must stay in step with the list in getTagName. Opposite
// tags leave a gap between their limits, so a brightness of 0.5 is neither Bright nor Dark.
uint16_t tagsOf (const PresetLibrary::Entry& e)
{
    const auto& f = e.fingerprint;
    const float brightness = fraction (f[0]), attack = fraction (f[1]), length = fraction (f[2]),
                sustain = fraction (f[3]), width = fraction (f[5]), movement = fraction (f[6]),
                space = fraction (f[7]), drive = fraction (f[8]);
    uint16_t t = 0;
    if (brightness > 0.66f) t |= 1;
    if (brightness < 0.4f) t |= 2;
    if (attack > 0.55f) t |= 4;
    if (attack < 0.18f && sustain < 0.4f) t |= 8;
    if (length < 0.5f) t |= 16;
    if (length > 0.8f) t |= 32;
    if (width > 0.5f) t |= 64;
    if (drive > 0.2f) t |= 128;
    if (space > 0.42f) t |= 256;
    if (movement > 0.5f) t |= 512;
    // The four low flag bits move to bits 10 to 13: flags 5 gives 5120, which is Mono and Glide.
    return (uint16_t) (t | ((e.flags & 15) << 10));
}

// True for a name framed in dashes, such as "--- Leads ---", and for "init" in either case
// followed by nothing or a number. "INIT 3" and "Init (2)" pass, "Initial Pad" does not.
bool isInitPatchName (const juce::String& name)
{
    const auto t = name.trim();
    if (t.length() >= 3 && t.startsWithChar ('-') && t.endsWithChar ('-'))
        return true;
    if (! t.startsWithIgnoreCase ("init"))
        return false;
    const auto rest = t.substring (4).trim().removeCharacters ("()").trim();
    return rest.isEmpty() || rest.containsOnly ("0123456789");
}

// "Serum 2_Basics" in the bank "Serum 2" shows as "Basics"; "Spirex_Pads" in "Spire" as "Pads".
juce::String bankFolderText (const juce::String& bank, const juce::String& bankFolder)
{
    auto base = bankFolder;
    if (bank.isNotEmpty() && bankFolder.substring (0, bank.length()).equalsIgnoreCase (bank))
    {
        const auto rest = bankFolder.substring (bank.length());
        juce::String after;
        // Only "_" or "x_" right after the bank name is cut off with it, so "Spirelight" in the
        // bank "Spire" keeps its whole name.
        if (rest.startsWithIgnoreCase ("x_"))
            after = rest.substring (2);
        else if (rest.startsWithChar ('_'))
            after = rest.substring (1);
        // A cut that leaves nothing to show is dropped: "Spire_" stays and reads "Spire" after the
        // clean-up below.
        if (after.trim().isNotEmpty())
            base = after;
    }
    return base.replaceCharacter ('_', ' ').trim();
}

// Sets kind, bank and folder of a file entry from its id; returns the raw bank folder of an
// imported entry (empty otherwise).
juce::String placeFileEntry (PresetLibrary::Entry& e)
{
    const auto parts = juce::StringArray::fromTokens (e.id, "/", "");
    if (PresetLibrary::isImportedId (e.id))
    {
        e.kind = PresetLibrary::importedKind;
        e.bank = parts[1];
        // A file directly inside the bank, such as "Imported/Spire/Warm.preset", has no bank
        // folder.
        if (parts.size() < 4)
            return {};
        e.folder = bankFolderText (e.bank, parts[2]);
        if (parts.size() > 4)
        {
            juce::StringArray sub;
            // Takes the subfolders between the bank folder and the file name.
            // "Imported/Spire/Spirex_Pads/Soft/Warm.preset" has five parts, so one is taken and
            // the folder reads "Pads / Soft".
            sub.addArray (parts, 3, parts.size() - 4);
            e.folder << " / " << sub.joinIntoString (" / ");
        }
        return parts[2];
    }
    e.kind = PresetLibrary::userKind;
    e.bank = "User";
    juce::StringArray folders (parts);
    folders.remove (folders.size() - 1);
    e.folder = folders.joinIntoString (" / ");
    return {};
}
} // namespace

// Requires a bank between "Imported" and the file name, which lets placeFileEntry read parts[1]
// and parts[2]. "Imported/Warm.preset" has two parts and counts as a user file.
bool PresetLibrary::isImportedId (const juce::String& id)
{
    const auto parts = juce::StringArray::fromTokens (id, "/", "");
    return parts.size() > 2 && parts[0] == "Imported";
}

// A factory entry must arrive with its kind set; for other entries the kind is decided again from
// the id.
void PresetLibrary::finaliseEntry (Entry& e)
{
    juce::String rawBankFolder;
    if (e.kind == factoryKind)
    {
        e.bank = "Factory";
        e.folder = {};
    }
    else
        rawBankFolder = placeFileEntry (e);

    e.initPatch = e.kind == importedKind && isInitPatchName (e.name);

    // Each later source is asked only while the category is negative. The code for category 10
    // also ends the search, so "INIT Bass" does not become a bass.
    int category = nameCodeCategory (e.name);
    if (category < 0)
        category = lastKeywordCategory (e.name);
    // The raw bank folder stands in when the shown folder text came out empty. Without either, the
    // empty text gives -1 and the fingerprint decides.
    if (category < 0)
        category = lastKeywordCategory (e.folder.isNotEmpty() ? e.folder : rawBankFolder);
    if (category < 0)
        category = fingerprintCategory (e);
    e.category = category;

    e.tags = tagsOf (e);
    // Stored in lower case, so a query has to be lower-cased before it is compared.
    e.searchText = (e.name + " " + e.folder).toLowerCase().toStdString();
}

// The position in the list is the category number used by both tables above, so inserting a name
// means renumbering them. A number out of range gives an empty string.
juce::String PresetLibrary::getCategoryName (int category)
{
    static const char* const names[] = { "Bass", "Lead", "Pad", "Pluck", "Keys & Bells", "Strings & Brass",
                                         "Arp & Seq", "Chords & Stabs", "FX & Drones", "Drums & Perc", "Other" };
    return category >= 0 && category < numCategories ? juce::String (names[category]) : juce::String();
}

// Takes a single tag bit, not a set: 4 gives "Soft", while 0 and 3 give an empty string.
juce::String PresetLibrary::getTagName (int tag)
{
    static const char* const names[] = { "Bright", "Dark", "Soft", "Punchy", "Short", "Long", "Wide",
                                         "Dirty", "Spacious", "Moving", "Mono", "Legato", "Glide", "Synced" };
    for (int bit = 0; bit < 14; ++bit)
        if (tag == (1 << bit))
            return names[bit];
    return {};
}
