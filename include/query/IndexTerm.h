// Index tokens of query words: runs a query word, or one token of it,
// through the same indexer that indexed the documents, with the section's
// index type and options, filters the output as the query side needs it
// (single characters, whole-word entries, Hanja readings, characters that
// word pairs already cover) and groups the remaining terms by kind, each
// group in word-position order.
//
// The indexer writes into one process-wide term array of the indexer's
// maximum size (reserved on first use, its pages touched only as written),
// so no query text can overrun it. The indexer itself is process-wide and
// not re-entrant: one lookup at a time per process. Results belong to the
// IndexTerm or to the caller's lists. The analyses a parse scope keeps
// (below) belong to that scope and its thread.
#pragma once

#include <string>
#include <vector>

#include "idx/IDX_user.h"

class MetaSection;

// Character class of a query token: 0 other, 1 Hanja, 2 Hangul, 3 Latin,
// 4 private use.
typedef int INDEX_TOKEN_TYPE;

class index_token_t {
public:
    INDEX_TOKEN_TYPE charClass = 0;
    std::string tokenText;

    explicit index_token_t(const std::string& text) : tokenText(text) {}
    index_token_t(INDEX_TOKEN_TYPE type, const std::string& text) : charClass(type), tokenText(text) {}
};

class index_term_t {
public:
    std::vector<std::string> groupTerms;  // in word-position order
    std::vector<int> termPositions;       // parallel to groupTerms

    void add(const std::string& term, int position) {
        groupTerms.push_back(term);
        termPositions.push_back(position);
    }
    void clear() {
        groupTerms.clear();
        termPositions.clear();
    }
    bool empty() const { return groupTerms.empty(); }
};

// The indexer options of a section: `opt` points into `meta`'s texts, so
// the pair travels together.
struct SectionIndexOptions {
    STRUCT_OPTION_IDX opt{};
    unsigned char idxType = 0;
};
// Options of the word expansion: stemming, Hanja-to-Hangul, word pairs,
// delimiter and delete characters and the index range.
void MakeSectionIndexOptions(const MetaSection& meta, SectionIndexOptions& out);

class IndexTerm {
public:
    bool hasWordPairs = false;
    std::vector<index_term_t> termGroups;
    bool removeSingleCharWord = true;
    int termExpansion = 0;

    IndexTerm() = default;
    IndexTerm(const bool& removeSingle, const int& expansion)
        : removeSingleCharWord(removeSingle), termExpansion(expansion) {}

    void clear() {
        hasWordPairs = false;
        termGroups.clear();
    }

    // Splits a word into tokens by character block; the number of tokens.
    static int GetTokens(const std::string& word, std::vector<index_token_t>& tokens, unsigned char& idxType);
    // Groups of index terms of one token; 0 means no term.
    int IndexToken(const index_token_t& token, const unsigned char& idxType, const STRUCT_OPTION_IDX& opt);
    // The flat terms of a text; the indexer's count (negative on failure).
    int IndexString(const std::string& text, unsigned char idxType, const STRUCT_OPTION_IDX& opt,
                    std::vector<std::string>& out, bool clearFirst);
    // The terms to highlight for a query word.
    int IndexHighlightString(const std::string& text, unsigned char idxType, const STRUCT_OPTION_IDX& opt,
                             std::vector<std::string>& out);

private:
    int addIndexToken(const std::string& text, const int& tokenClass, unsigned char idxType,
                      const STRUCT_OPTION_IDX& opt);
};

// While one lives, the morphological analyses that IndexTerms of this
// thread run are kept, and a request of the same text and options is
// answered from them: a parse analyses each query word for its highlight
// terms and again for its index terms. The query parser opens one for each
// parse, so nothing kept outlives the dictionaries and stop-word sets that
// the parse ran with. A scope opened inside another changes nothing (the
// outer one keeps); the thread's buffers stay for its next parse.
class IndexTermParseScope {
public:
    IndexTermParseScope();
    ~IndexTermParseScope();
    IndexTermParseScope(const IndexTermParseScope&) = delete;
    IndexTermParseScope& operator=(const IndexTermParseScope&) = delete;

private:
    bool mOpened;
};

// Number of UTF-8 characters of a text (continuation bytes not counted).
std::size_t Utf8CharCount(const std::string& text);
