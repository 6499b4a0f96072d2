// The engine object and its shared services: limits, query building, table
// lists, the special group-by form and term extraction.
#include "varivuz/Redo.h"

#include <cstring>
#include <iostream>
#include <set>

#include "idx/IDX_user.h"
#include "term_array.h"
#include "query/QueryParser.h"
#include "reru/reru.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/word_lists.h"
#include "share/diagnostics.h"

// Holds the checks and preparation steps that searches share. Sizes are compared with limits from
// the global tablesInfo, query text is parsed into nodes against a schema merged from the
// requested tables, and table lists are reduced to distinct tables. Further helpers take apart a
// group-by expression and pull index terms out of text. Results are reported as 0 or a negative
// code, apart from the group-by check, which returns a bool.
Redo::Redo(bool eachTotalDF) : m_bEachTotalDF(eachTotalDF) {}

Redo::~Redo() = default;

// Counts the terms of operand nodes only. The limit for CONTAIN terms is tested first, so a query
// over both limits gets -2403. Reaching a limit is allowed: with a maximum of 100, 100 terms pass
// and 101 give -2402.
int Redo::CheckingLimitedQuerySize(const std::vector<RureDavar>& nodes) {
    long long terms = 0;
    long long containTerms = 0;
    for (const RureDavar& n : nodes) {
        if (n.NodeType != QNODE_OPERAND) continue;
        terms += static_cast<long long>(n.Terms.size());
        if (n.OperandType == QOPERAND_CONTAIN) containTerms += static_cast<long long>(n.Terms.size());
    }
    // -1, the registry's value until the server sets it, means no limit.
    const int asterisk = tablesInfo->GetMaxAsteriskQuerySize();
    if (asterisk != -1 && asterisk < containTerms) return -2403;
    const int size = tablesInfo->GetMaxQuerySize();
    if (size != -1 && size < terms) return -2402;
    return 0;
}

// The cast makes the comparison unsigned: a maximum of -1 becomes 4294967295 and lets any count
// pass.
int Redo::CheckingLimitedSortSize(const std::uint32_t& count) {
    return count <= static_cast<std::uint32_t>(tablesInfo->GetMaxSortingSize()) ? 0 : -2203;
}

int Redo::CheckingLimitedDocListSize(const std::uint32_t& count) {
    return tablesInfo->GetMaxDocListSize() < count ? -2200 : 0;
}

// The merged schema must exist before InitParser, and the parser's options must be set before
// ParseQuery. Outputs are written only after a successful parse, though a query that leaves no
// nodes returns -2401 with the other outputs already filled. Exceptions end here as -2999.
int Redo::MakeQuery(const int& modelName, const std::vector<std::string>& tables, const int& spaceOption,
                    const int& expansion, const int& singleChar, const std::string& query,
                    std::vector<RureDavar>& nodes, std::string& extendQuery, std::vector<high_section_t>& highTerms,
                    std::vector<section_t>& stopWords) {
    Q_TABLE_SCHEMA schema;
    int rc = tablesInfo->CheckingTableList(tables, schema);
    if (rc != 0) return rc;
    try {
        QueryParser parser;
        if ((rc = parser.InitParser(rm, schema)) != 0) return rc;
        if (modelName == REDO_MODEL_BOOLEAN || modelName == REDO_MODEL_VECTOR_BOOLEAN)
            parser.SetQueryModeByBoolean();
        else
            parser.SetQueryModeByVector();
        parser.SetUseTermExpansion(expansion);
        parser.SetRemoveSingleCharWord(singleChar != 0);
        static const TY_TOKENTYPE spaceOps[] = {TY_AND, TY_OR, TY_NOT, TY_WITHIN, TY_NEAR};
        // The option is an index into spaceOps, so 3 selects TY_WITHIN; the range test keeps the
        // index valid and turns other values into TY_AND.
        parser.SetOperatorForSpace(spaceOption >= 0 && spaceOption <= 4 ? spaceOps[spaceOption] : TY_AND);
        if ((rc = parser.ParseQuery(query, true)) != 0) return rc;
        nodes = parser.queryNotation;
        extendQuery = parser.mExtendQuery;
        highTerms = parser.mHighTerms;
        stopWords = parser.mStopWords;
    } catch (...) {
        return -2999;
    }
    return nodes.empty() ? -2401 : 0;
}

int Redo::CheckingDuplicateTableList(const std::vector<std::string>& request, std::vector<std::string>& tables) {
    std::vector<std::string> expanded;
    if (tablesInfo->CheckingOption(request, expanded) == 0) {
        tables = expanded;
        return 0;
    }
    // Every repeated table goes, not only neighbours: a table listed twice
    // would have its hits counted twice.
    tables.clear();
    std::set<short> seen;
    for (const std::string& name : request) {
        short tid = 0;
        if (tablesInfo->FindTable(name, tid) != 0) continue;
        // Compares table ids and not names, so two names of one table count once and the first one
        // stays. Names that FindTable does not know are dropped without an error.
        if (seen.insert(tid).second) tables.push_back(name);
    }
    return 0;
}

// Takes "code.substr(0,4,;)" apart into section "code", start 0, size 4 and delimiter ";". Numbers
// that cannot be read become 0. On false, grp may be partly filled, so it must not be used then.
bool Redo::CheckingSpecialSectionName(const std::string& text, RedoSpecialGrp_t& grp) {
    static const std::string marker = ".substr(";
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    grp.m_section = text.substr(0, at);
    std::size_t pos = at + marker.size();
    const std::size_t c1 = text.find(',', pos);
    if (c1 == std::string::npos) return false;
    grp.m_codeStartPos = static_cast<std::uint32_t>(std::strtoul(text.substr(pos, c1 - pos).c_str(), nullptr, 10));
    const std::size_t c2 = text.find(',', c1 + 1);
    if (c2 == std::string::npos) return false;
    grp.m_codeSize = static_cast<std::uint32_t>(std::strtoul(text.substr(c1 + 1, c2 - c1 - 1).c_str(), nullptr, 10));
    const std::size_t close = text.find(')', c2 + 1);
    if (close == std::string::npos) return false;
    grp.m_delimiter = text.substr(c2 + 1, close - c2 - 1);
    return !grp.m_delimiter.empty();
}

// Collects the non-empty pieces that a delimiter closes: "a;;b;" with ";" gives "a" and "b". The
// empty-delimiter test is needed because find would match an empty string without moving on, and
// the loop would not end.
int Redo::SpecialSectionParsing(const std::string& value, const RedoSpecialGrp_t& grp,
                                std::vector<std::string>& pieces) {
    if (grp.m_delimiter.empty()) return 0;
    std::size_t from = 0;
    for (std::size_t at; (at = value.find(grp.m_delimiter, from)) != std::string::npos;
         from = at + grp.m_delimiter.size())
        if (at > from) pieces.push_back(value.substr(from, at - from));
    return 0;
}

int Redo::UsingIDX(const std::string& text, const unsigned char& idxType, const bool& stem, const bool& hanja,
                   const bool& bigram, std::vector<std::string>& terms) {
    redo_terms::TermArray found;
    if (!found.ok()) {
        DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)" << std::endl;
        return -2907;
    }
    const int count = found.extract(idxType, text, redo_terms::options(stem, hanja, bigram));
    if (count < 0) return count;
    if (count == 0) return -2500;
    // Terms are appended after filtering by passage number and word lists, so the result can be 0
    // with nothing added; -2500 is kept for text in which the extractor found no term.
    for (int i = 0; i < count; ++i) {
        if (found[i].psgNum < 1 || found[i].psgNum > 100) continue;
        const std::string term = found.key(i);
        if (is_verb(term.c_str()) || is_adverb(term.c_str())) continue;
        terms.push_back(term);
    }
    return 0;
}

int Redo::TableList(std::vector<std::string>& tables) {
    tables.clear();
    const int rc = rm->DescribeTable(tables);
    if (rc != 0) DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
    return rc;
}
