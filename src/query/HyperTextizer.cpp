// Dictionary terms in a text turned into links.
#include "query/HyperTextizer.h"

#include <algorithm>
#include <cstring>

#include "share/diagnostics.h"
#include "share/iconv_str.h"
#include "share/string_util.h"
#include "share/console_text.h"

namespace {

// Links dictionary terms in a text by working on a list of tokens instead of the string. addLinks
// parses the text into tokens, converts and splits the terms, and hands them heaviest first to
// matchOneItem, which inserts the tags into the token texts; joining the tokens then gives the new
// text. The linked flag on the shared tokens keeps one link out of another, whether the earlier
// one was in the text or has just been added. The encodings have to be set before addLinks uses
// them.
constexpr char kDelimiters[] = " ~`!@#$%^&*()_-+={[}]|\\\"'/;:<>,.?\n\t\r";

// strchr also finds the terminating NUL of the list, so '\0' is ruled out first. The list is pure
// ASCII, so the bytes of a multibyte UTF-8 character stay together in one run.
bool is_delimiter(char c) { return c != '\0' && std::strchr(kDelimiters, c) != nullptr; }

bool is_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of a tag name: "<a" and "</a" name an anchor only when followed by
// one of these (so <abbr> or <area> do not).
bool ends_tag_name(char c) { return is_whitespace(c) || c == '>'; }

bool is_anchor_letter(char c) { return c == 'a' || c == 'A'; }

// What a term of several words may have between its words in the text.
bool joins_words(const std::string& key) {
    return key == " " || key == "\n" || key == "\r" || key == "-" || key == "_" || key == "'";
}

// Replaces every placeholder, scanning on after each inserted value (which
// may hold the placeholder itself).
void fill(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

// Lowercased because buildTag compares it with "utf8" and "utf-8" exactly.
void HyperTextizer::setOutURLTextEncoding(const std::string& encoding) {
    outURLTextEncoding = StringUtil::LowerCased(encoding);
}

void HyperTextizer::setDictTextEncoding(const std::string& encoding) {
    dictTextEncoding = StringUtil::LowerCased(encoding);
}

// Replaces the token list with runs of non-delimiters and one token for each delimiter. Delimiters
// are HT_TOKEN_SPC even inside a tag; only the runs tell markup from text.
int HyperTextizer::parseText(const std::string& text, bool keepWhitespace) {
    tokens.clear();
    // A run is stored only when a delimiter follows it, so the added blank flushes the last one.
    const std::string s = text + " ";
    const std::size_t n = s.size();
    bool inMarkup = false, inAnchor = false, lastLinked = false;
    std::size_t runStart = 0, tagStart = std::string::npos;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (!is_delimiter(c)) continue;
        // the run before the delimiter belongs to where the text was before it
        if (i > runStart) {
            _httoken_t w;
            w.text = s.substr(runStart, i - runStart);
            w.key = StringUtil::LowerCased(w.text);
            w.type = inMarkup ? HT_TOKEN_XML : HT_TOKEN_TXT;
            w.linked = inAnchor;
            lastLinked = w.linked;
            tokens.push_back(std::move(w));
        }
        if (c == '<') {
            if (i + 2 < n && is_anchor_letter(s[i + 1]) && ends_tag_name(s[i + 2])) inAnchor = true;
            inMarkup = true;
            tagStart = i;
        } else if (c == '>') {
            // The closing tag's name was stored above while inAnchor was still set, so it counts
            // as linked too. The length test keeps the look at the character after the name from
            // going past this '>'.
            if (tagStart != std::string::npos && tagStart + 3 <= i && s[tagStart + 1] == '/' &&
                is_anchor_letter(s[tagStart + 2]) && ends_tag_name(s[tagStart + 3]))
                inAnchor = false;
            inMarkup = false;
            tagStart = std::string::npos;
        }
        if (keepWhitespace || !is_whitespace(c)) {
            _httoken_t d;
            d.text = d.key = std::string(1, c);
            d.type = HT_TOKEN_SPC;
            // A delimiter takes the flag of the last run before it.
            d.linked = lastLinked;
            tokens.push_back(std::move(d));
        }
        runStart = i + 1;
    }
    return 0;
}

int HyperTextizer::addLinks(std::string& text, const std::vector<std::string>& terms, const std::string& openTag,
                            const std::string& closeTag) {
    if (terms.empty()) return 0;
    parseText(text, true);
    const std::string lowered = StringUtil::LowerCased(text);

    struct Candidate {
        std::vector<_httoken_t> tokens;
        float weight;
    };
    std::vector<Candidate> candidates;
    for (const std::string& term : terms) {
        std::string utf8;
        if (IconvString(dictTextEncoding, "utf-8", term, utf8) != 0) continue;
        // A separate object, because parsing the term here would overwrite the tokens of the text.
        HyperTextizer splitter;
        splitter.parseText(utf8, false);
        std::vector<_httoken_t>& t = splitter.tokens;  // no blanks, so not the appended one either
        if (t.empty()) continue;
        // A cheap test that drops terms whose first token occurs nowhere, before the costlier walk
        // over the tokens.
        if (!checkToken(t[0].key.data(), t[0].key.size(), lowered.data(), lowered.size())) continue;
        if (t.size() > 1 && !checkToken(t[1].key.data(), t[1].key.size(), lowered.data(), lowered.size())) continue;
        // The token count dominates and the byte length decides between equals: "new york" weighs
        // 2.008 and "york" 1.004, so the longer term claims its words first. Computed before t is
        // moved from.
        const float weight = static_cast<float>(t.size()) + static_cast<float>(utf8.size()) / 1000.0f;
        candidates.push_back(Candidate{std::move(t), weight});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
    for (const Candidate& c : candidates) matchOneItem(c.tokens, openTag, closeTag);

    std::string out;
    // Term tokens hold no blanks, so no link ends on the appended one and no closing tag is lost
    // with it.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) out += tokens[i].text;  // all but the appended blank
    text.swap(out);
    return 0;
}

// Looks for w as the very next word, passing over joining delimiters, and returns tokens.size() if
// another word, another delimiter or a linked token comes first. '<' and '>' do not join words, so
// a term is not matched across a tag.
std::size_t HyperTextizer::nextWord(std::size_t from, const _httoken_t& w, bool prefix) const {
    for (std::size_t j = from; j < tokens.size(); ++j) {
        const _httoken_t& t = tokens[j];
        if (t.linked) break;
        if (t.type == HT_TOKEN_SPC) {
            if (joins_words(t.key)) continue;
            break;
        }
        if (t.type == HT_TOKEN_XML && skipXMLTags) continue;
        const bool match = prefix ? t.key.compare(0, w.key.size(), w.key) == 0 : t.key == w.key;
        return match ? j : tokens.size();
    }
    return tokens.size();
}

void HyperTextizer::matchOneItem(const std::vector<_httoken_t>& term, const std::string& openTemplate,
                                 const std::string& closeTemplate) {
    // a term has to begin with a word to be found
    if (term.empty() || term[0].type == HT_TOKEN_SPC) return;
    const std::string openTag = buildTag(term, openTemplate), closeTag = buildTag(term, closeTemplate);
    std::size_t lastWord = 0;
    for (std::size_t k = 0; k < term.size(); ++k)
        if (term[k].type != HT_TOKEN_SPC) lastWord = k;
    // True for a term such as "c++", split into "c", "+", "+": lastWord is 0 and two delimiters
    // follow it.
    const bool trailing = lastWord + 1 < term.size();
    const std::string& K = term[0].key;

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        _httoken_t& start = tokens[i];
        if (start.type == HT_TOKEN_SPC || start.linked || (start.type == HT_TOKEN_XML && skipXMLTags)) continue;

        if (term.size() == 1) {
            std::size_t at = std::string::npos;
            // A word starting with a Latin letter matches by its front, so "cat" links the start
            // of "category". For others, a term under 5 bytes must be the whole word, while a
            // longer one may sit anywhere in it: with three-byte characters, one needs equality
            // and two do not.
            if (start.key[0] >= 'a' && start.key[0] <= 'z') {
                if (start.key.compare(0, K.size(), K) == 0) at = 0;  // the front of a longer word
            } else if (K.size() < 5) {
                if (start.key == K) at = 0;
            } else {
                at = start.key.find(K);
            }
            if (at == std::string::npos) continue;
            start.linked = true;
            // The closing tag goes in first, so that at still holds for the opening one. Offsets
            // found in key are applied to text, which requires both to have the same byte length.
            start.text.insert(at + K.size(), closeTag);
            start.text.insert(at, openTag);
            continue;
        }

        if (start.key != K) continue;
        std::size_t end = i, endBytes = K.size();
        bool matched = true;
        for (std::size_t k = 1; k < term.size() && matched; ++k) {
            if (term[k].type == HT_TOKEN_SPC) {
                if (k < lastWord) continue;  // between words the text may join them otherwise
                // after the last word: the same delimiters, right after it
                matched = end + 1 < tokens.size() && tokens[end + 1].type == HT_TOKEN_SPC && !tokens[end + 1].linked &&
                          tokens[end + 1].key == term[k].key;
                end += 1;
                endBytes = 1;
                continue;
            }
            // The last word may be just the front of a longer one: "new york" in "new yorkers"
            // closes the link after 4 bytes, before "ers". With trailing delimiters it must match
            // in full, as they have to follow directly.
            end = nextWord(end + 1, term[k], k == lastWord && !trailing);
            matched = end < tokens.size();
            endBytes = term[k].key.size();
        }
        if (!matched) continue;
        // The delimiters in between are marked as well, so no lighter term can start in this
        // stretch or run through it.
        for (std::size_t j = i; j <= end; ++j) tokens[j].linked = true;
        tokens[end].text.insert(endBytes, closeTag);
        tokens[i].text.insert(0, openTag);
        i = end;
    }
}

std::string HyperTextizer::buildTag(const std::vector<_httoken_t>& term, const std::string& tagTemplate) const {
    std::string text;
    for (std::size_t k = 0; k < term.size(); ++k) {
        // Blanks were dropped when the term was split, so one is put back between two adjacent
        // words.
        if (k > 0 && term[k].type != HT_TOKEN_SPC && term[k - 1].type != HT_TOKEN_SPC) text += ' ';
        text += term[k].text;
    }
    std::string url = text;
    if (outURLTextEncoding != "utf8" && outURLTextEncoding != "utf-8")
        IconvString("utf-8", outURLTextEncoding, text, url);
    std::string tag = tagTemplate;
    // The URL goes in first, so term text inserted by the second fill is not itself searched for
    // HT_URL_TERM.
    fill(tag, HT_URL_TERM, StringUtil::URLencode(url));
    fill(tag, HT_NORMAL_TERM, StringUtil::MarkupEscape(text));
    return tag;
}

// Horspool search: on a mismatch, the text byte under the pattern's end decides the jump. For
// "york" the shifts are y 3, o 2, r 1 and 4 for the rest, so in "new york" the blank at index 3
// moves the search straight to the match at 4.
int HyperTextizer::checkToken(const char* pattern, std::size_t m, const char* text, std::size_t n) {
    if (m == 0 || m > n) return 0;
    std::size_t shift[256];
    std::fill(std::begin(shift), std::end(shift), m);
    // The last pattern byte is left out, otherwise its shift would be 0 and the search would stand
    // still. The unsigned cast keeps bytes from 0x80 up from giving a negative index.
    for (std::size_t k = 0; k + 1 < m; ++k) shift[static_cast<unsigned char>(pattern[k])] = m - k - 1;
    for (std::size_t at = 0; at + m <= n;) {
        if (text[at + m - 1] == pattern[m - 1] && std::memcmp(text + at, pattern, m - 1) == 0) return 1;
        at += shift[static_cast<unsigned char>(text[at + m - 1])];
    }
    return 0;
}

// After addLinks the printed texts include the inserted tags, and the appended blank is still the
// last token.
void HyperTextizer::printTokenString() const {
    DiagnoseLine(DiagStream::Out, "---[ print token string , HyperTextizer,396]---------------------------------");
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const _httoken_t& t = tokens[i];
        const char* name = t.type == HT_TOKEN_SPC   ? "HT_TOKEN_SPC"
                           : t.type == HT_TOKEN_TXT ? "HT_TOKEN_TXT"
                           : t.type == HT_TOKEN_XML ? "HT_TOKEN_XML"
                                                    : "UNKNOWN TOKEN TYPE";
        DiagnoseLine(DiagStream::Out, "TOKEN " + std::to_string(i) + "= [" + ToConsole(t.text) + "]\ttype=" + name);
    }
    DiagnoseLine(DiagStream::Out, "");
}
