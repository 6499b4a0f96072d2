// The index words INDEX_BY_MA gives each document, with their word
// positions, so that a peer engine can index the very terms our section
// holds and answer the same Korean queries: an FTS5 tokenizer that reads
// them back, and the Xapian document of them. Header-only; needs the
// dictionaries loaded (IDX_InitIDX) and SQLite and Xapian where those parts
// are used. Extraction runs one document at a time (the indexer's term
// array is process-wide).
#pragma once

#include <xapian.h>
#if __has_include(<sqlite3.h>)
#include <sqlite3.h>
#define BENCH_MA_TERMS_FTS5 1
#endif

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dm/term_extraction.h"
#include "idx/IDX_user.h"

struct MaTerm {
    std::string text;
    unsigned position = 0;  // the word number
};
using MaTerms = std::vector<MaTerm>;  // in position order

// Longest term a peer index takes (Xapian refuses terms over 245 bytes).
constexpr std::size_t kMaxPeerTermBytes = 240;

// The index words of one text, as the section stores them.
inline MaTerms MaIndexTerms(const std::string& text) {
    STRUCT_OPTION_IDX opt{};
    MaTerms out;
    const int n = ExtractTerms(section_t("B", text), IDX_INDEX_BY_MA, opt);
    const POSTINFO* terms = dm_term_array();
    for (int i = 0; i < n; ++i) {
        std::string t = dm_term_text(terms[i]);
        if (!t.empty() && t.size() <= kMaxPeerTermBytes) out.push_back({std::move(t), terms[i].wordNum});
    }
    std::stable_sort(out.begin(), out.end(), [](const MaTerm& a, const MaTerm& b) { return a.position < b.position; });
    return out;
}

// Hangul syllables only, at least two, that the analyser gives back as the
// one index word of the query (so a query asks one term, the very one the
// section holds).
inline bool KoreanQueryWord(const std::string& w) {
    static std::map<std::string, bool> known;
    const auto hit = known.find(w);
    if (hit != known.end()) return hit->second;
    bool ok = w.size() >= 6 && w.size() % 3 == 0;
    for (std::size_t i = 0; ok && i < w.size(); i += 3) {
        const unsigned cp = (static_cast<unsigned char>(w[i]) & 0x0Fu) << 12 |
                            (static_cast<unsigned char>(w[i + 1]) & 0x3Fu) << 6 |
                            (static_cast<unsigned char>(w[i + 2]) & 0x3Fu);
        ok = (static_cast<unsigned char>(w[i]) & 0xF0u) == 0xE0u && cp >= 0xAC00 && cp <= 0xD7A3;
    }
    if (ok) {
        const MaTerms self = MaIndexTerms(w);
        ok = self.size() == 1 && self[0].text == w;
    }
    return known[w] = ok;
}

// The mid-frequency index words (in 1/2000 to 1/20 of the documents) that
// are query words.
inline std::vector<std::string> KoreanMidWords(const std::vector<MaTerms>& terms) {
    std::map<std::string, unsigned> df;
    for (const MaTerms& d : terms) {
        std::set<std::string> once;
        for (const MaTerm& t : d) once.insert(t.text);
        for (const std::string& x : once) ++df[x];
    }
    std::vector<std::string> mid;
    for (const auto& [x, n] : df)
        if (n >= terms.size() / 2000 && n <= terms.size() / 20 && KoreanQueryWord(x)) mid.push_back(x);
    return mid;
}

// The text an FTS5 table with the "ma" tokenizer indexes for these terms:
// positions apart by blanks, terms at one position apart by 0x1F, a word
// position without terms as a lone 0x01 (so the positions stay the word
// numbers).
inline std::string MaPeerText(const MaTerms& terms) {
    std::string out;
    unsigned next = terms.empty() ? 0 : terms.front().position;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0 && terms[i].position == terms[i - 1].position) {
            out += '\x1f';
        } else {
            for (; next < terms[i].position; ++next) out += "\x01 ";
            next = terms[i].position + 1;
        }
        out += terms[i].text;
        if (i + 1 == terms.size() || terms[i + 1].position != terms[i].position) out += ' ';
    }
    return out;
}

// The same terms as plain words for a peer that tokenizes text itself
// (Sphinx, PostgreSQL): the first term of each position in place, an
// empty position as the filler word "0" (so the word numbers stay), and the
// further terms of a shared position after the text, apart by fillers (so
// that they count as occurrences without moving the positions of the rest).
inline std::string MaPlainPeerText(const MaTerms& terms) {
    std::string out, extra;
    unsigned next = terms.empty() ? 0 : terms.front().position;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i > 0 && terms[i].position == terms[i - 1].position) {
            extra += " 0 " + terms[i].text;
            continue;
        }
        for (; next < terms[i].position; ++next) out += "0 ";
        next = terms[i].position + 1;
        out += terms[i].text + ' ';
    }
    return out + extra;
}

#ifdef BENCH_MA_TERMS_FTS5
// The "ma" tokenizer: each blank-separated group is one position, its
// 0x1F-separated terms colocated there. Query text goes through the same
// rule, so a quoted index word is one token.
inline int MaTokenize(Fts5Tokenizer*, void* ctx, int, const char* text, int n,
                      int (*token)(void*, int, const char*, int, int, int)) {
    int start = 0;
    bool colocated = false;
    for (int i = 0; i <= n; ++i) {
        if (i < n && text[i] != ' ' && text[i] != '\x1f') continue;
        if (i > start) {
            if (int rc = token(ctx, colocated ? FTS5_TOKEN_COLOCATED : 0, text + start, i - start, start, i)) return rc;
        }
        colocated = i < n && text[i] == '\x1f';
        start = i + 1;
    }
    return SQLITE_OK;
}

// Registers the "ma" tokenizer on an open database; false when FTS5 is not
// there.
inline bool RegisterMaTokenizer(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_pointer(st, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(st);
    sqlite3_finalize(st);
    if (api == nullptr) return false;
    static fts5_tokenizer tokenizer = {
        [](void*, const char**, int, Fts5Tokenizer** out) {
            static char self;
            *out = reinterpret_cast<Fts5Tokenizer*>(&self);
            return SQLITE_OK;
        },
        [](Fts5Tokenizer*) {}, MaTokenize};
    return api->xCreateTokenizer(api, "ma", nullptr, &tokenizer, nullptr) == SQLITE_OK;
}
#endif

// The terms as Xapian postings: each term at its word number (from 1),
// once per occurrence.
inline void AddMaPostings(const MaTerms& terms, Xapian::Document& doc) {
    for (const MaTerm& t : terms) doc.add_posting(t.text, t.position + 1);
}
