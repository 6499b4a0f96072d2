// Documents of other tables whose section holds the value of a section of
// one given document.
//
// The value goes into the query as one quoted phrase (each '"' escaped with
// '\'), so a stored value adds no operator of its own to the query.
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

// target:"value" with the value's quotes escaped; false when the value ends
// in '\', which would escape the closing quote.
bool phraseQuery(const std::string& target, const std::string& value, std::string& query) {
    if (!value.empty() && value.back() == '\\') return false;
    query = target + ":\"";
    for (char c : value) {
        if (c == '"') query += '\\';
        query += c;
    }
    query += '"';
    return true;
}

}  // namespace

int Redo::MultiSchemaRetrieval(const short& tid, const q_rec_t& did, const std::string& section,
                               const std::vector<std::string>& targets, const std::string& targetSection,
                               const std::uint32_t& topN, const bool& recent, ZEZORerevoVuri_v& result) {
    bool fixed = false;
    int rc = tablesInfo->IsFixedSection(tid, section, fixed);
    if (rc != 0) return rc;
    if (!fixed) return -2205;
    if ((rc = tablesInfo->IsFixedSection(targets, targetSection, fixed)) != 0) return rc;
    if (!fixed) return -2205;

    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    if ((rc = tablesInfo->FindTable(tid, table, schema)) != 0) return rc;
    std::vector<section_t> doc;
    std::string pk;
    if ((rc = CR(table, schema, did, {section}, doc, pk, false)) != 0) return rc;
    if (doc.empty()) return -2201;

    std::string query;
    if (!phraseQuery(targetSection, doc.front().secVal, query)) return -3002;
    std::vector<RureDavar> nodes;
    std::string extendQuery;
    std::vector<high_section_t> highTerms;
    std::vector<section_t> stopWords;
    if ((rc = MakeQuery(REDO_MODEL_BOOLEAN, targets, 0, 2, 0, query, nodes, extendQuery, highTerms, stopWords)) != 0)
        return rc;
    std::string key;
    IRSetKey(REDO_MODEL_BOOLEAN, targets, 0, 0, 0.0, extendQuery, 0, 0, 0, true, key, 0, " ");
    return IR(REDO_MODEL_BOOLEAN, targets, nodes, key, extendQuery, highTerms, stopWords, 0, 0, 0, topN, recent, result,
              true, false, REDOFirstPage_t(), false);
}
