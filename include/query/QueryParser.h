// Query parser facade: the one entry point to the natural query language.
// A caller binds a parser to the schema of the searched tables, chooses the
// mode (boolean or vector) and the options, calls ParseQuery, and reads the
// postfix query nodes, the extended query text and the term lists.
//
//   QueryParser p;  p.InitParser(rm, schema);  p.SetQueryModeByBoolean();
//   p.SetOperatorForSpace(TY_AND);  if (p.ParseQuery(text, true) == 0) ...
//
// Every failure is a -3xxx code with its text in the error table; the
// parser's mErrorMsg adds the detail (the offending token or section).
//
// A parser belongs to the thread that made it and owns every result it
// holds. The indexer and the thesaurus pool it uses are process-wide and
// unguarded: a process parses one query at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qsm/section_t.h"
#include "qsm/table_schema.h"
#include "query/Grammer.h"
#include "query/MetaReru.h"
#include "query/NToken.h"
#include "query/RureDavar.h"
#include "varivuz/high_section_t.h"

class rm_m;

enum _SEARCHMETHOD : std::int32_t {
    MODEL_UNDEF = 0,
    MODEL_BOOLEAN = 1,
    MODEL_VECTOR = 2,
};
typedef _SEARCHMETHOD SEARCHMETHOD;

class QueryParser {
public:
    MetaReru* mMetaReru = nullptr;
    bool mOwnsMetaReru = true;  // false: bound with InitParserShared
    TY_TOKENTYPE mTmOperatorMatchToSpace = TY_AND;
    bool mIdxInitialized = false;
    SEARCHMETHOD mSearchMethod = MODEL_BOOLEAN;
    std::string mOriginalQuery;
    std::string mExtendQuery;
    bool mRemoveSingleCharWord = true;
    int mUseTermExpansion = 0;
    bool mNeedLocationInfo = false;
    std::vector<RureDavar> queryNotation;
    std::vector<section_t> mAllTerms;
    std::vector<section_t> mPureTerms;
    std::vector<section_t> mStopWords;
    std::vector<high_section_t> mHighTerms;
    // Set by the caller: the thesaurus file list and the levels to expand
    // (a negative level -n expands level n before lexing, a level of 0 or
    // more after the postfix conversion).
    std::string thesaurus_source_files;
    std::vector<int> thesaurus_levels;
    std::string mErrorMsg;

    QueryParser() = default;
    // Also initialises the indexer on the installation root (whatever that
    // returns) and releases it again on destruction.
    explicit QueryParser(const std::string& root);
    ~QueryParser();
    QueryParser(const QueryParser&) = delete;
    QueryParser& operator=(const QueryParser&) = delete;

    // Binds the parser to a copy of the schema and empties the results.
    int InitParser(rm_m* rm, const Q_TABLE_SCHEMA& schema);
    // The same bound to the schema itself, which the caller keeps unchanged
    // until the parser is closed or bound again (no copy per query).
    int InitParserBorrowing(rm_m* rm, const Q_TABLE_SCHEMA& schema);
    // The same with section metadata the caller keeps, and the sections it
    // has looked up, from parse to parse: the caller keeps `meta` (and the
    // schema it reads) alive and unchanged while the parser is bound to it.
    int InitParserShared(MetaReru& meta);
    int CloseParser();
    void SetQueryModeByVector() { mSearchMethod = MODEL_VECTOR; }
    void SetQueryModeByBoolean() { mSearchMethod = MODEL_BOOLEAN; }
    void SetOperatorForSpace(TY_TOKENTYPE t) { mTmOperatorMatchToSpace = t; }
    void SetRemoveSingleCharWord(bool on) { mRemoveSingleCharWord = on; }
    void SetUseTermExpansion(int level) { mUseTermExpansion = level; }

    // 0 or a negative code.
    int ParseQuery(const std::string& query, bool optimise);

    // Stages.
    // The nodes take the tokens' texts: the notation is spent after.
    int storeToRedoStruct(std::vector<NToken>& postfix);
    int getAllWords(const std::vector<NToken>& infix);
    int getStopwordsPurewords(const std::vector<NToken>& infix);
    int addAllTerm(const std::string& section, const std::string& term);
    int addHighlightTerm(const std::string& section, const std::string& term);
    int addPureTerm(const std::string& section, const std::string& term);
    int addStopWord(const std::string& section, const std::string& term);

private:
    bool booleanMode() const { return mSearchMethod != MODEL_VECTOR; }
    int preLexingThesaurus(const std::vector<int>& levels, std::string& working);
    int postConversionThesaurus(const std::vector<int>& levels, Grammer& main);
    int reparseExtended(const std::string& extended, Grammer& main);
    // The text scanned again and its grammar checked (syntax, then
    // semantics) with no term expansion and single-letter words kept: 0 with
    // the grammar in `out`, or the first code.
    int checkedGrammer(const std::string& text, bool thesaurus, std::optional<Grammer>& out);
};

int add_high_term(std::vector<high_section_t>& list, const std::string& section, const std::string& term,
                  unsigned char idxType, bool hanjaToHangul);
bool is_term_exist(const std::vector<section_t>& list, const std::string& section, const std::string& term);
