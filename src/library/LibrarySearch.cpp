/*
 * Turns the search text and the clicked filters into one Result holding the matching entries and
 * the counts for the sidebar and bank box. parseQuery splits the text into tokens and reads each
 * as a favourite word, bank, category or tag, leaving the rest as plain search words.
 * PresetLibrary::filter then goes through the entries once, in an order sorted beforehand, and
 * fills the list and the counts together. The word tables are built on first use and not changed
 * afterwards.
 */
#include "library/PresetLibrary.h"

#include "library/PresetOrder.h"

#include <algorithm>
#include <map>

namespace
{
using Query = PresetLibrary::Query;
using ParsedQuery = PresetLibrary::ParsedQuery;
using Entry = PresetLibrary::Entry;

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Compares exactly, so the token must already be in lower case, as queryTokens delivers it.
bool isFavoriteWord (const juce::String& token)
{
    static const juce::StringArray words { "fav", "favs", "favorite", "favorites", "favourite", "favourites",
                                           "favorit", "favoriten", "starred" };
    return words.contains (token) || token == utf8 ("\xe2\x98\x85");
}

// Each group is one string split at spaces, so a table word cannot contain a space. emplace keeps
// the first value if a word occurs in two groups.
std::map<juce::String, int> wordMap (std::initializer_list<std::pair<int, const char*>> groups)
{
    std::map<juce::String, int> m;
    for (const auto& [value, words] : groups)
        for (const auto& w : juce::StringArray::fromTokens (utf8 (words), " ", ""))
            m.emplace (w, value);
    return m;
}

const std::map<juce::String, int>& categoryWords()
{
    // Values are category numbers. Some literals are split after a hex escape because a following
    // letter such as "c" would be read as another hex digit.
    static const auto m = wordMap ({
        { 0, "bass basses b\xc3\xa4sse baesse" },
        { 1, "lead leads" },
        { 2, "pad pads fl\xc3\xa4" "che fl\xc3\xa4" "chen flaechen" },
        { 3, "pluck plucks" },
        { 4, "keys bells bell tasten glocken" },
        { 5, "strings brass streicher bl\xc3\xa4ser" },
        { 6, "arp arps seq sequence sequences" },
        { 7, "chord chords stab stabs akkorde" },
        { 8, "fx sfx drone drones effekte" },
        { 9, "drums drum perc percussion schlagzeug" },
    });
    return m;
}

// Values are single bits, so that several tags can be joined in one mask; several words may stand
// for the same bit.
const std::map<juce::String, int>& tagWords()
{
    static const auto m = wordMap ({
        { 1, "bright hell brillant" },
        { 2, "dark dunkel warm" },
        { 4, "soft weich sanft" },
        { 8, "punchy punch knackig" },
        { 16, "short kurz" },
        { 32, "long lang" },
        { 64, "wide breit" },
        { 128, "dirty dreckig schmutzig verzerrt" },
        { 256, "spacious r\xc3\xa4umlich raeumlich" },
        { 512, "moving bewegt animated" },
        { 1024, "mono monophon" },
        { 2048, "legato" },
        { 4096, "glide portamento porta" },
        { 8192, "synced tempo-synced" },
    });
    return m;
}

juce::StringArray queryTokens (const juce::String& text)
{
    juce::StringArray raw, tokens;
    raw.addTokens (text.toLowerCase(), " ,;\t", "\"");
    // Neighbouring separators leave empty tokens: "bass, dark" splits into three parts, of which
    // two are kept.
    for (const auto& t : raw)
        if (t.trim().isNotEmpty())
            tokens.add (t.trim());
    return tokens;
}

// The imported bank a word names ("serum 2", "serum2", a prefix of four letters or more), or the
// built-in banks by their own names.
juce::String bankNamed (const juce::String& t, const juce::StringArray& banks)
{
    // The last fitting bank wins, and the two built-in names override any imported one. The result
    // keeps the bank's own capitals, which filter() compares exactly.
    juce::String match;
    for (const auto& bank : banks)
    {
        const auto lower = bank.toLowerCase();
        // The added space lets a prefix end only at a word boundary. For a bank "Glass Box",
        // "glassbox" and "glass" match, while "glas" does not.
        if (t == lower || t == lower.removeCharacters (" ") || (t.length() >= 4 && lower.startsWith (t + " ")))
            match = bank;
    }
    if (t == "factory")
        match = "Factory";
    else if (t == "user")
        match = "User";
    return match;
}

// The order of the tests decides what an ambiguous word means. Favourites, bank and category are
// taken once each, and each tag once; a further such word is searched as plain text. "bass lead
// dark" gives category 0, the word "lead" and tag 2.
ParsedQuery parseQuery (const juce::String& text, const juce::StringArray& banks)
{
    ParsedQuery q;
    const auto tokens = queryTokens (text);
    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& t = tokens[i];
        if (isFavoriteWord (t) && ! q.favoritesOnly)
        {
            q.favoritesOnly = true;
            q.recognised.push_back ({ PresetLibrary::favoritesFilter, 0, {}, t, "Favorites" });
            continue;
        }
        if (const auto bank = bankNamed (t, banks); bank.isNotEmpty() && q.bank.isEmpty())
        {
            q.bank = bank;
            PresetLibrary::RecognisedFilter f { PresetLibrary::bankFilter, 0, bank, t, bank };
            // Takes the bank's last word along when it was typed next: in "glass box" the first
            // token finds "Glass Box" and "box" is consumed here. Otherwise it would remain as a
            // search word and narrow the result.
            if (bank.containsChar (' ') && i + 1 < tokens.size()
                && bank.fromLastOccurrenceOf (" ", false, false).toLowerCase() == tokens[i + 1])
                f.token << " " << tokens[++i];
            q.recognised.push_back (f);
            continue;
        }
        if (const auto c = categoryWords().find (t); c != categoryWords().end() && q.category < 0)
        {
            q.category = c->second;
            q.recognised.push_back ({ PresetLibrary::categoryFilter, c->second, {}, t, PresetLibrary::getCategoryName (c->second) });
            continue;
        }
        if (const auto tag = tagWords().find (t); tag != tagWords().end() && (q.tags & tag->second) == 0)
        {
            q.tags = (uint16_t) (q.tags | tag->second);
            q.recognised.push_back ({ PresetLibrary::tagFilter, tag->second, {}, t, PresetLibrary::getTagName (tag->second) });
            continue;
        }
        q.words.add (t);
    }
    return q;
}
} // namespace

// Each group of counts ignores its own filter, so it shows what choosing another row would give:
// library rows ignore the scope, categories the clicked category, folders the chosen folder.
// Filters from the text and the tag mask apply to all of them.
PresetLibrary::Result PresetLibrary::filter (const Query& query) const
{
    Result r;
    r.parsedQuery = parseQuery (query.text, importedBanks);
    const auto& pq = r.parsedQuery;
    // Typed and clicked tags are joined, and an entry must carry every one: a mask of 3 needs both
    // bit 1 and bit 2.
    const uint16_t tagMask = (uint16_t) (pq.tags | query.tagMask);
    r.filtersActive = ! pq.recognised.empty() || ! pq.words.isEmpty() || tagMask != 0 || query.category >= 0
                      || query.folder.isNotEmpty() || query.scope != scopeAll;

    r.libraryItems = { { scopeAll, {}, "All presets", 0 }, { scopeFavorites, {}, "Favorites", 0 },
                       { scopeRecent, {}, "Recent", 0 }, { scopeFactory, {}, "Factory", 0 } };
    if (userCount > 0)
        r.libraryItems.push_back ({ scopeUser, {}, "User", 0 });
    for (const auto& bank : importedBanks)
        r.libraryItems.push_back ({ scopeBank, bank, bank, 0 });

    std::unordered_map<std::string, int> recentPosition;
    // Runs backwards so that, for an id listed twice, the smaller position is written last and
    // stays.
    for (int i = recent.size(); --i >= 0;)
        recentPosition[recent[i].toStdString()] = i;

    std::vector<std::string> words;
    for (const auto& w : pq.words)
        words.push_back (w.toStdString());

    std::map<juce::String, int> folderCounts;
    // Without the three orders there is nothing to walk; the library rows are returned with counts
    // of 0.
    if (sortRanks.size() != 3)
        return r;
    // Walking a sorted order means that indices comes out sorted without further work. A sortMode
    // outside 0 to 2 is clamped.
    for (const int i : sortRanks[(size_t) juce::jlimit (0, 2, query.sortMode)])
    {
        const Entry& e = entries[(size_t) i];
        const std::string id = e.id.toStdString();
        const bool favourite = favorites.count (id) > 0;
        const bool isRecent = recentPosition.count (id) > 0;
        if (e.initPatch || (e.tags & tagMask) != tagMask || (pq.category >= 0 && e.category != pq.category)
            || (pq.bank.isNotEmpty() && e.bank != pq.bank) || (pq.favoritesOnly && ! favourite))
            continue;
        // Every word must occur somewhere in the search text, in any order; with no words the test
        // passes.
        if (! std::all_of (words.begin(), words.end(), [&] (const std::string& w) { return e.searchText.find (w) != std::string::npos; }))
            continue;

        bool scopeOk = false;
        switch (query.scope)
        {
            case scopeAll: scopeOk = true; break;
            case scopeFavorites: scopeOk = favourite; break;
            case scopeRecent: scopeOk = isRecent; break;
            case scopeFactory: scopeOk = e.kind == factoryKind; break;
            case scopeUser: scopeOk = e.kind == userKind; break;
            case scopeBank: scopeOk = e.kind == importedKind && e.bank == query.scopeBank; break;
            default: break;
        }
        const bool categoryOk = query.category < 0 || e.category == query.category;
        const bool folderOk = query.folder.isEmpty() || e.folder == query.folder;

        if (categoryOk && folderOk)
            for (auto& item : r.libraryItems)
            {
                const bool belongs = item.kind == scopeAll || (item.kind == scopeFavorites && favourite)
                                     || (item.kind == scopeRecent && isRecent) || (item.kind == scopeFactory && e.kind == factoryKind)
                                     || (item.kind == scopeUser && e.kind == userKind)
                                     || (item.kind == scopeBank && e.kind == importedKind && e.bank == item.id);
                item.count += belongs ? 1 : 0;
            }
        // The range check protects the array from an entry without a valid category. total grows
        // only here, so it is the sum of the category counts.
        if (scopeOk && folderOk && e.category >= 0 && e.category < numCategories)
        {
            ++r.categoryCounts[e.category];
            ++r.total;
        }
        // The folder is counted before folderOk is tested, so the bank box still offers the other
        // folders while one is chosen.
        if (scopeOk && categoryOk)
        {
            if (e.folder.isNotEmpty())
                ++folderCounts[e.folder];
            if (folderOk)
                r.indices.push_back (i);
        }
    }

    // Replaces the chosen sort order by position in the recent list. Every index here passed
    // isRecent, so the lookups find an existing key and insert nothing.
    if (query.scope == scopeRecent)
        std::stable_sort (r.indices.begin(), r.indices.end(), [&] (int a, int b)
        {
            return recentPosition[entries[(size_t) a].id.toStdString()] < recentPosition[entries[(size_t) b].id.toStdString()];
        });

    // Computes each natural key once instead of at each comparison. Equal keys fall back to the
    // plain names, which keeps the order fixed.
    std::vector<std::pair<std::string, juce::String>> keyed;
    for (const auto& [folder, count] : folderCounts)
        keyed.push_back ({ naturalKey (folder), folder });
    std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b)
    {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.compare (b.second) < 0;
    });
    for (const auto& [key, folder] : keyed)
        r.folders.push_back ({ folder, folderCounts[folder] });
    return r;
}
