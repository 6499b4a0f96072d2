// Query thesaurus: loading and expansion.
#include "query/QueryThesaurus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "share/quarvel_error.h"
#include "share/string_util.h"
#include "share/diagnostics.h"

namespace {

// Measured from "<WORD " up to, but not including, "</WORD>". A longer block is skipped without
// failing the load.
constexpr std::size_t kMaxBlockBytes = 5000;
constexpr std::size_t kMaxFieldBytes = 1023;

// The text between the first double quote after `from` and the next one;
// `end` is left after the closing quote. False when a quote is missing or
// the text is longer than a field may be.
bool quoted_after(const std::string& s, std::size_t from, std::size_t limit, std::string& out, std::size_t& end) {
    // The searches run over the whole string, so a quote found at or past `limit` belongs to later
    // text and counts as missing. An empty pair of quotes is accepted and gives an empty `out`.
    const std::size_t open = s.find('"', from);
    if (open == std::string::npos || open >= limit) return false;
    const std::size_t close = s.find('"', open + 1);
    if (close == std::string::npos || close >= limit) return false;
    if (close - open - 1 > kMaxFieldBytes) return false;
    out = s.substr(open + 1, close - open - 1);
    end = close + 1;
    return true;
}

std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> names;
    StringUtil::SplitString(list, " \t\r\n,", names);
    return names;
}

}  // namespace

// The static is built on the first call, and loading and expansion share this one pool.
ThesaurusPool& gThesaurusPool() {
    static ThesaurusPool pool;
    return pool;
}

bool& gThesaurusLoaded() {
    static bool loaded = false;
    return loaded;
}

// Appends the entries of one file's text to `pool` and returns 0, or -3502 at the first malformed
// construct. Entries pushed before the error stay in the pool, so the caller has to discard them.
// The text is taken by value because it is changed while parsing.
int ParseThesaurusText(std::string text, ThesaurusPool& pool) {
    // Upper-casing the whole text lets tags and attributes match in any case, and it also makes
    // the pool's keys upper case, which entries_of relies on. Bytes outside a to z are left as
    // they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Comments go before any tag is looked for, so a WORD block inside one is never read. The
    // search for the end starts 4 bytes on, past "<!--", so the opening dashes can't also serve as
    // the closing ones.
    for (;;) {
        const std::size_t open = text.find("<!--");
        if (open == std::string::npos) break;
        const std::size_t close = text.find("-->", open + 4);
        if (close == std::string::npos) return -3502;
        text.erase(open, close + 3 - open);
    }
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = text.find("<WORD ", pos);
        if (start == std::string::npos) break;
        const std::size_t stop = text.find("</WORD>", start);
        if (stop == std::string::npos) return -3502;
        // Moved past the 7 bytes of "</WORD>" before the size check, so that skipping a long block
        // still advances the loop.
        pos = stop + 7;
        if (stop - start > kMaxBlockBytes) continue;
        const std::size_t body = start + 6;
        const std::size_t name = text.find("NAME", body);
        if (name == std::string::npos || name >= stop) return -3502;
        std::string word;
        std::size_t at = 0;
        if (!quoted_after(text, name + 4, stop, word, at)) return -3502;
        for (;;) {
            const std::size_t level = text.find("<LEVEL ", at);
            if (level == std::string::npos || level >= stop) break;
            // A level ends at "</LEVEL>" or, written as an empty element,
            // at its "/>".
            const std::size_t closeTag = text.find("</LEVEL>", level);
            const std::size_t emptyEnd = text.find("/>", level);
            // npos is the largest size_t, so the minimum picks whichever ending exists and comes
            // first, and is npos when there is neither. For <LEVEL NO="1" VALUE="CAR"/> the "/>"
            // wins and endBytes is 2.
            const std::size_t levelEnd = std::min(closeTag, emptyEnd);
            if (levelEnd == std::string::npos || levelEnd >= stop) return -3502;
            const std::size_t endBytes = levelEnd == closeTag ? 8 : 2;
            const std::size_t no = text.find("NO", level + 7);
            if (no == std::string::npos || no >= levelEnd) return -3502;
            std::string number, related;
            std::size_t after = 0;
            if (!quoted_after(text, no + 2, levelEnd, number, after)) return -3502;
            // The search starts after the number's closing quote, so NO has to be written before
            // VALUE.
            const std::size_t value = text.find("VALUE", after);
            if (value == std::string::npos || value >= levelEnd) return -3502;
            std::size_t done = 0;
            if (!quoted_after(text, value + 5, levelEnd, related, done)) return -3502;
            // The key is created by its first level, so a word without levels gets no entry, while
            // a second block with the same name adds to the first. VALUE is kept as one string,
            // even if it holds several words. A number that doesn't start with digits becomes 0.
            pool[word].push_back(_ThesaurusItem{std::atoi(number.c_str()), related});
            at = levelEnd + endBytes;
        }
    }
    return 0;
}

// Once a load has succeeded, later calls return 0 without looking at their list. Any failure
// leaves the flag unset, so the next call clears the partly filled pool and tries again.
int LoadThesaurus(const std::string& fileList) {
    if (gThesaurusLoaded()) return 0;
    ThesaurusPool& pool = gThesaurusPool();
    pool.clear();  // a load after a failed one starts afresh
    const std::vector<std::string> names = split_list(fileList);
    for (const std::string& n : names) DiagnoseFormat(DiagStream::Out, "[thesaurus] %s\n", n.c_str());
    for (const std::string& n : names) {
        std::ifstream in(n, std::ios::binary);
        std::stringstream bytes;
        if (in) bytes << in.rdbuf();
        const std::string text = bytes.str();
        // A file that can't be opened and an empty one both end up here, since nothing was copied
        // into `bytes`.
        if (text.empty()) {
            DiagText(DiagStream::Err) << "ERROR: thesaurus file processing failed" << n << "." << std::endl;
            return -3501;
        }
        if (ParseThesaurusText(text, pool) != 0) return -3502;
    }
    gThesaurusLoaded() = true;
    QuarvelError::PrintTitle("query thesaurus: " + std::to_string(pool.size()) + " words", "=");
    return 0;
}

namespace {

// The key is upper-cased to match the parsed text. The pointer refers into the pool, so it must
// not be kept across a load, which clears it.
const std::vector<_ThesaurusItem>* entries_of(const std::string& word) {
    std::string key = word;
    StringUtil::ToUpperCase(key);
    const ThesaurusPool& pool = gThesaurusPool();
    auto it = pool.find(key);
    return it == pool.end() ? nullptr : &it->second;
}

// The word followed by its related words of the levels, levels in list
// order, entries in pool order.
std::vector<std::string> with_related(const std::string& word, const std::vector<int>& levels) {
    // The word itself comes first, spelled as the caller gave it, while related words are upper
    // case from parsing. With levels {2, 1}, the level 2 words precede those of level 1.
    std::vector<std::string> out{word};
    const std::vector<_ThesaurusItem>* items = entries_of(word);
    if (items == nullptr) return out;
    for (int level : levels)
        for (const _ThesaurusItem& e : *items)
            if (e.levelNo == level) out.push_back(e.relatedWord);
    return out;
}

}  // namespace

// With "car" related to "AUTO" at level 1, levels {1} and QT_YES, the boolean form is
// ("car"|"AUTO") and the plain form is "car" "AUTO". A word without an entry comes back without
// parentheses in either form, but one whose entry has no word at the asked levels still gets them.
std::string ExpandThesaurus(const std::string& word, const std::vector<int>& levels, QT_QUOTETYPE qt,
                            bool booleanForm) {
    // The first caret divides the pair, so a^b^c becomes "a" and "b^c". The quote type isn't
    // passed on, and pairs are written without quotes.
    const std::size_t caret = word.find('^');
    if (caret != std::string::npos)
        return expandBigramThesaurus(word.substr(0, caret), word.substr(caret + 1), levels, booleanForm);
    auto q = [qt](const std::string& x) { return qt == QT_YES ? "\"" + x + "\"" : x; };
    if (levels.empty() || entries_of(word) == nullptr) return q(word);
    const std::vector<std::string> words = with_related(word, levels);
    std::string out = booleanForm ? "(" : "";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += booleanForm ? "|" : " ";
        out += q(words[i]);
    }
    return booleanForm ? out + ")" : out;
}

// Joins each left word with each right word: 2 on the left and 3 on the right give 6 pairs,
// starting with the original one. If a side or the level list is empty, the pair is put back
// together unexpanded and without parentheses.
std::string expandBigramThesaurus(const std::string& first, const std::string& second, const std::vector<int>& levels,
                                  bool booleanForm) {
    if (first.empty() || second.empty() || levels.empty()) return first + "^" + second;
    const std::vector<std::string> left = with_related(first, levels);
    const std::vector<std::string> right = with_related(second, levels);
    std::string out = booleanForm ? "(" : "";
    bool firstPair = true;
    for (const std::string& l : left)
        for (const std::string& r : right) {
            if (!firstPair) out += booleanForm ? "|" : " ";
            out += l + "^" + r;
            firstPair = false;
        }
    return booleanForm ? out + ")" : out;
}
